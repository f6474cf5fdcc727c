// The main network's generated tables bound against definitions written with
// the asset writer: the main names shuffled under unrelated identifiers, and
// definitions that lack or repeat some of them.

#include "AnimNetworkIdsMain.h"

#include "KR/NetworkDef.h"
#include "NameTableDefinition.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace AnimNetworkIds;
using AnimTesting::NameTableDefinition;
using AnimTesting::NameTableDefinitionSettings;
using KinetraTools::StringEntry;

namespace {

// Node identifiers must lie below this count to resolve. It has to leave room for every main node
// name after the three real nodes.
constexpr uint32_t kNodeSlots = 5000;
// Message identifiers run from 300 to 1299, which leaves low values such as 5 free for a test to
// add.
constexpr uint32_t kFirstMessageID = 300;

// The main names, shuffled, each under an identifier unrelated to its index.
struct MainNames
{
    // One generator feeds both shuffles, so a seed fixes all identifiers and orders, and swapping
    // the two calls would change them.
    explicit MainNames(uint32_t seed)
    {
        std::mt19937 random(seed);
        requests = AnimTesting::ShuffleWithIDs(AnimTesting::MainRequestNameList(), kFirstMessageID, 1000, random);
        // Drawing starts at 3 because 0 to 2 belong to the real nodes; the 4997 values left are 3
        // to 4999.
        nodes = AnimTesting::ShuffleWithIDs(AnimTesting::MainNodeNameList(), 3, kNodeSlots - 3, random);
    }
    // Returns copies, so a test can spoil the settings and still compare against the untouched
    // names.
    NameTableDefinitionSettings Settings() const
    {
        NameTableDefinitionSettings settings;
        settings.nodeCount = kNodeSlots;
        settings.nodeNames = nodes.entries;
        settings.messageNames = requests.entries;
        return settings;
    }
    AnimTesting::ShuffledNames requests;
    AnimTesting::ShuffledNames nodes;
};

// Erases the first entry with exactly this name.
void RemoveName(std::vector<StringEntry>& entries, const std::string& name)
{
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const StringEntry& e) { return e.name == name; });
    // A name that isn't there fails the test, so a misspelt one can't leave the definition
    // unspoiled unnoticed. The assertion returns from this helper alone; the caller carries on.
    ASSERT_NE(at, entries.end()) << name;
    entries.erase(at);
}

// Gives the first index whose text matches exactly, case included, or count when there is none.
uint32_t IndexOf(const TavStringT* table, uint32_t count, const char* name)
{
    for (uint32_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].CStr(), name) == 0)
            return i;
    return count;
}

} // namespace

