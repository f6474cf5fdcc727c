#include "SR/BehaviourTasks.h"

#include "SR/AttribDataBehaviour.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/RigPhysicsAccess.h"
#include "SR/internal/BehaviourNodeShared.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/CharacterController.h"
#include "Nodes/TaskParameterAccess.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>

namespace SR {

namespace {

KR::PhysicsRig* rigOfParam(KR::Dispatcher::TaskParameters* p, uint32_t index)
{
    const auto* attrib = KR::inputAttrib<KR::AttribDataPhysicsRig>(p, index);
    return attrib ? attrib->m_rig : nullptr;
}

QMP::Matrix34 worldRootOf(const KR::AttribDataCharacterController* cc)
{
    return cc ? cc->m_worldRootTransform : QMP::Matrix34::identity();
}

KR::AttribDataTrajectoryDeltaTransform* identityDelta(KR::Dispatcher::TaskParameters* p, uint32_t index,
                                                      uint8_t filteredOut)
{
    auto* out = KR::newFixedOutput<KR::AttribDataTrajectoryDeltaTransform>(p, index,
                                                                          KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    out->m_deltaAtt = QMP::Quat::identity();
    out->m_deltaPos = QMP::Vector3(0, 0, 0, 0);
    out->m_filteredOut = filteredOut;
    return out;
}

const QMP::DataBuffer* poseLongEnough(const QMP::DataBuffer* pose, uint32_t channels)
{
    return pose && pose->getLength() >= channels ? pose : nullptr;
}

} // namespace

KR::AttribData* behaviourNodeStateOutput(KR::Dispatcher::TaskParameters* p, uint32_t index, const KR::AttribData* rigAttrib)
{
    KR::AttribData* state = KR::inputAttrib<KR::AttribData>(p, index);
    if (state)
        return state;
    const KR::AnimRigDef* animRig = rigAttrib ? KR::rigFromAttrib(rigAttrib) : nullptr;
    KR::AttribDataHandle handle;
    state = KR::AttribDataPhysicsNodeState::create(handle, *p->getOutputAllocator(index),
                                                   animRig ? animRig->getNumBones() : 0u);
    QMP_ASSERT(state, "out of memory for a behaviour node's physics state");
    p->registerOutput(index, handle);
    return state;
}

void behaviourNodeMarkerOutput(KR::Dispatcher::TaskParameters* p, uint32_t index)
{
    KR::AttribDataHandle marker;
    KR::AttribDataBool::createTrue(marker, *p->getOutputAllocator(index));
    QMP_ASSERT(marker.m_attribData, "out of memory for the pre-physics marker");
    p->registerOutput(index, marker);
}

void behaviourNodeStartRig(KR::Dispatcher::TaskParameters* p, KR::PhysicsRig* rig, KR::AttribData* state,
                           const KR::AttribData* init, Character* character)
{
    if (state->bytes()[kStateReferencing] != 0 || !init)
        return;
    const int32_t referencesBefore = rig->getRefCount();
    KR::initialiseRigForPhysicsNode(init, rig, state, p->m_dispatcher);
    if (character && character->getBody() && referencesBefore == 0)
        character->getBody()->postStep(initialisationTimeStep(init));
}

void behaviourNodeResetRoot(KR::PhysicsRig* rig, KR::AttribData* state,
                            const KR::AttribDataCharacterController* cc, const KR::AttribData* ccDefAttrib)
{
    if (state->bytes()[kStateResetRoot] == 0)
        return;
    state->bytes()[kStateResetRoot] = 0;
    // Re-anchors the rig's root offset; the transform itself is not wanted.
    const QMP::Matrix34 reference = worldRootOf(cc);
    QMP::Matrix34 scratch;
    rig->calculateWorldRootTM(scratch, &reference, 0.0f, KR::characterControllerDefOf(ccDefAttrib));
}

void behaviourNodeMakeMaskedPartsDynamic(KR::PhysicsRig* rig, const KR::AttribDataArray* mask,
                                         const KR::AnimToPhysicsMap* map)
{
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    if (!access || !mask || !map || !rig->getDef())
        return;
    const uint32_t numParts = rig->getDef()->getNumParts();
    const uint8_t* flags = mask->values<uint8_t>();
    for (uint32_t i = 0; i < numParts; ++i)
    {
        const int32_t channel = map->getAnimIndexFromPhysicsIndex(int32_t(i));
        if (channel < 0 || uint32_t(channel) >= mask->m_numValues || flags[channel] == 0)
            continue;
        if (KR::PhysicsRig::Part* part = rig->getPart(int32_t(i)))
            access->makePartDynamic(*part);
    }
}

namespace {

const KR::AnimToPhysicsMap* mapOfParam(KR::Dispatcher::TaskParameters* p, uint32_t index, const KR::PhysicsRig* rig)
{
    const auto* attrib = KR::inputAttrib<KR::AttribDataAnimToPhysicsMap>(p, index);
    return attrib && attrib->getMap() ? attrib->getMap() : rig->getAnimToPhysicsMap();
}

// Hands the behaviour its parameters and animation inputs; the inputs the
// behaviour does not use are skipped, their parameters still counted.
void feedBehaviour(KR::Dispatcher::TaskParameters* p, Character* character, Behaviour* behaviour, int32_t id,
                   const AttribDataBehaviourSetup* setup, KR::PhysicsRig* rig)
{
    behaviour->applyControlParams(KR::inputAttrib<KR::AttribData>(p, 10));
    behaviour->applyMessageParams(KR::inputAttrib<KR::AttribData>(p, 8));
    if (!setup)
        return;
    const KR::AnimRigDef* animRig = rig->getAnimRig();
    const uint32_t numParts = rig->getNumParts();
    const uint32_t channels = animRig ? animRig->getNumBones() : 0u;
    const QMP::DataBuffer* bind =
        animRig && animRig->getBindPose() ? animRig->getBindPose()->m_transformBuffer.get() : nullptr;
    const Body* body = character->getBody();
    const QMP::DataBuffer* defaultPose =
        body && body->getDefinition() ? poseLongEnough(body->getDefinition()->getDefaultPose(), channels) : nullptr;
    QMP::Matrix34* partTMs = nullptr;
    uint32_t cursor = kNumFixedPrePhysicsParams;
    for (uint32_t i = 0; i < setup->getNumInputs(); ++i)
    {
        const bool connected = setup->isInputConnected(i);
        bool used = false;
        character->isBehaviourInputUsed(id, i, used);
        const KR::AttribData* connectedPose = connected ? KR::inputAttrib<KR::AttribData>(p, cursor) : nullptr;
        if (connected)
            ++cursor;
        if (!used || !animRig || !rig->getAnimToPhysicsMap() || numParts == 0)
            continue;
        // A pose shorter than the rig (or none) falls back to the default
        // pose, then to the bind pose.
        const QMP::DataBuffer* source = connected ? poseLongEnough(KR::transformBufferOf(connectedPose), channels)
                                                  : defaultPose;
        if (!source)
            source = connected && defaultPose ? defaultPose : poseLongEnough(bind, channels);
        if (!source)
            continue;
        if (!partTMs)
        {
            partTMs = static_cast<QMP::Matrix34*>(
                p->m_dispatcher->getTempMemoryAllocator()->allocate(numParts * sizeof(QMP::Matrix34), 16));
            QMP_ASSERT(partTMs, "out of frame memory for %u part transforms", numParts);
        }
        rig->calculatePartTMsFromTransforms(partTMs, source);
        const AnimationInputRecord input{int32_t(i), connected, int32_t(numParts), partTMs};
        behaviour->applyAnimationInput(input, character->getBody());
    }
}

} // namespace

void TaskBehaviourUpdateTransformsPrePhysics(KR::Dispatcher::TaskParameters* p)
{
    behaviourNodeMarkerOutput(p, 4);
    const KR::AttribData* rigAttrib = KR::inputAttrib<KR::AttribData>(p, 0);
    KR::AttribData* state = behaviourNodeStateOutput(p, 9, rigAttrib);
    uint32_t frames;
    std::memcpy(&frames, state->bytes() + kStateFrameCount, sizeof(frames));
    ++frames;
    std::memcpy(state->bytes() + kStateFrameCount, &frames, sizeof(frames));

    KR::PhysicsRig* rig = rigOfParam(p, 1);
    if (!rig)
        return;
    const auto* characterAttrib = KR::inputAttrib<AttribDataCharacter>(p, 3);
    Character* character = characterAttrib ? characterAttrib->m_character : nullptr;
    const auto* cc = KR::inputAttrib<KR::AttribDataCharacterController>(p, 2);
    behaviourNodeStartRig(p, rig, state, KR::inputAttrib<KR::AttribData>(p, 6), character);
    behaviourNodeResetRoot(rig, state, cc, KR::inputAttrib<KR::AttribData>(p, 12));
    const auto* mask = KR::inputAttrib<KR::AttribDataArray>(p, 7);
    const KR::AnimToPhysicsMap* map = mapOfParam(p, 11, rig);
    behaviourNodeMakeMaskedPartsDynamic(rig, mask, map);

    if (!character || character->isSuspended())
        return;
    const KR::AttribData* setupAttrib = KR::inputAttrib<KR::AttribData>(p, 5);
    const AttribDataBehaviourSetup* setup = setupAttrib && setupAttrib->m_typeID == kAttribTypeBehaviourSetup
                                                ? static_cast<const AttribDataBehaviourSetup*>(setupAttrib)
                                                : nullptr;
    const int32_t id = setup ? setup->m_behaviourID : -1;
    // Only the behaviour node updated last this frame drives the behaviour.
    const auto* orderIndex = KR::inputAttrib<KR::AttribDataInt>(p, 13);
    if (character->getBehaviourOrderIndex(id) > (orderIndex ? orderIndex->m_value : 0))
        return;
    Behaviour* behaviour = character->getBehaviour(id);
    if (!behaviour)
        return;
    feedBehaviour(p, character, behaviour, id, setup, rig);
    if (mask && map && rig->getDef() && mask->m_numValues >= map->getNumChannels())
        character->updateBodyOutputFlags(mask->values<uint8_t>(), *rig->getDef(), *map);
}

void TaskBehaviourUpdatePhysicalTrajectoryPostPhysics(KR::Dispatcher::TaskParameters* p)
{
    auto* out = identityDelta(p, 3, 0);
    KR::PhysicsRig* rig = rigOfParam(p, 0);
    if (!rig)
        return;
    const auto* cc = KR::inputAttrib<KR::AttribDataCharacterController>(p, 1);
    const void* ccDef = KR::characterControllerDefOf(KR::inputAttrib<KR::AttribData>(p, 2));
    const auto* weight = KR::inputAttrib<KR::AttribDataFloat>(p, 4);
    QMP::Matrix34 root;
    rig->calculateWorldRootTM(root, nullptr, weight ? weight->m_value : 1.0f, ccDef);
    // A body standing on the floor as a behaviour takes it over keeps its
    // root there: found in the air under its hips, the root rose a third of
    // the body's height in the first frame, and the animation still blended
    // in about it showed the body that far up.
    rig->lowerWorldRootOntoFloor(root);
    const QMP::Matrix34 world = worldRootOf(cc);
    const QMP::Quat worldAttitude = world.toQuat();
    out->m_deltaPos = worldAttitude.conjugate().rotateVector(root.translation - world.translation);
    QMP::Quat delta = worldAttitude.conjugate() * root.toQuat();
    // The animated input's root motion of this frame, on top of where the
    // body went.
    if (p->m_numParameters > 5)
        if (const auto* animated = KR::inputAttrib<KR::AttribDataTrajectoryDeltaTransform>(p, 5))
            if (!animated->m_filteredOut)
            {
                out->m_deltaPos = out->m_deltaPos + animated->m_deltaPos;
                delta = delta * animated->m_deltaAtt;
            }
    delta.normalise(1.1920929e-7f);
    out->m_deltaAtt = delta;
}

void TaskBehaviourUpdateAnimatedTrajectory(KR::Dispatcher::TaskParameters* p)
{
    identityDelta(p, 0, 1);
}

void TaskBehaviourUpdateTransformsPostPhysics(KR::Dispatcher::TaskParameters* p)
{
    const KR::AttribData* rigAttrib = KR::inputAttrib<KR::AttribData>(p, 0);
    const KR::AnimRigDef* animRig = rigAttrib ? KR::rigFromAttrib(rigAttrib) : nullptr;
    const uint32_t bones = animRig ? animRig->getNumBones() : 0;
    QMP::DataBuffer* buffer = KR::copyTransformsToOutput(p, 3, bones, rigAttrib ? KR::bindPoseOf(rigAttrib) : nullptr);
    KR::PhysicsRig* rig = rigOfParam(p, 1);
    if (!rig || !buffer)
        return;
    const auto* cc = KR::inputAttrib<KR::AttribDataCharacterController>(p, 2);
    rig->calculateTransformsFromPhysics(buffer, worldRootOf(cc), nullptr);
}

void registerBehaviourTasks(KR::Dispatcher* dispatcher)
{
    dispatcher->registerTask(TaskBehaviourUpdateTransformsPrePhysics, "TaskBehaviourUpdateTransformsPrePhysics",
                             kTaskBehaviourUpdateTransformsPrePhysics);
    dispatcher->registerTask(TaskBehaviourUpdatePhysicalTrajectoryPostPhysics,
                             "TaskBehaviourUpdatePhysicalTrajectoryPostPhysics",
                             kTaskBehaviourUpdatePhysicalTrajectoryPostPhysics);
    dispatcher->registerTask(TaskBehaviourUpdateAnimatedTrajectory, "TaskBehaviourUpdateAnimatedTrajectory",
                             kTaskBehaviourUpdateAnimatedTrajectory);
    dispatcher->registerTask(TaskBehaviourUpdateTransformsPostPhysics, "TaskBehaviourUpdateTransformsPostPhysics",
                             kTaskBehaviourUpdateTransformsPostPhysics);
}

} // namespace SR
