/*
 * Blends out of a motion that is no longer evaluated: its last pose is kept, carried on by rates
 * measured just before the blend, and mixed with the destination by a weight. initialiseDeadBlend
 * creates the rates, cached pose, velocity and filter flag as permanent attributes of the node.
 * The queue functions bind those attributes when they queue a task, so initialisation has to come
 * first. The transform tasks advance the cached pose in place, which makes it state carried from
 * frame to frame. A separate cache task can record the node's own two-pose history, which
 * initialisation prefers to poses found at an ancestor.
 */
#include "Nodes/DeadBlend.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/BlendOps.h"
#include "Nodes/NodeStateMachine.h"
#include "Nodes/TaskParameterAccess.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

namespace {

// Serves as the threshold for a rotation angle, a vector length and a squared quaternion length,
// below which the code does not divide.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr uint32_t kTaskDeadBlendCacheState = 169;
constexpr uint32_t kTaskDeadBlendTransforms = 171;
constexpr uint32_t kTaskDeadBlendTrajectoryAndTransforms = 172;
constexpr uint32_t kTaskDeadBlendTrajectory = 173;
// Used for parameters whose handle is filled in while the task is being queued, so they get no
// addDependency call.
constexpr uint32_t kFlagsBoundInput = TPARAM_FLAG_INPUT | TPARAM_FLAG_RESOLVED;
constexpr uint32_t kFlagsBoundOptionalInput = kFlagsBoundInput | TPARAM_FLAG_OPTIONAL;

NodeBinEntry* ownEntry(const Network* net, uint16_t nodeID, uint16_t semantic)
{
    return net->getAttribDataNodeBinEntry(semantic, nodeID, kAnyTarget, kAnyFrame, kAnySet);
}

void addOwn(Network* net, uint16_t nodeID, uint16_t semantic, uint32_t validFrame, const AttribDataHandle& handle)
{
    AttribAddress address;
    address.m_owningNodeID = nodeID;
    address.m_targetNodeID = kAnyTarget;
    address.m_semantic = semantic;
    address.m_animSetIndex = kAnySet;
    address.m_validFrame = validFrame;
    net->addAttribData(address, handle, kLifespanPermanent);
}

// Returns a pointer into the attribute, which is registered under the node with a permanent
// lifespan. The caller borrows the buffer and must not free it.
QMP::DataBuffer* newTransformBuffer(Network* net, uint16_t nodeID, uint16_t semantic, uint32_t count)
{
    QMP::Memory::Requirements bufferReqs;
    AttribDataTransformBuffer::getMemoryRequirements(count, bufferReqs);
    AttribDataHandle handle;
    AttribDataTransformBuffer::create(handle, *net->getPersistentMemoryAllocator(), bufferReqs, count, 0);
    QMP_ASSERT(handle.m_attribData, "out of memory for node %u's dead-blend buffers", nodeID);
    addOwn(net, nodeID, semantic, kAnyFrame, handle);
    return static_cast<AttribDataTransformBuffer*>(handle.m_attribData)->m_transformBuffer.get();
}

// Turns an angular velocity in radians per second into the rotation made during dt. Dividing the
// sine by the angle also normalises the axis, as w still has the angle as its length. For omega
// (0, 0, 3.1416) and dt 0.5 the angle is 1.5708, s is about 0.450, and the result is (0, 0, 0.707,
// 0.707), a quarter turn about z.
QMP::Quat rotationOf(const QMP::Vector3& omega, float dt)
{
    const QMP::Vector3 w = omega * dt;
    const float angle = w.magnitude();
    // A rotation this small has no reliable axis, and an angle of 0 would divide by zero below.
    if (angle < kEpsilon)
        return QMP::Quat::identity();
    const float s = std::sin(angle * 0.5f) / angle;
    return {w.x * s, w.y * s, w.z * s, std::cos(angle * 0.5f)};
}

// Modes 1 and 3 add positions, modes 2 and 3 add attitudes, and any other value interpolates both.
// blendDeadBlendTrajectory tests the mode in the same way, so a new mode has to be added in both
// places to keep the trajectory and the bones consistent.
void blendByMode(QMP::DataBuffer* out, const QMP::DataBuffer* cached, const QMP::DataBuffer* destination,
                 uint32_t blendMode, float weight)
{
    switch (blendMode)
    {
    case 1:
        BlendOpsBase::blend2InterpAttAddPos(out, cached, destination, weight);
        break;
    case 2:
        BlendOpsBase::blend2AddAttInterpPos(out, cached, destination, weight);
        break;
    case 3:
        BlendOpsBase::blend2AddAttAddPos(out, cached, destination, weight);
        break;
    default:
        BlendOpsBase::blend2InterpAttInterpPos(out, cached, destination, weight);
        break;
    }
}

float weightOf(Dispatcher::TaskParameters* p, uint32_t index)
{
    const auto* weight = inputAttrib<AttribDataFloat>(p, index);
    return weight && std::isfinite(weight->m_value) ? weight->m_value : 0.0f;
}

// The cached pose moved on and blended into the destination (tasks 171 and
// 172). Answers the output buffer.
QMP::DataBuffer* integrateAndBlend(Dispatcher::TaskParameters* p)
{
    const auto* destination = inputAttrib<AttribDataTransformBuffer>(p, 0);
    const auto* state = inputAttrib<AttribDataDeadBlendState>(p, 1);
    const auto* update = inputAttrib<AttribDataUpdatePlaybackPos>(p, 2);
    const auto* rates = inputAttrib<AttribDataTransformBuffer>(p, 4);
    QMP_ASSERT(destination && state && update, "a dead-blend task lacks its destination, state or update");
    const QMP::DataBuffer* destinationBuffer = destination->m_transformBuffer.get();
    const uint32_t count = destinationBuffer->getLength();

    // Parameter 5 is input and output at once: when the node's permanent buffer is bound, it is
    // advanced in place and the next frame goes on from there. Running the task twice in one frame
    // would therefore move the cached pose by two time steps.
    auto* cached = inputAttrib<AttribDataTransformBuffer>(p, 5);
    if (!cached)
    {
        cached = static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(5, count));
    }
    auto* out = static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(6, count));
    QMP::DataBuffer* cachedBuffer = cached->m_transformBuffer.get();
    // The cached pose is moved to the current time before it is blended. Without rates it stays
    // frozen, and only the weight changes the result.
    if (rates)
        integrateTransformRates(cachedBuffer, rates->m_transformBuffer.get(), update->m_value);
    blendByMode(out->m_transformBuffer.get(), cachedBuffer, destinationBuffer, state->m_blendMode, weightOf(p, 3));
    return out->m_transformBuffer.get();
}

