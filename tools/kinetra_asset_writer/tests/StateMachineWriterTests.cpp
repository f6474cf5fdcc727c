// State machine, transit (time and sync-event) and dead-blend definition
// attributes written from JSON: the layout the runtime locates, and the
// refusals with their paths.

#include "AssetWriter.h"
#include "StateMachineWriter.h"

#include "KR/Manager.h"
#include "KR/TransitCondition.h"
#include "Nodes/NodeStateMachine.h"
#include "Nodes/NodeTransit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using KinetraTools::Bytes;

// A network whose node 1 holds the attribute `attrib`.
std::string describe(const std::string& attrib)
{
    // The attribute text is pasted in unescaped as the sole element of node 1's attribs array, so
    // it has to be one complete JSON object. Everything around it stays fixed, which leaves the
    // attribute as the only variable between cases.
    return R"({"assets": [{"id": 1, "networkDef": {"queuingTables": [{}], "outputCPTables": [[]],
      "semanticLookupTables": [{"nodeType": 1, "entries": {"NODE_SPECIFIC_DEF": 0}}],
      "nodes": [{"type": 9, "children": [1], "queuingTable": 0},
                {"type": 1, "parent": 0, "queuingTable": 0, "attribs": [)" +
           attrib + "]}]}}]}";
}

// Returns the reader's verdict and drops the parsed description, since callers look only at
// success and the error text.
bool read(const std::string& attrib, std::string& error)
{
    KinetraTools::BundleDescription d;
    return KinetraTools::readBundleDescription(describe(attrib), d, error);
}

// Writes a definition, locates it, reads it through the runtime's own types and then dislocates it
// to compare with the written bytes. The values are chosen so that order matters, for instance an
// exit whose conditions are 1 and then 0.
TEST(StateMachineWriter, DefinitionLocatesAndReadsBack)
{
    KinetraTools::StateMachineDesc desc;
    desc.defaultState = 1;
    // Each condition is a type ID and its raw payload. The first carries five bytes and the second
    // none, so an empty payload is covered too.
    desc.conditions = {{601, {7, 0, 0, 0, 1}}, {607, {}}};
    KinetraTools::StateDesc a;
    a.node = 3;
    // These are indices into desc.conditions, not type IDs, and the breakout count may not exceed
    // the number of them: the reader refuses a count of 1 with an empty list.
    a.conditions = {0, 1};
    a.numBreakoutConditions = 1;
    // The first exit leads to state 1 under conditions 1 and 0, in that order. The second has no
    // conditions and a destination of 0xFFFFFFFF, which the runtime reads as kInvalidStateIndex.
    a.exits = {{1, {1, 0}}, {0xFFFFFFFFu, {}}};
    KinetraTools::StateDesc b;
    b.node = 4;
    desc.states = {a, b};
    // The any-state is given exits but no node, and it is not counted among the states:
    // m_numStates stays 2, and it is reached through m_globalState.
    KinetraTools::StateDesc any;
    any.exits = {{0, {1}}};
    desc.anyState = any;
    const Bytes bytes = KinetraTools::writeStateMachineDefAttrib(desc);
    // The size is passed to aligned_alloc below without rounding, so it has to be a multiple of 16
    // already.
    ASSERT_EQ(bytes.size() % 16, 0u);

    KR::Manager::initLibrary();
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    auto* def = reinterpret_cast<KR::AttribDataStateMachineDef*>(block);
    ASSERT_TRUE(KR::AttribDataStateMachineDef::locate(def, static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(def->m_defaultState, 1u);
    ASSERT_EQ(def->m_numStates, 2u);
    EXPECT_EQ(def->state(0)->m_nodeID, 3);
    EXPECT_EQ(def->state(0)->m_numBreakoutConditions, 1u);
    EXPECT_EQ(def->state(0)->m_conditionIndices[1], 1u);
    ASSERT_EQ(def->state(0)->m_numExits, 2u);
    EXPECT_EQ(def->state(0)->m_exits[0].m_destinationStateIndex, 1u);
    EXPECT_EQ(def->state(0)->m_exits[0].m_conditionIndices[0], 1u);
    EXPECT_EQ(def->state(0)->m_exits[1].m_destinationStateIndex, KR::kInvalidStateIndex);
    EXPECT_EQ(def->m_globalState->m_exits[0].m_conditionIndices[0], 1u);
    EXPECT_EQ(def->condition(0)->m_typeID, 601u);
    // The payload starts at byte 36 of the condition: its first byte, 7, is at 36, and its fifth,
    // 1, is at 36 + 4 = 40.
    EXPECT_EQ(def->condition(0)->bytes()[36], 7);
    EXPECT_EQ(def->condition(0)->bytes()[40], 1);
    EXPECT_EQ(def->condition(1)->m_typeID, 607u);
    // Locating changes the block in place, and dislocating has to undo that. The comparison starts
    // at byte 16, so it says nothing about the first 16 bytes. No field may be read through def
    // after this point.
    KR::AttribDataStateMachineDef::dislocate(def);
    EXPECT_EQ(std::memcmp(block + 16, bytes.data() + 16, bytes.size() - 16), 0);
    std::free(block);
    KR::Manager::termLibrary();
}

TEST(StateMachineWriter, TransitFields)
{
    KinetraTools::TransitDesc desc;
    desc.duration = 0.25f;
    desc.blendMode = 2;
    desc.freezeDestination = true;
    // This one optional pair sets three fields in the result: the reversible flag becomes 1, the
    // node ID 9 and the pin 1.
    desc.reverseControl = std::pair<uint16_t, uint16_t>(9, 1);
    desc.requests = {{2, 4}, {2, 5}};
    const Bytes bytes = KinetraTools::writeTransitDefAttrib(desc);
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    KR::Manager::initLibrary();
    // The locate function is looked up by type ID instead of being called directly, so the test
    // also covers its registration under 63. The lookup comes after initLibrary, and the fields
    // are read before termLibrary.
    ASSERT_TRUE(KR::Manager::getAttribDataTypeLocateFn(63)(reinterpret_cast<KR::AttribData*>(block),
                                                           static_cast<uint32_t>(bytes.size())));
    const auto* def = reinterpret_cast<const KR::AttribDataTransitDef*>(block);
    EXPECT_EQ(def->m_duration, 0.25f);
    EXPECT_EQ(def->m_blendMode, 2u);
    EXPECT_EQ(def->m_freezeDestination, 1);
    EXPECT_EQ(def->m_reversible, 1);
    EXPECT_EQ(def->m_reverseControlNodeID, 9);
    EXPECT_EQ(def->m_reverseControlPin, 1);
    ASSERT_EQ(def->getNumRequests(), 2u);
    // Both requests name state machine node 2, so only the target tells them apart; reading the
    // second one as 5 shows that the requests keep their order.
    EXPECT_EQ(def->getRequest(1)->m_stateMachineNodeID, 2);
    EXPECT_EQ(def->getRequest(1)->m_targetStateNodeID, 5);
    KR::Manager::termLibrary();
    std::free(block);
}

TEST(StateMachineWriter, TransitSyncEventsFields)
{
    KinetraTools::TransitSyncEventsDesc desc;
    desc.duration = 1.5f;
    // The offset and the event get different values so that a swap of the two neighbouring
    // settings would show up in the checks below.
    desc.startEventOffset = 2;
    desc.startEvent = 3;
    desc.startAtEvent = true;
    desc.slerpTrajectory = true;
    desc.blendMode = 3;
    desc.reverseControl = std::pair<uint16_t, uint16_t>(9, 1);
    desc.requests = {{2, 4}};
    const Bytes bytes = KinetraTools::writeTransitSyncEventsDefAttrib(desc);
    ASSERT_EQ(bytes.size() % 16, 0u);
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    KR::Manager::initLibrary();
    // Same steps as for the time-based transit, but through the function registered under 64, the
    // ID the attribute also carries in m_typeID.
    ASSERT_TRUE(KR::Manager::getAttribDataTypeLocateFn(64)(reinterpret_cast<KR::AttribData*>(block),
                                                           static_cast<uint32_t>(bytes.size())));
    const auto* def = reinterpret_cast<const KR::AttribDataTransitSyncEventsDef*>(block);
    EXPECT_EQ(def->m_typeID, 64);
    EXPECT_EQ(def->m_duration, 1.5f);
    EXPECT_EQ(def->m_destinationStartEventOffset, 2u);
    EXPECT_EQ(def->m_destinationStartEvent, 3u);
    EXPECT_EQ(def->m_startAtEvent, 1);
    EXPECT_EQ(def->m_slerpTrajectory, 1);
    EXPECT_EQ(def->m_blendMode, 3u);
    EXPECT_EQ(def->m_reversible, 1);
    EXPECT_EQ(def->m_reverseControlNodeID, 9);
    EXPECT_EQ(def->m_reverseControlPin, 1);
    ASSERT_EQ(def->getNumRequests(), 1u);
    EXPECT_EQ(def->getRequest(0)->m_stateMachineNodeID, 2);
    EXPECT_EQ(def->getRequest(0)->m_targetStateNodeID, 4);
    KR::Manager::termLibrary();
    std::free(block);
}

TEST(StateMachineWriter, RefusesWithThePath)
{
    // Only a fragment of the message is matched, so the wording around it can change without
    // breaking a case.
    struct Case
    {
        const char* attrib;
        const char* inError;
    };
    // Index cases sit just past the end where they can: with one state the only valid exit target
    // is 0, so 1 is refused, and with no conditions even index 0 is. In the computeRates case the
    // number 1 is not accepted in place of a boolean.
    const Case cases[] = {
        {R"({"stateMachine": {"states": [{"node": 1, "exits": [{"to": 1}]}]}})", "past the state count"},
        {R"({"stateMachine": {"states": [{"node": 1, "conditions": [0]}]}})", "past the condition count"},
        {R"({"stateMachine": {"defaultState": 2, "states": [{"node": 1}]}})", "default state"},
        {R"({"stateMachine": {"states": []}})", "at least one state"},
        {R"({"stateMachine": {"conditions": [{"message": {"id": 1}, "raw": {"type": 607}}], "states": [{"node": 1}]}})",
         "a condition is one of"},
        {R"({"stateMachine": {"states": [{"node": 1, "conditions": [], "breakoutConditions": 1}]}})",
         "breakout"},
        {R"({"transit": {"duration": 1, "blendMode": 4}})", "blendMode"},
        {R"({"transit": {"duration": 1, "reverseControl": [1]}})", "[node, pin]"},
        {R"({"deadBlend": {"computeRates": 1}})", "computeRates"},
        {R"({"transitSyncEvents": {"duration": 1, "blendMode": 4}})", "blendMode"},
        {R"({"transitSyncEvents": {"duration": 1, "startEvent": -1}})", "startEvent"},
        {R"({"transitSyncEvents": {"duration": 1, "freezeSource": true}})", "freezeSource"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(read(c.attrib, error)) << c.attrib;
        EXPECT_NE(error.find(c.inError), std::string::npos) << error;
        // The message also has to say where the fault lies, as a path from the document root;
        // describe puts everything in the first asset, hence index 0.
        EXPECT_NE(error.find("$.assets[0]"), std::string::npos) << error;
    }
    // Two valid attributes go through the same wrapper. Without them, a mistake in the surrounding
    // JSON could make every description fail, and the refusals above would prove less.
    std::string error;
    EXPECT_TRUE(read(R"({"deadBlend": {"computeRates": true}})", error)) << error;
    EXPECT_TRUE(read(R"({"transit": {"duration": 0.5, "requests": [{"stateMachine": 2, "target": 1}]}})", error))
        << error;
}

} // namespace
