// The emit-message node in a network built with the asset writer:
//   node 0, the network node;
//   node 1 "Emitter", the output node, watching event user data 42 and 43
//     (bits 0 and 1) and mapping bit 0 to request 5 for node 2 and bit 1 to
//     request 6 for every node request 6 is distributed to (node 2);
//   node 2 "Leaf", whose host task samples the discrete events the test
//     chooses and whose message handler records what it receives.

#include "SampledEventsNetworkFixture.h"

#include "KR/Message.h"
#include "KR/SampledEventsBuffers.h"
#include "Nodes/EmitMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace nettest;

struct Received
{
    uint32_t id;
    uint8_t status;
    uint16_t node;
};
std::vector<Received> g_received;

uint32_t leafHandler(const KR::Message* message, uint16_t nodeID, KR::Network*)
{
    g_received.push_back({message->m_id, message->m_status, nodeID});
    return 1;
}

// The emitted-messages map: count, then {u32 message, u16 target, u8 status, u8 0}.
std::vector<uint8_t> emittedMap(const std::vector<std::pair<uint32_t, uint16_t>>& entries, uint8_t status)
{
    KinetraTools::Bytes bytes = KinetraTools::writeAttribHeader(59);
    const uint32_t count = static_cast<uint32_t>(entries.size());
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
    for (const auto& [message, target] : entries)
    {
        uint8_t entry[8] = {};
        std::memcpy(entry, &message, 4);
        std::memcpy(entry + 4, &target, 2);
        entry[6] = status;
        bytes.insert(bytes.end(), entry, entry + 8);
    }
    while (bytes.size() % 16)
        bytes.push_back(0);
    return bytes;
}

class EmitMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_received.clear();
        SampledEventsNetworkSettings settings;
        settings.outputQueuingFn = "nodeEmitMessageOnDiscreteEventQueueSampledEventsBuffers";
        settings.outputName = "Emitter";
        settings.leafEvents = LeafEventKind::Discrete;
        settings.childless = childless;
        using Emitted = std::vector<std::pair<uint32_t, uint16_t>>;
        const Emitted emitted = childless ? Emitted{} : Emitted{{5, 2}, {6, 0}, {7, 0xFFFF}};
        settings.attribs = {KinetraTools::writeArrayAttrib(8, {42, 43}), emittedMap(emitted, 1)};
        settings.attribSemantics = {KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, KR::ATTRIB_SEMANTIC_EMITTED_MESSAGES_MAP};
        ASSERT_NO_FATAL_FAILURE(network.build(settings, [&](KinetraTools::NetworkDefDesc& desc) {
            desc.nodes[2].messageHandlerFnID = KR::Manager::registerMessageHandlerFn(leafHandler, "testLeafHandler");
            desc.messageEmitterNodes = std::vector<uint16_t>{1};
            if (!childless)
            {
                desc.distributors.resize(7);
                desc.distributors[6] = KinetraTools::MessageDistributorDesc{{2}};
            }
        }));
    }
    void TearDown() override { network.destroy(); }
    // One frame wanting only the sampled events; answers the emitter's output.
    KR::AttribData* frame(const std::vector<uint32_t>& events) { return network.frame(events); }
    // The emitted-messages word, or -1 when there is none.
    int64_t word() const
    {
        const KR::NodeBinEntry* entry = network.net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_EMITTED_MESSAGES, 0,
                                                                               1, KR::kAnyFrame, KR::kAnySet);
        if (!entry)
            return -1;
        uint32_t value;
        std::memcpy(&value, entry->m_attribDataHandle.m_attribData->bytes() + 16, 4);
        return value;
    }

    bool childless = false;
    SampledEventsNetwork network;
};

