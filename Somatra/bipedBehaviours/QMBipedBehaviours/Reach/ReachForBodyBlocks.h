#pragma once

// The records the reach behaviour interfaces keep and hand on: the request
// for a point on the character's own body that one arm is to reach (as the
// behaviour gives it, in the frame of the body part carrying it), the
// reach-for-body interface's own state and the reach-for-world interface's
// relayed feedback.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>

namespace QMBipedBehaviours {

// One arm's request for a point on the body. The interface keeps it in the
// frame of the carrying body part; the root's feedback step carries it into
// the world each step before the reach-for-body coordinator reads it.
struct alignas(16) ReachForBodyRequest
{
    QMP::Vector3 position; // w 0
    QMP::Vector3 normal;   // unit, w 0
    float furtherWords[8] = {};
    int32_t limbIndex = -1; // body limb carrying the point; -1: none
    int32_t partIndex = -1; // part within that limb; -1: none
    // Seconds since the behaviour last sent a new point; 0 in the step it
    // arrives, which is how the coordinator tells a new target.
    float timeSinceTarget = 0.0f;

    bool valid() const { return limbIndex != -1 && partIndex != -1; }

    QMBB_NO_FLAGS(ReachForBodyRequest)
};
static_assert(sizeof(ReachForBodyRequest) == 80, "nineteen 32-bit values, padded to 16 bytes");

struct alignas(16) ReachForBodyBehaviourInterfaceData
{
    ReachForBodyRequest targets[2]; // per arm
    bool armCanReach[2] = {};
    bool hasTarget = false; // some arm has a valid target; cleared when the reach reports it finished

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<bool[2]>(base + offsetof(ReachForBodyBehaviourInterfaceData, armCanReach), f);
        f(base + offsetof(ReachForBodyBehaviourInterfaceData, hasTarget));
    }
    QMBB_FLAG_CHECK(ReachForBodyBehaviourInterfaceData)
};

// Each arm's distance to its world target, passed through unchanged.
struct alignas(16) ReachForWorldBehaviourInterfaceFeedbackOutputs
{
    float armDistanceToTarget[2] = {}; // metres
    float armDistanceToTargetImportance[2] = {};
    QMBB_NO_FLAGS(ReachForWorldBehaviourInterfaceFeedbackOutputs)
};

QMBB_PLAIN_RECORD(ReachForBodyRequest);
QMBB_PLAIN_RECORD(ReachForBodyBehaviourInterfaceData);
QMBB_PLAIN_RECORD(ReachForWorldBehaviourInterfaceFeedbackOutputs);

} // namespace QMBipedBehaviours