// Parameters of tasks 171 and 172 (and the shared ones of 173).
void bindOwn(TaskParameter* param, Network* net, uint16_t nodeID, uint16_t semantic, uint32_t flags,
             uint16_t lifespan = 0)
{
    // Binds the handle at queue time. An attribute the node does not have yet leaves the parameter
    // with just what init gave it, so creating it later does not reach a task already queued.
    param->init(semantic, nodeID, kAnyTarget, flags, kAnyFrame, kAnySet, lifespan);
    if (NodeBinEntry* entry = ownEntry(net, nodeID, semantic))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

// The length of out decides how many channels are visited. Channels that the input lacks or does
// not use are marked unused and their values left alone: with 5 channels in out and 3 in the
// input, channels 3 and 4 become unused. The full flag is derived from the channel flags, so it is
// recomputed last.
void copyPose(QMP::DataBuffer* out, const QMP::DataBuffer* in)
{
    const uint32_t count = out->getLength();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i < in->getLength() && in->isChannelUsed(i))
        {
            *out->getPosQuatChannelPos(i) = *in->getPosQuatChannelPos(i);
            *out->getPosQuatChannelQuat(i) = *in->getPosQuatChannelQuat(i);
            out->setChannelUsed(i);
        }
        else
        {
            out->setChannelUnused(i);
        }
    }
    out->calculateFullFlag();
}

QMP::DataBuffer* historyBuffer(Dispatcher::TaskParameters* p, uint32_t index, uint32_t count)
{
    auto* bound = inputAttrib<AttribDataTransformBuffer>(p, index);
    // A bound buffer is reused only if its length matches. When the pose has a different number of
    // channels than the recorded one, a new buffer of the right size replaces it as this
    // parameter's output.
    if (!bound || bound->m_transformBuffer->getLength() != count)
        bound = static_cast<AttribDataTransformBuffer*>(p->createOutputAttribTransformBuffer(index, count));
    return bound->m_transformBuffer.get();
}

// A persistent output bound to the node's entry when it has one.
void persistentOwn(TaskParameter* param, Network* net, uint16_t nodeID, uint16_t semantic)
{
    param->init(semantic, nodeID, nodeID, TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), kAnySet, kLifespanPermanent);
    if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, nodeID, nodeID, kAnyFrame, kAnySet))
    {
        // The existing attribute is written again in place. Stamping its entry with the current
        // frame is what lets initialiseDeadBlend recognise fresh history: in the next frame it
        // asks for the update time valid at frame - 1, and history that was not queued last frame
        // is not found.
        param->m_attribDataHandle = entry->m_attribDataHandle;
        entry->m_lifespan = kLifespanPermanent;
        entry->m_address.m_validFrame = net->getCurrentFrameNo();
    }
}

} // namespace

QMP::Memory::Requirements AttribDataDeadBlendState::getMemoryRequirements()
{
    return {sizeof(AttribDataDeadBlendState), 16};
}

AttribDataDeadBlendState* AttribDataDeadBlendState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                           uint16_t refCount)
{
    return static_cast<AttribDataDeadBlendState*>(
        createAttrib(out, allocator, getMemoryRequirements(), ATTRIB_TYPE_DEAD_BLEND_STATE, refCount));
}

