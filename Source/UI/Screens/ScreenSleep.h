#pragma once

#include <chrono>

// The sleep reward popup ("scr_sleep", movie "quest/sleep.swf"): the daily
// sleep streak as seven days with their rewards, which day can be collected,
// and the collection of the current streak day's reward. Opened by the
// "sleeppopup" flow event. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

namespace ShopScreens {
class Services;
}

class ScreenSleep final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenSleep";

    // Asks services (not owned; they outlive it). Not yet a listener.
    explicit ScreenSleep(ShopScreens::Services& services);

    // The "sleeppopup" flow event: Open loads the screen unless it is open
    // or shown already; IsClosed is its finished test.
    void Open();
    bool IsClosed();

    // The movie's callbacks.
    platform::flashui::Value GetSleepData(platform::flashui::Movie* movie);
    // Grants the current streak day's reward, only while it is due and not
    // yet claimed.
    void CollectSleepReward();
    void SleepClosed();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:

    ShopScreens::Services& m_services;

    bool m_open = false;

    // When the screen was last asked for.

    std::chrono::steady_clock::time_point m_requested{};
    TavStringT m_movieFile;
    platform::flashui::Value m_movieObject;
};
