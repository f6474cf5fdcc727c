/*
 * Turns the settings of the two hold behaviours into control blocks for the grab modules, and
 * copies the grab's progress back into the behaviours' records. On update, settings are converted
 * to the network's length, time and mass scales and to radians, then written with an importance of
 * 1. The hold action also builds one edge from game data and adds it to the edge list. On
 * feedback, the measured state goes both to the feedback outputs and to the record. The interface
 * classes at the end only fetch the behaviour, the network data and the blocks, and skip the work
 * when one they need is absent.
 */
#include "QMBipedBehaviours/Behaviours/HoldInterfaceLogic.h"
#include "PhysX3/KitConversions.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "QMBipedBehaviours/Grab/EdgeObjectRegistry.h"
#include "QMBipedBehaviours/Behaviours/InterfaceModule.h"
#include "QMBipedBehaviours/Grab/GrabEdges.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "platform/physics/RigidActor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace QMBipedBehaviours {

namespace {

// Degrees to radians, pi / 180: a setting of 90 becomes about 1.5708.
constexpr float kToRadians = 0.017453292f;
// All 64 bits set. Shape IDs here are pointer values, so this stands apart from both a real shape
// and a null pointer.
constexpr uint64_t kNoShape = ~uint64_t(0);

// The end-constraint words of a grab control from the network's no-hold
// set-up.
void setNoHoldConstraint(GrabControl& control, float lengthScale)
{
    // Builds the defaults in a local constraint block and copies them field by field, because the
    // grab control stores the same settings under other names and in another layout.
    EndConstraintControl c;
    c.initialise(lengthScale);
    // The transform is copied as raw bytes, so a change in the size of either side must stop the
    // build instead of overrunning or partly filling desiredTM.
    static_assert(sizeof(control.desiredTM) == sizeof(c.desiredTransform));
    std::memcpy(control.desiredTM, static_cast<const void*>(&c.desiredTransform), sizeof(control.desiredTM));
    control.targetShapeId = kNoShape;
    control.distanceTolerances[0] = c.limits[0];
    control.distanceTolerances[1] = c.limits[1];
    control.angleTolerances[0] = c.limits[2];
    control.angleTolerances[1] = c.limits[3];
    control.lockedLinearAxes = c.masks[0];
    control.lockedAngularAxes = c.masks[1];
    for (int i = 0; i < 4; ++i)
        control.options[i] = c.flags[i];
}

// The hold settings both behaviours share, by field name.
template <class Behaviour>
void setHoldSettings(const Behaviour& b, const MyNetworkData& network, GrabControl& control)
{
    // Runs after setNoHoldConstraint and replaces the tolerances, axis masks and options written
    // there. The desired transform and target shape ID are not touched here and keep their no-hold
    // values.
    const float ls = network.lengthScale;
    const float ts = network.timeScale;
    control.distanceTolerances[0] = b.distanceTolerance0 * ls;
    control.distanceTolerances[1] = b.distanceTolerance1 * ls;
    control.angleTolerances[0] = b.angleTolerance0 * kToRadians;
    control.angleTolerances[1] = b.angleTolerance1 * kToRadians;
    control.lockedLinearAxes = uint16_t(b.lockedLinearAxes);
    // Keeps the low 16 bits, so 0x10007 becomes 0x0007.
    control.lockedAngularAxes = uint16_t(uint32_t(b.lockedAngularAxes) & 0xffffu);
    control.options[0] = b.constraintOption0;
    control.options[1] = b.constraintOption1;
    control.options[2] = false;
    control.options[3] = b.constraintOption3;
    control.minHoldTime = b.minHoldTime * ts;
    // Zero and negative settings both fail the test below and give the largest float, in effect an
    // endless hold.
    const float maxHold = b.maxHoldTime * ts;
    // No limit unless one is given.
    control.maxHoldTime = maxHold > 0.0f ? maxHold : std::numeric_limits<float>::max();
    control.releasePause = b.releasePause * ts;
    // Rates are divided by the time scale where durations are multiplied by it: with a scale of
    // 0.5, a rate of 2 becomes 4 and a duration of 2 becomes 1.
    control.rotationUrgency = b.rotationUrgency / ts;
    control.rotationStrength = b.rotationStrength / ts;
    control.rotationBlend = b.rotationBlend / ts;
}

// Enable, failure and alive conditions, the hold phase and the arms' enable
// amounts (Hold's and HoldAction's outputs share these names).
template <class Behaviour, class Outputs>
void setGrabConditions(const Behaviour& b, const MyNetworkData& network, Outputs& out)
{
    const float ls = network.lengthScale;
    const float ts = network.timeScale;
    // The output arrays are filled for two arms at most, even if the network reports more.
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
    {
        out.armEnableAmount[i] = b.armEnableAmount[i];
        out.armEnableAmountImportance[i] = 1.0f;
    }
    GrabEnableConditions& e = out.grabEnableConditions;
    e.values[0] = b.lyingElevation * kToRadians;
    // Speeds scale as length over time: a setting of 1 with a length scale of 2 and a time scale
    // of 0.5 becomes 4.
    e.values[1] = b.minVerticalSpeed * ls / ts;
    e.values[2] = b.maxFallSpeed * ls / ts;
    e.values[3] = b.supportThreshold;
    e.values[4] = b.supportTimerLimit * ts;
    out.grabEnableConditionsImportance = 1.0f;
    GrabFailureConditions& f = out.grabFailureConditions;
    f.values[0] = b.maxOffSideTime * ts;
    f.values[1] = b.maxReachTime * ts;
    f.values[2] = b.retryPause * ts;
    out.grabFailureConditionsImportance = 1.0f;
    out.grabAliveParams.values[0] = b.pullFraction;
    out.grabAliveParams.values[1] = b.supportStrength;
    out.grabAliveParamsImportance = 1.0f;
    out.holdPhaseFraction = b.holdPhaseFraction;
    out.holdPhaseFractionImportance = 1.0f;
}


} // namespace

