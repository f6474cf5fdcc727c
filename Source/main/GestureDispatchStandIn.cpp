/*
 * Fills the interaction list's handler table with the tap and hold actions and the tutorial's
 * permission checks, and puts an empty table back on uninstall.
 */
#include "GestureDispatchStandIn.h"

#include "CameraManager.h"

#include "Interactions/CameraInteraction.h"
#include "Interactions/InteractionList.h"
#include "ScreenGeneratorCollect.h"
#include "TouchManager.h"
#include "Tutorial/TutorialManager.h"

namespace {

void OnHold(ExtendedTouchEvent* touch)
{
    // No interaction comes back for a hold that does not qualify, and then nothing is added.
    if (CameraInteraction* interaction = CameraInteraction::CreateForHold(*touch))
        TouchManager::AddExtendedTouchEvent(interaction);
}

} // namespace

void GestureDispatchStandIn::Install()
{
    InteractionList::GestureHandlers handlers;
    // A tap goes to the active camera, which makes no interaction of it.
    handlers.tap = [](ExtendedTouchEvent* touch) { CameraManager::CreateInteraction(touch); };
    handlers.hold = OnHold;
    handlers.beforeTap = ScreenGeneratorCollect::Close;
    // The permissions are read when the list asks, not at install, so later tutorial changes
    // count.
    handlers.tapAllowed = [] { return TutorialManager::Permissions().allowTapInteractions; };
    handlers.holdAllowed = [] { return TutorialManager::Permissions().allowHoldInteractions; };
    InteractionList::SetGestureHandlers(handlers);
}

void GestureDispatchStandIn::Uninstall()
{
    InteractionList::SetGestureHandlers({});
}