// Returns null when the node has no such entry, when the entry holds no data, or when the data is
// of another type, so the cast is made only after the type has been checked. The queries below
// treat null as "not blending" and "not physical".
AttribDataDeadBlendState* getDeadBlendStateAttrib(const NodeDef* nodeDef, const Network* net)
{
    NodeBinEntry* entry = ownEntry(net, nodeDef->getNodeID(), ATTRIB_SEMANTIC_DEAD_BLEND_STATE);
    if (!entry || !entry->m_attribDataHandle.m_attribData ||
        entry->m_attribDataHandle.m_attribData->m_typeID != ATTRIB_TYPE_DEAD_BLEND_STATE)
        return nullptr;
    return static_cast<AttribDataDeadBlendState*>(entry->m_attribDataHandle.m_attribData);
}

bool isDeadBlending(const NodeDef* nodeDef, const Network* net)
{
    const AttribDataDeadBlendState* state = getDeadBlendStateAttrib(nodeDef, net);
    return state && state->m_active;
}

bool isDeadBlendDestinationPhysical(const NodeDef* nodeDef, const Network* net)
{
    const AttribDataDeadBlendState* state = getDeadBlendStateAttrib(nodeDef, net);
    return state && state->m_destinationPhysical;
}

// The two conditions are independent: a physical destination counts even while no dead blend is
// active.
bool isDeadBlendingOrDestinationPhysical(const NodeDef* nodeDef, const Network* net)
{
    return isDeadBlending(nodeDef, net) || isDeadBlendDestinationPhysical(nodeDef, net);
}

// Depth-first search over the active children. Each child is tested before its own subtree, and
// children are taken in order, so the first match on the leftmost branch wins. The starting node
// itself is not tested. Invalid children, and a child that is the node itself, are skipped; the
// latter would otherwise recurse without end.
uint16_t findPhysicalNodeWithAnimatedChild(const NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    for (uint16_t c = 0; c < net->getNumActiveChildren(nodeID); ++c)
    {
        const uint16_t child = net->getActiveChildNodeID(nodeID, c);
        const NodeDef* childDef = child == kInvalidNodeID || child == nodeID
                                      ? nullptr
                                      : net->getNetworkDef()->getNodeDef(child);
        if (!childDef)
            continue;
        if (net->physicalNodeHasAnimatedChild(childDef))
            return child;
        const uint16_t below = findPhysicalNodeWithAnimatedChild(childDef, net);
        if (below != kInvalidNodeID)
            return below;
    }
    return kInvalidNodeID;
}

// Answers 2 when no matching node lies below, and 1 when one does but its definition has another
// type or is too short to hold the mode.
uint32_t getPhysicalOutputMode(const NodeDef* nodeDef, Network* net)
{
    const uint16_t node = findPhysicalNodeWithAnimatedChild(nodeDef, net);
    if (node == kInvalidNodeID)
        return 2;
    const AttribDataHandle handle =
        net->getNetworkDef()->getNodeDef(node)->getAttribDataHandle(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    // The mode is the four bytes at offset 24, hence the minimum size of 28. It is copied out
    // bytewise, so the read does not depend on the alignment of the raw data.
    if (handle.m_attribData && handle.m_attribData->m_typeID == 48 && handle.m_format.size >= 28)
    {
        uint32_t mode;
        std::memcpy(&mode, handle.m_attribData->bytes() + 24, sizeof(mode));
        return mode;
    }
    return 1;
}

// Fills the rates from the change between two poses, poseT2 being the older, and starts the cached
// pose as poseT1. Only rotations get a rate; every position rate stays zero. An angular rate is
// stored in the x, y and z of the rate buffer's quaternion with w at 0, so that quaternion is not
// a rotation and must not be normalised.
void initialiseDeadBlendTransformsImpl(QMP::DataBuffer* state, QMP::DataBuffer* rates, bool computeRates,
                                       float timeStep, uint32_t count, const QMP::DataBuffer* poseT1,
                                       const QMP::DataBuffer* poseT2)
{
    const QMP::Vector3 zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        *rates->getPosQuatChannelPos(i) = zero;
        *rates->getPosQuatChannelQuat(i) = QMP::Quat(0.0f, 0.0f, 0.0f, 0.0f);
        // The zeros written above stand for channel 0, for a time step that is not positive, and
        // for bones that either pose lacks. Those channels hold their cached value when
        // integrated.
        if (i == 0 || !computeRates || timeStep <= 0.0f || i >= poseT1->getLength() || i >= poseT2->getLength() ||
            !poseT1->isChannelUsed(i) || !poseT2->isChannelUsed(i))
            continue;
        // The rotation that leads from the older attitude to the newer one, applied from the left.
        // integrateTransformRates multiplies its rate from the left too, and the two must agree or
        // bones would turn about the wrong axes.
        QMP::Quat q = *poseT1->getPosQuatChannelQuat(i) * poseT2->getPosQuatChannelQuat(i)->conjugate();
        // q and -q are the same rotation, but a negative w describes the long way round. Flipping
        // the sign keeps the angle at or below 180 degrees: a step of 350 degrees is taken as 10
        // degrees the other way.
        if (q.w < 0.0f)
            q = QMP::Quat(-q.x, -q.y, -q.z, -q.w);
        const QMP::Vector3 v(q.x, q.y, q.z);
        const float length = v.magnitude();
        if (length < kEpsilon)
            continue;
        // v divided by its length is the axis, and twice the arctangent is the angle. A turn of 10
        // degrees (0.1745 radians) over 1/30 second gives about 5.24 radians per second.
        const QMP::Vector3 omega = v * (2.0f * std::atan2(length, q.w) / length / timeStep);
        *rates->getPosQuatChannelQuat(i) = QMP::Quat(omega.x, omega.y, omega.z, 0.0f);
    }
    // Bones without motion carry a valid rate of zero, so during integration only the flag of the
    // cached pose decides whether a channel is skipped.
    rates->setAllChannelsUsed();
    rates->calculateFullFlag();

    // The cached pose starts as the last frame's.
    const uint32_t copied = std::min(count, poseT1->getLength());
    // Bones beyond the end of the last pose, or unused in it, are marked unused, and integration
    // then leaves them out.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i < copied && poseT1->isChannelUsed(i))
        {
            *state->getPosQuatChannelPos(i) = *poseT1->getPosQuatChannelPos(i);
            *state->getPosQuatChannelQuat(i) = *poseT1->getPosQuatChannelQuat(i);
            state->setChannelUsed(i);
        }
        else
        {
            state->setChannelUnused(i);
        }
    }
    state->calculateFullFlag();
}