void updateHoldInterface(const HoldBehaviourData& b, const MyNetworkData& network, HoldBehaviourInterfaceOutputs& out)
{
    // Leaves before any importance is written, so the output block stays exactly as it was on
    // entry.
    if (!b.holdEnabled)
        return;
    const float ls = network.lengthScale;
    if (b.useFilterData)
    {
        std::copy(std::begin(b.filterData), std::end(b.filterData), out.filterData);
        out.filterDataImportance = 1.0f;
    }

    GrabControl& control = out.grabControl;
    // Must come before setHoldSettings, which overwrites part of what this writes; in the other
    // order the behaviour's tolerances and masks would be lost.
    setNoHoldConstraint(control, ls);
    setHoldSettings(b, network, control);
    control.probeOffset = b.probeOffset * ls;
    // A disabled probe is expressed as zero length, as the control gets no separate flag for it.
    control.probeLength = b.probeEnabled ? b.probeLength * ls : 0.0f;
    control.maxFloorSlope = b.maxFloorSlope * kToRadians;
    control.unreadValue = 0.0f;
    out.grabControlImportance = 1.0f;

    GrabDetectionParams& d = out.grabDetectionParams;
    d.values[0] = b.maxChestDistance * ls;
    d.values[1] = b.minEdgeLength * ls;
    d.values[2] = b.minEdgeAngle * kToRadians;
    d.values[3] = b.maxTiltAngle * kToRadians;
    d.values[4] = b.minMass * network.massScale;
    // Volume takes the cube of the length scale: a scale of 2 multiplies the setting by 8.
    d.values[5] = b.minVolume * ls * ls * ls;
    d.values[6] = b.minQuality;
    out.grabDetectionParamsImportance = 1.0f;

    setGrabConditions(b, network, out);
}

