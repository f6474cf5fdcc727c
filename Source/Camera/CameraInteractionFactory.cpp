/*
 * Turns a finger's decided gesture into either an interaction returned to the caller or an
 * immediate call on the active camera.
 */
#include "CameraManager.h"

#include "Camera/Camera.h"
#include "Interactions/CameraInteraction.h"

bool CameraManager::HasMovedBeyondPanThreshold(const ExtendedTouchEvent& touch)
{
    return CameraInteraction::HasMovedBeyondPanThreshold(touch);
}

Interaction* CameraManager::CreateInteraction(ExtendedTouchEvent* touch)
{
    if (!touch)
        return nullptr;
    if (touch->gestureState == ExtendedTouchEvent::kGestureHold)
        return CameraInteraction::CreateForHold(*touch);
    if (touch->gestureState == ExtendedTouchEvent::kGestureTap) {
        if (Camera* active = GetActiveCamera())
            active->HandleTap(touch->currentPixelPosition);
    }
    // A handled tap also ends here, so null does not tell the caller that the touch was ignored.
    return nullptr;
}
