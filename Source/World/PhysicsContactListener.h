#pragma once

// The contact listener: records every reported contact point into the
// world's contact list (PhysicsContact.h) and feeds the player character's
// limb impulse sums. The character hands it to the behaviour runtime
// (SR::setContactListener). Runs inside the physics step.

#include "PhysicsContact.h"

#include "SR/ContactFeedback.h"

class PhysicsContactListener final : public SR::ContactListener {
public:
    // A point between a rig part and a dynamic object (not a projectile in
    // flight, not the object the player holds) adds its impulse to the
    // part's limb; every point is then recorded.
    void onContactPoint(const platform::physics::Actor* actor0, const platform::physics::Actor* actor1,
                        const platform::physics::Shape* shape0, const platform::physics::Shape* shape1,
                        const QMP::Vector3& position, const QMP::Vector3& normal, float impulse, float separation,
                        const uint16_t& pairFlags) override;
};
