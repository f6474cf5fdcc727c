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

class ScreenMap final : public ScreenInterface {
public:
    static ScreenMap* Create();
    static void Destroy();
    static ScreenMap* GetInstance() { return s_instance; }

    // The movie's callbacks.
    static platform::flashui::Value GetData(platform::flashui::Movie* movie);
    // Takes a pick; ignored while an earlier pick's confirmation is still
    // waiting for its answer, so the answer goes to the place its text named.
    static void LocationSelected(const platform::flashui::Value* args, uint32_t count);
    // The confirmation's answer (1: go).
    static void OnConfirmResult(int32_t result, void* userValue);

    static const std::string& GetPendingLocation();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;

private:
    ScreenMap();
    static ScreenMap* s_instance;
};
