#pragma once

// The map ("scr_map", movie "screens/scr_map.swf"): the three environments
// the world can move between, which one is current and the level a locked
// one opens at. A pick asks for confirmation in the general popup; a
// confirmed, unlocked pick changes the level. Opened by id from the world's
// core items. Main thread only.

#include "ScreenInterface.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <string>

namespace ShopScreens {
class Services;
}

class ScreenMap final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenMap";

    // Asks services (not owned; they outlive it). Not yet a listener.
    explicit ScreenMap(ShopScreens::Services& services);
    // A confirmation still waiting answers nothing once the map is gone.
    ~ScreenMap() override;

    // The movie's callbacks.
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    // Takes a pick; ignored while an earlier pick's confirmation is still
    // waiting for its answer, so the answer goes to the place its text named.
    void LocationSelected(const platform::flashui::Value* args, uint32_t count);
    // The confirmation's answer (1: go); userValue is the map that asked.
    static void OnConfirmResult(int32_t result, void* userValue);

    // The place the last confirmation named.
    const std::string& GetPendingLocation() const { return m_pending; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;

private:

    // A confirmation was queued and has not answered yet: the flow keeps it.
    bool AwaitingAnswer() const;
    bool Unlocked(const char* location) const;

    ShopScreens::Services& m_services;
    std::string m_pending;
};
