#include "SR/BehaviourNode.h"

#include "SR/AttribDataBehaviour.h"
#include "SR/BehaviourTasks.h"
#include "SR/LimbInfo.h"
#include "SR/PerformanceBehaviourNode.h"
#include "SR/Character.h"
#include "SR/NetworkCharacter.h"
#include "SR/Body.h"
#include "SR/internal/BehaviourNodeShared.h"

#include "KR/AttribAddress.h"
#include "KR/AttribSemantics.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/NodeFunctions.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/QueueParams.h"
#include "Nodes/NodeShare.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNode.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/MemoryAllocator.h"

#include <array>
#include <cstring>
#include "KR/AttribDataTypes.h"
#include "QMP/Assert.h"

namespace SR {

namespace {

constexpr uint32_t kTaskPrePhysics = 179;
constexpr uint32_t kTaskPhysicalTrajectory = 180;
constexpr uint32_t kTaskAnimatedTrajectory = 181;
constexpr uint32_t kTaskPostPhysics = 182;
constexpr uint16_t kFlagWeightProvider = 0x8;

constexpr uint32_t kFlagsBound = KR::TPARAM_FLAG_INPUT | KR::TPARAM_FLAG_RESOLVED;        // 6
constexpr uint32_t kFlagsBoundOptional = kFlagsBound | KR::TPARAM_FLAG_OPTIONAL;           // 14
constexpr uint32_t kFlagsOptionalDependency = KR::TPARAM_FLAG_INPUT | KR::TPARAM_FLAG_OPTIONAL; // 10

uint16_t askNode(uint16_t nodeID, KR::Network* network, uint16_t callingNode, bool searchDown, uint16_t semantic)
{
    if (nodeID == KR::kInvalidNodeID)
        return KR::kInvalidNodeID;
    KR::NodeDef* def = network->getNetworkDef()->getNodeDef(nodeID);
    KR::FindGeneratingNodeForSemanticFn find = def ? def->getFindGeneratingNodeFn() : nullptr;
    return find ? find(callingNode, searchDown, semantic, def, network) : KR::kInvalidNodeID;
}

} // namespace

uint16_t nodeBehaviourFindGeneratingNodeForSemantic(uint16_t, bool searchDown, uint16_t semantic,
                                                    KR::NodeDef* nodeDef, KR::Network* network)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    switch (semantic)
    {
    case KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER:
    case KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM:
    case KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER:
    case KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS:
        return nodeID;
    case KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER:
        // The events of the animation the behaviour follows come from its
        // input; a behaviour driving the body by itself has none.
        if (searchDown)
            return network->getNumActiveChildren(nodeID) == 0
                       ? KR::kInvalidNodeID
                       : askNode(network->getActiveChildNodeID(nodeID, 0), network, nodeID, true, semantic);
        break;
    default:
        break;
    }
    if (searchDown)
        return KR::kInvalidNodeID;
    return askNode(network->getActiveParentNodeID(nodeID), network, nodeID, false, semantic);
}

uint16_t nodeBehaviourGrouperFindGeneratingNodeForSemantic(uint16_t, bool searchDown, uint16_t semantic,
                                                           KR::NodeDef* nodeDef, KR::Network* network)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (searchDown)
    {
        // A definition with children but none active yet has nobody to ask.
        if (nodeDef->getNumChildNodes() == 0 || network->getNumActiveChildren(nodeID) == 0)
            return KR::kInvalidNodeID;
        return askNode(network->getActiveChildNodeID(nodeID, 0), network, nodeID, true, semantic);
    }
    return askNode(network->getActiveParentNodeID(nodeID), network, nodeID, false, semantic);
}

KR::AttribData* nodeBehaviourEmitMessageUpdate(KR::NodeDef* nodeDef, uint16_t, KR::Network* network)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint32_t frame = network->getCurrentFrameNo();
    KR::AttribDataUInt* messages = nullptr;
    if (KR::NodeBinEntry* entry =
            network->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_EMITTED_MESSAGES, 0, nodeID, frame, KR::kAnySet))
        messages = static_cast<KR::AttribDataUInt*>(entry->m_attribDataHandle.m_attribData);
    else
    {
        KR::AttribDataHandle handle;
        KR::AttribDataUInt::create(handle, *network->getPersistentMemoryAllocator(), 0);
        QMP_ASSERT(handle.m_attribData, "out of memory for the emitted messages attribute");
        network->addAttribData({0, nodeID, KR::ATTRIB_SEMANTIC_EMITTED_MESSAGES, KR::kAnySet, frame}, handle, 1);
        messages = static_cast<KR::AttribDataUInt*>(handle.m_attribData);
    }
    const KR::AttribData* setupAttrib = nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF);
    Character* character = getCharacter(network);
    if (character && setupAttrib && setupAttrib->m_typeID == kAttribTypeBehaviourSetup)
        messages->m_value |= character->getBehaviourEmittedMessages(
            static_cast<const AttribDataBehaviourSetup*>(setupAttrib)->m_behaviourID, nullptr);
    return nullptr;
}

