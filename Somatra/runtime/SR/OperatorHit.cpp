/*
 * Turns hit messages into the control signals of a hit reaction and into impulses on the physics
 * rig. The message handler scales a hit, locates it on the body and leaves it pending in the
 * node's state; the next update feeds it to the planner with the coming physics step, delivers the
 * impulses the plan asks for and publishes the planner's fields on the output pins. The handler
 * and the update share one state record, which init must have created: without it messages are
 * refused and the update returns a pin without planning. Frame stamps on the state and on pin 25
 * tell whether the node has missed frames.
 */
#include "SR/OperatorHit.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Limb.h"
#include "SR/NetworkCharacter.h"
#include "SR/internal/OperatorPins.h"

#include "KR/AttribSemantics.h"
#include "KR/Message.h"
#include "KR/NetworkDef.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsScene.h"

#include "platform/physics/RigidActor.h"

#include <new>

namespace SR {

namespace {

using namespace operators;

// Pin types in pin order.
constexpr PinType kOutputTypes[kOperatorHitNumOutputs] = {
    PinType::Bool,    PinType::Bool,    PinType::Int,     PinType::Int,     PinType::Int,     PinType::Int,
    PinType::Vector3, PinType::Vector3, PinType::Vector3, PinType::Vector3, PinType::Float,   PinType::Float,
    PinType::Float,   PinType::Float,   PinType::Float,   PinType::Vector3, PinType::Float,   PinType::Float,
    PinType::Vector3, PinType::Float,   PinType::Float,   PinType::Float,   PinType::Float,   PinType::Float,
    PinType::Float,   PinType::Float};

// Looks up the record that init added for this node. The type is checked before the cast, so an
// entry of another type gives null just like a missing one.
AttribDataOperatorHitState* findState(uint16_t nodeID, KR::Network* net)
{
    KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID,
                                                             KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
    KR::AttribData* a = entry ? entry->m_attribDataHandle.m_attribData : nullptr;
    return a && a->m_typeID == kAttribTypeOperatorHitState ? static_cast<AttribDataOperatorHitState*>(a) : nullptr;
}

// The cast is unchecked: it relies on the rig's owner being a Body. Null when there is no rig or
// it has no owner.
const Body* bodyOf(const KR::Network* net)
{
    const KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    return rig ? static_cast<const Body*>(rig->m_owner) : nullptr;
}

// Tells the planner which two limbs are the legs, taking them to follow the arms and heads in limb
// order. With 2 arms and 1 head the legs are limbs 3 and 4, so the body needs at least 5 limbs;
// with fewer, or with no definition, the planner keeps the legs it had. The limb on the negative
// side is passed first.
void setLegLimbs(HitReactionPlanner& planner, const Body& body)
{
    const BodyDef* def = body.getDefinition();
    if (!def)
        return;
    const uint32_t first = def->m_numArms + def->m_numHeads;
    if (first + 1 >= body.getNumLimbs())
        return;
    const Limb* limb = body.getLimb(int32_t(first));
    if (limb && limb->isOnNegativeSide())
        planner.setLegLimbs(int32_t(first), int32_t(first + 1));
    else
        planner.setLegLimbs(int32_t(first + 1), int32_t(first));
}

} // namespace

bool AttribDataOperatorHitDef::locate(KR::AttribData* attrib, uint32_t size)
{
    // Checked before the base class touches the record, so one that is too short is refused as it
    // stands.
    if (!attrib || size < kStoredSize)
        return false;
    return KR::AttribData::locate(attrib, size);
}

// Copies the definition's tuning into the planner, converting the speed-like and impulse-like
// values to the body's size. With length scale 2, time scale 0.5 and mass scale 3, speed is 4: a
// balance error of 1 becomes 4 and a falldown impulse of 10 becomes 120. The time scale is a
// divisor and must not be zero.
void applyHitTuning(HitReactionPlanner& p, const AttribDataOperatorHitDef& def, const Body::Scales& scales)
{
    const float speed = scales.lengthScale / scales.timeScale;
    p.m_preFalldownBalanceError = def.m_preFalldownBalanceError * speed;
    p.m_falldownBalanceError = def.m_falldownBalanceError * speed;
    p.m_falldownImpulse = def.m_falldownImpulse * speed * scales.massScale;
    p.m_steadyThreshold = def.m_steadyThreshold;
    p.m_steadyTime = def.m_steadyTime;
    p.m_fallenThreshold = def.m_fallenThreshold;
    p.m_deadThreshold = def.m_deadThreshold;
    p.m_definitionFlag = def.m_flag != 0;
}

// Stores one hit for the next update. There is a single slot, so a second message before that
// update replaces the first. Without a body the message is kept unscaled, the tuning is left alone
// and the hit is not located on a limb.
void receiveHit(AttribDataOperatorHitState& state, const HitMessage& message, const Body* body,
                const AttribDataOperatorHitDef* def, uint32_t currentFrame)
{
    // Scaled into a copy: the sender's message, which other nodes also
    // receive and the game may send again, is never changed.
    HitMessage scaled = message;
    if (body)
    {
        scaled = scaleHitMessage(message, body->getScales());
        if (def)
            applyHitTuning(state.m_planner, *def, body->getScales());
    }
    // The planner is cleared when the node has not yet updated in this frame. This has to come
    // before the look and death flags are set below, so that the new message's values are what the
    // planner ends up with.
    if (state.m_lastUpdateFrame < currentFrame)
        state.m_planner.reset();
    state.m_hitPending = true;
    state.m_incomingHit = hitRecordFromMessage(scaled);
    state.m_incomingParams = hitParametersFromMessage(scaled);
    if (body)
    {
        const platform::physics::RigidActor* actor = body->getPhysicsRigPartActor(scaled.m_rigPartIndex);
        state.m_incomingHit.m_actor = actor;
        // Both indices stay -1 when the message's rig part has no actor.
        int32_t limb = -1;
        int32_t part = -1;
        if (actor)
            body->getLimbAndPartForActor(actor, limb, part);
        state.m_incomingHit.m_limbIndex = limb;
        state.m_incomingHit.m_partIndex = part;
    }
    state.m_planner.m_lookAtWound = message.m_lookAtWoundOrShotSource != 0;
    state.m_planner.m_deathTrigger = message.m_deathTrigger != 0;
    state.m_planner.m_deathOnHeadshot = message.m_deathTriggerOnHeadshot != 0;
}

void nodeOperatorHitInitInstance(KR::NodeDef* nodeDef, KR::Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    for (uint16_t i = 0; i < kOperatorHitNumOutputs; ++i)
        ensureOutput(net, nodeID, i, kOutputTypes[i]);

    KR::AttribDataHandle handle;
    KR::createAttrib(handle, *net->getPersistentMemoryAllocator(), {sizeof(AttribDataOperatorHitState), 16},
                     kAttribTypeOperatorHitState, 1);
    QMP_ASSERT(handle.m_attribData, "out of memory for the hit operator state");
    auto* state = static_cast<AttribDataOperatorHitState*>(handle.m_attribData);
    // The attribute is created as raw storage of the right size, so members with constructors are
    // built in place before anything uses them.
    new (&state->m_incomingHit) HitRecord();
    new (&state->m_incomingParams) HitParameters();
    new (&state->m_planner) HitReactionPlanner();
    new (&state->m_bodyView) BodyHitView();
    state->m_lastUpdateFrame = 0;
    state->m_hitPending = false;
    state->m_planner.reset();
    // The planner points at the view inside the same record. The record must therefore stay at its
    // address; a byte copy would still point into the old one.
    state->m_planner.m_body = &state->m_bodyView;
    state->m_character = getCharacter(net);
    // No body is consulted yet, so the tuning goes in with default scales; receiveHit applies it
    // again with the body's own.
    if (const auto* def = getDef<AttribDataOperatorHitDef>(nodeDef, kAttribTypeOperatorHitDef))
        applyHitTuning(state->m_planner, *def, Body::Scales{});
    net->addAttribData({nodeID, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, KR::kAnySet,
                        KR::kValidAllFrames},
                       handle, 0xFFFF);
}

uint32_t nodeOperatorHitMessageHandler(const KR::Message* message, uint16_t nodeID, KR::Network* net)
{
    AttribDataOperatorHitState* state = findState(nodeID, net);
    if (!state || !message || message->m_type != kMessageTypeHit || !message->m_data.get())
        return 0;
    HitMessage hit;
    // Parsed into a local, so a malformed message leaves the state untouched.
    if (!parseHitMessage({static_cast<const uint8_t*>(message->m_data.get()), message->m_dataSize}, hit))
        return 0;
    const KR::NodeDef* nodeDef = net->getNetworkDef()->getNodeDef(nodeID);
    const auto* def = nodeDef ? getDef<AttribDataOperatorHitDef>(nodeDef, kAttribTypeOperatorHitDef) : nullptr;
    const Body* body = bodyOf(net);
    // Refreshed for each accepted hit and again in each update, since the planner reaches the body
    // only through this view.
    state->m_bodyView.setBody(body);
    receiveHit(*state, hit, body, def, net->getCurrentFrameNo());
    return 1;
}

KR::AttribData* nodeOperatorHitOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::AttribData* pins[kOperatorHitNumOutputs];
    for (uint16_t i = 0; i < kOperatorHitNumOutputs; ++i)
        pins[i] = ensureOutput(net, nodeID, i, kOutputTypes[i]);
    // An index past the last pin is answered with pin 0.
    const uint16_t requested = pinIndex < kOperatorHitNumOutputs ? pinIndex : 0;
    AttribDataOperatorHitState* state = findState(nodeID, net);
    if (!state)
        return pins[requested];
    HitReactionPlanner& planner = state->m_planner;
    const uint32_t frame = net->getCurrentFrameNo();

