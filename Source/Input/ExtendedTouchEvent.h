#pragma once

// One finger as the game sees it: where it went down, where it is, how long it
// has been down and whether it is a tap or a hold. The touch manager owns every
// record in its touch list; an interaction is itself a record and takes the
// place of the finger's plain record, so the finger's later events update the
// interaction directly and the interaction dies when the finger lifts.
//
// Positions are four floats (x, y, 0, 0): the normalised ones are fractions of
// the screen (0 to 1, y downwards), the pixel ones those fractions times the
// device's screen size at the moment of the event. Main thread only.

#include "Camera/CameraGeometry.h"
#include "TavLinkedList.h"

#include <cstdint>

class ExtendedTouchEvent {
public:
    enum Phase : int32_t { kPhaseTouching = 0, kPhaseMoved = 1, kPhaseEnded = 2 };
    enum Gesture : int32_t { kGestureUndecided = -1, kGestureTap = 0, kGestureHold = 1 };

    // A fresh record: phase touching, undecided, hold time 0, unlinked.
    ExtendedTouchEvent() = default;
    // The copying rule: every touch field is copied, except that the source's
    // current pixel position becomes both pixel positions of the copy; the
    // copy starts unlinked.
    explicit ExtendedTouchEvent(const ExtendedTouchEvent& source);
    ExtendedTouchEvent& operator=(const ExtendedTouchEvent&) = delete;
    // Unlinks the record from whatever list still holds it.
    virtual ~ExtendedTouchEvent();

    // After every engine event delivered for the finger, and every frame while
    // a still finger is past the hold time. Empty here.
    virtual void OnTouchUpdated() {}
    // Immediately before the touch manager deletes the record. Empty here.
    virtual void OnTouchEnded() {}

    // Forces a phase with the rules of the engine events: ending an undecided
    // record younger than the hold time makes it a tap, moving makes it a
    // hold.
    void SetPhase(int32_t phase);

    // The engine's identity of the finger: the key of the record in the list.
    uintptr_t touchId = 0;
    // Accepted moves since the last TouchManager::Update, counted as a float.
    float frameMoveCount = 0.0f;
    // Seconds the finger has been down; advanced only by TouchManager::Update.
    float holdTime = 0.0f;
    int32_t phase = kPhaseTouching;
    Vector4 startPixelPosition;
    Vector4 currentPixelPosition;
    Vector4 startPosition;
    // Sum of the normalised displacements accepted since the last update; the
    // previous frame's movement while no move was accepted this frame.
    Vector4 frameMovement;
    Vector4 currentPosition;
    // Never goes back to undecided once decided.
    int32_t gestureState = kGestureUndecided;
    TavLinkedListNode<ExtendedTouchEvent> touchLink{this};
};
