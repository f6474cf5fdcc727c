#pragma once

// A network for the nodes that read their child's sampled events, built on the
// shared test network:
//   node 0, the network node;
//   node 1, the node under test and the output node, queuing its sampled
//     events with a core queuing function and holding the attributes a test
//     gives it;
//   node 2 "Leaf", whose host task samples the events the test chooses (left
//     out to give node 1 no child).

#include "NetworkFixture.h"

#include "KR/CharacterController.h"
#include "KR/SampledEventsBuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

inline constexpr uint32_t kLeafEventsTaskID = 182;

// The user data of the events the leaf samples in the next frame.
inline std::vector<uint32_t> g_leafEvents;

// Which buffer of the sampled events the leaf fills.
enum class LeafEventKind
{
    Discrete,
    Curve,
};

template <LeafEventKind kind>
void leafEventsTask(KR::Dispatcher::TaskParameters* p)
{
    const uint32_t count = static_cast<uint32_t>(g_leafEvents.size());
    const uint32_t discreteCount = kind == LeafEventKind::Discrete ? count : 0;
    const uint32_t curveCount = kind == LeafEventKind::Curve ? count : 0;
    KR::AttribDataHandle handle;
    auto* attrib = static_cast<KR::AttribDataSampledEvents*>(
        KR::AttribDataSampledEvents::create(handle, *p->getOutputAllocator(0), discreteCount, curveCount));
    for (uint32_t i = 0; i < count; ++i)
    {
        if constexpr (kind == LeafEventKind::Discrete)
            attrib->m_discreteBuffer->setEvent(i, {1, 2, g_leafEvents[i], 1.0f});
        else
            attrib->m_curveBuffer->addEvent({1, 2, g_leafEvents[i], 1.0f, 1.0f});
    }
    p->registerOutput(0, handle);
}

inline KR::Task* queueLeafEvents(KR::NodeDef* def, KR::TaskQueue* queue, KR::Network* net, KR::Task* dep,
                                 KR::TaskParameter* depParam)
{
    KR::Task* task = queue->createTask(kLeafEventsTaskID, def->getNodeID(), 1, dep, depParam);
    if (!task)
        return nullptr;
    task->m_params[0].init(KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, def->getNodeID(), KR::kAnyTarget,
                           KR::TPARAM_FLAG_OUTPUT, net->getCurrentFrameNo(), depParam->m_attribAddress.m_animSetIndex,
                           0);
    return task;
}

// The registration identifier of a queuing function by name, 0 when none.
inline uint32_t queuingFnID(const char* name)
{
    for (uint32_t id = 1; id <= KR::Manager::getNumQueuingFns(); ++id)
        if (const char* n = KR::Manager::getQueuingFnName(id); n && std::strcmp(n, name) == 0)
            return id;
    return 0;
}

struct SampledEventsNetworkSettings
{
    const char* outputQueuingFn = nullptr; // node 1's sampled-events queuing function
    const char* outputName = nullptr;      // node 1's name
    LeafEventKind leafEvents = LeafEventKind::Discrete;
    bool childless = false;
    // Node 1's attributes and, in the same order, the semantic each one is.
    std::vector<std::vector<uint8_t>> attribs;
    std::vector<uint32_t> attribSemantics;
    KR::CharacterControllerInterface* controller = nullptr;
};

// The runtime, the loaded network and one instance of it; node 1's sampled
// events stay in its bin after each frame for the test to read.
struct SampledEventsNetwork
{
    SampledEventsNetwork() = default;
    SampledEventsNetwork(const SampledEventsNetwork&) = delete;
    SampledEventsNetwork& operator=(const SampledEventsNetwork&) = delete;

    // Starts the runtime and builds the network; `more` may change the
    // description last (it is called before the leaf is left out). Call with
    // ASSERT_NO_FATAL_FAILURE.
    void build(const SampledEventsNetworkSettings& settings,
               const std::function<void(KinetraTools::NetworkDefDesc&)>& more = {})
    {
        g_leafEvents.clear();
        startRuntime(dispatcher);
        const uint32_t leafQueue = KR::Manager::registerQueuingFn(queueLeafEvents, "testQueueLeafEvents");
        dispatcher->registerTask(settings.leafEvents == LeafEventKind::Discrete
                                     ? leafEventsTask<LeafEventKind::Discrete>
                                     : leafEventsTask<LeafEventKind::Curve>,
                                 "TestLeafEvents", kLeafEventsTaskID);
        const uint32_t outputQueue = queuingFnID(settings.outputQueuingFn);
        ASSERT_NE(outputQueue, 0u) << settings.outputQueuingFn;

        KinetraTools::NetworkDefDesc desc = makeNetworkDesc({});
        std::vector<uint32_t> outputTable(desc.entriesPerTable, 0);
        outputTable[KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER] = outputQueue;
        std::vector<uint32_t> leafTable(desc.entriesPerTable, 0);
        leafTable[KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER] = leafQueue;
        desc.queuingTables[1] = outputTable;
        desc.queuingTables[2] = leafTable;

        ASSERT_EQ(settings.attribs.size(), settings.attribSemantics.size());
        KinetraTools::SemanticLookupDesc lookup;
        lookup.nodeType = 2;
        lookup.entries.assign(desc.entriesPerTable, 0xFF);
        for (size_t i = 0; i < settings.attribSemantics.size(); ++i)
            lookup.entries[settings.attribSemantics[i]] = static_cast<uint8_t>(i);
        desc.semanticLookupTables.push_back(lookup);
        desc.nodes[1].nodeType = 2;
        desc.nodes[1].flags = 0;
        desc.nodes[1].attribs = settings.attribs;
        if (more)
            more(desc);
        if (settings.childless)
        {
            desc.nodes.pop_back();
            desc.nodes[1].children.clear();
            desc.nodeNames = std::vector<KinetraTools::StringEntry>{{0, "Network"}, {1, settings.outputName}};
        }
        else
        {
            desc.nodeNames =
                std::vector<KinetraTools::StringEntry>{{0, "Network"}, {1, settings.outputName}, {2, "Leaf"}};
        }

        bundle = std::make_unique<AlignedBlock>(
            KinetraTools::writeBundle({{1, kRigAssetID, {}, 16, KinetraTools::writeAnimRigDef(makeRig(4))},
                                       {10, kNetworkAssetID, {}, 16, KinetraTools::writeNetworkDef(desc)}}));
        ASSERT_EQ(loadBundle(*bundle), 2u);
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(kNetworkAssetID));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, settings.controller);
        ASSERT_NE(net, nullptr);
        net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, 1, false);
    }

    // Releases what build made, also after a build that stopped part way.
    void destroy()
    {
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        if (dispatcher)
            dispatcher->destroy();
        KR::Manager::termLibrary();
        net = nullptr;
        persistent = nullptr;
        temp = nullptr;
        dispatcher = nullptr;
        def = nullptr;
        bundle.reset();
    }

    // One frame wanting only the sampled events, the leaf sampling `events`;
    // answers node 1's output, or null.
    KR::AttribData* frame(const std::vector<uint32_t>& events)
    {
        g_leafEvents = events;
        temp->reset();
        net->startUpdate(0.0f, true, false, false, true);
        KR::Task* task = nullptr;
        while (net->update(&task) != 0)
        {
        }
        const KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, 1,
                                                                       KR::kAnyTarget, net->getCurrentFrameNo());
        return entry ? entry->m_attribDataHandle.m_attribData : nullptr;
    }

    KR::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<AlignedBlock> bundle;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

} // namespace nettest
