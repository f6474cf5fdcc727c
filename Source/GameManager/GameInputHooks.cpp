/*
 * Register and Unregister keep the game's input layer and gesture callbacks in step, with one flag
 * making repeated calls harmless. The handles returned on adding are kept because removal needs
 * them.
 */
#include "GameInputHooks.h"

#include "TavEventSystem.h"
#include "TavTouch.h"

namespace GameInputHooks {

namespace {

bool g_registered = false;
// The index ties a handle to its gesture: slot 2 is pan both when adding and when removing. Change
// the order in both functions together, or a handle reaches the wrong remove function.
TavGestureRegistration* g_registrations[5] = {};

int32_t AcceptGesture(int32_t, TavGestureData*, void*)
{
    return 1;
}

} // namespace

void Register()
{
    if (g_registered)
        return;
    TavEventSystem::PushEvents("Game Events", 0);
    g_registrations[0] = TavTouch::AddGestureTapNotifyFunction(AcceptGesture, nullptr);
    g_registrations[1] = TavTouch::AddGestureDoubleTapNotifyFunction(AcceptGesture, nullptr);
    g_registrations[2] = TavTouch::AddGesturePanNotifyFunction(AcceptGesture, nullptr);
    g_registrations[3] = TavTouch::AddGesturePinchNotifyFunction(AcceptGesture, nullptr);
    g_registrations[4] = TavTouch::AddGestureLongPressNotifyFunction(AcceptGesture, nullptr);
    g_registered = true;
}

void Unregister()
{
    if (!g_registered)
        return;
    // Pops the top layer without naming it, so layers pushed after Register must be popped before
    // this runs.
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
