#pragma once

// The flow queue: runs the game's presentation events one at a time. One
// current event and a queue kept in descending priority order; the next event
// starts after its start delay; a more important event interrupts the
// current one, which waits in the queue and resumes later; an event with
// flag 8 pauses the world (and blocks touches) while it runs.
//
// The manager owns every event handed to it, taken or dropped. Main thread
// only; no locks.

#include "FlowEvent.h"

#include <cstdint>

namespace FlowManager {

// Add an event; 1 when taken, 0 when dropped (a unique event whose name is
// current or queued; it is destroyed at once). PushEvent pre-empts a current
// event of lower or equal priority and goes ahead of queued events of equal
// priority; QueueEvent pre-empts only a lower priority and goes after equal
// ones.
int32_t PushEvent(FlowEvent* event);
int32_t QueueEvent(FlowEvent* event);

// Once per main-game frame.
void Update(float dt);

// Finish (when started) and destroy every event.
void Clear();
void Initialise();
void Deinitialise();
// Finish (when started) and destroy every event of that name.
void RemoveEventsNamed(const char* name);

// The current event's name, or "".
const char* GetCurrentEventName();
int32_t CountEventsNamed(const char* name);
bool HasEventNamed(const char* name);

// Unless an event of that name is current or queued: a pop-up event of
// priority 4 pushed with PushEvent. Answers PushEvent's result, 0 when one
// already exists.
int32_t QueuePopupUnique(const char* name, const char* title, const char* body, const char* const* buttons,
                         int32_t buttonCount, PopupResultCallback result, void* userData, bool closeButton,
                         const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency,
                         const char* instruction, bool darkBackground);

// The pop-up screen's button handler: when the current event is a pop-up,
// its result callback once, the pop-up hidden, the UI canvas's input blocked
// for 250 ms. The next Update finishes the pop-up.
void OnPopupButton(const char* buttonData, int32_t value);

// Inspection (tests and debug views).
FlowEvent* GetCurrentEvent();
int32_t GetQueueCount();
FlowEvent* GetQueuedEvent(int32_t index);

} // namespace FlowManager
