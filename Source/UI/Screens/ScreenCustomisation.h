#pragma once

// The customisation screen ("scr_customisation"): shows the Tumbo's name and
// renames it through the on-screen keyboard; the colours and outfits are
// picked in the inventory's customisation mode, which this screen supports
// with a stored copy of the uniform that a preview is undone to. The world
// keeps running behind it.
//
// The character sits above the screens: the screen is made with a Game that
// answers for its name and uniform; without one the screen answers "no name,
// no uniform" and changes nothing. Its class functions ask the canvas's
// screen's Game (none while the canvas has no screens). Main thread only.

#include "ScreenInterface.h"
#include "SubScreenInventory.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class ScreenCustomisation final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenCustomisation";

    // Longest name the keyboard lets the player type, in characters.
    static constexpr int32_t kMaxNameLength = 14;

    struct StoredUniform {
        SubScreenInventory::UniformColour colours[3]; // by SubScreenInventory::UniformSlot
        int32_t outfit = 0;
    };
    // What the screen asks of the character above it; the program
    // implements it once. Without one the screen shows no name, keeps a
    // default uniform and changes nothing.
    class Game {
    public:
        virtual ~Game() = default;
        virtual const char* CharacterName() const = 0;
        // Renames the character and saves (posts game event 101).
        virtual void SetName(const char* name) = 0;
        virtual StoredUniform WornUniform() const = 0;
        virtual void RequestOutfit(int32_t outfit) = 0; // saved, at once
        // Saved, not silent.
        virtual void SetColour(SubScreenInventory::UniformSlot slot,
                               const SubScreenInventory::UniformColour& colour) = 0;
        virtual void AbortActiveMinigame() = 0;
    };
    // Not yet a listener. The game (null: none) outlives the screen.
    explicit ScreenCustomisation(Game* game);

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
    static Game* CanvasGame();

    Game* m_game;
};