    // 1. The character and its legs.
    state->m_character = getCharacter(net);
    KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    const Body* body = bodyOf(net);
    state->m_bodyView.setBody(body);
    if (body)
        setLegLimbs(planner, *body);

    // 2, 3. Inputs.
    if (isInputConnected(nodeDef, 0))
        planner.m_lookAtWound = readBool(nodeDef, net, 0, planner.m_lookAtWound);
    // While a hit is pending, its own death trigger wins over the input for this update.
    if (!state->m_hitPending && isInputConnected(nodeDef, 1))
        planner.m_deathTrigger = readBool(nodeDef, net, 1, planner.m_deathTrigger);
    // Read only if the node last ran in this frame or the one before: after frame 10 they are read
    // in frame 11, but in frame 12 the old values stay.
    if (state->m_lastUpdateFrame + 1 >= frame)
    {
        planner.m_input2 = readFloat(nodeDef, net, 2, 0.0f);
        planner.m_input3 = readFloat(nodeDef, net, 3, 0.0f);
        planner.m_input4 = readFloat(nodeDef, net, 4, 0.0f);
        planner.m_input5 = readInt(nodeDef, net, 5, 0);
    }

    // 4. A node that missed frames starts afresh.
    KR::OutputCPPin* statePin = net->getOutputCPPin(nodeID, 25);
    // This stamp must be tested before the loop at the end renews it. A pending hit prevents the
    // reset, which would otherwise wipe the flags that came with the message.
    if (statePin->m_lastUpdateFrame + 1 != frame)
    {
        setFloat(pins[25], 0.0f);
        if (!state->m_hitPending)
            planner.reset();
    }

