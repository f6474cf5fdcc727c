#pragma once

// The blocks of each arm's grab and hold modules: the grab child turns the
// grab's edge into this arm's reach, end constraint, let-go request and
// support strength; the hold child passes the end constraint on and times
// the hold. Every value has its importance after all the values.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Grab/HoldTimer.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include "SR/BlendValue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QMBipedBehaviours {

// The end constraint's object is one 64-bit shape handle kept in its two
// object words (all bits set: none), so that a full pointer value survives.
inline uint64_t endConstraintShapeId(const EndConstraintControl& c)
{
    static_assert(sizeof(c.objectIds) == sizeof(uint64_t));
    uint64_t id = 0;
    std::memcpy(&id, c.objectIds, sizeof(id));
    return id;
}
inline void setEndConstraintShapeId(EndConstraintControl& c, uint64_t id)
{
    std::memcpy(c.objectIds, &id, sizeof(id));
}

// --- the arm's grab ------------------------------------------------------------

struct alignas(16) ArmGrabData
{
    Edge unusedEdge;          // never read or written
    QMP::Vector3 handTarget;  // the point on the edge the hand was sent to last step
    float otherHoldTime = 0.0f; // s since some hand began holding; restarts after reach time + retry pause
    float offSideTime = 0.0f;   // s, signed-rate timer of this hand held off to the side
    float reachWeight = 0.0f;   // 0..1, of the last reach request
    float edgeFraction = 0.0f;  // where along the edge the hand is; frozen while it holds
    bool hasTarget = false;     // handTarget holds a point from an earlier step

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Edge>(base + offsetof(ArmGrabData, unusedEdge), f);
        f(base + offsetof(ArmGrabData, hasTarget));
    }
    QMBB_FLAG_CHECK(ArmGrabData)
};
QMBB_STORED_LAYOUT(ArmGrabData, 144)

struct alignas(16) ArmGrabFeedbackInputs
{
    float holdTiming = 0.0f; // the hold child's timing: elapsed fraction while holding, s since letting go after
    float holdTimingImportance = 0.0f;

    QMBB_NO_FLAGS(ArmGrabFeedbackInputs)
};

struct alignas(16) ArmGrabInputs
{
    Edge edge;                          // the grab's edge
    EndConstraintControl endConstraint; // the grab's end constraint request
    SR::HandFootTransform chestTM;      // the spine's end transform
    QMP::Vector3 unfedVector;           // no junction feeds it
    GrabFailureConditions failureConditions;
    GrabAliveParams aliveParams;
    float armEnableAmount = 0.0f; // the arm reaches only while above 0
    int16_t numHoldingArms = 0;
    bool edgeBlocked = false;
    bool turnedAway = false;
    bool isHanging = false;
    float edgeImportance = 0.0f;
    float endConstraintImportance = 0.0f;
    float chestTMImportance = 0.0f;
    float unfedVectorImportance = 0.0f;
    float failureConditionsImportance = 0.0f;
    float aliveParamsImportance = 0.0f;
    float armEnableAmountImportance = 0.0f;
    float numHoldingArmsImportance = 0.0f;
    float edgeBlockedImportance = 0.0f;
    float turnedAwayImportance = 0.0f;
    float isHangingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = ArmGrabInputs;
        forEachFlagOf<Edge>(base + offsetof(S, edge), f);
        forEachFlagOf<EndConstraintControl>(base + offsetof(S, endConstraint), f);
        f(base + offsetof(S, edgeBlocked));
        f(base + offsetof(S, turnedAway));
        f(base + offsetof(S, isHanging));
    }
    QMBB_FLAG_CHECK(ArmGrabInputs)
};
QMBB_STORED_LAYOUT(ArmGrabInputs, 352)

struct alignas(16) ArmGrabFeedbackOutputs
{
    bool isReaching = false; // the last reach weight was above 0.35
    float isReachingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ArmGrabFeedbackOutputs, isReaching));
    }
    QMBB_FLAG_CHECK(ArmGrabFeedbackOutputs)
};

struct alignas(16) ArmGrabOutputs
{
    LimbControl limbControl;            // the reach for the edge, for the arm's reach-for-world child
    EndConstraintControl endConstraint; // for the hold child
    ReachWorldParameters reachParameters;
    float supportStrength = 0.0f; // for the arm's support child
    float releaseRequest = 0.0f;  // the root lets go of the arm with the largest request
    float limbControlImportance = 0.0f;
    float endConstraintImportance = 0.0f;
    float reachParametersImportance = 0.0f;
    float supportStrengthImportance = 0.0f;
    float releaseRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<EndConstraintControl>(base + offsetof(ArmGrabOutputs, endConstraint), f);
        forEachFlagOf<ReachWorldParameters>(base + offsetof(ArmGrabOutputs, reachParameters), f);
    }
    QMBB_FLAG_CHECK(ArmGrabOutputs)
};
QMBB_STORED_LAYOUT(ArmGrabOutputs, 448)

// --- the arm's hold ------------------------------------------------------------

struct alignas(16) ArmHoldData
{
    EndConstraintControl endConstraint; // the constraint being held
    HoldTimer holdTimer;                // the timing in force
    float holdTime = 0.0f;              // s the arm's end constraint has existed
    float timeSinceRelease = 0.0f;      // s since the arm let go; -1 when not counting

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<EndConstraintControl>(base + offsetof(ArmHoldData, endConstraint), f);
    }
    QMBB_FLAG_CHECK(ArmHoldData)
};

struct alignas(16) ArmHoldInputs
{
    EndConstraintControl endConstraint;
    HoldTimer holdTimer;
    float endConstraintImportance = 0.0f;
    float holdTimerImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<EndConstraintControl>(base + offsetof(ArmHoldInputs, endConstraint), f);
    }
    QMBB_FLAG_CHECK(ArmHoldInputs)
};

struct alignas(16) ArmHoldFeedbackOutputs
{
    float holdTiming = 0.0f;
    float holdTimingImportance = 0.0f;

    QMBB_NO_FLAGS(ArmHoldFeedbackOutputs)
};

struct alignas(16) ArmHoldOutputs
{
    EndConstraintControl endConstraint; // passed on to the runtime limb
    QMP::Matrix34 holdTM;               // the held constraint's desired frame
    float endConstraintImportance = 0.0f;
    float holdTMImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<EndConstraintControl>(base + offsetof(ArmHoldOutputs, endConstraint), f);
    }
    QMBB_FLAG_CHECK(ArmHoldOutputs)
};

} // namespace QMBipedBehaviours
