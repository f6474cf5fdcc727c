#pragma once

// A returning player's own trampoline taken out of the shop and placed, as
// the whole-game tests of the trampoline place it (the courtyard's stands
// out of every view the camera turns to), and where its mat shows.

#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "DynamicObject/DynamicObject.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavtest {

// The trampoline placed from the inventory on the 1024 x 768 screen, its
// how-to read; null when that fails.
inline DynamicObject* PlaceOwnedTrampoline(CanvasGame& game)
{
    const auto inputOpen = [&game] {
        for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
            game.Driver().Step(1);
    };
    if (!game.StepUntilHas("_root.inventory") || !game.StepUntilHas("_root.main_menu.btn_shop"))
        return nullptr;
    inputOpen();
    const DynamicObject* own = DynamicObject::FindBySpecName("Trampoline");
    game.Tap(966, 222);            // the main menu's shop button
    game.Driver().Step(4);
    game.Tap(70 + 124 + 56, 158);  // "Trampolines"
    game.Driver().Step(4);
    if (game.Text("_root.inventory.panel.grid.item0.status.text") != "Owned")
        return nullptr;
    game.Tap(70 + 75, 236 + 90);   // the owned one, out to be placed
    game.Driver().Step(6);
    if (!game.Visible("_root.inventory.place"))
        return nullptr;
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(30);
    DynamicObject* placed = nullptr;
    for (DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && object != own && !object->IsDestroyed() &&
            std::string(object->GetSpecificationName()) == "Trampoline")
            placed = object;
    // The trampoline's how-to, shown with its first placement.
    if (game.StepUntilHas("_root.scr_popup")) {
        inputOpen();
        game.Tap(512, 495);  // its OK
        game.Driver().Step(6);
    }
    inputOpen();
    game.Driver().Step(30);
    return placed;
}

// The trampolines standing in the world (not breaking, not gone).
inline std::vector<const DynamicObject*> StandingTrampolines()
{
    std::vector<const DynamicObject*> standing;
    for (const DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && !object->IsDestroyed() && std::string(object->GetSpecificationName()) == "Trampoline")
            standing.push_back(object);
    return standing;
}

// Whether the object is still in the world at all (breaking or not); the
// pointer is only compared, never followed, so it may be gone.
inline bool InTheWorld(const DynamicObject* object)
{
    const auto& all = DynamicObject::GetAllObjects();
    return std::find(all.begin(), all.end(), object) != all.end();
}

// A new trampoline bought in the shop for its coins, when the player owns
// none, and placed at once as the purchase offers; null (with the reason
// recorded) when a step's screen is not there.
inline DynamicObject* BuyAndPlaceTrampoline(CanvasGame& game)
{
    if (!game.StepUntilHas("_root.inventory") || !game.StepUntilHas("_root.main_menu.btn_shop"))
        return nullptr;
    game.StepUntilInputOpen();
    const std::vector<const DynamicObject*> before = StandingTrampolines();
    game.Tap(966, 222);            // the main menu's shop button
    game.Driver().Step(4);
    game.Tap(70 + 124 + 56, 158);  // "Trampolines"
    game.Driver().Step(4);
    game.StepUntilInputOpen();
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.status.text"), "250 coins") << "the used one still owned";
    game.Tap(70 + 75, 236 + 90);   // not owned now: its details
    game.Driver().Step(4);
    if (!game.Visible("_root.inventory.details")) {
        ADD_FAILURE() << "no details for the trampoline";
        return nullptr;
    }
    EXPECT_EQ(game.Text("_root.inventory.details.btn_slot1.label.text"), "250 coins");
    // The trampoline's how-to may come over the details.
    if (game.Has("_root.scr_popup")) {
        game.StepUntilInputOpen();
        game.Tap(512, 495);        // its OK
        game.Driver().Step(6);
    }
    game.StepUntilInputOpen();
    game.Tap(262 + 115, 400 + 40); // slot 1: buy for coins
    game.Driver().Step(6);
    if (!game.Visible("_root.inventory.place")) {
        ADD_FAILURE() << "the bought trampoline is not out to be placed";
        return nullptr;
    }
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(30);
    DynamicObject* placed = nullptr;
    for (DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && !object->IsDestroyed() && std::string(object->GetSpecificationName()) == "Trampoline" &&
            std::find(before.begin(), before.end(), object) == before.end())
            placed = object;
    // The trampoline's how-to, when it comes with the placement.
    if (game.StepUntilHas("_root.scr_popup")) {
        game.StepUntilInputOpen();
        game.Tap(512, 495);        // its OK
        game.Driver().Step(6);
    }
    game.StepUntilInputOpen();
    game.Driver().Step(30);
    return placed;
}

// Where the middle of a placed trampoline's mat shows on the 1024 x 768
// screen. (A point in the air over the mat is no touch on the trampoline:
// the ray passes over the mat and, unless it grazes the frame's far rail,
// finds nothing.)
inline bool MatMiddle(const QMP::Vector3& bed, platform::shell::Point* at)
{
    return ScreenPixel(QMP::Vector3(bed.x, bed.y + 0.2f, bed.z), 1024, 768, at);
}

} // namespace tavtest