// Runs in a process of its own (the threadsafe death-test style re-runs the
// program for this test only), so no other test has bound the tables yet.
TEST(AnimNetworkIdsMainBeforeBinding, EveryReferenceReadsZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Zero is the state before any binding, as opposed to the -1 and 0xFFFF that mark a missing
    // name. The named references are read as well as the arrays, and the child's exit code carries
    // the verdict back.
    EXPECT_EXIT(
        {
            const bool requestsZero =
                std::all_of(std::begin(MainRequestIDs), std::end(MainRequestIDs), [](int32_t id) { return id == 0; });
            const bool nodesZero =
                std::all_of(std::begin(MainNodeIDs), std::end(MainNodeIDs), [](uint16_t id) { return id == 0; });
            const bool referencesZero = MainRequest_Stop == 0 && MainRequest_ForceHide == 0 &&
                                        MainNode_ControlParameters_AngleIn == 0 && MainNode_PhysicsStates_Physics == 0;
            std::exit(requestsZero && nodesZero && referencesZero ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(AnimNetworkIdsMainTables, BoundariesHoldTheirNames)
{
    struct Row
    {
        uint32_t index;
        const char* name;
    };
    // Entries 75 and 76 differ in the case of one letter, and 148 is a bare prefix of other
    // request names, so a table that was sorted or stripped of near duplicates would fail here.
    const Row requests[] = {{0, "Forwards"}, {75, "Antigravity"}, {76, "AntiGravity"}, {148, "BeatBack_"},
                            {193, "ForceHide"}};
    for (const Row& row : requests)
        EXPECT_STREQ(MainRequestNames[row.index].CStr(), row.name) << row.index;
    // Several rows sit next to each other, such as 215 and 216 or 1445 and 1446, where one group
    // of paths ends and another begins. A name inserted or dropped before such a pair shifts it
    // and shows up at once.
    const Row nodes[] = {
        {0, "mainNetwork"},
        {1, "ControlParameters|Banking"},
        {215, "ControlParameters|PhysicsTeleportBlend"},
        {216, "PhysicsStates|_30000_Foetal"},
        {636, "PhysicsStates|Physics|NoAnimation|FacialExpression|EnterFace_InFace"},
        {637, "PhysicsStates|Physics|GetUp|GetUpAnimations|GetUpVariation"},
        {754, "PhysicsStates|Physics|FollowAnimation"},
        {1192, "PhysicsStates|Physics|PhysicsTeleport|HardKeyFrame1"},
        {1290, "PhysicsStates|FreezeBlend|FreezeBlend_PassThrough"},
        {1291, "HeadLookStates"},
        {1445, "AnimationStates"},
        {1446, "AnimationStates|Idle"},
        {1996, "AnimationStates|Routines|ScrubFloor"},
        {2855, "AnimationStates|InteractionReact|_16518_Belly_01"},
        {3456, "HitReact"},
        {3683, "HoldBalloon|BalloonHoldLeft_BalloonSwapLR"},
    };
    for (const Row& row : nodes)
        EXPECT_STREQ(MainNodeNames[row.index].CStr(), row.name) << row.index;
    EXPECT_EQ(MainNodeNames[254].GetLength(), 201u);
    // Eleven separators make twelve components, so these sixteen entries are equally deep.
    for (uint32_t i = 245; i <= 260; ++i)
    {
        const std::string path = MainNodeNames[i].CStr();
        EXPECT_EQ(std::count(path.begin(), path.end(), '|'), 11) << i;
    }
    // rfind with position 0 can match at the very start and nowhere else, which makes it a prefix
    // test.
    EXPECT_EQ(std::string(MainNodeNames[3299].CStr()).rfind("AnimationStates|FreezePoses|", 0), 0u);
}

TEST(AnimNetworkIdsMainTables, EveryElementIsAnOwnedPooledString)
{
    // An assertion in the lambda returns from the lambda alone, so a null buffer stops the checks
    // on that element and the loops go on to the next.
    auto check = [](const TavStringT& element, uint32_t index) {
        const char* buffer = static_cast<const char*>(element.GetBuffer());
        ASSERT_NE(buffer, nullptr) << index;
        EXPECT_EQ(element.GetWidth(), 1u) << index;
        EXPECT_EQ(element.GetMode(), TavStringT::kModePooled) << index;
        // No generated main name may be empty, unlike in the small tables of the binding tests.
        EXPECT_GT(element.GetLength(), 0u) << index;
        EXPECT_EQ(element.GetCharCount(), element.GetLength()) << index;
        EXPECT_GE(element.GetCapacity(), element.GetLength()) << index;
        // A zero byte inside a name would make strlen come out shorter than the stored length.
        EXPECT_EQ(std::strlen(buffer), element.GetLength()) << index;
        EXPECT_EQ(buffer[element.GetCapacity() + 1], 3) << index;
    };
    for (uint32_t i = 0; i < kMainRequestCount; ++i)
        check(MainRequestNames[i], i);
    for (uint32_t i = 0; i < kMainNodeCount; ++i)
        check(MainNodeNames[i], i);
}

TEST(AnimNetworkIdsMainBinding, EverySlotHoldsItsNamesIdentifierAndRebindingRepeatsIt)
{
    // Seeds differ between tests, so identifiers left in the shared tables by one test are
    // unlikely to satisfy another.
    const MainNames names(7);
    NameTableDefinition definition(names.Settings());
    ASSERT_NE(definition.get(), nullptr);
    const AnimBindResult result = BindMain(*definition.get());
    // ASSERT stops at the first wrong slot; EXPECT could print a failure for thousands of them.
    for (uint32_t i = 0; i < kMainRequestCount; ++i)
        ASSERT_EQ(MainRequestIDs[i], static_cast<int32_t>(names.requests.idOfIndex[i])) << i;
    for (uint32_t i = 0; i < kMainNodeCount; ++i)
        ASSERT_EQ(MainNodeIDs[i], names.nodes.idOfIndex[i]) << i;
    EXPECT_EQ(result.missingRequests, 0u);
    EXPECT_EQ(result.missingNodes, 0u);
    EXPECT_TRUE(result.HasEveryReadEntry());
    EXPECT_EQ(result.definitionNodeCount, kNodeSlots);
    // The expected value comes from the shuffle and not from kNodeSlots, since the highest slots
    // may have gone to no name.
    EXPECT_EQ(result.largestNodeID,
              static_cast<int32_t>(*std::max_element(names.nodes.idOfIndex.begin(), names.nodes.idOfIndex.end())));

    // The references read the slots the binding wrote.
    EXPECT_EQ(MainRequest_Stop, static_cast<int32_t>(names.requests.idOfIndex[1]));
    EXPECT_EQ(MainRequest_Antigravity, static_cast<int32_t>(names.requests.idOfIndex[75]));
    EXPECT_EQ(MainNode_ControlParameters_AngleIn, names.nodes.idOfIndex[2]);
    EXPECT_EQ(MainNode_PhysicsStates_Physics, names.nodes.idOfIndex[217]);
    // Equal addresses prove that the name is an alias of slot 198, where equal values could be
    // chance.
    EXPECT_EQ(&MainNode_ControlParameters_CharaterVerticality, &MainNodeIDs[198]);

    // Binding writes into the same arrays, so the first result must be copied out before the
    // second call.
    const std::vector<int32_t> requestsBefore(std::begin(MainRequestIDs), std::end(MainRequestIDs));
    const std::vector<uint16_t> nodesBefore(std::begin(MainNodeIDs), std::end(MainNodeIDs));
    BindMain(*definition.get());
    EXPECT_EQ(std::vector<int32_t>(std::begin(MainRequestIDs), std::end(MainRequestIDs)), requestsBefore);
    EXPECT_EQ(std::vector<uint16_t>(std::begin(MainNodeIDs), std::end(MainNodeIDs)), nodesBefore);
}

TEST(AnimNetworkIdsMainBinding, ASecondDefinitionChangesWhatTheSameReferenceReads)
{
    // These references are taken once, before either binding. They must follow the slots when the
    // second definition is bound; a reference to a copied value would still show the identifier
    // from seed 11.
    const int32_t& stop = MainRequest_Stop;
    const uint16_t& followAnimation = MainNodeIDs[754];
    const uint16_t& teleport = MainNodeIDs[1192];
    for (uint32_t seed : {11u, 12u})
    {
        const MainNames names(seed);
        // The definition goes away at the end of each pass while the tables keep its identifiers,
        // so the checks that ask it for names must run inside the loop.
        NameTableDefinition definition(names.Settings());
        ASSERT_NE(definition.get(), nullptr);
        BindMain(*definition.get());
        EXPECT_EQ(stop, static_cast<int32_t>(names.requests.idOfIndex[1])) << seed;
        EXPECT_EQ(followAnimation, names.nodes.idOfIndex[754]) << seed;
        EXPECT_EQ(teleport, names.nodes.idOfIndex[1192]) << seed;
        // The ids the cache would hand the network are the definition's own.
        EXPECT_STREQ(definition.get()->getNodeNameFromNodeID(followAnimation), "PhysicsStates|Physics|FollowAnimation");
        // Goes the other way, from identifier to path, so the check doesn't rest on the shuffle's
        // own bookkeeping.
        EXPECT_STREQ(definition.get()->getNodeNameFromNodeID(teleport),
                     "PhysicsStates|Physics|PhysicsTeleport|HardKeyFrame1");
    }
}

TEST(AnimNetworkIdsMainBinding, UnbindingLeavesEverySlotMissing)
{
    const MainNames names(3);
    NameTableDefinition definition(names.Settings());
    ASSERT_NE(definition.get(), nullptr);
    // Binding first puts real identifiers in the slots; without it the test could pass on slots
    // that were already marked missing.
    BindMain(*definition.get());
    UnbindMain();
    EXPECT_TRUE(std::all_of(std::begin(MainRequestIDs), std::end(MainRequestIDs), [](int32_t id) { return id == -1; }));
    EXPECT_TRUE(
        std::all_of(std::begin(MainNodeIDs), std::end(MainNodeIDs), [](uint16_t id) { return id == 0xFFFF; }));
    // The named references see the unbinding too, as they read the same slots.
    EXPECT_EQ(MainRequest_Stop, -1);
    EXPECT_EQ(MainNode_ControlParameters_AngleIn, 0xFFFF);
}

// Each row spoils the definition one way; the check says what the slots and
// the result must show.
TEST(AnimNetworkIdsMainBinding, DefinitionsThatLackOrRepeatNames)
{
    struct Row
    {
        const char* name;
        // Edits the settings before the definition is written. It also receives the names, which
        // stay as they were dealt.
        std::function<void(NameTableDefinitionSettings&, const MainNames&)> spoil;
        // Runs after the binding and compares the tables and the result with the names as dealt.
        std::function<void(const AnimBindResult&, const MainNames&)> check;
    };
    // Every slot except those listed holds its name's identifier.
    auto othersBound = [](const MainNames& names, std::vector<uint32_t> requestsExcept,
                          std::vector<uint32_t> nodesExcept) {
        // The exceptions are table indices, not identifiers. An exempted slot isn't looked at
        // here, so the row has to check it itself.
        for (uint32_t i = 0; i < kMainRequestCount; ++i)
        {
            if (std::find(requestsExcept.begin(), requestsExcept.end(), i) == requestsExcept.end())
            {
                ASSERT_EQ(MainRequestIDs[i], static_cast<int32_t>(names.requests.idOfIndex[i])) << i;
            }
        }
        for (uint32_t i = 0; i < kMainNodeCount; ++i)
        {
            if (std::find(nodesExcept.begin(), nodesExcept.end(), i) == nodesExcept.end())
            {
                ASSERT_EQ(MainNodeIDs[i], names.nodes.idOfIndex[i]) << i;
            }
        }
    };
    const Row rows[] = {
        {"no ControlParameters|CharaterVerticality",
         [](NameTableDefinitionSettings& s, const MainNames&) {
             RemoveName(s.nodeNames, "ControlParameters|CharaterVerticality");
         },
         [&](const AnimBindResult& r, const MainNames& names) {
             EXPECT_EQ(MainNodeIDs[198], 0xFFFF);
             EXPECT_EQ(MainNode_ControlParameters_CharaterVerticality, 0xFFFF);
             EXPECT_EQ(r.missingNodes, 1u);
             // The read list includes entry 198, so its absence is reported by index as well as
             // counted.
             EXPECT_EQ(r.missingReadNodes, std::vector<uint32_t>{198});
             EXPECT_TRUE(r.missingReadRequests.empty());
             othersBound(names, {}, {198});
         }},
        {"no message table",
         [](NameTableDefinitionSettings& s, const MainNames&) { s.messageNames.reset(); },
         [&](const AnimBindResult& r, const MainNames& names) {
             // A definition without the table is bound like one with no matching names: the slots
             // are marked missing and the nodes are bound as usual.
             EXPECT_TRUE(std::all_of(std::begin(MainRequestIDs), std::end(MainRequestIDs),
                                     [](int32_t id) { return id == -1; }));
             EXPECT_EQ(r.missingRequests, kMainRequestCount);
             // The count above covers the whole request table, while this list is limited to the
             // 126 entries that are read.
             EXPECT_EQ(r.missingReadRequests.size(), 126u);
             EXPECT_EQ(r.missingNodes, 0u);
             // Exempting every request leaves othersBound with the nodes alone.
             std::vector<uint32_t> allRequests(kMainRequestCount);
             for (uint32_t i = 0; i < kMainRequestCount; ++i)
                 allRequests[i] = i;
             othersBound(names, allRequests, {});
         }},
        {"only Antigravity",
         [](NameTableDefinitionSettings& s, const MainNames&) { RemoveName(*s.messageNames, "AntiGravity"); },
         [&](const AnimBindResult& r, const MainNames& names) {
             // A lookup that ignored case would give this slot the identifier of "Antigravity",
             // entry 75.
             EXPECT_EQ(MainRequestIDs[76], -1);
             EXPECT_EQ(MainRequest_Antigravity, static_cast<int32_t>(names.requests.idOfIndex[75]));
             EXPECT_EQ(r.missingRequests, 1u);
             EXPECT_TRUE(r.HasEveryReadEntry()); // nothing reads "AntiGravity"
             othersBound(names, {76}, {});
         }},
        {"a name held twice",
         [](NameTableDefinitionSettings& s, const MainNames&) {
             // A later entry of the same path under an identifier of its own.
             s.nodeNames.push_back({4999, "PhysicsStates|Physics|FollowAnimation"});
             // Identifier 5 lies below the shuffled range that starts at 300, so it can't be one
             // already given to another message.
             s.messageNames->push_back({5, "Stop"});
         },
         [&](const AnimBindResult& r, const MainNames& names) {
             // The added entries come last in their tables and the first match wins, so both slots
             // keep the identifiers dealt by the shuffle.
             EXPECT_EQ(MainNodeIDs[754], names.nodes.idOfIndex[754]);
             EXPECT_EQ(MainRequest_Stop, static_cast<int32_t>(names.requests.idOfIndex[1]));
             EXPECT_EQ(r.missingNodes + r.missingRequests, 0u);
             othersBound(names, {}, {});
         }},
        {"BeatBack_ resolves on its own",
         [](NameTableDefinitionSettings& s, const MainNames&) {
             // Its neighbours go; the bare prefix must not take their ids.
             RemoveName(*s.messageNames, "BeatBack_Head");
             RemoveName(*s.messageNames, "BeatBack_Hand");
         },
         [&](const AnimBindResult& r, const MainNames& names) {
             // The bare prefix has an entry of its own and must keep its identifier, while the two
             // longer names must not fall back to it.
             EXPECT_EQ(MainRequestIDs[148], static_cast<int32_t>(names.requests.idOfIndex[148]));
             EXPECT_EQ(MainRequest_BeatBack_Head, -1);
             EXPECT_EQ(MainRequest_BeatBack_Hand, -1);
             // The two removed names sit on either side of the prefix, at 147 and 149, and both
             // are in the read list.
             EXPECT_EQ(r.missingReadRequests, (std::vector<uint32_t>{147, 149}));
             othersBound(names, {147, 149}, {});
         }},
        {"no node for entry 3299",
         [](NameTableDefinitionSettings& s, const MainNames&) {
             RemoveName(s.nodeNames, MainNodeNames[3299].CStr());
         },
         [&](const AnimBindResult& r, const MainNames& names) {
             EXPECT_EQ(MainNodeIDs[3299], 0xFFFF);
             EXPECT_EQ(r.missingNodes, 1u);
             // The node is counted as missing, yet nothing reads entry 3299, so the set of read
             // entries is still complete.
             EXPECT_TRUE(r.HasEveryReadEntry());
             othersBound(names, {}, {3299});
         }},
        {"the longest and a deepest path only cut short",
         [](NameTableDefinitionSettings& s, const MainNames&) {
             // Entry 254 (201 characters) without its last character, entry
             // 250 (12 components) without its last component: a match
             // must cover the whole path.
             for (uint32_t index : {254u, 250u})
             {
                 // The cuts leave entry 254 with 200 characters and entry 250 with 11 components.
                 // A comparison bounded by a shorter buffer, or one that accepted a parent path,
                 // would still match them.
                 const std::string path = MainNodeNames[index].CStr();
                 for (StringEntry& entry : s.nodeNames)
                     if (entry.name == path)
                         entry.name = index == 254 ? path.substr(0, path.size() - 1)
                                                   : path.substr(0, path.rfind('|'));
             }
         },
         [&](const AnimBindResult& r, const MainNames& names) {
             // Both slots must be marked missing and must not take the identifier of the shortened
             // entry.
             EXPECT_EQ(MainNodeIDs[254], 0xFFFF);
             EXPECT_EQ(MainNodeIDs[250], 0xFFFF);
             EXPECT_EQ(r.missingNodes, 2u);
             othersBound(names, {}, {250, 254});
         }},
        {"an identifier beyond the definition's nodes",
         [](NameTableDefinitionSettings& s, const MainNames&) {
             // The names keep their entries; just the number of slots shrinks, so a name can be
             // found and still lead to no node.
             s.nodeCount = 4000; // ids 4000 and up name no node
         },
         [&](const AnimBindResult& r, const MainNames& names) {
             uint32_t beyond = 0;
             for (uint32_t i = 0; i < kMainNodeCount; ++i)
             {
                 const uint32_t given = names.nodes.idOfIndex[i];
                 // An identifier of 3999 is kept, while 4000 is out of range and its slot reads
                 // 0xFFFF.
                 ASSERT_EQ(MainNodeIDs[i], given < 4000 ? given : 0xFFFF) << i;
                 beyond += given >= 4000 ? 1u : 0u;
             }
             // How many names land beyond the limit depends on the shuffle, so the expected count
             // is gathered in the loop above.
             EXPECT_EQ(r.missingNodes, beyond);
             EXPECT_EQ(r.definitionNodeCount, 4000u);
             EXPECT_LT(r.largestNodeID, 4000);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The names are made anew from the same seed, so each row starts from the full set and
        // spoils don't add up.
        const MainNames names(21);
        NameTableDefinitionSettings settings = names.Settings();
        // The spoiling must come before the constructor, which serialises the settings.
        row.spoil(settings, names);
        NameTableDefinition definition(settings);
        ASSERT_NE(definition.get(), nullptr);
        // Rows share a seed, so the last row's identifiers equal those expected now. Clearing the
        // slots first means that one the binding fails to write can't pass on an old value.
        UnbindMain();
        // The capture surrounds the binding alone, because every line in it is counted below.
        testing::internal::CaptureStderr();
        const AnimBindResult result = BindMain(*definition.get());
        const std::string log = testing::internal::GetCapturedStderr();
        row.check(result, names);
        // Each missing read entry is logged once, by its name.
        size_t lines = static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
        // Missing entries that nothing reads add no line: the row without a message table expects
        // 126 lines, the one without entry 3299 expects none.
        EXPECT_EQ(lines, result.missingReadRequests.size() + result.missingReadNodes.size()) << log;
        for (uint32_t index : result.missingReadNodes)
            EXPECT_NE(log.find(std::string("\"") + MainNodeNames[index].CStr() + "\""), std::string::npos) << index;
    }
}

TEST(AnimNetworkIdsMainTables, CaseVariantRequestsAreTwoEntries)
{
    // The comparison respects case, so a table with the two spellings merged would return the same
    // index twice or the count.
    EXPECT_EQ(IndexOf(MainRequestNames, kMainRequestCount, "Antigravity"), 75u);
    EXPECT_EQ(IndexOf(MainRequestNames, kMainRequestCount, "AntiGravity"), 76u);
    // The reference belongs to the spelling with a small g, entry 75, and must not point at its
    // neighbour.
    EXPECT_EQ(&MainRequest_Antigravity, &MainRequestIDs[75]);
}
