#pragma once

// A small network built with the asset writer, shared by the network tests:
//   node 0, the network node (rig attribute, queues 157-159);
//   node 1 "Output", a pass-through of transforms and trajectory from child 0;
//   node 2 "Leaf", whose host tasks make a pose (after the root update) and a
//   trajectory delta of (1, 0, 0).

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/SimpleBundleReader.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "NetworkDefWriter.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/Vector3.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace nettest {

inline constexpr uint32_t kPoseTaskID = 180;
inline constexpr uint32_t kTrajectoryTaskID = 181;
inline constexpr uint32_t kRigAssetID = 100;
inline constexpr uint32_t kNetworkAssetID = 1;

inline void poseTask(KR::Dispatcher::TaskParameters* p)
{
    KR::AttribData* attrib = p->createOutputAttribTransformBuffer(0, 4);
    QMP::DataBuffer* buffer = static_cast<KR::AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get();
    for (uint32_t c = 0; c < 3; ++c)
    {
        *buffer->getPosQuatChannelPos(c) = QMP::Vector3{float(c), 2.0f, 3.0f, 0.0f};
        *buffer->getPosQuatChannelQuat(c) = QMP::Quat::identity();
        buffer->setChannelUsed(c);
    }
}

inline void trajectoryTask(KR::Dispatcher::TaskParameters* p)
{
    KR::AttribDataHandle handle;
    KR::AttribData* attrib = KR::createFixedAttrib(handle, *p->getOutputAllocator(0),
                                                   KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    const float one = 1.0f;
    std::memcpy(attrib->bytes() + 32, &one, sizeof(one));
    p->registerOutput(0, handle);
}

inline KR::Task* queuePose(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                           KR::TaskParameter* depParam)
{
    KR::Task* task = queue->createTask(kPoseTaskID, def->getNodeID(), 2, dep, depParam);
    if (!task)
        return nullptr;
    const uint32_t frame = net->getCurrentFrameNo();
    task->m_params[0].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, def->getNodeID(), KR::kAnyTarget,
                           KR::TPARAM_FLAG_OUTPUT, frame, depParam->m_attribAddress.m_animSetIndex,
                           net->getPostUpdateAccessLifespan(def->getNodeID(), KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 0));
    task->m_params[1].init(KR::ATTRIB_SEMANTIC_ROOT_UPDATED, 0, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT, frame,
                           KR::kAnySet, 0);
    KR::addDependency(task, net, &task->m_params[1]);
    return task;
}

inline KR::Task* queueTrajectory(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                                 KR::TaskParameter* depParam)
{
    KR::Task* task = queue->createTask(kTrajectoryTaskID, def->getNodeID(), 1, dep, depParam);
    if (!task)
        return nullptr;
    task->m_params[0].init(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, def->getNodeID(), KR::kAnyTarget,
                           KR::TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), depParam->m_attribAddress.m_animSetIndex,
                           net->getPostUpdateAccessLifespan(def->getNodeID(),
                                                            KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 0));
    return task;
}

// Registration identifiers of the core node functions used here.
inline constexpr uint32_t kQueuePassThroughChild0 = 121;
inline constexpr uint32_t kQueueUpdateCharacterController = 207;
inline constexpr uint32_t kUpdateConnectionsNULL = 1;
inline constexpr uint32_t kUpdateConnectionsChildren = 2;
inline constexpr uint32_t kDeleteNoChildren = 2;
inline constexpr uint32_t kDeleteWithChildren = 3;
inline constexpr uint32_t kDeleteNetwork = 4;
inline constexpr uint32_t kFindFilter = 1;
inline constexpr uint32_t kFindNetwork = 2;

struct HostIDs
{
    uint32_t queuePose = 0;
    uint32_t queueTrajectory = 0;
};

// Runtime start-up in its documented order.
inline HostIDs startRuntime(KR::Dispatcher*& outDispatcher)
{
    KR::Manager::initLibrary();
    HostIDs ids;
    ids.queuePose = KR::Manager::registerQueuingFn(queuePose, "testQueuePose");
    ids.queueTrajectory = KR::Manager::registerQueuingFn(queueTrajectory, "testQueueTrajectory");
    KR::Manager::allocateSemanticTables();
    outDispatcher = KR::DispatcherBasic::create();
    KR::registerCoreTasks(outDispatcher);
    outDispatcher->registerTask(poseTask, "TestPose", kPoseTaskID);
    outDispatcher->registerTask(trajectoryTask, "TestTrajectory", kTrajectoryTaskID);
    KR::registerCoreAttribSemanticsWithNames();
    return ids;
}

