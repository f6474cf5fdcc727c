#pragma once

// Contacts of the physics step as the game sees them: one record per contact
// point, collected per step in a contact list, broadcast as game event 111
// and handed to the entity on each side after the step. The world owns one
// list, filled by the contact listener during the step; objects that watch
// their own contacts keep lists of their own. Every list is registered in
// one process-wide set so a leaving entity can be taken out of all of them.
//
// The listener runs inside the physics step, on the thread that steps the
// scene, while the main thread waits; everything else is main thread only.

#include "TavArray.h"

#include "platform/physics/Math.h"

#include <cstdint>

class Entity;
class PhysicsContactListener;

namespace platform::physics {
class RigidActor;
class Shape;
} // namespace platform::physics

// Rig-part kinds of the player character's body; kNotRigPart: no part.
inline constexpr int32_t kRigPartAny = 4;
inline constexpr int32_t kNotRigPart = 4;

// One contact point. An aggregate: build it with Make, or brace-initialise
// the actors first (tests and the minigames' own contacts).
struct PhysicsContact {
    const platform::physics::RigidActor* actors[2] = {nullptr, nullptr};
    const platform::physics::Shape* shapes[2] = {nullptr, nullptr};
    // Each actor's linear velocity at the contact (m/s, world): the one it
    // came into the step with, before the contact was solved; zero for an
    // actor that is not a rigid body.
    float velocity[2][3] = {};
    float position[4] = {};
    // As reported for side 0 (pointing from side 1 towards side 0).
    float normal[4] = {};
    float impulse = 0.0f; // N s
    uint16_t pairFlags = 0;

    // Fills the record; each velocity is read only from a rigid body.
    static PhysicsContact Make(const platform::physics::RigidActor* actor0, const platform::physics::Shape* shape0,
                               const platform::physics::RigidActor* actor1, const platform::physics::Shape* shape1,
                               const platform::physics::Vec3& position, const platform::physics::Vec3& normal,
                               float impulse, uint16_t pairFlags);

    const platform::physics::RigidActor* GetActor(int32_t side) const { return actors[side & 1]; }
    const platform::physics::Shape* GetShape(int32_t side) const { return shapes[side & 1]; }
    // Word 0 of that side's shape's simulation filter (its collision
    // groups); 0 without a shape.
    uint32_t GetShapeGroups(int32_t side) const;
    const float* GetVelocity(int32_t side) const { return velocity[side & 1]; }
    // The entity owning that side's shape; null when none.
    Entity* GetEntity(int32_t side) const;
    // The other side's entity when `entity` owns side 0 or 1, else null.
    Entity* GetOtherEntity(const Entity* entity) const;
    // 1 when the entity owns shape 0, 0 when it owns shape 1 only, else -1.
    int32_t CompareEntity(const Entity* entity) const;
    bool HasActor(const void* actor) const { return actors[0] == actor || actors[1] == actor; }
    const platform::physics::RigidActor* GetOtherActor(const void* actor) const;
    // Whether the record joins these two actors, in either order.
    bool Joins(const void* a, const void* b) const
    {
        return (actors[0] == a && actors[1] == b) || (actors[0] == b && actors[1] == a);
    }
    // False when both actors are one, or both are parts of a character's
    // physics rig.
    bool IsBetweenDifferentBodies() const;

    // The player character's body's kind (0-3) of a rig actor, with its limb
    // and part; kNotRigPart without a classifier or for any other actor.
    static int32_t ClassifyRigPart(const void* actor, int32_t* outLimb, int32_t* outPart);
    // The actor's classification matches: kind equal or asked as
    // kRigPartAny, limb and part equal or asked as -1. Never a non-part.
    static bool IsRigPartOfKind(const void* actor, int32_t kind, int32_t limb, int32_t part);
    // Side 0's actor (when present) is such a part, or else side 1's.
    bool HasRigPart(int32_t kind, int32_t limb, int32_t part) const;
};

