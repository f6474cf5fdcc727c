// The character-controller properties node in a network built with the asset
// writer:
//   node 0, the network node;
//   node 1 "Properties", the output node, asking for state 3 when a duration
//     event with user data 7 fires;
//   node 2 "Leaf", whose host task samples the duration events the test
//     chooses (left out to give the node no child).

#include "SampledEventsNetworkFixture.h"

#include "KR/CharacterController.h"
#include "KR/SampledEventsBuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace nettest;

// The definition: state (u32), event user data (u32), triggered by an event
// (bool), held in a 32-byte attribute.
std::vector<uint8_t> propertiesDef(uint32_t state, uint32_t userData)
{
    KinetraTools::Bytes bytes = KinetraTools::writeAttribHeader(5);
    uint8_t payload[16] = {};
    std::memcpy(payload, &state, 4);
    std::memcpy(payload + 4, &userData, 4);
    payload[8] = 1;
    bytes.insert(bytes.end(), payload, payload + 16);
    return bytes;
}

class Controller final : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

class CharacterControllerPropertiesTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        SampledEventsNetworkSettings settings;
        settings.outputQueuingFn = "nodeCharacterControllerPropertiesQueueUpdate";
        settings.outputName = "Properties";
        settings.leafEvents = LeafEventKind::Curve;
        settings.childless = childless();
        settings.attribs = {propertiesDef(3, 7)};
        settings.attribSemantics = {KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET};
        settings.controller = &controller;
        ASSERT_NO_FATAL_FAILURE(network.build(settings));
    }
    void TearDown() override { network.destroy(); }
    bool childless() const { return GetParam(); }
    // One frame wanting only the sampled events; answers the node's output.
    const KR::AttribDataSampledEvents* frame(const std::vector<uint32_t>& events)
    {
        return static_cast<const KR::AttribDataSampledEvents*>(network.frame(events));
    }

    Controller controller;
    SampledEventsNetwork network;
};

TEST_P(CharacterControllerPropertiesTest, TheWatchedEventAsksForTheState)
{
    const KR::AttribDataSampledEvents* out = frame({5});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(controller.getRequestedState(), 0u);
    EXPECT_EQ(out->m_curveBuffer->getNumEvents(), childless() ? 0u : 1u);

    out = frame({5, 7});
    ASSERT_NE(out, nullptr);
    // Without a child nothing fires; with one the events pass through.
    EXPECT_EQ(controller.getRequestedState(), childless() ? 0u : 3u);
    EXPECT_EQ(out->m_curveBuffer->getNumEvents(), childless() ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutChild, CharacterControllerPropertiesTest, testing::Values(false, true));

} // namespace