// One explicit Euler step. Positions move by v * dt and keep their w component; attitudes move by
// half of dt times the rate quaternion multiplied by q, and are then normalised. The result is
// close to the exact rotation for small steps: 5.236 radians per second over 1/30 second turns a
// bone by about 9.97 degrees instead of 10.
void integrateTransformRates(QMP::DataBuffer* transforms, const QMP::DataBuffer* rates, float dt)
{
    const uint32_t count = std::min(transforms->getLength(), rates->getLength());
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!transforms->isChannelUsed(i) || !rates->isChannelUsed(i))
            continue;
        QMP::Vector3& p = *transforms->getPosQuatChannelPos(i);
        const QMP::Vector3& v = *rates->getPosQuatChannelPos(i);
        p = QMP::Vector3(p.x + v.x * dt, p.y + v.y * dt, p.z + v.z * dt, p.w);
        QMP::Quat& q = *transforms->getPosQuatChannelQuat(i);
        const QMP::Quat* w = rates->getPosQuatChannelQuat(i);
        const QMP::Quat spin = QMP::Quat(w->x, w->y, w->z, 0.0f) * q;
        const float h = dt * 0.5f;
        // Built completely from the old attitude before q is assigned, because q refers to the
        // stored channel.
        QMP::Quat moved(q.x + h * spin.x, q.y + h * spin.y, q.z + h * spin.z, q.w + h * spin.w);
        const float lengthSquared = moved.magnitudeSquared();
        // A quaternion this short cannot be normalised without dividing by nearly zero, so the
        // bone falls back to the identity.
        if (lengthSquared < kEpsilon)
        {
            q = QMP::Quat::identity();
            continue;
        }
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        q = QMP::Quat(moved.x * inverse, moved.y * inverse, moved.z * inverse, moved.w * inverse);
    }
}

// Blends two trajectory deltas, each of which may be filtered out. If both are, the result is a
// filtered identity; if one is, the other passes through unchanged, whatever the weight and mode.
void blendDeadBlendTrajectory(QMP::Vector3& outPos, QMP::Quat& outAtt, bool& outFiltered, const QMP::Vector3& cachedPos,
                              const QMP::Quat& cachedAtt, bool cachedFiltered, const QMP::Vector3& destPos,
                              const QMP::Quat& destAtt, bool destFiltered, uint32_t blendMode, bool slerp,
                              float weight)
{
    outFiltered = false;
    if (cachedFiltered && destFiltered)
    {
        outAtt = QMP::Quat::identity();
        outPos = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        outFiltered = true;
        return;
    }
    if (cachedFiltered)
    {
        outPos = destPos;
        outAtt = destAtt;
        return;
    }
    if (destFiltered)
    {
        outPos = cachedPos;
        outAtt = cachedAtt;
        return;
    }
    // NaN has to be caught separately, since std::clamp would let it through: every comparison
    // with it is false.
    const float w = weight != weight ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
    if (blendMode == 2 || blendMode == 3)
        BlendOpsBase::additiveBlendQuats(&outAtt, &cachedAtt, &destAtt, w);
    else
        BlendOpsBase::interpBlendQuats(&outAtt, &cachedAtt, &destAtt, w);
    // With cached x = 2, destination x = 4 and w = 0.25, an additive mode gives 2 + 4 * 0.25 = 3,
    // and the linear blend gives 2 + (4 - 2) * 0.25 = 2.5. The slerp flag matters only in modes
    // that interpolate positions.
    if (blendMode == 1 || blendMode == 3)
        outPos = QMP::Vector3(cachedPos.x + destPos.x * w, cachedPos.y + destPos.y * w, cachedPos.z + destPos.z * w,
                              0.0f);
    else if (slerp)
        QMP::Vector3::slerp(outPos, cachedPos, destPos, w);
    else
        outPos = QMP::Vector3(cachedPos.x + (destPos.x - cachedPos.x) * w, cachedPos.y + (destPos.y - cachedPos.y) * w,
                              cachedPos.z + (destPos.z - cachedPos.z) * w, 0.0f);
}