// The character runs one instance of each behaviour and counts its starts:
// every node that plays it starts it on its first active frame, so the node
// whose instance goes takes back its own start, and nothing more. Two states
// may both play a behaviour (a lying state and the tickle or get-up that
// follows it: Balance, Animate, ReachForWorld, Writhe, the ragdolls); the
// one that plays on holds it running by its own start, and the behaviour
// stops with the last node's instance. A deletion that kept its start while
// another node played the behaviour left the count up for good, and the
// behaviour drove the body on once no node played it (a Balance held the
// tickled body sitting up where its writhe lays it on its back).
void nodeBehaviourDeleteInstance(const KR::NodeDef* nodeDef, KR::Network* network, uint16_t deletingNode)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (KR::NodeBinEntry* entry = network->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID,
                                                                      KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet))
    {
        const KR::AttribData* setupAttrib = nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF);
        if (Character* character = getCharacter(network))
            if (setupAttrib && setupAttrib->m_typeID == kAttribTypeBehaviourSetup)
                character->stopBehaviour(static_cast<const AttribDataBehaviourSetup*>(setupAttrib)->m_behaviourID);
        KR::AttribData* state = entry->m_attribDataHandle.m_attribData;
        if (KR::PhysicsRig* rig = KR::getPhysicsRig(network))
            if (state && state->bytes()[kStateReferencing] != 0)
            {
                rig->removeReference();
                state->bytes()[kStateReferencing] = 0;
            }
    }
    KR::nodeShareDeleteInstanceWithChildren(nodeDef, network, deletingNode);
}

namespace {

const AttribDataBehaviourParameters* behaviourParameters(const KR::NodeDef* nodeDef, uint16_t animSet)
{
    const KR::AttribData* attrib = nodeDef->getAttribData(kAttribSemanticBehaviourParameters, animSet);
    if (!attrib || attrib->m_typeID != kAttribTypeBehaviourParameters)
        return nullptr;
    return static_cast<const AttribDataBehaviourParameters*>(attrib);
}

const KR::AttribDataArray* parameterTable(const KR::NodeDef* nodeDef, uint16_t animSet,
                                          AttribDataBehaviourParameters::Table table)
{
    const AttribDataBehaviourParameters* params = behaviourParameters(nodeDef, animSet);
    return params ? params->getTable(table) : nullptr;
}

// The parameter state, sized and first filled from the definition's default
// integer and float arrays (the first anim set's).
void createBehaviourState(const KR::NodeDef* nodeDef, KR::Network* net, uint16_t nodeID)
{
    const KR::AttribDataArray* ints = parameterTable(nodeDef, 0, AttribDataBehaviourParameters::kIntDefaults);
    const KR::AttribDataArray* floats = parameterTable(nodeDef, 0, AttribDataBehaviourParameters::kFloatDefaults);
    const uint32_t numInts = ints ? ints->m_numValues : 0;
    const uint32_t numFloats = floats ? floats->m_numValues : 0;
    QMP::MemoryAllocator* allocator = net->getPersistentMemoryAllocator();
    const QMP::Memory::Requirements reqs = AttribDataBehaviourState::getMemoryRequirements(numInts, numFloats);
    void* block = allocator->allocate(reqs.size, reqs.alignment);
    QMP_ASSERT(block, "out of memory for a behaviour parameter state");
    QMP::Memory::Resource resource{static_cast<uint8_t*>(block), reqs.size};
    AttribDataBehaviourState* state = AttribDataBehaviourState::init(resource, numInts, numFloats, 0);
    state->m_allocator = allocator;
    if (numInts)
        std::memcpy(state->m_ints->values<uint32_t>(), ints->values<uint32_t>(), numInts * sizeof(uint32_t));
    if (numFloats)
        std::memcpy(state->m_floats->values<float>(), floats->values<float>(), numFloats * sizeof(float));
    net->addAttribData({nodeID, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2, KR::kAnySet,
                        KR::kValidAllFrames},
                       KR::AttribDataHandle{state, reqs}, KR::kLifespanPermanent);
}

// This frame's order index of the node among the behaviour nodes updated so
// far, counted on node 0.
int32_t takeOrderIndex(KR::Network* net)
{
    const uint32_t frame = net->getCurrentFrameNo();
    if (KR::NodeBinEntry* counter =
            net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_CP_INT, 0, KR::kAnyTarget, frame, KR::kAnySet))
    {
        auto* value = static_cast<KR::AttribDataInt*>(counter->m_attribDataHandle.m_attribData);
        return value->m_value++;
    }
    KR::AttribDataHandle handle;
    KR::AttribDataInt::create(handle, *net->getPersistentMemoryAllocator(), 1);
    QMP_ASSERT(handle.m_attribData, "out of memory for the behaviour node counter");
    net->addAttribData({0, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_CP_INT, KR::kAnySet, frame}, handle, 1);
    return 0;
}

