/*
 * Prepares the physics rig for a behaviour before each physics step and then triggers the
 * operators that feed the behaviour node. Updating the connections creates or rolls the node's
 * state, takes a reference on the rig and creates the persistent behaviour data. The queue
 * function then builds a task whose parameters carry these attributes, and the task starts the
 * rig, resets its root and makes masked parts dynamic. Last of all it updates the connected
 * control inputs. The state's referencing byte is shared between these stages and records whether
 * this node counts as a user of the rig.
 */
#include "SR/PerformanceBehaviourNode.h"

#include "SR/AttribDataBehaviour.h"
#include "SR/BehaviourTasks.h"
#include "SR/NetworkCharacter.h"
#include "SR/internal/BehaviourNodeShared.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/Assert.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>

namespace SR {

namespace {

// Must match the parameters 0 to 10 that the queue function fills and the task reads by index.
constexpr uint32_t kNumParams = 11;
constexpr uint32_t kFlagsBound = KR::TPARAM_FLAG_INPUT | KR::TPARAM_FLAG_RESOLVED;

} // namespace

uint16_t nodePerformanceBehaviourUpdateConnections(KR::NodeDef* nodeDef, KR::Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    // Set on every call, so that the override is lifted again once the rig is gone.
    net->setCharacterControllerOverride(rig ? 1 : 0);

    KR::AttribData* state = ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE);
    if (state)
        rollStateTimeStep(state, net);
    else
        state = createPhysicsState(net, nodeID);

    // Only the flag is cleared, as there is no rig left to drop a reference on. A rig that appears
    // later then goes through the branch below as a new one.
    if (!rig)
        state->bytes()[kStateReferencing] = 0;
    else if (state->bytes()[kStateReferencing] == 0)
    {
        // A reference is added only to a rig that already has users. With a count of 0 the flag
        // stays 0, but the root reset is requested and the initialisation data is filled in either
        // case.
        if (rig->getRefCount() > 0)
        {
            rig->addReference();
            state->bytes()[kStateReferencing] = 1;
        }
        state->bytes()[kStateResetRoot] = 1;
        if (KR::AttribData* init = ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_PHYSICS_INITIALISATION))
            fillPhysicsInitialisation(nodeDef, net, init);
    }

    // Made once per instance and then kept, so later calls skip the allocation.
    if (!ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2))
    {
        QMP::MemoryAllocator* allocator = net->getPersistentMemoryAllocator();
        const QMP::Memory::Requirements reqs = AttribDataPerformanceBehaviourData::getMemoryRequirements();
        void* block = allocator->allocate(reqs.size, reqs.alignment);
        QMP_ASSERT(block, "out of memory for the performance behaviour data");
        QMP::Memory::Resource resource{static_cast<uint8_t*>(block), reqs.size};
        // The data stores the network and the node definition, which is how the task gets at them:
        // its other parameters carry attributes only.
        AttribDataPerformanceBehaviourData* data = AttribDataPerformanceBehaviourData::init(resource, net, nodeDef, 0);
        // The allocator is recorded next to the data it supplied, so whoever frees the block can
        // find it.
        data->m_allocator = allocator;
        net->addAttribData({nodeID, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2, KR::kAnySet,
                            KR::kValidAllFrames},
                           KR::AttribDataHandle{data, reqs}, KR::kLifespanPermanent);
    }
    return nodeID;
}

