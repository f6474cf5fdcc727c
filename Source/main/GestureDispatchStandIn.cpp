#include "GestureDispatchStandIn.h"

#include "Interactions/CameraInteraction.h"
#include "Interactions/InteractionList.h"
#include "ScreenGeneratorCollect.h"
#include "TouchManager.h"
#include "Tutorial/TutorialManager.h"

namespace {

void OnHold(ExtendedTouchEvent* touch)
{
    if (CameraInteraction* interaction = CameraInteraction::CreateForHold(*touch))
        TouchManager::AddExtendedTouchEvent(interaction);
}

} // namespace

void GestureDispatchStandIn::Install()
{
    InteractionList::GestureHandlers handlers;
    handlers.tap = [](ExtendedTouchEvent*) {};
    handlers.hold = OnHold;
    handlers.beforeTap = ScreenGeneratorCollect::Close;
    handlers.tapAllowed = [] { return TutorialManager::Permissions().allowTapInteractions; };
    handlers.holdAllowed = [] { return TutorialManager::Permissions().allowHoldInteractions; };
    InteractionList::SetGestureHandlers(handlers);
}

void GestureDispatchStandIn::Uninstall()
{
    InteractionList::SetGestureHandlers({});
}