inline KinetraTools::NetworkDefDesc makeNetworkDesc(const HostIDs& ids, uint32_t leafCount = 1)
{
    using namespace KinetraTools;
    NetworkDefDesc desc;
    desc.entriesPerTable = KR::Manager::getNumSemantics();
    std::vector<uint32_t> networkTable(desc.entriesPerTable, 0);
    for (uint32_t s = 47; s <= 50; ++s)
        networkTable[s] = kQueueUpdateCharacterController + (s - 47);
    std::vector<uint32_t> passTable(desc.entriesPerTable, 0);
    passTable[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = kQueuePassThroughChild0;
    passTable[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = kQueuePassThroughChild0;
    std::vector<uint32_t> leafTable(desc.entriesPerTable, 0);
    leafTable[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = ids.queuePose;
    leafTable[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = ids.queueTrajectory;
    desc.queuingTables = {networkTable, passTable, leafTable};
    desc.outputCPTables = {std::vector<uint32_t>(desc.entriesPerTable, 0)};

    SemanticLookupDesc networkLookup;
    networkLookup.nodeType = 9;
    networkLookup.entries.assign(desc.entriesPerTable, 0xFF);
    networkLookup.entries[KR::ATTRIB_SEMANTIC_RIG] = 0;
    networkLookup.animSetStride = 1;
    SemanticLookupDesc emptyLookup;
    emptyLookup.nodeType = 1;
    emptyLookup.entries.assign(desc.entriesPerTable, 0xFF);
    desc.semanticLookupTables = {networkLookup, emptyLookup};

    NodeDesc network;
    network.nodeType = 9;
    network.children = {1};
    network.deleteInstanceFnID = kDeleteNetwork;
    network.updateConnectionsFnID = kUpdateConnectionsChildren;
    network.findGeneratingNodeFnID = kFindNetwork;
    network.queuingTableIndex = 0;
    network.attribs = {writeObjectRefAttrib(21, kRigAssetID)};

    NodeDesc output;
    output.nodeType = 1;
    output.parent = 0;
    output.flags = 0x0100;
    output.queuingTableIndex = 1;
    output.deleteInstanceFnID = kDeleteWithChildren;
    output.updateConnectionsFnID = kUpdateConnectionsChildren;
    output.findGeneratingNodeFnID = kFindFilter;

    desc.nodes = {network, output};
    for (uint32_t l = 0; l < leafCount; ++l)
    {
        NodeDesc leaf;
        leaf.nodeType = 1;
        leaf.parent = 1;
        leaf.queuingTableIndex = 2;
        leaf.deleteInstanceFnID = kDeleteNoChildren;
        leaf.updateConnectionsFnID = kUpdateConnectionsNULL;
        leaf.findGeneratingNodeFnID = kFindFilter;
        desc.nodes.push_back(leaf);
        desc.nodes[1].children.push_back(static_cast<uint16_t>(2 + l));
    }
    desc.nodeNames = std::vector<KinetraTools::StringEntry>{{0, "Network"}, {1, "Output"}, {2, "Leaf"}};
    return desc;
}

inline KinetraTools::RigDesc makeRig(uint32_t bones)
{
    KinetraTools::RigDesc rig;
    for (uint32_t b = 0; b < bones; ++b)
    {
        rig.parents.push_back(static_cast<int32_t>(b) - 1);
        rig.boneNames.push_back("bone" + std::to_string(b));
        KinetraTools::Transform t;
        t.position = {0.0f, 0.0f, float(b), 0.0f};
        rig.bindPose.push_back(t);
    }
    return rig;
}

// A 16-aligned copy of bytes that stays where it is.
struct AlignedBlock
{
    explicit AlignedBlock(const std::vector<uint8_t>& bytes)
        : size(static_cast<uint32_t>(bytes.size())),
          data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~AlignedBlock() { std::free(data); }
    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;
    uint32_t size;
    uint8_t* data;
};

// Reads a bundle, locates every asset through the manager's locators and
// registers it. Answers the number of assets registered.
inline uint32_t loadBundle(AlignedBlock& bundle)
{
    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, bundle.data, bundle.size);
    uint32_t type, id, size, alignment, count = 0;
    uint8_t* guid;
    void* data;
    while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
    {
        KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
        if (locate && locate(type, data, size) && KR::Manager::registerObject(data, type, id))
            ++count;
    }
    return count;
}

} // namespace nettest