// Answers false only when the node has no dead-blend state attribute. An inactive state is a
// success that creates nothing. An active one adds the attributes that the tasks bind later:
// rates, cached pose, velocity and trajectory filter flag.
bool initialiseDeadBlend(const NodeDef* nodeDef, Network* net)
{
    AttribDataDeadBlendState* state = getDeadBlendStateAttrib(nodeDef, net);
    if (!state)
        return false;
    if (!state->m_active)
        return true;
    const uint16_t t = nodeDef->getNodeID();
    const uint32_t frame = net->getCurrentFrameNo();
    const AnimRigDef* rig = net->getActiveRig();
    QMP_ASSERT(rig && rig->getBindPose(), "dead blending needs the active rig's bind pose");
    const QMP::DataBuffer* bindPose = rig->getBindPose()->m_transformBuffer.get();
    const QMP::DataBuffer* poseT1 = nullptr;
    const QMP::DataBuffer* poseT2 = nullptr;
    uint16_t fallback = kInvalidNodeID;
    // Frames 0 and 1 skip the search and go straight to the bind pose. The check also keeps the
    // unsigned frame - 2 from wrapping.
    if (frame >= 2)
    {
        const NodeDef* from = nodeDef;
        // Climbs from one flagged ancestor to the next until one has both poses. It also ends when
        // none is found, at the output node or at node 0, and the guard bounds it by the number of
        // node definitions. The last ancestor visited stays in fallback and supplies the
        // trajectory further down.
        for (uint32_t guard = 0; guard <= net->getNetworkDef()->getNumNodeDefs(); ++guard)
        {
            bool found = false;
            const uint16_t ancestor = net->findFlaggedAncestorNode(from, &found);
            fallback = ancestor;
            poseT1 = getNodeTransformsBuffer(ancestor, net, frame - 1);
            // At frame 2 both lookups ask for frame 1, so the two poses coincide and the rates
            // come out as zero. At frame 10 they ask for frames 9 and 8.
            poseT2 = getNodeTransformsBuffer(ancestor, net, frame == 2 ? frame - 1 : frame - 2);
            if ((poseT1 && poseT2) || !found || ancestor == net->getOutputNodeID() || ancestor == 0)
                break;
            from = net->getNetworkDef()->getNodeDef(ancestor);
        }
        // A single pose is used for both times. That gives no difference and so no rotation, but
        // the blend still starts from a real pose.
        if (!poseT1)
            poseT1 = poseT2;
        if (!poseT2)
            poseT2 = poseT1;
    }
    if (!poseT1)
        poseT1 = poseT2 = bindPose;

    float timeStep = net->getPreviousUpdateTime();
    // A transition that kept its own history (task 169) starts from that.
    const AttribDataTrajectoryDeltaTransform* ownDelta = nullptr;
    bool ownHistory = false;
    // The update time must be valid for exactly the previous frame, which shows that the cache
    // task was queued then. The history replaces the ancestor's poses only if both poses and the
    // delta exist as well.
    if (nodeDef->hasNodeFlag(NODE_FLAG_SOURCE_HISTORY))
        if (NodeBinEntry* update =
                net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_UPDATE_TIME_POS_T_MINUS_ONE, t, t, frame - 1, kAnySet))
        {
            NodeBinEntry* t1Entry = ownEntry(net, t, ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_ONE);
            NodeBinEntry* t2Entry = ownEntry(net, t, ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_TWO);
            NodeBinEntry* deltaEntry = ownEntry(net, t, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_T_MINUS_ONE);
            if (t1Entry && t2Entry && deltaEntry)
            {
                ownHistory = true;
                poseT1 = static_cast<const AttribDataTransformBuffer*>(t1Entry->m_attribDataHandle.m_attribData)
                             ->m_transformBuffer.get();
                poseT2 = static_cast<const AttribDataTransformBuffer*>(t2Entry->m_attribDataHandle.m_attribData)
                             ->m_transformBuffer.get();
                ownDelta = static_cast<const AttribDataTrajectoryDeltaTransform*>(
                    deltaEntry->m_attribDataHandle.m_attribData);
                const auto* u = static_cast<const AttribDataUpdatePlaybackPos*>(update->m_attribDataHandle.m_attribData);
                // Only a relative update is a time step. With the absolute bit set the value is a
                // position, so the network's previous update time is kept.
                if (!(u->m_isAbsolute & 1))
                    timeStep = u->m_value;
            }
        }
    const AttribData* def = nodeDef->getAttribData(ATTRIB_SEMANTIC_DEAD_BLEND_DEF, 0);
    const bool computeRates = def && def->m_typeID == ATTRIB_TYPE_DEAD_BLEND_DEF &&
                              (static_cast<const AttribDataDeadBlendDef*>(def)->m_computeRates & 1) != 0;

    const uint32_t count = net->getActiveRigBoneCount();
    QMP::DataBuffer* rates = newTransformBuffer(net, t, ATTRIB_SEMANTIC_TRANSFORM_RATES, count);
    QMP::DataBuffer* cached = newTransformBuffer(net, t, ATTRIB_SEMANTIC_DEAD_BLEND_TRANSFORMS_STATE, count);
    // Has to run before timeStep is cleared below: a missing trajectory delta stops the trajectory
    // only, while the bones still need the real step for their rates.
    initialiseDeadBlendTransformsImpl(cached, rates, computeRates, timeStep, count, poseT1, poseT2);

    // The trajectory: the fallback node's last delta, else none.
    const AttribDataTrajectoryDeltaTransform* delta = ownDelta;
    // The node's own delta is kept when its own history is in use, so that the trajectory and the
    // poses come from the same source.
    if (!ownHistory && fallback != kInvalidNodeID)
        if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, fallback,
                                                                 kAnyTarget, frame - 1))
            delta = static_cast<const AttribDataTrajectoryDeltaTransform*>(entry->m_attribDataHandle.m_attribData);
    if (!delta)
        timeStep = 0.0f;
    QMP::Vector3 linear(0.0f, 0.0f, 0.0f, 0.0f);
    // Converts the last frame's displacement into a velocity: 0.05 units over 1/30 second become
    // 1.5 units per second. The angular velocity is stored as zero, so the cached trajectory moves
    // without turning.
    if (delta && timeStep > 0.0f && computeRates)
        linear = delta->m_deltaPos * (1.0f / timeStep);
    AttribDataHandle velocity;
    AttribDataVelocity::create(velocity, *net->getPersistentMemoryAllocator(), linear,
                               QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0);
    QMP_ASSERT(velocity.m_attribData, "out of memory for node %u's dead-blend velocity", t);
    addOwn(net, t, ATTRIB_SEMANTIC_VELOCITY, kAnyFrame, velocity);
    AttribDataHandle filtered;
    // Without a delta the flag is false, so the cached trajectory takes part in the blend as one
    // that stands still, and is not left out in favour of the destination.
    AttribDataBool::create(filtered, *net->getPersistentMemoryAllocator(), delta && delta->m_filteredOut != 0, 0);
    QMP_ASSERT(filtered.m_attribData, "out of memory for node %u's dead-blend trajectory flag", t);
    addOwn(net, t, ATTRIB_SEMANTIC_CP_BOOL, kValidAllFrames, filtered);
    return true;
}