void updateInputControlParams(const KR::NodeDef* nodeDef, KR::Network* net)
{
    for (uint8_t c = 0; c < nodeDef->getNumInputCPConnections(); ++c)
    {
        const KR::InputCPConnection* connection = nodeDef->getInputCPConnection(c);
        if (connection->m_sourceNodeID != KR::kInvalidNodeID)
            net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    }
}

// The value of a connected input pin when it is of the type the pin's
// semantic names; null otherwise (the pin then counts as unconnected).
const KR::AttribData* inputValue(const KR::NodeDef* nodeDef, KR::Network* net, uint8_t pin, uint16_t type)
{
    const KR::InputCPConnection* connection = nodeDef->getInputCPConnection(pin);
    if (connection->m_sourceNodeID == KR::kInvalidNodeID)
        return nullptr;
    const KR::AttribData* value = net->updateOutputCPAttribute(connection->m_sourceNodeID,
                                                               connection->m_sourcePinIndex);
    return value && value->m_typeID == type ? value : nullptr;
}

template <typename T>
T payload(const KR::AttribData* attrib)
{
    T value;
    std::memcpy(&value, attrib->bytes() + sizeof(KR::AttribData), sizeof(T));
    return value;
}

} // namespace

void packBehaviourInputControlParams(const KR::NodeDef* nodeDef, KR::Network* net)
{
    const uint8_t numPins = nodeDef->getNumInputCPConnections();
    if (numPins == 0)
        return;
    KR::AttribData* stateAttrib = ownAttrib(net, nodeDef->getNodeID(), KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2);
    const KR::AttribDataArray* semantics =
        parameterTable(nodeDef, net->getActiveAnimSetIndex(), AttribDataBehaviourParameters::kInputSemantics);
    if (!stateAttrib || stateAttrib->m_typeID != kAttribTypeBehaviourState || !semantics)
        return;
    auto* state = static_cast<AttribDataBehaviourState*>(stateAttrib);
    uint32_t* ints = state->m_ints->values<uint32_t>();
    float* floats = state->m_floats->values<float>();
    const uint32_t numInts = state->m_ints->m_numValues;
    const uint32_t numFloats = state->m_floats->m_numValues;
    // Slots past the state's arrays (a definition whose pin table outgrows its
    // defaults) are skipped, never written.
    auto setFloats = [&](uint32_t j, const float* values, uint32_t n) {
        for (uint32_t k = 0; k < n; ++k)
            if (j + k < numFloats)
                floats[j + k] = values[k];
    };
    uint32_t i = 0;
    uint32_t j = 0;
    for (uint8_t pin = 0; pin < numPins && pin < semantics->m_numValues; ++pin)
    {
        switch (semantics->values<uint32_t>()[pin])
        {
        case KR::ATTRIB_SEMANTIC_CP_BOOL:
            if (const KR::AttribData* v = inputValue(nodeDef, net, pin, KR::ATTRIB_TYPE_BOOL); v && i < numInts)
                ints[i] = payload<uint8_t>(v) & 1u;
            ++i;
            break;
        case KR::ATTRIB_SEMANTIC_CP_UINT:
            if (const KR::AttribData* v = inputValue(nodeDef, net, pin, KR::ATTRIB_TYPE_UINT); v && i < numInts)
                ints[i] = payload<uint32_t>(v);
            ++i;
            break;
        case KR::ATTRIB_SEMANTIC_CP_INT:
            if (const KR::AttribData* v = inputValue(nodeDef, net, pin, KR::ATTRIB_TYPE_INT); v && i < numInts)
                ints[i] = payload<uint32_t>(v);
            ++i;
            break;
        case KR::ATTRIB_SEMANTIC_CP_PHYSICS_OBJECT_POINTER:
            // The pointer travels whole beside the slot; the slot says whether there is one.
            if (const KR::AttribData* v = inputValue(nodeDef, net, pin, KR::ATTRIB_TYPE_PHYSICS_OBJECT_POINTER);
                v && i < numInts)
            {
                void* object = static_cast<const KR::AttribDataPhysicsObjectPointer*>(v)->m_object;
                state->m_objects[i] = object;
                ints[i] = object ? 1u : 0u;
            }
            ++i;
            break;
        case KR::ATTRIB_SEMANTIC_CP_FLOAT:
            if (const KR::AttribData* v = inputValue(nodeDef, net, pin, KR::ATTRIB_TYPE_FLOAT))
            {
                const float value = payload<float>(v);
                setFloats(j, &value, 1);
            }
            j += 1;
            break;
        case KR::ATTRIB_SEMANTIC_CP_VECTOR3:
            if (const KR::AttribData* v = inputValue(nodeDef, net, pin, KR::ATTRIB_TYPE_VECTOR3))
            {
                const QMP::Vector3 value = payload<QMP::Vector3>(v);
                const float xyz[3] = {value.x, value.y, value.z};
                setFloats(j, xyz, 3);
            }
            j += 3;
            break;
        case KR::ATTRIB_SEMANTIC_CP_VECTOR4:
            if (const KR::AttribData* v = inputValue(nodeDef, net, pin, KR::ATTRIB_TYPE_VECTOR4))
            {
                const QMP::Quat value = payload<QMP::Quat>(v);
                const float xyzw[4] = {value.x, value.y, value.z, value.w};
                setFloats(j, xyzw, 4);
            }
            j += 4;
            break;
        default:
            break;
        }
    }
}

