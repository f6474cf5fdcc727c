/*
 * Maintains one finger's touch record: copying starts an unlinked successor, and phase changes
 * settle tap or hold.
 */
#include "ExtendedTouchEvent.h"

#include "TouchManager.h"

ExtendedTouchEvent::ExtendedTouchEvent(const ExtendedTouchEvent& source)
    : touchId(source.touchId), frameMoveCount(source.frameMoveCount), holdTime(source.holdTime),
      phase(source.phase), startPixelPosition(source.currentPixelPosition),
      currentPixelPosition(source.currentPixelPosition), startPosition(source.startPosition),
      frameMovement(source.frameMovement), currentPosition(source.currentPosition),
      gestureState(source.gestureState)
{
}

ExtendedTouchEvent::~ExtendedTouchEvent()
{
    if (touchLink.list)
        touchLink.list->Remove(&touchLink);
}

void ExtendedTouchEvent::SetPhase(int32_t newPhase)
{
    // Ending at or past kHoldTime leaves an undecided touch undecided, and a hold stays a hold. A
    // move makes it a hold whatever was decided before.
    if (newPhase == kPhaseEnded) {
        if (gestureState == kGestureUndecided && holdTime < TouchManager::kHoldTime)
            gestureState = kGestureTap;
    } else if (newPhase == kPhaseMoved) {
        gestureState = kGestureHold;
    }
    phase = newPhase;
}
