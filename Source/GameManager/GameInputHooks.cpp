#include "GameInputHooks.h"

#include "GameEvents.h"
#include "TavEventSystem.h"
#include "TavTouch.h"

namespace GameInputHooks {

namespace {

bool g_registered = false;
TavGestureRegistration* g_registrations[5] = {};

int32_t AcceptGesture(int32_t, TavGestureData*, void*)
{
    return 1;
}

// Until the touch manager finds what is under the finger, every gesture
// touches the character: a tap prodded it (no limb), a long press stroked
// it, a pan dragged it and threw it when it ended.
int32_t TapTumbo(int32_t state, TavGestureData*, void*)
{
    if (state == kTavGestureBegan) {
        GameEventString tumbo("Tumbo");
        GameEventInt noLimb(-1);
        GameEvents::Broadcast2(kEventProd, &tumbo, &noLimb);
    }
    return 1;
}

int32_t StrokeTumbo(int32_t state, TavGestureData*, void*)
{
    if (state == kTavGestureBegan) {
        GameEventString tumbo("Tumbo");
        GameEvents::Broadcast1(kEventStroke, &tumbo);
    }
    return 1;
}

int32_t DragTumbo(int32_t state, TavGestureData*, void*)
{
    GameEventString tumbo("Tumbo");
    GameEventPointer none(nullptr);
    GameEventInt noLimb(-1);
    if (state == kTavGestureBegan)
        GameEvents::Broadcast3(kEventDragStart, &tumbo, &none, &noLimb);
    else if (state == kTavGestureEnded)
        GameEvents::Broadcast3(kEventThrown, &tumbo, &none, &noLimb);
    return 1;
}

} // namespace

void Register()
{
    if (g_registered)
        return;
    TavEventSystem::PushEvents("Game Events", 0);
    g_registrations[0] = TavTouch::AddGestureTapNotifyFunction(TapTumbo, nullptr);
    g_registrations[1] = TavTouch::AddGestureDoubleTapNotifyFunction(AcceptGesture, nullptr);
    g_registrations[2] = TavTouch::AddGesturePanNotifyFunction(DragTumbo, nullptr);
    g_registrations[3] = TavTouch::AddGesturePinchNotifyFunction(AcceptGesture, nullptr);
    g_registrations[4] = TavTouch::AddGestureLongPressNotifyFunction(StrokeTumbo, nullptr);
    g_registered = true;
}

void Unregister()
{
    if (!g_registered)
        return;
    TavEventSystem::PopEvents();
    TavTouch::RemoveGestureTapNotifyFunction(g_registrations[0]);
    TavTouch::RemoveGestureDoubleTapNotifyFunction(g_registrations[1]);
    TavTouch::RemoveGesturePanNotifyFunction(g_registrations[2]);
    TavTouch::RemoveGesturePinchNotifyFunction(g_registrations[3]);
    TavTouch::RemoveGestureLongPressNotifyFunction(g_registrations[4]);
    for (TavGestureRegistration*& registration : g_registrations)
        registration = nullptr;
    g_registered = false;
}

bool IsRegistered()
{
    return g_registered;
}

} // namespace GameInputHooks