uint16_t nodeBehaviourUpdateConnections(KR::NodeDef* nodeDef, KR::Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    net->setCharacterControllerOverride(rig ? 1 : 0);
    Character* character = getCharacter(net);
    const int32_t behaviourID = behaviourIDOf(nodeDef);

    const int32_t orderIndex = takeOrderIndex(net);
    if (KR::AttribData* own = ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_CP_INT))
        static_cast<KR::AttribDataInt*>(own)->m_value = orderIndex;
    else
    {
        KR::AttribDataHandle handle;
        KR::AttribDataInt::create(handle, *net->getPersistentMemoryAllocator(), orderIndex);
        QMP_ASSERT(handle.m_attribData, "out of memory for a behaviour node's order index");
        net->addAttribData({nodeID, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_CP_INT, KR::kAnySet, KR::kValidAllFrames},
                           handle, KR::kLifespanPermanent);
    }
    if (character)
        character->setBehaviourOrderIndex(behaviourID, orderIndex);

    KR::AttribData* state = ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE);
    if (state)
        rollStateTimeStep(state, net);
    else
    {
        // The node's first active frame.
        if (character)
            character->startBehaviour(behaviourID);
        state = createPhysicsState(net, nodeID);
        createBehaviourState(nodeDef, net, nodeID);
    }

    if (state && state->bytes()[kStateReferencing] == 0)
    {
        KR::AttribData* init = ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_PHYSICS_INITIALISATION);
        if (rig && rig->getRefCount() > 0)
        {
            // Somebody already drives the rig: join without moving it.
            rig->addReference();
            state->bytes()[kStateReferencing] = 1;
        }
        else if (rig)
        {
            if (init)
            {
                fillPhysicsInitialisation(nodeDef, net, init);
                KR::initialiseRigForPhysicsNode(init, rig, state, net->getDispatcher());
            }
            if (character && character->getBody())
                character->getBody()->postStep(init ? initialisationTimeStep(init) : 0.0f);
        }
        else
        {
            state->bytes()[kStateResetRoot] = 1;
            state->bytes()[kStateReferencing] = 0;
            if (init)
                fillPhysicsInitialisation(nodeDef, net, init);
        }
    }

    updateInputControlParams(nodeDef, net);
    const uint16_t animSet = KR::nodeAnimSet(net, nodeID);
    for (uint16_t c = 0; c < net->getNumActiveChildren(nodeID); ++c)
        net->updateNodeInstanceConnections(net->getActiveChildNodeID(nodeID, c), animSet);
    return nodeID;
}

