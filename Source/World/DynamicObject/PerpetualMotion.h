#pragma once

// Perpetual motion: named actors of an object pushed every frame with a
// constant force and torque, from the object spec's "PHYSICS_DATA" ->
// "Motion" block.

#include "TavString.h"

#include <cstdint>
#include <utility>
#include <vector>

class PhysicsEntity;
struct PhysicsActorRecord;
struct TavJSONValue;

struct PerpetualMotionData {
    struct Entry {
        TavStringT actorName{"InvalidActor"};
        float linearForce[3] = {};
        float angularForce[3] = {};
        // True: newtons (and newton metres); false: accelerations, the same
        // change of motion whatever the mass.
        bool applyAsForce = true;
        bool hasAngularForce = false;
        bool hasLinearForce = false;
    };
    std::vector<Entry> entries;

    // One entry per element of "Actors"; "LinearForce" and "AngularForce"
    // turn their push on by being present. Null: no entries.
    static void Load(const TavJSONValue* block, PerpetualMotionData& out);
};

class PerpetualMotionComponent {
public:
    // Keeps, in order, the entries whose actor exists in the entity and is a
    // rigid dynamic; the others are dropped. `data` must outlive the
    // component (the object spec holds it).
    PerpetualMotionComponent(PhysicsEntity& physics, const PerpetualMotionData& data);

    // Pushes every kept actor: the linear force, then the torque, each
    // waking the actor; unscaled by the step (the push acts over the step).
    void Update(float dt);

    const std::vector<std::pair<const PerpetualMotionData::Entry*, PhysicsActorRecord*>>& GetPairs() const
    {
        return m_pairs;
    }

private:
    std::vector<std::pair<const PerpetualMotionData::Entry*, PhysicsActorRecord*>> m_pairs;
};