    // 5. Plan with the physics step about to be simulated.
    if (rig && body && rig->getScene())
    {
        planner.m_gravity = body->getSceneGravity();
        const float dt = rig->getScene()->getNextPhysicsTimeStep();
        // The planner advances only by a positive step; with a zero step it keeps its state, and
        // the pins below repeat it.
        if (dt > 0.0f)
        {
            planner.update(dt, state->m_hitPending, state->m_incomingHit, state->m_incomingParams);
            state->m_hitPending = false;
        }
    }

    // 6, 7. The yield and the impulses the plan asked for.
    setFloat(pins[14], planner.m_impulseYield);
    // A planned impulse waits until the current hit's age is above zero. Clearing the flag
    // afterwards makes sure each plan is delivered once, not again in every later update.
    if (rig && planner.m_impulsePending && planner.m_currentHit.m_age > 0.0f)
    {
        const HitRecord& hit = planner.m_currentHit;
        if (planner.m_partMagnitude > 0.0f)
            rig->receiveImpulse(hit.m_rigPartIndex, hit.m_hitPointLocal, hit.m_hitDirectionLocal,
                                planner.m_partMagnitude, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, false, false, false);
        // The second impulse has its own direction and magnitude: the direction is the planner's
        // body impulse brought to unit length, or the x axis when that vector is too short to
        // divide by.
        if (planner.m_bodyMagnitude > 0.0f)
        {
            const QMP::Vector3& v = planner.m_bodyImpulse;
            const float length = v.magnitude();
            const QMP::Vector3 direction =
                length < 1.1754944e-38f ? QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f) : v * (1.0f / length);
            rig->receiveImpulse(hit.m_rigPartIndex, hit.m_hitPointLocal, direction, 0.0f, 1.0f, 1.0f,
                                planner.m_bodyMagnitude, planner.m_torqueMultiplier, 1.0f, 1.0f, false, true, false);
        }
        planner.m_impulsePending = false;
    }

    // 8. Publish.
    for (int32_t s = 0; s < 2; ++s)
    {
        // The two slots are interleaved on the pins: slot 1 uses pins 1, 3, 5, 7, 9, 11 and 13.
        const bool active = planner.m_reachActive[s];
        setBool(pins[0 + s], active);
        setInt(pins[2 + s], active ? planner.m_reachHit[s].m_limbIndex : -1);
        setInt(pins[4 + s], active ? planner.m_reachHit[s].m_partIndex : -1);
        // An inactive slot's point and normal are not written, so readers must go by the active
        // pin.
        if (active)
        {
            setVector3(pins[6 + s], planner.m_reachHit[s].m_hitPointLocal);
            setVector3(pins[8 + s], planner.m_reachHit[s].m_hitNormalLocal);
        }
        setFloat(pins[10 + s], planner.m_reachWeight[s]);
        setFloat(pins[12 + s], planner.m_maxReachSpeed[s]);
    }
    if (planner.m_lookWeight > 0.0f)
        setVector3(pins[15], planner.m_lookAt);
    setFloat(pins[16], planner.m_lookWeight);
    setFloat(pins[17], planner.m_balanceStrength);
    setVector3(pins[18], planner.m_balanceError);
    setFloat(pins[19], planner.m_balanceAssistance[0]);
    setFloat(pins[20], planner.m_balanceAssistance[1]);
    setFloat(pins[21], planner.m_legStrength[0]);
    setFloat(pins[22], planner.m_legStrength[1]);
    setFloat(pins[23], float(planner.m_reflexAnim));
    setFloat(pins[24], planner.m_reflexAnimWeight);
    // The state code maps to evenly spaced values; code 2, for example, gives 0.15 + 0.2 = 0.35.
    setFloat(pins[25], hitReactionStateValue(planner.m_stateCode));
    // The stamp on pin 25 is what the next update compares to detect missed frames.
    for (uint16_t i = 0; i < kOperatorHitNumOutputs; ++i)
        net->getOutputCPPin(nodeID, i)->m_lastUpdateFrame = frame;
    state->m_lastUpdateFrame = frame;
    // A hit lasts for one update, even if there was no step to plan it with.
    state->m_hitPending = false;
    return pins[requested];
}

} // namespace SR