KR::Task* nodeBehaviourQueueUpdateTransformsPrePhysics(KR::NodeDef* nodeDef, KR::TaskQueue* queue, KR::Network* net,
                                                       KR::Task* dependentTask, KR::TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t numChildren = nodeDef->getNumChildNodes();
    KR::Task* task = queue->createTask(kTaskPrePhysics, nodeID, kNumFixedPrePhysicsParams + numChildren,
                                       dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = KR::nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    const KR::NodeDef* root = net->getNetworkDef()->getNodeDef(0);
    defParam(task, 0, root, KR::ATTRIB_SEMANTIC_RIG, animSet, kFlagsBound);
    binParam(task, net, 1, KR::ATTRIB_SEMANTIC_PHYSICS_RIG, 0, frame, kFlagsBound);
    binParam(task, net, 2, KR::ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, frame, kFlagsBound);
    binParam(task, net, 3, kAttribSemanticCharacter, 0, frame, kFlagsBound);
    KR::frameOutput(task, net, 4, nodeID, KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, KR::kAnySet);
    defParam(task, 5, nodeDef, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0, kFlagsBound);
    binParam(task, net, 6, KR::ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, nodeID, KR::kAnyFrame, kFlagsBound);
    KR::dependentInput(task, net, 7, KR::ATTRIB_SEMANTIC_OUTPUT_MASK, net->getActiveParentNodeID(nodeID), nodeID,
                       frame, animSet);
    defParam(task, 8, nodeDef, kAttribSemanticBehaviourParameters, animSet, kFlagsBoundOptional);
    stateParam(task, net, 9, nodeID);
    binParam(task, net, 10, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE_2, nodeID, KR::kAnyFrame, kFlagsBound);
    defParam(task, 11, root, KR::ATTRIB_SEMANTIC_ANIM_TO_PHYSICS_MAP, animSet, kFlagsBound);
    defParam(task, 12, root, KR::ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_DEF, 0, kFlagsBound);
    binParam(task, net, 13, KR::ATTRIB_SEMANTIC_CP_INT, nodeID, frame, kFlagsBound);

    Character* character = getCharacter(net);
    const int32_t behaviourID = behaviourIDOf(nodeDef);
    for (uint16_t i = 0; i < numChildren; ++i)
    {
        const uint32_t index = kNumFixedPrePhysicsParams + i;
        const uint16_t child = nodeDef->getChildNodeID(i);
        bool used = false;
        if (character)
            character->isBehaviourInputUsed(behaviourID, i, used);
        if (used && child != KR::kInvalidNodeID)
            KR::dependentInput(task, net, index, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child, KR::kAnyTarget, frame,
                               KR::kAnySet);
        else
            task->m_params[index].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, KR::kInvalidNodeID, KR::kAnyTarget,
                                       kFlagsBoundOptional, frame, KR::kAnySet, 0);
    }

    packBehaviourInputControlParams(nodeDef, net);
    return task;
}

