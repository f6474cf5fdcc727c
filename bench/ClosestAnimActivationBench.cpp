// Closest-anim activation: a frame in which the node picks among 8 candidate
// clips of a 60-joint rig, each candidate run privately through the
// dispatcher (evaluated) or read from quantised tables (tables). The
// baseline in the same run is a frame of the same network with the node
// already active, so the reported ratio is the cost of one activation in
// steady frames.

#include "NetworkFixture.h"

#include "AnimNodeWriter.h"
#include "ClipWriter.h"
#include "ClosestAnimWriter.h"

#include "KR/AnimSource.h"
#include "Nodes/ClosestAnimNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kJoints = 60;
constexpr uint32_t kCandidates = 8;
// Used both as the map's asset id in the bundle and as the reference in each clip source, so the
// two stay in agreement.
constexpr uint32_t kMapID = 300;
// The candidates take the consecutive ids 42 to 49, which requestClip turns back into indices 0 to
// 7.
constexpr uint32_t kFirstClip = 42;
// Position of the closest-anim node in the definition's node list: network 0, output 1, this node
// 2, clips 3 to 10.
constexpr uint16_t kClosest = 2;

// Unit quaternion for a rotation about the y axis, built from the half angle: turn(0.02) is about
// (0, 0.01, 0, 0.99995).
KinetraTools::Float4 turn(float angle)
{
    return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

// Owns the written clips that requestClip hands out by pointer, so the blocks have to stay in
// place for as long as the network may sample them.
std::vector<std::unique_ptr<nettest::AlignedBlock>> g_clips;

KR::AnimSourceBase* requestClip(uint32_t animationID, uint32_t* outSize, void*)
{
    // The subtraction is unsigned: an id below 42 wraps to a huge index, so the single comparison
    // below rejects ids on both sides of the range.
    const uint32_t index = animationID - kFirstClip;
    if (index >= g_clips.size())
        return nullptr;
    *outSize = g_clips[index]->size;
    return reinterpret_cast<KR::AnimSourceBase*>(g_clips[index]->data);
}
// Nothing to give back, since g_clips keeps ownership of the blocks.
void releaseClip(uint32_t, KR::AnimSourceBase*, void*) {}

// Finds a function's id by its name with a linear search, so the definition doesn't depend on
// registration order. The range includes count itself, ids without a name are passed over, and 0
// is also the answer when nothing matches.
uint32_t idOf(const char* name, uint32_t count, const char* (*nameOf)(uint32_t))
{
    for (uint32_t id = 0; id <= count; ++id)
        if (const char* n = nameOf(id); n && std::strcmp(n, name) == 0)
            return id;
    return 0;
}

// Describes the whole network: a root, an output node that passes requests on, the closest-anim
// node and its eight clips. It reads the manager's semantic count and function names, so the
// library has to be initialised first. `tables` changes only the closest-anim definition; the
// graph is the same either way.
KinetraTools::NetworkDefDesc makeDesc(bool tables)
{
    using namespace KinetraTools;
    NetworkDefDesc desc;
    desc.entriesPerTable = KR::Manager::getNumSemantics();
    const uint32_t entries = desc.entriesPerTable;
    std::vector<uint32_t> networkTable(entries, 0);
    // Four consecutive semantics map to four consecutive queuing functions; semantic 49, for
    // example, gets the one two after the first.
    for (uint32_t s = 47; s <= 50; ++s)
        networkTable[s] = nettest::kQueueUpdateCharacterController + (s - 47);
    std::vector<uint32_t> outputTable(entries, 0);
    outputTable[KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS] = nettest::kQueuePassThroughChild0;
    outputTable[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] = nettest::kQueuePassThroughChild0;
    outputTable[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = nettest::kQueuePassThroughChild0;
    // Time goes straight through to a child, while transforms and trajectory go to the node's own
    // queuing functions.
    std::vector<uint32_t> closestTable(entries, 0);
    closestTable[KR::ATTRIB_SEMANTIC_UPDATE_TIME_POS] = nettest::kQueuePassThroughChild0;
    closestTable[KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER] =
        idOf("nodeClosestAnimQueueTransforms", KR::Manager::getNumQueuingFns(), KR::Manager::getQueuingFnName);
    closestTable[KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM] = idOf(
        "nodeClosestAnimQueueTrajectoryDeltaTransform", KR::Manager::getNumQueuingFns(), KR::Manager::getQueuingFnName);

    SemanticLookupDesc networkLookup;
    networkLookup.nodeType = 9;
    // The lookup turns a semantic into an index in the node's attribs list, and 0xFF marks
    // semantics the node has no attribute for. The rig reference is the network node's only
    // attribute, hence 0.
    networkLookup.entries.assign(entries, 0xFF);
    networkLookup.entries[KR::ATTRIB_SEMANTIC_RIG] = 0;
    networkLookup.animSetStride = 1;
    SemanticLookupDesc emptyLookup;
    emptyLookup.nodeType = 1;
    emptyLookup.entries.assign(entries, 0xFF);
    SemanticLookupDesc closestLookup;
    closestLookup.nodeType = 61;
    closestLookup.entries.assign(entries, 0xFF);
    // These indices follow the order of closest.attribs below, the definition first and the joints
    // second; reordering one without the other would mix the two up.
    closestLookup.entries[KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF] = 0;
    closestLookup.entries[KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET] = 1;
    closestLookup.animSetStride = 1;

    std::vector<AnimSourceNodeParts> clips;
    for (uint32_t c = 0; c < kCandidates; ++c)
    {
        AnimSourceNodeDesc clip;
        clip.parent = kClosest;
        SourceAnimDesc source;
        source.animationID = kFirstClip + c;
        source.rigToAnimMapID = kMapID;
        source.formatID = KR::ANIM_FORMAT_ASA;
        // Has to agree with the clips written in run: 11 frames at 10 per second span 10
        // intervals, which is 1 second.
        source.sourceDuration = 1.0f;
        clip.sets = {source};
        clips.push_back(makeAnimSourceNode(clip, entries, 3, 104));
    }
    // Nodes refer to these tables by position, so the order is fixed: the output node uses index 1
    // and the closest-anim node index 2. One clip table serves all eight clips, as they differ
    // only in their animation id.
    desc.queuingTables = {networkTable, outputTable, closestTable, clips[0].queuingTable};
    desc.outputCPTables = {std::vector<uint32_t>(entries, 0)};
    desc.semanticLookupTables = {networkLookup, emptyLookup, closestLookup, clips[0].lookup};

    NodeDesc network;
    network.nodeType = 9;
    network.children = {1};
    network.deleteInstanceFnID = nettest::kDeleteNetwork;
    network.updateConnectionsFnID = nettest::kUpdateConnectionsChildren;
    network.findGeneratingNodeFnID = nettest::kFindNetwork;
    network.attribs = {writeObjectRefAttrib(21, nettest::kRigAssetID)};
    NodeDesc output;
    output.nodeType = 1;
    output.parent = 0;
    output.children = {kClosest};
    output.queuingTableIndex = 1;
    output.deleteInstanceFnID = nettest::kDeleteWithChildren;
    output.updateConnectionsFnID = nettest::kUpdateConnectionsChildren;
    output.findGeneratingNodeFnID = nettest::kFindFilter;

    ClosestAnimDefDesc d;
    d.matchedJointCount = kJoints;
    d.candidateCount = kCandidates;
    d.precomputed = tables;
    ClosestAnimJointsDesc joints;
    // Matched joint j is rig joint j + 1, the same shift as in the rig map, and all joints weigh
    // the same.
    for (uint32_t j = 0; j < kJoints; ++j)
    {
        joints.weights.push_back(1.0f);
        joints.joints.push_back(uint16_t(j + 1));
        joints.slots.push_back(uint16_t(j));
    }
    // Without tables the condition fails at once and no candidate poses are written, which leaves
    // the node to evaluate its clips.
    for (uint32_t c = 0; tables && c < kCandidates; ++c)
    {
        ClosestAnimCandidateDesc candidate;
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            candidate.positions.push_back({0.0f, 0.0f, float(j), 0.0f});
            // The same angle formula as the clips in run use: candidate 2, joint 5 is turned by
            // 0.02 * (5 + 6) = 0.22 radians. Keep the two alike so that both modes choose among
            // the same orientations.
            candidate.attitudes.push_back(turn(0.02f * float(j + 3 * c)));
        }
        d.candidates.push_back(candidate);
    }
    NodeDesc closest;
    closest.nodeType = 61;
    closest.parent = 1;
    closest.queuingTableIndex = 2;
    closest.deleteInstanceFnID = idOf("nodeClosestAnimDeleteInstance", KR::Manager::getNumDeleteNodeInstanceFns(),
                                      KR::Manager::getDeleteNodeInstanceFnName);
    closest.updateConnectionsFnID = idOf("nodeClosestAnimUpdateConnections",
                                         KR::Manager::getNumUpdateNodeConnectionsFns(),
                                         KR::Manager::getUpdateNodeConnectionsFnName);
    closest.findGeneratingNodeFnID =
        idOf("nodeClosestAnimFindGeneratingNodeForSemantic", KR::Manager::getNumFindGeneratingNodeForSemanticFns(),
             KR::Manager::getFindGeneratingNodeForSemanticFnName);
    closest.initInstanceFnID = idOf("nodeShareInitInstanceInvalidateAllChildren",
                                    KR::Manager::getNumInitNodeInstanceFns(), KR::Manager::getInitNodeInstanceFnName);
    closest.attribs = {writeClosestAnimDefAttrib(d), writeClosestAnimJointsAttrib(joints)};
    // The closest-anim node is copied into the list here, before its children are known.
    desc.nodes = {network, output, closest};
    for (uint32_t c = 0; c < kCandidates; ++c)
    {
        closest.children.push_back(uint16_t(3 + c));
        desc.nodes.push_back(clips[c].node);
    }
    // The loop added the child indices 3 to 10 to the local node only, so they are written to the
    // copy in the list.
    desc.nodes[kClosest].children = closest.children;
    return desc;
}

// `activate`: every iteration deletes the node's instance first, so its next
// frame selects again; otherwise the node stays active (the baseline).
void run(benchmark::State& state, bool tables, bool activate)
{
    // The setup order counts: makeDesc needs the library's semantics and function names, and the
    // clip callbacks have to be in place before the animation set is loaded.
    KR::Manager::initLibrary();
    KR::Manager::allocateSemanticTables();
    KR::Dispatcher* dispatcher = KR::DispatcherBasic::create();
    KR::registerCoreTasks(dispatcher);
    KR::registerCoreAttribSemanticsWithNames();
    KR::Manager::setAnimFileHandlingFunctions(requestClip, releaseClip, nullptr);

    // The benchmark library may call this function several times, so clips left from an earlier
    // call are dropped; otherwise the ids would still lead to the old blocks.
    g_clips.clear();
    for (uint32_t c = 0; c < kCandidates; ++c)
    {
        KinetraTools::ClipDesc clip;
        clip.sampleFrequency = 10.0f;
        clip.numFrames = 11;
        clip.channels.resize(kJoints);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            // Only default values are set, so each clip holds one constant pose. Neighbouring
            // candidates differ by 0.06 radians in every joint.
            clip.channels[j].defaultPosition = {0.0f, 0.0f, 1.0f, 0.0f};
            clip.channels[j].defaultAttitude = turn(0.02f * float(j + 3 * c));
        }
        g_clips.push_back(std::make_unique<nettest::AlignedBlock>(KinetraTools::writeClipASA(clip)));
    }
    std::vector<std::pair<uint16_t, uint16_t>> map;
    for (uint32_t j = 0; j < kJoints; ++j)
        map.push_back({uint16_t(j + 1), uint16_t(j)});
    KinetraTools::RigDesc rig = nettest::makeRig(kJoints + 1);
    // Joint 1 is the first one the map gives a clip channel.
    rig.rootBoneIndex = 1;
    nettest::AlignedBlock bundle(KinetraTools::writeBundle(
        {{1, nettest::kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(rig)},
         {2, kMapID, {}, 16, KinetraTools::writeRigToAnimMapEntries(kJoints + 1, map)},
         {10, nettest::kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(makeDesc(tables))}}));
    // The bundle holds three assets, the rig, the map and the network, so any other count is
    // treated as a failed load.
    auto* def = nettest::loadBundle(bundle) == 3
                    ? static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(nettest::kNetworkAssetID))
                    : nullptr;
    // At this point only the dispatcher and the library exist, so those are all that the early
    // return has to take down.
    if (!def || !def->loadAnimationsForAnimSet(0))
    {
        state.SkipWithError("the generated bundle did not load");
        dispatcher->destroy();
        KR::Manager::termLibrary();
        return;
    }
    // temp holds what lives for one frame and is reset after each; persistent holds what has to
    // survive between frames, such as the node instances.
    QMP::FastHeapAllocator* temp = QMP::FastHeapAllocator::create(4 * 1024 * 1024);
    QMP::FreelistMemoryAllocator* persistent = QMP::FreelistMemoryAllocator::create();
    KR::Network* net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    auto frame = [&] {
        // An update is started once and then driven until it reports completion. The root
        // transforms are read before temp is reset, because the reset gives up the frame's memory.
        net->startUpdate(0.1f, false, true, true, false);
        while (net->update(nullptr) != KR::Network::UPDATE_STATE_COMPLETE)
        {
        }
        benchmark::DoNotOptimize(net->getRootTransformsWithBindPoseFill());
        temp->reset();
    };
    // The first frame activates the node and makes its first selection. Warming up here keeps that
    // out of the steady baseline and lets the allocators settle.
    for (int warm = 0; warm < 3; ++warm)
        frame();
    for (auto _ : state)
    {
        // Deleting the instance is inside the timed loop, so the reported activation cost includes
        // the teardown as well as the new selection.
        if (activate)
            KR::Network::deleteNodeInstance(def->getNodeDef(kClosest), net, 1, 1);
        frame();
    }
    // One item is one frame, so the report also gives frames per second.
    state.SetItemsProcessed(state.iterations());

    // The network goes first because it still uses the definition, the clips and both allocators;
    // the library is shut down last.
    net->destroy();
    def->unloadAnimationsForAnimSet(0);
    QMP::FreelistMemoryAllocator::destroy(persistent);
    QMP::FastHeapAllocator::destroy(temp);
    dispatcher->destroy();
    KR::Manager::termLibrary();
}

// The baseline has no tables, but that hardly matters: its selection is made in the warm-up
// frames, outside the timing.
void BM_SteadyFrame(benchmark::State& state)
{
    run(state, false, false);
}
void BM_ActivationEvaluated(benchmark::State& state)
{
    run(state, false, true);
}
void BM_ActivationTables(benchmark::State& state)
{
    run(state, true, true);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActivationEvaluated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActivationTables)->Unit(benchmark::kMicrosecond);

} // namespace