void feedbackHoldInterface(HoldBehaviourData& b, const MyNetworkData& network,
                           const HoldBehaviourInterfaceFeedbackInputs& in, HoldBehaviourInterfaceFeedbackOutputs& out)
{
    out.numHoldingArms = in.numHoldingArms;
    out.numHoldingArmsImportance = 1.0f;
    // The record stores its output values as floats, while the feedback output above keeps the
    // integer count.
    b.numHoldingArms = float(in.numHoldingArms);
    b.grabProgress = in.grabProgress;
    b.holdTime = in.holdTime;
    b.edgeOutNormal = in.edgeOutNormal;
    for (uint32_t i = 0; i < std::min(network.numArms, 2u); ++i)
        b.armConstrained[i] = in.armConstrained[i];
}

Edge gameEdgeFrom(const HoldActionBehaviourData& b, const MyNetworkData& network, const EdgeObjectRegistry* objects)
{
    Edge edge;
    // These two values mean no shape and no slot. They stay in place unless a shape is found below
    // or the caller puts the edge in its list.
    edge.shapeId = kNoShape;
    edge.gameIndex = -1;

    const QMP::Vector3 n = unitOr(b.edgeNormal, network.upDirection);
    edge.corner = b.edgeStart;
    edge.edge = b.edgeEnd - b.edgeStart;
    // Shorter edges give no dependable direction, so their normals stay as the Edge type sets
    // them. Both sides are compared squared, which avoids a square root.
    const float minLength = 1e-4f * network.lengthScale;
    if (edge.edge.magnitudeSquared() >= minLength * minLength)
    {
        const QMP::Vector3 x(1.0f, 0.0f, 0.0f);
        // For an edge along x and a normal along y, the outward normal is x cross y = z, and the
        // up normal is z cross x = y. The second product makes the up normal perpendicular to the
        // edge even when the given normal leans along it.
        edge.outNormal = unitOr(edge.edge.cross(n), x);
        edge.upNormal = unitOr(edge.outNormal.cross(edge.edge), x);
    }
    edge.quality = b.edgeQuality;
    edge.isLedge = b.edgeIsLedge;

    // The object is named by a registry handle: an unknown or stale one
    // names nothing.
    const platform::physics::RigidActor* object = objects ? objects->find(b.edgeObject) : nullptr;
    if (object && object->shapeCount() > 0)
    {
        platform::physics::Shape* shape = nullptr;
        // The buffer has room for one pointer, so only one shape is requested, and it stands for
        // the whole object.
        if (object->getShapes({&shape, 1}) == 1 && shape)
        {
            edge.shapeId = uint64_t(reinterpret_cast<uintptr_t>(shape));
            const platform::physics::Transform pose = object->globalPose();
            // The corner is a point and takes the actor's full pose; the edge vector and normals
            // are directions and are only rotated. When an object is named, the game's edge is
            // thus read as relative to that actor.
            edge.corner = KR::fromKit(pose.transform(KR::toKit(edge.corner)));
            edge.edge = KR::fromKit(pose.q.rotate(KR::toKit(edge.edge)));
            edge.upNormal = KR::fromKit(pose.q.rotate(KR::toKit(edge.upNormal)));
            edge.outNormal = KR::fromKit(pose.q.rotate(KR::toKit(edge.outNormal)));
        }
    }
    return edge;
}

