#pragma once

// One finger acting on the world: dragging or prodding a body, inflating a
// balloon, panning the camera. An interaction is the finger's touch record
// (it took the place of the plain record in the touch manager), so the
// finger's events keep updating it and it is deleted when the finger lifts.
// While it exists it is in the active interaction list (InteractionList.h),
// which does not own it.

#include "ExtendedTouchEvent.h"
#include "InteractionConstraintSettings.h"
#include "PhysicsValues.h"
#include "TavLinkedList.h"

#include <cstdint>

class DynamicObject;
class MarginBounds;
class TavMemoryId;
struct CameraFrameTargetRecord;
struct TouchHitRecord;

namespace InteractionCamera {
class View;
}
namespace platform::physics {
class Actor;
}

class Interaction : public ExtendedTouchEvent {
public:
    // "Interactions": every interaction is allocated under it.
    static TavMemoryId* GetMemoryId();

    // Takes over the touch by the copying rule, default constraint settings,
    // appended to the active interaction list, active. The touch manager is
    // not told: the creator hands the interaction to
    // TouchManager::AddExtendedTouchEvent (or queues it, CreateFromParent).
    explicit Interaction(const ExtendedTouchEvent& touch);
    // Leaves the active list (or whatever list holds its link), then the touch
    // list.
    ~Interaction() override;

    // World position of what is held or aimed at; the base writes nothing.
    virtual void GetTargetPosition([[maybe_unused]] Vector4* out) {}
    // The character acted on (an entity); null here.
    virtual void* GetTargetActor() { return nullptr; }
    // The dynamic object or entity acted on; null here.
    virtual void* GetTargetObject() { return nullptr; }
    // Once a frame while active (seconds).
    virtual void Update(float dt) = 0;
    // Whether the physics actor is held; must answer false once released.
    virtual bool HoldsActor([[maybe_unused]] const platform::physics::Actor* actor) { return false; }
    // Reaction to being ended (release joints, tell the object). Called at
    // most once: Finish and the list's bulk ends skip an ended interaction.
    virtual void End() {}
    // The positional constraints on `target`: onto the sphere of the distance
    // limit around `reference`, then each clamped axis into the box (a
    // minimum above the maximum gives the maximum). The rotation is kept.
    virtual void ApplyConstraints(PhysicsTransform& target,
                                  const PhysicsTransform& reference) const;

    // Makes the main camera frame `data` through `record`, owned by this
    // interaction; and stops it. False without a main camera's framer.
    bool AddFrameTarget(InteractionCamera::View& camera, CameraFrameTargetRecord* record, MarginBounds* data);
    bool RemoveFrameTarget(InteractionCamera::View& camera, CameraFrameTargetRecord* record);

    // Clears active, then End; nothing when already ended.
    void Finish();
    bool IsActive() const { return active; }

    // Whether the finger at pixel `position` of the camera's view is on the
    // player character (`outCharacterHit`) or on an object (returned, its hit
    // in `record`; the record's gesture kind is an input); at most one of the
    // two.
    static DynamicObject* FindTouchTarget(InteractionCamera::View& camera, const Vector4& position,
                                          bool* outCharacterHit, TouchHitRecord* record);
    // Moves a hold's hit to the grab point of the hit entity nearest the
    // finger on the camera's screen; false, the record untouched, when there
    // is none.
    static bool SnapToNearestGrabPoint(InteractionCamera::View& camera, const ExtendedTouchEvent& touch,
                                       TouchHitRecord* record);

    // Builds T from the running parent (T's constructor sees the parent's own
    // type, then `args`), ends the parent and queues T to take the parent's
    // place at the next list update.
    template <typename T, typename Parent, typename... Args>
    static T* CreateFromParent(Parent& parent, Args&... args);

    InteractionConstraintSettings constraints;
    bool active = true;
    TavLinkedListNode<Interaction> activeLink{this};

private:
    static void QueuePending(Interaction* interaction);
};

#include "TavMemory.h"

template <typename T, typename Parent, typename... Args>
T* Interaction::CreateFromParent(Parent& parent, Args&... args)
{
    T* child = TAV_NEW(GetMemoryId()) T(parent, args...);
    parent.Finish();
    QueuePending(child);
    return child;
}