void TaskAnimDeadBlendTransformBuffs(Dispatcher::TaskParameters* p)
{
    integrateAndBlend(p);
}

// Blends all channels as task 171 does, then replaces channel 0. That channel holds the
// trajectory, a displacement per frame, so its cached side is built afresh from rate * dt and not
// taken from the accumulated cached pose.
void TaskAnimDeadBlendTrajectoryDeltaAndTransformBuffs(Dispatcher::TaskParameters* p)
{
    const auto* state = inputAttrib<AttribDataDeadBlendState>(p, 1);
    const auto* update = inputAttrib<AttribDataUpdatePlaybackPos>(p, 2);
    const auto* rates = inputAttrib<AttribDataTransformBuffer>(p, 4);
    const QMP::DataBuffer* destination = inputAttrib<AttribDataTransformBuffer>(p, 0)->m_transformBuffer.get();
    QMP::DataBuffer* out = integrateAndBlend(p);

    const float dt = update->m_value;
    QMP::Quat cachedAtt = QMP::Quat::identity();
    QMP::Vector3 cachedPos(0.0f, 0.0f, 0.0f, 0.0f);
    // Without rates the cached trajectory stays at rest, with identity attitude and zero position.
    if (rates)
    {
        const QMP::Quat* w = rates->m_transformBuffer->getPosQuatChannelQuat(0);
        cachedAtt = rotationOf(QMP::Vector3(w->x, w->y, w->z), dt);
        const QMP::Vector3& v = *rates->m_transformBuffer->getPosQuatChannelPos(0);
        cachedPos = QMP::Vector3(v.x * dt, v.y * dt, v.z * dt, 0.0f);
    }
    QMP::Vector3 pos;
    QMP::Quat att;
    bool filtered = false;
    // The used flag of channel 0 in the output is read here as the cached side's filter state, so
    // this must come before the flag is set again below.
    blendDeadBlendTrajectory(pos, att, filtered, cachedPos, cachedAtt, !out->isChannelUsed(0),
                             *destination->getPosQuatChannelPos(0), *destination->getPosQuatChannelQuat(0),
                             !destination->isChannelUsed(0), state->m_blendMode, state->m_slerpTrajectory != 0,
                             weightOf(p, 3));
    *out->getPosQuatChannelPos(0) = pos;
    *out->getPosQuatChannelQuat(0) = att;
    if (filtered)
        out->setChannelUnused(0);
    else
        out->setChannelUsed(0);
    out->calculateFullFlag();
}

