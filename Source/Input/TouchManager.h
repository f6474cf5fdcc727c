#pragma once

// The owner of every live finger record. It turns the engine's raw touch
// notifications into one ExtendedTouchEvent per finger, decides for each
// finger whether it is a tap or a hold, ages the records once a frame and
// deletes the ended ones. Interactions take the place of a finger's record
// through AddExtendedTouchEvent.
//
// Per frame: the engine's input step delivers the events (HandleTouchEvent),
// then InteractionList::Update, then TouchManager::Update. Main thread only.

#include "ExtendedTouchEvent.h"
#include "TavLinkedList.h"

#include <cstdint>

class Interaction;
class TavMemoryId;
struct TavTouchNotifyRegistration;
struct TavTouchRecord;

class TouchManager {
public:
    // A still finger whose hold time exceeds this becomes a hold; a lifting
    // finger is a tap only below it (seconds).
    static constexpr float kHoldTime = 0.35f;
    // Past this hold time any change of position is a move (seconds).
    static constexpr float kMoveStartTime = 0.05f;
    // Before the move start time a move must exceed this squared normalised
    // distance (0.02 of the screen).
    static constexpr float kMoveDistance = 0.0004f;

    static TouchManager& GetInstance();
    // "TouchManager": every plain record is allocated under it.
    static TavMemoryId* GetMemoryId();

    // Clears the input-disabled flag and registers HandleTouchEvent with the
    // engine's touch input (at the end of its list). Called when the main game
    // is entered.
    static void Initialise();
    // Ends every interaction, drops the pending ones, deletes every record and
    // unregisters from the engine: nothing of a finger held while the game is
    // left survives into the next world. Called when the main game is left.
    static void Deinitialise();
    // The engine's notify function; always 1 (never consumes a touch).
    static int32_t HandleTouchEvent(TavTouchRecord* touch, void* userData);
    // Ages every record and deletes the ended ones (OnTouchEnded first).
    static void Update(float dt);
    // Puts `record` (ownership passes here) in place of the record with the
    // same touch id, which is ended and deleted; appends when there is none.
    // Returns the new count.
    static uint32_t AddExtendedTouchEvent(ExtendedTouchEvent* record);
    // Puts a plain copy of the interaction's touch state in its place.
    static void RemoveExtendedTouchEvent(Interaction* interaction);
    // Deletes every record without OnTouchEnded (teardown).
    static void Clear();

    // While set, new fingers are ignored for their whole life; fingers
    // already down are still tracked.
    static void SetInputDisabled(bool disabled) { GetInstance().inputDisabled = disabled; }
    static bool IsInputDisabled() { return GetInstance().inputDisabled; }

    // Readers: the count, emptiness, the first record (null when empty).
    static uint32_t GetCount() { return GetInstance().touches.GetCount(); }
    static bool IsEmpty() { return GetInstance().touches.IsEmpty(); }
    static ExtendedTouchEvent* GetFirst();
    // The record of a touch id, searched from the head; null when none.
    static ExtendedTouchEvent* Find(uintptr_t touchId);
    static TavLinkedList<ExtendedTouchEvent>& GetTouches() { return GetInstance().touches; }

    // Owning list: records are appended at the tail and searched from the
    // head.
    TavLinkedList<ExtendedTouchEvent> touches;
    bool inputDisabled = false;
    TavTouchNotifyRegistration* registration = nullptr;

private:
    static void DeleteRecord(ExtendedTouchEvent* record, bool notify);
};