// What the contacts ask of the player character, implemented by the game
// when it makes the character. Left as they are: no actor is a rig part,
// none is a projectile or held, and no impulse is summed.
class PhysicsContactPlayer {
public:
    virtual ~PhysicsContactPlayer() = default;
    // The rig-part kind of an actor (or shape), its limb and part.
    virtual int32_t ClassifyRigPart(const void* /*actorOrShape*/, int32_t* /*outLimb*/, int32_t* /*outPart*/);
    // Whether the actor is a projectile still in flight.
    virtual bool IsLiveProjectile(const platform::physics::RigidActor* /*actor*/) { return false; }
    // Whether the player holds the actor (a finger drags it): its pushes
    // on the Tumbo are the player's, not blows.
    virtual bool IsHeldActor(const platform::physics::RigidActor* /*actor*/) { return false; }
    // Adds an impulse to the player character's contact sum of the limb.
    virtual void AddLimbImpulse(int32_t /*limb*/, float /*impulse*/) {}
};

// The contacts of the current and of the previous physics step.
class PhysicsContactList {
public:
    // Registers the list in the process-wide set.
    PhysicsContactList();
    // Unregisters it and frees both arrays.
    ~PhysicsContactList();
    PhysicsContactList(const PhysicsContactList&) = delete;
    PhysicsContactList& operator=(const PhysicsContactList&) = delete;

    // Appends to the current step (false when out of memory: not kept).
    bool Add(const PhysicsContact& contact);
    // The current step becomes the previous one, in order; the current is
    // emptied. Allocates nothing.
    void BeginStep();
    // Frees both arrays.
    void Clear();

    bool ContainsActor(const void* actor) const;
    // A record of either step in which the entity owns exactly one side.
    bool ContainsEntity(const Entity* entity) const;
    bool HasRigContact(int32_t kind, int32_t limb, int32_t part) const;
    // A record that involves the actor and whose other side is a matching
    // rig part: the whole previous step, the current one up to (not
    // including) `before` (null: all of it).
    bool IsTouchingRigPart(const PhysicsContact* before, const void* actor, int32_t kind, int32_t limb,
                           int32_t part) const;
    // Removes every record in which the entity owns shape 0 or shape 1 from
    // both steps, keeping the others in order.
    void RemoveEntity(const Entity* entity);
    // A record of the array with the actor on one side and the entity owning
    // the other side (its shape's entity, or for a part of the player
    // character's body the character's; a null shape matches a null
    // entity).
    static bool ContainsPair(const TavArray<PhysicsContact>& contacts, const void* actor, const Entity* entity);
    // The current step's own record equal to a copy of it (as the contact
    // event hands it out), so that a test for an earlier touch can stop
    // before it; null when it is not listed.
    const PhysicsContact* FindCurrent(const PhysicsContact& copy) const;

    const TavArray<PhysicsContact>& GetPrevious() const { return m_previous; }
    const TavArray<PhysicsContact>& GetCurrent() const { return m_current; }

private:
    TavArray<PhysicsContact> m_previous;
    TavArray<PhysicsContact> m_current;
};

namespace PhysicsContacts {
// The world's list; made by CreateWorldList, freed by DestroyWorldList (null
// before and after).
PhysicsContactList* CreateWorldList();
void DestroyWorldList();
PhysicsContactList* GetWorldList();
void ClearWorldList();
void BeginStep();
// For each contact of the world list's current step, in order: game event
// 111 with the record, then (when the two sides' entities differ) each
// side's Entity::OnContact.
void DispatchContacts();
// RemoveEntity on every registered list.
void RemoveEntityFromAll(const Entity* entity);
// The entity a contact's actor belongs to: its object's, or for a part of
// the player character's body (which no object owns) the character's
// entity; null for the level's own collision.
Entity* OwnerOf(const platform::physics::RigidActor* actor);
// Whether the actor is a part of an animation physics rig, the player
// character's or any other (null: no).
bool IsRigPartActor(const platform::physics::RigidActor* actor);
// The program's one listener (PhysicsContactListener.h).
PhysicsContactListener& GetListener();
// The player character's side (not owned; it outlives its installation);
// null: none, and no contact pushes a limb.
void SetPlayer(PhysicsContactPlayer* player);
PhysicsContactPlayer* GetPlayer();
} // namespace PhysicsContacts