// Does for a separate trajectory attribute what task 172 does for channel 0, with the cached side
// taken from the stored velocity. A missing velocity means a trajectory at rest, and a missing
// filter flag counts as not filtered.
void TaskDeadBlendTrajectory(Dispatcher::TaskParameters* p)
{
    const auto* state = inputAttrib<AttribDataDeadBlendState>(p, 0);
    const auto* velocity = inputAttrib<AttribDataVelocity>(p, 1);
    const auto* update = inputAttrib<AttribDataUpdatePlaybackPos>(p, 2);
    const auto* destination = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 3);
    const auto* cachedFiltered = inputAttrib<AttribDataBool>(p, 5);
    QMP_ASSERT(state && update && destination, "the dead-blend trajectory task lacks its inputs");
    const float dt = update->m_value;
    QMP::Quat cachedAtt = QMP::Quat::identity();
    QMP::Vector3 cachedPos(0.0f, 0.0f, 0.0f, 0.0f);
    if (velocity)
    {
        cachedAtt = rotationOf(velocity->m_angularVel, dt);
        cachedPos = QMP::Vector3(velocity->m_linearVel.x * dt, velocity->m_linearVel.y * dt,
                                 velocity->m_linearVel.z * dt, 0.0f);
    }
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 6, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    bool filtered = false;
    blendDeadBlendTrajectory(out->m_deltaPos, out->m_deltaAtt, filtered, cachedPos, cachedAtt,
                             cachedFiltered && (cachedFiltered->m_value & 1), destination->m_deltaPos,
                             destination->m_deltaAtt, destination->m_filteredOut != 0, state->m_blendMode,
                             state->m_slerpTrajectory != 0, weightOf(p, 4));
    out->m_filteredOut = filtered ? 1 : 0;
}

void TaskDeadBlendCacheState(Dispatcher::TaskParameters* p)
{
    const auto* current = inputAttrib<AttribDataTransformBuffer>(p, 0);
    const auto* delta = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 1);
    const auto* rootUpdate = inputAttrib<AttribDataUpdatePlaybackPos>(p, 2);
    const auto* parentLast = inputAttrib<AttribDataTransformBuffer>(p, 3);
    const auto* ownLast = inputAttrib<AttribDataTransformBuffer>(p, 4);
    QMP_ASSERT(current, "the dead-blend cache task has no pose");
    const QMP::DataBuffer* pose = current->m_transformBuffer.get();
    const uint32_t count = pose->getLength();
    // t-2 first: its source may be the very attribute that t-1 is about to
    // overwrite.
    const QMP::DataBuffer* older = ownLast ? ownLast->m_transformBuffer.get()
                                 : parentLast ? parentLast->m_transformBuffer.get()
                                              : pose;
    copyPose(historyBuffer(p, 5, count), older);
    copyPose(historyBuffer(p, 6, count), pose);
    auto* deltaOut = fixedOutput<AttribDataTrajectoryDeltaTransform>(p, 7, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    if (delta)
    {
        deltaOut->m_deltaAtt = delta->m_deltaAtt;
        deltaOut->m_deltaPos = delta->m_deltaPos;
        deltaOut->m_filteredOut = delta->m_filteredOut;
    }
    else
    {
        // A child without a trajectory is recorded as filtered out, which lets the destination's
        // trajectory pass through unblended.
        deltaOut->m_deltaAtt = QMP::Quat::identity();
        deltaOut->m_deltaPos = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        deltaOut->m_filteredOut = 1;
    }
    auto* updateOut = fixedOutput<AttribDataUpdatePlaybackPos>(p, 8, ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
    if (rootUpdate)
        AttribDataUpdatePlaybackPos::copy(rootUpdate, updateOut);
}

// Parameters 0 and 1 wait for the output of child 0, while 2 to 4 are bound here to attributes
// found in the network. Parameters 5 to 8 are the permanent history that the task overwrites.
Task* nodeTransitQueueDeadBlendCacheState(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter)
{
    const uint16_t t = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskDeadBlendCacheState, t, 9, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    TaskParameter* p = task->m_params;
    const uint16_t child = net->getActiveChildNodeID(t, 0);
    p[0].init(ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child, kAnyTarget, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[0]);
    p[1].init(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, child, kAnyTarget, TPARAM_FLAG_INPUT | TPARAM_FLAG_OPTIONAL,
              frame, kAnySet, 0);
    addDependency(task, net, &p[1]);
    p[2].init(ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0, kAnyTarget, kFlagsBoundInput, frame, kAnySet, 0);
    if (NodeBinEntry* root = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0, kAnyTarget, frame))
        p[2].m_attribDataHandle = root->m_attribDataHandle;
    const uint16_t parent = net->getActiveParentNodeID(t);
    p[3].init(ATTRIB_SEMANTIC_TRANSFORM_BUFFER, parent, kAnyTarget, kFlagsBoundOptionalInput, frame - 1, kAnySet, 0);
    if (parent != kInvalidNodeID)
        if (NodeBinEntry* last =
                net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_TRANSFORM_BUFFER, parent, kAnyTarget, frame - 1))
            p[3].m_attribDataHandle = last->m_attribDataHandle;
    // This is the same attribute that parameter 6 writes, read here as the previous pose. The
    // lookup accepts any frame, so it also finds a pose stored earlier than the last frame.
    p[4].init(ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_ONE, t, t, kFlagsBoundOptionalInput, kAnyFrame, kAnySet, 0);
    if (NodeBinEntry* own =
            net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_ONE, t, t, kAnyFrame, kAnySet))
        p[4].m_attribDataHandle = own->m_attribDataHandle;
    persistentOwn(&p[5], net, t, ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_TWO);
    persistentOwn(&p[6], net, t, ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_ONE);
    persistentOwn(&p[7], net, t, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_T_MINUS_ONE);
    persistentOwn(&p[8], net, t, ATTRIB_SEMANTIC_UPDATE_TIME_POS_T_MINUS_ONE);
    return task;
}

