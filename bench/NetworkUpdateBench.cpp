// Network update per frame and character: a generated network of N nodes (the
// network node, N - 2 pass-through nodes in a chain and a leaf that makes a
// 60-joint pose and a trajectory delta) stepped through the physics host
// protocol, the frame's temporary memory reset after each frame. Run at 50, 200
// and 800 nodes; the "ns_per_node" counter should stay flat as the network
// grows.

#include "NetworkFixture.h"

#include <benchmark/benchmark.h>

namespace {

// Times whole frames of a generated animation network at several sizes. The benchmark stretches a
// small fixture network into a long chain, writes it and a rig into an in-memory bundle, loads
// that and steps the network to completion each iteration. The leaf's pose comes from pose60Task,
// whose joint count must match the rig's, so both use this constant.
constexpr uint32_t kJoints = 60;

void pose60Task(KR::Dispatcher::TaskParameters* p)
{
    KR::AttribData* attrib = p->createOutputAttribTransformBuffer(0, kJoints);
    QMP::DataBuffer* buffer = static_cast<KR::AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get();
    for (uint32_t c = 0; c < kJoints; ++c)
    {
        *buffer->getPosQuatChannelPos(c) = QMP::Vector3{float(c), 0.0f, 0.0f, 0.0f};
        *buffer->getPosQuatChannelQuat(c) = QMP::Quat::identity();
    }
    // Marks the channels first, since the full flag is worked out from those marks.
    buffer->setAllChannelsUsed();
    buffer->calculateFullFlag();
}

void BM_NetworkUpdate60Joints(benchmark::State& state)
{
    const uint32_t kNodes = static_cast<uint32_t>(state.range(0));
    KR::Dispatcher* dispatcher = nullptr;
    const nettest::HostIDs ids = nettest::startRuntime(dispatcher);
    dispatcher->registerTask(pose60Task, "BenchPose", nettest::kPoseTaskID);

    KinetraTools::NetworkDefDesc desc = nettest::makeNetworkDesc(ids, 1);
    // Leaf and pass-through are taken as copies because the resize below drops the leaf and the
    // loop rewrites node 1.
    KinetraTools::NodeDesc leaf = desc.nodes[2];
    const KinetraTools::NodeDesc pass = desc.nodes[1];
    desc.nodes.resize(2);
    // For 50 nodes this adds 2 to 48; with nodes 0 and 1 before them and the leaf as 49, that
    // makes 50. Each link's copied children are overwritten by the next round or by the line after
    // the loop.
    for (uint16_t n = 2; n < kNodes - 1; ++n)
    {
        desc.nodes[n - 1].children = {n};
        KinetraTools::NodeDesc link = pass;
        link.parent = static_cast<uint16_t>(n - 1);
        desc.nodes.push_back(link);
    }
    desc.nodes.back().children = {static_cast<uint16_t>(kNodes - 1)};
    leaf.parent = static_cast<uint16_t>(kNodes - 2);
    desc.nodes.push_back(leaf);

    nettest::AlignedBlock bundle(KinetraTools::writeBundle(
        {{1, nettest::kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(nettest::makeRig(kJoints))},
         {10, nettest::kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(desc)}}));
    if (nettest::loadBundle(bundle) != 2)
    {
        state.SkipWithError("the generated bundle did not load");
        return;
    }
    auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(nettest::kNetworkAssetID));
    QMP::FastHeapAllocator* temp = QMP::FastHeapAllocator::create(512 * 1024);
    QMP::FreelistMemoryAllocator* persistent = QMP::FreelistMemoryAllocator::create();
    KR::Network* net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 3, true);

    for (auto _ : state)
    {
        net->startUpdate(1.0f / 60.0f, false, true, true, true);
        // One frame may need several update calls, so it is driven until the network reports
        // completion.
        while (net->update(nullptr) != KR::Network::UPDATE_STATE_COMPLETE)
        {
        }
        benchmark::DoNotOptimize(net->getRootTransformsWithBindPoseFill());
        // Comes after the transforms are read; without it the 512 KiB heap would fill up over the
        // iterations.
        temp->reset();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["tasks"] = static_cast<double>(net->getTaskQueue()->getExpectedMax());
    // The inverted rate is time divided by iterations * nodes * 1e-9. 1000 iterations of 200 nodes
    // in 0.02 s give 0.02 / 0.0002 = 100 ns per node.
    state.counters["ns_per_node"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kNodes * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    // The network goes before the two allocators it was created with, and the library last.
    net->destroy();
    QMP::FreelistMemoryAllocator::destroy(persistent);
    QMP::FastHeapAllocator::destroy(temp);
    dispatcher->destroy();
    KR::Manager::termLibrary();
}
BENCHMARK(BM_NetworkUpdate60Joints)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

} // namespace