KR::Task* nodeBehaviourQueueUpdateTrajectory(KR::NodeDef* nodeDef, KR::TaskQueue* queue, KR::Network* net,
                                             KR::Task* dependentTask, KR::TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint32_t frame = net->getCurrentFrameNo();
    if (net->getCharacterControllerOverride() != 1)
    {
        KR::Task* task = queue->createTask(kTaskAnimatedTrajectory, nodeID, 1, dependentTask, dependentParameter);
        if (task)
            KR::frameOutput(task, net, 0, nodeID, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, KR::kAnySet);
        return task;
    }
    // A behaviour following an animated input carries the root on by that
    // input's own root motion: the body alone, driven to the pose about the
    // root, would never leave the spot the root stands on.
    const uint16_t input = nodeDef->getNumChildNodes() > 0 && net->getNumActiveChildren(nodeID) > 0
                               ? net->getActiveChildNodeID(nodeID, 0)
                               : KR::kInvalidNodeID;
    KR::Task* task = queue->createTask(kTaskPhysicalTrajectory, nodeID, input != KR::kInvalidNodeID ? 6 : 5,
                                       dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const KR::NodeDef* root = net->getNetworkDef()->getNodeDef(0);
    binParam(task, net, 0, KR::ATTRIB_SEMANTIC_PHYSICS_RIG, 0, frame, kFlagsBound);
    binParam(task, net, 1, KR::ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, frame, kFlagsBound);
    defParam(task, 2, root, KR::ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_DEF, 0, kFlagsBound);
    KR::frameOutput(task, net, 3, nodeID, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, KR::kAnySet);
    if (input != KR::kInvalidNodeID)
        KR::dependentInput(task, net, 5, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, input, KR::kAnyTarget, frame,
                           KR::kAnySet);

    // The weight: from the first child of the nearest ancestor that keeps past
    // transforms when that child provides it, else the node's own.
    KR::TaskParameter* weight = &task->m_params[4];
    bool found = false;
    const uint16_t ancestor = net->findFlaggedAncestorNode(nodeDef, &found);
    if (found && ancestor != KR::kInvalidNodeID && net->getNumActiveChildren(ancestor) > 0)
    {
        const uint16_t provider = net->getActiveChildNodeID(ancestor, 0);
        const KR::NodeDef* providerDef = net->getNetworkDef()->getNodeDef(provider);
        if (providerDef && providerDef->hasNodeFlag(kFlagWeightProvider))
        {
            weight->init(KR::ATTRIB_SEMANTIC_CP_FLOAT, provider, KR::kAnyTarget, kFlagsOptionalDependency, frame,
                         KR::kAnySet, 0);
            KR::addDependency(task, net, weight);
            return task;
        }
    }
    weight->init(KR::ATTRIB_SEMANTIC_CP_FLOAT, nodeID, KR::kAnyTarget, kFlagsBoundOptional, frame, KR::kAnySet, 0);
    if (KR::NodeBinEntry* entry =
            net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_CP_FLOAT, nodeID, KR::kAnyTarget, frame, KR::kAnySet))
        weight->m_attribDataHandle = entry->m_attribDataHandle;
    else
        weight->m_attribDataHandle = nodeDef->getAttribDataHandle(KR::ATTRIB_SEMANTIC_CP_FLOAT, 0);
    return task;
}

KR::Task* nodeBehaviourQueueUpdateTransformsPostPhysics(KR::NodeDef* nodeDef, KR::TaskQueue* queue, KR::Network* net,
                                                        KR::Task* dependentTask, KR::TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (!KR::getPhysicsRig(net))
    {
        if (KR::AttribData* state = ownAttrib(net, nodeID, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE))
            state->bytes()[kStateReferencing] = 0;
        // Already queued, the bind-pose task has taken the request as a further
        // dependent; a second producer for the same request would be one too many.
        return KR::nodePhysicsQueueBindPoseTransforms(nodeDef, queue, net, dependentTask, dependentParameter);
    }
    KR::Task* task = queue->createTask(kTaskPostPhysics, nodeID, 6, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    const KR::NodeDef* root = net->getNetworkDef()->getNodeDef(0);
    defParam(task, 0, root, KR::ATTRIB_SEMANTIC_RIG, net->getActiveAnimSetIndex(), kFlagsBound);
    binParam(task, net, 1, KR::ATTRIB_SEMANTIC_PHYSICS_RIG, 0, frame, kFlagsBound);
    binParam(task, net, 2, KR::ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0, frame, kFlagsBound);
    KR::frameOutput(task, net, 3, nodeID, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, KR::kAnySet);
    KR::dependentInput(task, net, 4, KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, nodeID, KR::kAnyTarget, frame,
                       KR::kAnySet);
    KR::dependentInput(task, net, 5, KR::ATTRIB_SEMANTIC_ROOT_UPDATED, 0, KR::kAnyTarget, frame, KR::kAnySet);
    return task;
}

KR::AttribData* nodeBehaviorOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint32_t frame = net->getCurrentFrameNo();
    const KR::AttribDataArray* semantics =
        parameterTable(nodeDef, net->getActiveAnimSetIndex(), AttribDataBehaviourParameters::kOutputSemantics);
    QMP::MemoryAllocator& allocator = *net->getPersistentMemoryAllocator();
    std::array<OutputControlParamSlot, 256> params;
    uint32_t count = 0;
    const uint8_t numPins = nodeDef->getNumOutputCPPins();
    for (uint8_t i = 0; i < numPins; ++i)
    {
        KR::OutputCPPin* pin = net->getOutputCPPin(nodeID, i);
        const uint32_t semantic = semantics && i < semantics->m_numValues ? semantics->values<uint32_t>()[i] : 0u;
        if (!pin->m_attribDataHandle.m_attribData)
        {
            switch (semantic)
            {
            case KR::ATTRIB_SEMANTIC_CP_BOOL:
                KR::AttribDataBool::createTrue(pin->m_attribDataHandle, allocator);
                break;
            case KR::ATTRIB_SEMANTIC_CP_PHYSICS_OBJECT_POINTER:
                KR::AttribDataPhysicsObjectPointer::create(pin->m_attribDataHandle, allocator, nullptr);
                break;
            case KR::ATTRIB_SEMANTIC_CP_INT:
                KR::AttribDataInt::create(pin->m_attribDataHandle, allocator, 0);
                break;
            case KR::ATTRIB_SEMANTIC_CP_FLOAT:
                KR::AttribDataFloat::create(pin->m_attribDataHandle, allocator, 0.0f);
                break;
            case KR::ATTRIB_SEMANTIC_CP_VECTOR3:
                KR::AttribDataVector3::createZero(pin->m_attribDataHandle, allocator);
                break;
            case KR::ATTRIB_SEMANTIC_CP_VECTOR4:
                KR::AttribDataVector4::create(pin->m_attribDataHandle, allocator, QMP::Quat::identity());
                break;
            default:
                break;
            }
        }
        KR::AttribData* attrib = pin->m_attribDataHandle.m_attribData;
        // The value follows the header in every one of these types; a native
        // pointer for the physics object pointer.
        params[count++] = {attrib ? attrib->bytes() + sizeof(KR::AttribData) : nullptr};
        pin->m_lastUpdateFrame = frame;
    }
    if (Character* character = getCharacter(net))
        character->writeBehaviourOutputControlParams(behaviourIDOf(nodeDef), params.data(), count);
    return pinIndex < numPins ? net->getOutputCPPin(nodeID, pinIndex)->m_attribDataHandle.m_attribData : nullptr;
}