KR::Task* nodePerformanceBehaviourQueueUpdateTransformsPrePhysics(KR::NodeDef* nodeDef, KR::TaskQueue* queue,
                                                                  KR::Network* net, KR::Task* dependentTask,
                                                                  KR::TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    // The rig is checked again here so that a stale flag does not reach the task.
    if (!KR::getPhysicsRig(net))
        if (KR::AttribData* state = ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE))
            state->bytes()[kStateReferencing] = 0;
    KR::Task* task = queue->createTask(kTaskPerformanceBehaviourUpdateTransformsPrePhysics, nodeID, kNumParams,
                                       dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = KR::nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    const KR::NodeDef* root = net->getNetworkDef()->getNodeDef(0);
    // The indices are a contract with the task function below: moving a parameter here means
    // changing the index it is read with there.
    defParam(task, 0, root, KR::ATTRIB_SEMANTIC_RIG, animSet, kFlagsBound);
    binParam(task, net, 1, KR::ATTRIB_SEMANTIC_PHYSICS_RIG, 0, frame, kFlagsBound);
    binParam(task, net, 2, KR::ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, frame, kFlagsBound);
    KR::frameOutput(task, net, 3, nodeID, KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, KR::kAnySet);
    stateParam(task, net, 4, nodeID);
    binParam(task, net, 5, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2, nodeID, KR::kAnyFrame, kFlagsBound);
    binParam(task, net, 6, KR::ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, nodeID, KR::kAnyFrame, kFlagsBound);
    KR::dependentInput(task, net, 7, KR::ATTRIB_SEMANTIC_OUTPUT_MASK, net->getActiveParentNodeID(nodeID), nodeID,
                       frame, animSet);
    defParam(task, 8, root, KR::ATTRIB_SEMANTIC_ANIM_TO_PHYSICS_MAP, animSet, kFlagsBound);
    defParam(task, 9, root, KR::ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_DEF, 0, kFlagsBound);
    binParam(task, net, 10, kAttribSemanticCharacter, 0, frame, kFlagsBound);
    return task;
}

void TaskPerformanceBehaviourUpdateTransformsPrePhysics(KR::Dispatcher::TaskParameters* p)
{
    behaviourNodeMarkerOutput(p, 3);
    KR::AttribData* state = behaviourNodeStateOutput(p, 4, KR::inputAttrib<KR::AttribData>(p, 0));
    // The counter lies in the state's raw bytes, so it is copied out and back instead of being
    // accessed through a cast pointer. It advances even when there is no rig.
    uint32_t frames;
    std::memcpy(&frames, state->bytes() + kStateFrameCount, sizeof(frames));
    ++frames;
    std::memcpy(state->bytes() + kStateFrameCount, &frames, sizeof(frames));

    const auto* rigAttrib = KR::inputAttrib<KR::AttribDataPhysicsRig>(p, 1);
    KR::PhysicsRig* rig = rigAttrib ? rigAttrib->m_rig : nullptr;
    if (!rig)
        return;
    const auto* characterAttrib = KR::inputAttrib<AttribDataCharacter>(p, 10);
    // The rig is started before its root is reset and its parts are changed.
    behaviourNodeStartRig(p, rig, state, KR::inputAttrib<KR::AttribData>(p, 6),
                          characterAttrib ? characterAttrib->m_character : nullptr);
    behaviourNodeResetRoot(rig, state, KR::inputAttrib<KR::AttribDataCharacterController>(p, 2),
                           KR::inputAttrib<KR::AttribData>(p, 9));
    const auto* mapAttrib = KR::inputAttrib<KR::AttribDataAnimToPhysicsMap>(p, 8);
    // The map from the task parameter is preferred; when it is missing or empty, the rig's own map
    // is used.
    behaviourNodeMakeMaskedPartsDynamic(rig, KR::inputAttrib<KR::AttribDataArray>(p, 7),
                                        mapAttrib && mapAttrib->getMap() ? mapAttrib->getMap()
                                                                         : rig->getAnimToPhysicsMap());

    const auto* data = KR::inputAttrib<AttribDataPerformanceBehaviourData>(p, 5);
    // The type is checked before the pointers are used, since they mean something only in this
    // kind of data. Failing here skips the inputs but keeps the rig work already done.
    if (!data || data->m_typeID != kAttribTypePerformanceBehaviourData || !data->m_network || !data->m_nodeDef)
        return;
    const KR::NodeDef* nodeDef = data->m_nodeDef;
    // The returned attributes are ignored, because the updates matter for their side effects:
    // operators such as the physical constraint and the stairs roll act on the rig inside their
    // own update. Running them last means they meet a rig that is already started and reset.
    for (uint8_t c = 0; c < nodeDef->getNumInputCPConnections(); ++c)
    {
        const KR::InputCPConnection* connection = nodeDef->getInputCPConnection(c);
        // An input with no source has the invalid node ID and is skipped.
        if (connection->m_sourceNodeID != KR::kInvalidNodeID)
            data->m_network->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    }
}

} // namespace SR
