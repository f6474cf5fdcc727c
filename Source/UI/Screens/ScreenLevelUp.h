#pragma once

// The level-up screen ("scr_levelup", movie "screens/scr_levelup.swf"):
// announces a new experience level (its reward and what it opens), an
// environment that became available, a new star move, or a mastered training
// item, with share buttons and an OK button that takes a pending reward.
// Shown by the level-up, environment and mastered flow events and directly
// after a training session. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

namespace ShopScreens {
class Services;
}

class ScreenLevelUp final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenLevelUp";

    // Asks services (not owned; they outlive it). Not yet a listener.
    explicit ScreenLevelUp(ShopScreens::Services& services);

    enum PopupType : int32_t {
        kNone = -1,
        kEnvironment = 0,
        kStarMove = 1,
        kLevelUp = 2,
        kMastered = 3,
    };

    // The show operations: refused (0, nothing changes) while shown unless
    // force is 1; else the announcement is stored, the world paused, touches
    // blocked, and the result is whether the canvas took the load.
    int32_t ShowLevelUp(const TavStringT& rewardName, int32_t rewardQuantity, int32_t rewardPending, int32_t level,
                        int32_t force);
    int32_t ShowEnvironmentUnlocked(const TavStringT& environment, int32_t force);
    int32_t ShowNewStarMove(const TavStringT& item, int32_t sessionCount, int32_t force);
    int32_t ShowMastered(const TavStringT& item, int32_t force);

    // The movie's callbacks.
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void ButtonClicked(const std::string& name);

    int32_t GetPopupType() const { return m_popupType; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    int32_t Show(int32_t kind, const TavStringT& name, int32_t sessionCount, int32_t force);
    void Share(bool facebook);

    ShopScreens::Services& m_services;
    TavStringT m_movieFile;
    int32_t m_popupType = kNone;
    int32_t m_level = 0;
    TavStringT m_environmentName;
    TavStringT m_itemName;
    int32_t m_sessionCount = -1;
    TavStringT m_rewardName;
    int32_t m_rewardQuantity = 0;
    int32_t m_rewardPending = 0;
    bool m_openRequested = false;
    bool m_instant = false;
    platform::flashui::Value m_clipValue;
    // The environment announcements of this level-up were queued.
    bool m_environmentsQueued = false;
    // A star move paused the world itself (no flow event does it for it).
    bool m_pausedWorld = false;
};