void registerBehaviourNodeFns()
{
    // Per kind in this order (the identifiers are part of the asset format):
    // append, never reorder.
    KR::Manager::registerQueuingFn(nodeBehaviourQueueUpdateTransformsPrePhysics,
                                   "nodeBehaviourQueueUpdateTransformsPrePhysics");
    KR::Manager::registerQueuingFn(nodeBehaviourQueueUpdateTransformsPostPhysics,
                                   "nodeBehaviourQueueUpdateTransformsPostPhysics");
    KR::Manager::registerQueuingFn(nodeBehaviourQueueUpdateTrajectory, "nodeBehaviourQueueUpdateTrajectory");
    KR::Manager::registerQueuingFn(nodePerformanceBehaviourQueueUpdateTransformsPrePhysics,
                                   "nodePerformanceBehaviourQueueUpdateTransformsPrePhysics");
    KR::Manager::registerQueuingFn(nodeLimbInfoQueueTransforms, "nodeLimbInfoQueueTransforms");
    KR::Manager::registerQueuingFn(nodeLimbInfoQueueTrajectoryDeltaAndTransforms,
                                   "nodeLimbInfoQueueTrajectoryDeltaAndTransforms");
    KR::Manager::registerFindGeneratingNodeForSemanticFn(nodeBehaviourFindGeneratingNodeForSemantic,
                                                         "nodeBehaviourFindGeneratingNodeForSemantic");
    KR::Manager::registerFindGeneratingNodeForSemanticFn(nodeBehaviourGrouperFindGeneratingNodeForSemantic,
                                                         "nodeBehaviourGrouperFindGeneratingNodeForSemantic");
    KR::Manager::registerUpdateNodeConnectionsFn(nodeBehaviourUpdateConnections, "nodeBehaviourUpdateConnections");
    KR::Manager::registerUpdateNodeConnectionsFn(nodePerformanceBehaviourUpdateConnections,
                                                 "nodePerformanceBehaviourUpdateConnections");
    KR::Manager::registerDeleteNodeInstanceFn(nodeBehaviourDeleteInstance, "nodeBehaviourDeleteInstance");
    KR::Manager::registerOutputCPTask(nodeBehaviorOutputCPUpdate, "nodeBehaviorOutputCPUpdate");
    KR::Manager::registerOutputCPTask(nodeBehaviourEmitMessageUpdate, "nodeBehaviourEmitMessageUpdate");
}

} // namespace SR