void updateHoldActionInterface(const HoldActionBehaviourData& b, const MyNetworkData& network,
                               const EdgeObjectRegistry* objects, HoldActionBehaviourInterfaceUserInputs& edges,
                               HoldActionBehaviourInterfaceOutputs& out)
{
    if (!b.holdEnabled)
        return;
    const Edge edge = gameEdgeFrom(b, network, objects);

    GrabControl& control = out.grabControl;
    setNoHoldConstraint(control, network.lengthScale);
    setHoldSettings(b, network, control);
    out.grabControlImportance = 1.0f;
    // Resets the block first, so that apart from the chest distance the detection thresholds hold
    // the struct's defaults and not values from an earlier update.
    out.grabDetectionParams = GrabDetectionParams{};
    out.grabDetectionParams.values[0] = b.maxChestDistance * network.lengthScale;
    out.grabDetectionParamsImportance = 1.0f;
    setGrabConditions(b, network, out);

    // Finds one past the last slot in use. Gaps are not filled: with slots 0 and 2 in use the
    // count is 3, and the new edge goes into slot 3.
    int32_t count = 0;
    for (int32_t i = 0; i < 10; ++i)
        if (edges.edgesImportance[i] != 0.0f)
            count = i + 1;
    // A quality of exactly 0 means the game offers no edge.
    if (edge.quality != 0.0f)
    {
        // A full list has its last slot overwritten.
        const int32_t slot = std::min(count, 9);
        edges.edges[slot] = edge;
        edges.edges[slot].gameIndex = int16_t(slot);
        edges.edgesImportance[slot] = 1.0f;
        if (slot < 9)
            ++count;
    }
    for (int32_t i = 0; i < count; ++i)
        if (edges.edges[i].quality > 1.0f)
        {
            // A quality above 1 doubles as a request to skip the enable conditions. The flag is
            // only raised here, never written as false.
            out.ignoreEnableConditions = true;
            out.ignoreEnableConditionsImportance = 1.0f;
        }
}

void feedbackHoldActionInterface(HoldActionBehaviourData& b, const HoldActionBehaviourInterfaceFeedbackInputs& in,
                                 HoldActionBehaviourInterfaceFeedbackOutputs& out)
{
    out.numHoldingArms = in.numHoldingArms;
    out.numHoldingArmsImportance = 1.0f;
    b.numHoldingArms = float(in.numHoldingArms);
    b.grabProgress = in.grabProgress;
    b.holdTime = in.holdTime;
    // Both arms are copied without a look at the network's arm count, since this function is not
    // given the network data.
    b.armConstrained[0] = in.armConstrained[0];
    b.armConstrained[1] = in.armConstrained[1];
}

// ---------------------------------------------------------------------------

void HoldBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const HoldBehaviour* b = behaviourOf<HoldBehaviour>(m_owner);
    // The cast is unchecked, so the owner has to be a MyNetwork.
    const MyNetworkData* network = m_owner ? static_cast<MyNetwork*>(m_owner)->data() : nullptr;
    if (b && network)
        updateHoldInterface(b->getData(), *network, *block<kBlockOutputs>());
}

void HoldBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    HoldBehaviour* b = behaviourOf<HoldBehaviour>(m_owner);
    const MyNetworkData* network = m_owner ? static_cast<MyNetwork*>(m_owner)->data() : nullptr;
    if (b && network)
        feedbackHoldInterface(b->getData(), *network, *block<kBlockFeedbackInputs>(),
                              *block<kBlockFeedbackOutputs>());
}

void HoldActionBehaviourInterface::update(float, KR::InstanceDebugInterface*)
{
    const HoldActionBehaviour* b = behaviourOf<HoldActionBehaviour>(m_owner);
    const MyNetworkData* network = m_owner ? static_cast<MyNetwork*>(m_owner)->data() : nullptr;
    if (b && network)
        updateHoldActionInterface(b->getData(), *network, m_edgeObjects, *block<kBlockUserInputs>(),
                                  *block<kBlockOutputs>());
}

void HoldActionBehaviourInterface::feedback(float, KR::InstanceDebugInterface*)
{
    // Needs no network data, so unlike the hold feedback it runs even when the network has none.
    if (HoldActionBehaviour* b = behaviourOf<HoldActionBehaviour>(m_owner))
        feedbackHoldActionInterface(b->getData(), *block<kBlockFeedbackInputs>(), *block<kBlockFeedbackOutputs>());
}

} // namespace QMBipedBehaviours
