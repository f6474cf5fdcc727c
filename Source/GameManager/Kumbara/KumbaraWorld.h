#pragma once

// What the feat trackers read of the world, the Tumbo and the physics, and
// the few things they set. The game installs its implementation (GameMain),
// tests install a fake; the base answers "nothing there": no Tumbo, no
// entity, no contact. Entities and actors are opaque pointers the world
// hands out in game events; the trackers only compare and pass them back.
//
// Main thread only.

#include <cstdint>
#include <span>

// A physics contact as the hit tracker reads it from game event 111.
struct KumbaraContact {
    static constexpr uint32_t kTouchBegins = 1u << 2;
    uint32_t flags = 0;
    bool betweenDifferentBodies = false;
    float impulse = 0.0f;
    float position[3] = {};
    const void* actors[2] = {nullptr, nullptr};
};

// What one side of a contact is.
struct KumbaraActorInfo {
    enum Kind : int32_t {
        kNotRig = 0,   // entity: the entity owning the shape, or null for the environment
        kBodyPart = 1, // a part of the Tumbo's behaviour body: limb and part set
        kOtherRig = 2, // a rig part of no Tumbo body part: the contact is ignored
    };
    Kind kind = kNotRig;
    const void* entity = nullptr;
    int32_t limb = -1;
    int32_t part = -1;
};

class KumbaraWorld {
public:
    // Animation-state flag sets of the Tumbo's network.
    enum FlagSet : int32_t { kActiveStates = 0, kTransitionFrom = 1, kTransitionTo = 2, kAllStates = 3 };
    enum Animal : int32_t { kChicken = 0, kSquirrel = 1 };

    virtual ~KumbaraWorld() = default;

    // The Tumbo's character entity (the world's first character); null
    // while the world has no character.
    virtual const void* GetTumbo() const { return nullptr; }
    virtual bool TumboHasFlag([[maybe_unused]] int32_t set, [[maybe_unused]] int32_t flag) const { return false; }
    // A control parameter of the Tumbo's network by its full name; 0 when
    // there is none.
    virtual float GetControlParameter([[maybe_unused]] const char* name) const { return 0.0f; }
    virtual void SetControlParameter([[maybe_unused]] const char* name, [[maybe_unused]] float value) {}
    // A tracked joint of the Tumbo in world space: position and orientation
    // quaternion (x, y, z, w); false without it.
    virtual bool GetJoint([[maybe_unused]] const char* joint, [[maybe_unused]] float outPosition[3],
                          [[maybe_unused]] float outOrientation[4]) const
    {
        return false;
    }
    // A joint sample of the network cache, taken when the network loaded.
    virtual bool GetCachedJoint([[maybe_unused]] int32_t sample, [[maybe_unused]] float outPosition[3],
                                [[maybe_unused]] float outOrientation[4]) const
    {
        return false;
    }
    // The linear velocity of the Tumbo's rig part of that name when its
    // actor is an articulation link; false otherwise.
    virtual bool GetRigPartLinkVelocity([[maybe_unused]] const char* part, [[maybe_unused]] float outVelocity[3]) const
    {
        return false;
    }
    // The player's active interactions (touches) on the Tumbo.
    virtual int32_t CountInteractionsOnTumbo() const { return 0; }
    // An animal's position while the animal manager has it spawned.
    virtual bool GetAnimalPosition([[maybe_unused]] int32_t animal, [[maybe_unused]] float outPosition[3]) const
    {
        return false;
    }

    // Entities. A null entity has no name ("") and no labels.
    virtual const char* GetName([[maybe_unused]] const void* entity) const { return ""; }
    virtual uint32_t GetLabelKind([[maybe_unused]] const void* entity) const { return 0; }
    virtual std::span<const uint32_t> GetLabels([[maybe_unused]] const void* entity) const { return {}; }
    virtual bool GetPosition([[maybe_unused]] const void* entity, [[maybe_unused]] float outPosition[3]) const
    {
        return false;
    }
    virtual bool GetLinearVelocity([[maybe_unused]] const void* entity, [[maybe_unused]] float outVelocity[3]) const
    {
        return false;
    }
    // The first entity whose label kind id is the given one; null for none.
    virtual const void* FindByKind([[maybe_unused]] uint32_t kind) const { return nullptr; }
    // Whether a contact of the previous or current physics step involves it.
    virtual bool IsInContact([[maybe_unused]] const void* entity) const { return false; }

    // Actors.
    virtual bool IsArticulationLink([[maybe_unused]] const void* actor) const { return false; }
    // The entity owning the actor (through its user data); null for none.
    virtual const void* GetActorEntity([[maybe_unused]] const void* actor) const { return nullptr; }
    virtual KumbaraActorInfo DescribeActor([[maybe_unused]] const void* actor) const { return {}; }
    // Game event 111's record; false when it cannot be read.
    virtual bool ReadContact([[maybe_unused]] const void* record, [[maybe_unused]] KumbaraContact& outContact) const
    {
        return false;
    }
};
