#pragma once

// The customisation screen ("scr_customisation"): shows the Tumbo's name and
// renames it through the on-screen keyboard; the colours and outfits are
// picked in the inventory's customisation mode, which this screen supports
// with a stored copy of the uniform that a preview is undone to. The world
// keeps running behind it.
//
// The character sits above the screens: the game's boot installs its name
// and uniform as Services; unset entries answer "no name, no uniform" and
// change nothing. Main thread only.

#include "ScreenInterface.h"
#include "SubScreenInventory.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class ScreenCustomisation final : public ScreenInterface {
public:
    // Longest name the keyboard lets the player type, in characters.
    static constexpr int32_t kMaxNameLength = 14;

    struct StoredUniform {
        SubScreenInventory::UniformColour colours[3]; // by SubScreenInventory::UniformSlot
        int32_t outfit = 0;
    };
    struct Services {
        const char* (*characterName)() = nullptr;
        // Renames the character and saves (posts game event 101).
        void (*setName)(const char* name) = nullptr;
        StoredUniform (*wornUniform)() = nullptr;
        void (*requestOutfit)(int32_t outfit) = nullptr; // saved, at once
        void (*setColour)(SubScreenInventory::UniformSlot slot, const SubScreenInventory::UniformColour& colour) =
            nullptr; // saved, not silent
        void (*abortActiveMinigame)() = nullptr;
    };
    static void SetServices(const Services& services);

    static ScreenCustomisation* Create();
    static void Destroy();
    static ScreenCustomisation* GetInstance() { return s_instance; }

    // Copies the character's uniform (colours and outfit) as the one a
    // preview goes back to.
    static void StoreUniform();
    // Puts the stored copy back on the character; only while the inventory
    // is in its customisation mode.
    static void RestoreUniform();
    static const StoredUniform& GetStoredUniform();
    // The movie's "EditName" and "GetName".
    static void EditName();
    static platform::flashui::Value GetName();
    static const TavStringT& GetNameBuffer();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void Update(float dt) override;
    void OnShow() override;
    void OnHide() override;

private:
    ScreenCustomisation();
    static ScreenCustomisation* s_instance;
};
