#include "SR/internal/BehaviourNodeShared.h"

#include "SR/AttribDataBehaviour.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>

namespace SR {

namespace {

void writeMatrix(KR::AttribData* attrib, uint32_t offset, const QMP::Matrix34& m)
{
    std::memcpy(attrib->bytes() + offset, &m, sizeof(m));
}

} // namespace

void binParam(KR::Task* task, KR::Network* net, uint32_t index, uint16_t semantic, uint16_t owner, uint32_t frame,
              uint32_t flags)
{
    KR::TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner, KR::kAnyTarget, flags, frame, KR::kAnySet, 0);
    if (KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(semantic, owner, KR::kAnyTarget, frame, KR::kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
}

void defParam(KR::Task* task, uint32_t index, const KR::NodeDef* owner, uint16_t semantic, uint16_t animSet,
              uint32_t flags)
{
    KR::TaskParameter* param = &task->m_params[index];
    param->init(semantic, owner->getNodeID(), KR::kAnyTarget, flags, KR::kValidAllFrames, animSet,
                KR::kLifespanPermanent);
    param->m_attribDataHandle = owner->getAttribDataHandle(semantic, animSet);
}

void stateParam(KR::Task* task, KR::Network* net, uint32_t index, uint16_t nodeID)
{
    KR::TaskParameter* param = &task->m_params[index];
    const uint32_t frame = net->getCurrentFrameNo();
    param->init(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, KR::kAnyTarget,
                KR::TPARAM_FLAG_OUTPUT | KR::TPARAM_FLAG_INPUT | KR::TPARAM_FLAG_RESOLVED, frame, KR::kAnySet,
                KR::kLifespanPermanent);
    if (KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID,
                                                                 KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet))
    {
        param->m_attribDataHandle = entry->m_attribDataHandle;
        entry->m_lifespan = KR::kLifespanPermanent;
        entry->m_address.m_validFrame = frame;
    }
}

void rollStateTimeStep(KR::AttribData* state, const KR::Network* net)
{
    float current;
    std::memcpy(&current, state->bytes() + kStateTimeStep, sizeof(current));
    std::memcpy(state->bytes() + kStatePreviousTimeStep, &current, sizeof(current));
    const float dt = KR::networkFrameTimeStep(net);
    std::memcpy(state->bytes() + kStateTimeStep, &dt, sizeof(dt));
}

KR::AttribData* ownAttrib(const KR::Network* net, uint16_t nodeID, uint16_t semantic)
{
    KR::NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(semantic, nodeID, KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
    return entry ? entry->m_attribDataHandle.m_attribData : nullptr;
}

int32_t behaviourIDOf(const KR::NodeDef* nodeDef)
{
    const KR::AttribData* setup = nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    if (!setup || setup->m_typeID != kAttribTypeBehaviourSetup)
        return -1;
    return static_cast<const AttribDataBehaviourSetup*>(setup)->m_behaviourID;
}

KR::AttribData* createPhysicsState(KR::Network* net, uint16_t nodeID)
{
    const uint32_t channels = net->getActiveRigBoneCount();
    QMP::MemoryAllocator* allocator = net->getPersistentMemoryAllocator();
    KR::AttribDataHandle stateHandle;
    KR::AttribData* state = KR::AttribDataPhysicsNodeState::create(stateHandle, *allocator, channels);
    const QMP::Memory::Requirements initReqs = KR::AttribDataPhysicsTrajectoryState::getMemoryRequirements(channels);
    void* block = allocator->allocate(initReqs.size, initReqs.alignment);
    QMP_ASSERT(state && block, "out of memory for a behaviour node's physics state");
    QMP::Memory::Resource resource{static_cast<uint8_t*>(block), initReqs.size};
    KR::AttribDataHandle initHandle{KR::AttribDataPhysicsTrajectoryState::init(resource, channels, 0), initReqs};
    initHandle.m_attribData->m_allocator = allocator;
    net->addAttribData({nodeID, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, KR::kAnySet,
                        KR::kValidAllFrames},
                       stateHandle, KR::kLifespanPermanent);
    net->addAttribData({nodeID, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, KR::kAnySet,
                        KR::kValidAllFrames},
                       initHandle, KR::kLifespanPermanent);
    return state;
}

void fillPhysicsInitialisation(const KR::NodeDef* nodeDef, KR::Network* net, KR::AttribData* init)
{
    auto* typed = static_cast<KR::AttribDataPhysicsTrajectoryState*>(init);
    QMP::DataBuffer* first = typed->getTransforms(0)->m_transformBuffer.get();
    QMP::DataBuffer* second = typed->getTransforms(1)->m_transformBuffer.get();
    const KR::AttribDataCharacterController* cc = net->getCharacterControllerAttrib();
    const QMP::Matrix34 current = cc ? cc->m_worldRootTransform : QMP::Matrix34::identity();
    const QMP::Matrix34 previous = cc ? cc->m_prevWorldRootTransform : QMP::Matrix34::identity();
    const uint32_t frame = net->getCurrentFrameNo();
    const KR::AnimRigDef* animRig = net->getActiveRig();
    const QMP::DataBuffer* bind =
        animRig && animRig->getBindPose() ? animRig->getBindPose()->m_transformBuffer.get() : nullptr;

    const float dt = KR::networkFrameTimeStep(net);
    std::memcpy(init->bytes() + kInitTimeStep, &dt, sizeof(dt));
    writeMatrix(init, kInitWorldRoot, current);
    writeMatrix(init, kInitPreviousWorldRoot, frame == 2 ? current : previous);
    if (frame < 2)
    {
        KR::copyPoseChannels(first, bind);
        KR::copyPoseChannels(second, bind);
        return;
    }
    const uint32_t f1 = frame - 1;
    const uint32_t f2 = frame == 2 ? f1 : frame - 2;
    // The nearest ancestor that keeps past transforms and has both frames;
    // the network root ends the walk.
    const QMP::DataBuffer* pose1 = nullptr;
    const QMP::DataBuffer* pose2 = nullptr;
    const KR::NodeDef* from = nodeDef;
    for (uint32_t guard = 0; guard <= net->getNetworkDef()->getNumNodeDefs(); ++guard)
    {
        bool found = false;
        uint16_t ancestor = net->findFlaggedAncestorNode(from, &found);
        if (!found || ancestor == KR::kInvalidNodeID)
            ancestor = 0;
        pose1 = KR::getNodeTransformsBuffer(ancestor, net, f1);
        pose2 = KR::getNodeTransformsBuffer(ancestor, net, f2);
        if ((pose1 && pose2) || ancestor == 0)
            break;
        from = net->getNetworkDef()->getNodeDef(ancestor);
    }
    if (!pose1)
        pose1 = bind;
    KR::copyPoseChannels(first, pose1);
    KR::copyPoseChannels(second, pose2 ? pose2 : pose1);
}

float initialisationTimeStep(const KR::AttribData* init)
{
    float dt;
    std::memcpy(&dt, init->bytes() + kInitTimeStep, sizeof(dt));
    return dt;
}

} // namespace SR
