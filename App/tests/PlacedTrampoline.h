#pragma once

// A returning player's own trampoline taken out of the shop and placed, as
// the whole-game tests of the trampoline place it (the courtyard's stands
// out of every view the camera turns to), and where its mat shows.

#include "CanvasGame.h"
#include "HeadlessGame.h"
#include "ObjectOnScreen.h"

#include "DynamicObject/DynamicObject.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavtest {

// Whether the object is still in the world at all (breaking or not); the
// pointer is only compared, never followed, so it may be gone.
inline bool InTheWorld(const DynamicObject* object)
{
    const auto& all = DynamicObject::GetAllObjects();
    return std::find(all.begin(), all.end(), object) != all.end();
}

// The trampoline's how-to, which comes the first time one is taken out:
// read and closed by its OK when it is there; then the input is open again.
inline void ReadTheTrampolinesHowTo(CanvasGame& game)
{
    if (game.StepUntilHas("_root.scr_popup")) {
        game.StepUntilInputOpen();
        game.Tap(512, 495); // its OK
        game.Driver().Step(6);
    }
    game.StepUntilInputOpen();
    game.Driver().Step(30);
}

// The owned trampoline taken out of the inventory on the 1024 x 768
// screen, out to be placed (the place panel up, the trampoline where the
// placing put it); null when that fails.
inline DynamicObject* TakeOutOwnedTrampoline(CanvasGame& game)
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
    for (DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && object != own && !object->IsDestroyed() &&
            std::string(object->GetSpecificationName()) == "Trampoline")
            return object;
    return nullptr;
}

// The trampoline out to be placed (`carried`) put down where it is now
// (the place panel's Place), its how-to read; the trampoline standing
// there, or null when there is none.
inline DynamicObject* PutDownTrampoline(CanvasGame& game, DynamicObject* carried)
{
    const auto inputOpen = [&game] {
        for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
            game.Driver().Step(1);
    };
    std::vector<const DynamicObject*> before;
    for (const DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && !object->IsDestroyed() && std::string(object->GetSpecificationName()) == "Trampoline")
            before.push_back(object);
    // The trampoline's how-to comes over the place panel with its first
    // take-out; the panel answers once it is read.
    const bool read = game.PutAwayThePopup();
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(30);
    // A fixed object is put down made anew where it was carried: the
    // trampoline standing that was not there before, else the carried one.
    DynamicObject* placed = nullptr;
    for (DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && !object->IsDestroyed() && std::string(object->GetSpecificationName()) == "Trampoline" &&
            std::find(before.begin(), before.end(), object) == before.end())
            placed = object;
    if (!placed && InTheWorld(carried) && !carried->IsDestroyed())
        placed = carried;
    // The trampoline's how-to, when it was not up before the placement.
    if (!read && game.StepUntilHas("_root.scr_popup")) {
        inputOpen();
        game.Tap(512, 495);  // its OK
        game.Driver().Step(6);
    }
    inputOpen();
    game.Driver().Step(30);
    return placed;
}

// The trampoline placed from the inventory on the 1024 x 768 screen where
// the placing puts it, its how-to read; null when that fails.
inline DynamicObject* PlaceOwnedTrampoline(CanvasGame& game)
{
    DynamicObject* carried = TakeOutOwnedTrampoline(game);
    return carried ? PutDownTrampoline(game, carried) : nullptr;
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
    const bool read = game.PutAwayThePopup();
    game.Tap(282 + 70, 674 + 28);  // Place
    game.Driver().Step(30);
    DynamicObject* placed = nullptr;
    for (DynamicObject* object : DynamicObject::GetAllObjects())
        if (object && !object->IsDestroyed() && std::string(object->GetSpecificationName()) == "Trampoline" &&
            std::find(before.begin(), before.end(), object) == before.end())
            placed = object;
    // The trampoline's how-to, when it was not up before the placement.
    if (!read)
        ReadTheTrampolinesHowTo(game);
    else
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
