#pragma once

// Things thrown at the standing biped: a dynamic box in the biped's world,
// registered with the behaviour runtime as a grabbable shape so that the
// network's scene probes may sense it (an unregistered object is never
// sensed), and thrown so that it flies into a point on a ballistic arc.

#include "StandingBiped.h"

#include "SR/ContactFeedback.h"

#include "platform/physics/RigidDynamic.h"

#include <cstdint>

namespace standingbiped {

class ThrownBox
{
public:
    // A box of the given half size and mass, resting in the air at `centre`,
    // in the world and registered. False when the world refused it.
    bool create(StandingBiped& biped, const QMP::Vector3& halfSize, float mass, const QMP::Vector3& centre)
    {
        body = biped.physics->createRigidDynamic(pp::Transform{pp::Vec3{centre.x, centre.y, centre.z}});
        if (!body)
            return false;
        shape = body->createShape(pp::BoxGeometry{{halfSize.x, halfSize.y, halfSize.z}}, *biped.material);
        if (!shape)
            return false;
        // Collides with and is seen by everything, as the ground is.
        shape->setSimulationFilterData({4, 0, 0, 0});
        shape->setQueryFilterData({4, 0, 0, 0});
        body->setMassAndUpdateInertia(mass);
        biped.scene->addActor(*body);
        // The probes keep the box's list index in the record's first word.
        return SR::registerGrabbableShape(shape, &listIndex);
    }

    // Sets the box moving so that, under gravity, its centre passes through
    // `target` after `flightTime` seconds.
    void throwAt(const QMP::Vector3& target, float flightTime, float gravity = 9.81f)
    {
        const pp::Vec3 p = body->globalPose().p;
        const float t = flightTime;
        const pp::Vec3 v{(target.x - p.x) / t, (target.y - p.y) / t + 0.5f * gravity * t, (target.z - p.z) / t};
        body->setLinearVelocity(v, true);
    }

    QMP::Vector3 position() const
    {
        const pp::Vec3 p = body->globalPose().p;
        return {p.x, p.y, p.z, 0.0f};
    }
    QMP::Vector3 velocity() const
    {
        const pp::Vec3 v = body->linearVelocity();
        return {v.x, v.y, v.z, 0.0f};
    }

    pp::RigidDynamic* body = nullptr; // owned by the world
    pp::Shape* shape = nullptr;
    int32_t listIndex = 0;
};

// One engine frame as StandingBiped::step runs it, with `afterUpdate` called
// between the network's update and the physics step: the only time the
// modules' outputs can be read, since the feedback pass clears them.
template <class F>
void stepLookingAtOutputs(StandingBiped& biped, F&& afterUpdate, float dt = StandingBiped::kStep)
{
    biped.behaviourCharacter->updateBodyOutputFlags(biped.outputChannels.data(), *biped.rigDef, *biped.map);
    biped.behaviourCharacter->prePhysicsStep(dt);
    afterUpdate();
    biped.stepPhysicsOnly(dt);
    biped.behaviourCharacter->postPhysicsStep(dt);
}

// The rig part at the top of the spine.
inline uint32_t chestPart(const StandingBiped& biped)
{
    return biped.bodyDef->getLimbDef(uint32_t(biped.bodyDef->getLimbIndexFromName("Spine_0", 0)))->m_endIndex;
}

} // namespace standingbiped