// Queues task 172 when the trajectory travels in the transform buffer and task 171 otherwise;
// parameter 0 and the output take the matching semantic. State, rates and cached pose are bound
// directly, while the destination, update time and weight become dependencies.
Task* queueDeadBlendTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                               TaskParameter* dependentParameter, bool trajectoryAndTransforms)
{
    const uint16_t t = nodeDef->getNodeID();
    const uint16_t semantic =
        trajectoryAndTransforms ? ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER : ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
    Task* task = queue->createTask(trajectoryAndTransforms ? kTaskDeadBlendTrajectoryAndTransforms
                                                           : kTaskDeadBlendTransforms,
                                   t, 7, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    TaskParameter* p = task->m_params;
    p[0].init(semantic, net->getActiveChildNodeID(t, 0), kAnyTarget, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[0]);
    bindOwn(&p[1], net, t, ATTRIB_SEMANTIC_DEAD_BLEND_STATE, kFlagsBoundInput);
    p[2].init(ATTRIB_SEMANTIC_UPDATE_TIME_POS, net->getActiveParentNodeID(t), t, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[2]);
    p[3].init(ATTRIB_SEMANTIC_CP_FLOAT, t, kAnyTarget, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[3]);
    bindOwn(&p[4], net, t, ATTRIB_SEMANTIC_TRANSFORM_RATES, kFlagsBoundOptionalInput);
    // Flagged as both input and output, with a permanent lifespan, because the task moves this
    // buffer on in place and needs it again next frame.
    bindOwn(&p[5], net, t, ATTRIB_SEMANTIC_DEAD_BLEND_TRANSFORMS_STATE, TPARAM_FLAG_OUTPUT | kFlagsBoundOptionalInput,
            kLifespanPermanent);
    p[6].init(semantic, t, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet, net->getPostUpdateAccessLifespan(t, semantic, 0));
    return task;
}

// Queues the blend for a trajectory held in its own attribute. Its parameter order differs from
// that of the transform tasks: the state comes first, the destination is parameter 3 and the
// weight parameter 4, as TaskDeadBlendTrajectory reads them.
Task* queueDeadBlendTrajectory(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                               TaskParameter* dependentParameter)
{
    const uint16_t t = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskDeadBlendTrajectory, t, 7, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    TaskParameter* p = task->m_params;
    bindOwn(&p[0], net, t, ATTRIB_SEMANTIC_DEAD_BLEND_STATE, kFlagsBoundInput);
    bindOwn(&p[1], net, t, ATTRIB_SEMANTIC_VELOCITY, kFlagsBoundOptionalInput);
    p[2].init(ATTRIB_SEMANTIC_UPDATE_TIME_POS, net->getActiveParentNodeID(t), t, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[2]);
    p[3].init(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, net->getActiveChildNodeID(t, 0), kAnyTarget,
              TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[3]);
    p[4].init(ATTRIB_SEMANTIC_CP_FLOAT, t, kAnyTarget, TPARAM_FLAG_INPUT, frame, kAnySet, 0);
    addDependency(task, net, &p[4]);
    bindOwn(&p[5], net, t, ATTRIB_SEMANTIC_CP_BOOL, kFlagsBoundOptionalInput);
    // The lifespan comes from the network, so the result is kept past the frame if something needs
    // to read it after the update.
    p[6].init(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, t, kAnyTarget, TPARAM_FLAG_OUTPUT, frame, kAnySet,
              net->getPostUpdateAccessLifespan(t, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 0));
    return task;
}

} // namespace KR
