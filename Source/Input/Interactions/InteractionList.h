#pragma once

// The program's active interactions: every constructed interaction that is
// not yet destroyed, updated once a frame while active; the queue of
// interactions built from another one, installed in queue order; the hand-off
// of decided fingers to the gesture dispatch; and the queries and bulk ends
// the rest of the game uses. The list owns nothing: the touch manager owns
// installed interactions, the queue owns pending ones. Main thread only.

#include "TavLinkedList.h"

#include <cstdint>

class ExtendedTouchEvent;
class Interaction;

namespace platform::physics {
class Actor;
}

namespace InteractionList {

// Where the list hands decided fingers: the plain record of a tap or a hold,
// which a handler that creates an interaction hands to
// TouchManager::AddExtendedTouchEvent itself. Before either it asks whether
// the gesture may be dispatched (the tutorial's input permissions); before a
// permitted tap it calls BeforeTap (the program closes the generator-collect
// screen there).
class GestureHandler {
public:
    virtual ~GestureHandler() = default;
    virtual void OnTap(ExtendedTouchEvent* touch) = 0;
    virtual void OnHold(ExtendedTouchEvent* touch) = 0;
    virtual bool TapAllowed() const { return true; }
    virtual bool HoldAllowed() const { return true; }
    virtual void BeforeTap() {}
};

// No work.
void Initialise();
// The handler of decided fingers (not owned; it outlives its setting). Null,
// the default, dispatches nothing.
void SetGestureHandler(GestureHandler* handler);

// Once a frame, after the engine's input step and before
// TouchManager::Update: updates the active interactions in list order (those
// appended during the pass included), installs the pending ones in queue
// order, then offers every decided plain record to the gesture dispatch (a
// hold every frame while it creates nothing, a tap once). Nothing while off.
void Update(float dt);

// Off: deletes the pending interactions (never installed), then puts a plain
// record with the same touch state in place of every other interaction
// without calling End. On: only the flag.
void SetEnabled(bool enable);
bool IsEnabled();

// Queries over the active list, ended interactions included. Pointers are
// compared only: null matches every interaction whose answer is null.
bool IsActorHeld(const platform::physics::Actor* actor);
bool IsObjectInteracted(const void* entity);
int32_t CountInteractionsOn(const void* entity);

// Finish (clear active, End) every active interaction whose target object is
// the argument, or every active interaction; ended ones are skipped. They stay
// in the lists until their fingers lift.
void EndInteractionsWithObject(const void* object);
void EndInteractionsWithEntity(const void* entity);
void EndAll();

// Teardown: EndAll, then deletes the pending interactions. The touch manager
// deletes the installed ones.
void Shutdown();

TavLinkedList<Interaction>& GetActiveList();
uint32_t GetPendingCount();
// The queue (Interaction::CreateFromParent) and its bookkeeping.
void QueuePending(Interaction* interaction);
void ForgetPending(Interaction* interaction);

} // namespace InteractionList