TEST_F(EmitMessageTest, NothingFiredCreatesTheWordHoldingZero)
{
    frame({1, 2});
    EXPECT_EQ(word(), 0);
    frame({});
    EXPECT_EQ(word(), 0);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(EmitMessageTest, FiredEventsRaiseBitsDeliveredNextFrame)
{
    frame({43});
    EXPECT_EQ(word(), 2);
    EXPECT_TRUE(g_received.empty());

    // Frame 2 delivers request 6 through its distributor and clears the word;
    // the events of frame 2 raise bit 0 for frame 3.
    frame({42});
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].id, 6u);
    EXPECT_EQ(g_received[0].status, 1);
    EXPECT_EQ(g_received[0].node, 2);
    EXPECT_EQ(word(), 1);

    frame({});
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[1].id, 5u);
    EXPECT_EQ(g_received[1].node, 2);
    EXPECT_EQ(word(), 0);
}

TEST_F(EmitMessageTest, TheSampledEventsPassThrough)
{
    KR::AttribData* out = frame({42, 9});
    ASSERT_NE(out, nullptr);
    const auto* events = static_cast<KR::AttribDataSampledEvents*>(out);
    ASSERT_EQ(events->m_discreteBuffer->getNumEvents(), 2u);
    EXPECT_EQ(events->m_discreteBuffer->getEvent(1).m_userData, 9u);
}

// An emit-message node without a child (an asset may define one) passes on
// an empty buffer and raises nothing.
class ChildlessEmitMessageTest : public EmitMessageTest
{
protected:
    void SetUp() override
    {
        childless = true;
        EmitMessageTest::SetUp();
    }
};

TEST_F(ChildlessEmitMessageTest, PassesOnNoEvents)
{
    for (int f = 0; f < 2; ++f)
    {
        KR::AttribData* out = frame({42});
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(static_cast<KR::AttribDataSampledEvents*>(out)->m_discreteBuffer->getNumEvents(), 0u);
        EXPECT_EQ(word(), 0);
    }
    EXPECT_TRUE(g_received.empty());
}

// The task alone: a list of 40 watched values where only value 35 fires sets
// no bit, as only the first 32 values have one.
TEST(EmitMessageTaskTest, ValuesPast32RaiseNothing)
{
    QMP::FastHeapAllocator* temp = QMP::FastHeapAllocator::create(64 * 1024);
    KR::DispatcherBasic* dispatcher = KR::DispatcherBasic::create();
    dispatcher->setTempMemoryAllocator(temp);
    dispatcher->setPersistentMemoryAllocator(temp);

    KR::AttribDataHandle h;
    auto* watched = static_cast<KR::AttribDataArray*>(KR::AttribDataArray::create(h, *temp, 8, 40));
    for (uint32_t i = 0; i < 40; ++i)
        watched->values<uint32_t>()[i] = 1000 + i;
    auto* input = static_cast<KR::AttribDataSampledEvents*>(KR::AttribDataSampledEvents::create(h, *temp, 1, 0));
    input->m_discreteBuffer->setEvent(0, {1, 2, 1035, 1.0f});
    KR::AttribData* bits = KR::AttribDataUInt::create(h, *temp, 4);

    KR::TaskParameter params[4];
    params[0].init(13, 2, 1, KR::TPARAM_FLAG_INPUT, 1, 0, 0);
    params[0].m_attribDataHandle.m_attribData = input;
    params[1].init(13, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 1, 0, 0);
    params[2].init(35, 1, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT, KR::kValidAllFrames, 0, 0);
    params[2].m_attribDataHandle.m_attribData = watched;
    params[3].init(59, 0, 1, 15, 1, KR::kAnySet, 0);
    params[3].m_attribDataHandle.m_attribData = bits;
    KR::Dispatcher::TaskParameters p{params, 4, dispatcher};
    KR::TaskSampledEventsBufferEmitMessageAndPassThrough(&p);

    uint32_t value;
    std::memcpy(&value, bits->bytes() + 16, 4);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(params[1].m_attribDataHandle.m_attribData, input);

    // Value 3 of the list fires: bit 3 joins the bits already raised.
    input->m_discreteBuffer->setEvent(0, {1, 2, 1003, 1.0f});
    KR::TaskSampledEventsBufferEmitMessageAndPassThrough(&p);
    std::memcpy(&value, bits->bytes() + 16, 4);
    EXPECT_EQ(value, 4u | 8u);

    dispatcher->destroy();
    QMP::FastHeapAllocator::destroy(temp);
}

} // namespace
