// The name tables of the object, chicken and smaller character networks,
// bound against definitions written with the asset writer: every network
// through one table of its arrays and functions, then each network's own
// cases.

#include "AnimNetworkIdsBallGun.h"
#include "AnimNetworkIdsBelt.h"
#include "AnimNetworkIdsBumbloTumboNIS.h"
#include "AnimNetworkIdsCherryTree.h"
#include "AnimNetworkIdsChest001.h"
#include "AnimNetworkIdsChest002.h"
#include "AnimNetworkIdsChest003.h"
#include "AnimNetworkIdsChest004.h"
#include "AnimNetworkIdsChicken.h"
#include "AnimNetworkIdsMentor.h"
#include "AnimNetworkIdsSandbag.h"
#include "AnimNetworkIdsSquirrel.h"
#include "AnimNetworkIdsTrampoline.h"

#include "KR/NetworkDef.h"
#include "NameTableDefinition.h"
#include "TavString.h"
#include "TavStringSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace AnimNetworkIds;
using AnimTesting::NameTableDefinition;
using AnimTesting::NameTableDefinitionSettings;
using KinetraTools::StringEntry;

namespace {

// One network's generated unit as the tests reach it.
struct Network
{
    // Find matches this text exactly, and failure messages print it, so each row needs a name of
    // its own.
    const char* name;
    // The four spans are views of the network's global arrays, not copies, so after a bind or
    // unbind the same Network object shows the new identifiers.
    std::span<TavStringT> requestNames;
    std::span<TavStringT> nodeNames;
    std::span<int32_t> requestIDs;
    std::span<uint16_t> nodeIDs;
    AnimBindResult (*bind)(const KR::NetworkDef&);
    void (*unbind)();
    void (*destroyRequests)();
    void (*destroyNodes)();
    // The counts are written by hand in Networks() and not taken from the spans, so the table test
    // can compare the two. ExpectBoundTo loops up to them, so a count larger than its array would
    // read past the end.
    uint32_t requestCount;
    uint32_t nodeCount;
};

// The list is built on the first call and shared by the tests in this process. It holds only views
// and function pointers, so the identifiers themselves stay global state: what one test binds, the
// next test finds.
const std::vector<Network>& Networks()
{
    static const std::vector<Network> networks = {
        {"BallGun", BallGunRequestNames, BallGunNodeNames, BallGunRequestIDs, BallGunNodeIDs, BindBallGun,
         UnbindBallGun, DestroyBallGunRequestNames, DestroyBallGunNodeNames, 2, 34},
        {"Belt", BeltRequestNames, BeltNodeNames, BeltRequestIDs, BeltNodeIDs, BindBelt, UnbindBelt,
         DestroyBeltRequestNames, DestroyBeltNodeNames, 11, 10},
        {"CherryTree", CherryTreeRequestNames, CherryTreeNodeNames, CherryTreeRequestIDs, CherryTreeNodeIDs,
         BindCherryTree, UnbindCherryTree, DestroyCherryTreeRequestNames, DestroyCherryTreeNodeNames, 1, 7},
        {"Chest001", Chest001RequestNames, Chest001NodeNames, Chest001RequestIDs, Chest001NodeIDs, BindChest001,
         UnbindChest001, DestroyChest001RequestNames, DestroyChest001NodeNames, 1, 2},
        {"Chest002", Chest002RequestNames, Chest002NodeNames, Chest002RequestIDs, Chest002NodeIDs, BindChest002,
         UnbindChest002, DestroyChest002RequestNames, DestroyChest002NodeNames, 1, 2},
        {"Chest003", Chest003RequestNames, Chest003NodeNames, Chest003RequestIDs, Chest003NodeIDs, BindChest003,
         UnbindChest003, DestroyChest003RequestNames, DestroyChest003NodeNames, 1, 2},
        {"Chest004", Chest004RequestNames, Chest004NodeNames, Chest004RequestIDs, Chest004NodeIDs, BindChest004,
         UnbindChest004, DestroyChest004RequestNames, DestroyChest004NodeNames, 1, 2},
        {"Chicken", ChickenRequestNames, ChickenNodeNames, ChickenRequestIDs, ChickenNodeIDs, BindChicken,
         UnbindChicken, DestroyChickenRequestNames, DestroyChickenNodeNames, 18, 82},
        {"BumbloTumboNIS", BumbloTumboNIS::requestNames, BumbloTumboNIS::nodeNames, BumbloTumboNIS::requestID,
         BumbloTumboNIS::nodeID, BindBumbloTumboNIS, UnbindBumbloTumboNIS, DestroyBumbloTumboNISRequestNames,
         DestroyBumbloTumboNISNodeNames, 7, 18},
        {"Mentor", Mentor::requestNames, Mentor::nodeNames, Mentor::requestID, Mentor::nodeID, BindMentor,
         UnbindMentor, DestroyMentorRequestNames, DestroyMentorNodeNames, 1, 18},
        {"Sandbag", Sandbag::requestNames, Sandbag::nodeNames, Sandbag::requestID, Sandbag::nodeID, BindSandbag,
         UnbindSandbag, DestroySandbagRequestNames, DestroySandbagNodeNames, 1, 20},
        {"Trampoline", Trampoline::requestNames, Trampoline::nodeNames, Trampoline::requestID, Trampoline::nodeID,
         BindTrampoline, UnbindTrampoline, DestroyTrampolineRequestNames, DestroyTrampolineNodeNames, 1, 30},
        {"Squirrel", Squirrel::requestNames, Squirrel::nodeNames, Squirrel::requestID, Squirrel::nodeID,
         BindSquirrel, UnbindSquirrel, DestroySquirrelRequestNames, DestroySquirrelNodeNames, 21, 117},
    };
    return networks;
}

// Looks a network up by its exact name with a linear search. It returns a reference and so has no
// value for "not found"; a misspelt name in a test row ends the process instead.
const Network& Find(const char* name)
{
    for (const Network& network : Networks())
        if (std::strcmp(network.name, name) == 0)
            return network;
    std::abort();
}

// One constant serves both the draw of node identifiers and the node count of the definition, so
// the identifiers fit the definition. It has to stay well above the largest node table, the
// squirrel's 117 names.
constexpr uint32_t kAnimNetworkIdsOtherNodeSlots = 400;

// A network's own names, shuffled, each under an identifier unrelated to its
// index; the seed picks the identifiers.
struct AllNames
{
    // Two objects made with different seeds describe the same names under different identifiers,
    // which lets a test tell a fresh binding from a stale one.
    AllNames(const Network& network, uint32_t seed)
    {
        std::mt19937 random(seed);
        // Requests and nodes draw from the same generator in turn, so swapping these two lines, or
        // adding a draw before them, changes the identifiers in both lists.
        requests = AnimTesting::ShuffleWithIDs(AnimTesting::NameListOf(network.requestNames), 20, 2000, random);
        nodes = AnimTesting::ShuffleWithIDs(AnimTesting::NameListOf(network.nodeNames), 3, kAnimNetworkIdsOtherNodeSlots - 3, random);
    }
    // Builds a new settings object on each call, with copies of the entries. A test can remove or
    // rename entries in the result while this object still holds the complete list to compare
    // with.
    NameTableDefinitionSettings Settings() const
    {
        NameTableDefinitionSettings settings;
        settings.nodeCount = kAnimNetworkIdsOtherNodeSlots;
        settings.nodeNames = nodes.entries;
        settings.messageNames = requests.entries;
        return settings;
    }
    // In both members, entries is the shuffled list handed to the definition, and idOfIndex[i] is
    // the identifier given to name i of the network's own table. A slot is right when it equals
    // idOfIndex at its own index.
    AnimTesting::ShuffledNames requests;
    AnimTesting::ShuffledNames nodes;
};

// Removes the first entry with this name and leaves the identifiers of the others as they were, so
// a later check can expect the remaining slots to bind as usual.
void AnimNetworkIdsOtherRemoveName(std::vector<StringEntry>& entries, const std::string& name)
{
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const StringEntry& e) { return e.name == name; });
    // Erasing end() is undefined, and a name that isn't there would leave the definition unspoilt,
    // so this fails loudly. ASSERT returns from this helper only; the calling test goes on with
    // the failure recorded.
    ASSERT_NE(at, entries.end()) << name;
    entries.erase(at);
}

// Checks the slots by index against the identifiers the definition was built with. It uses EXPECT,
// so one run reports all the wrong slots with network and index.
void ExpectBoundTo(const Network& network, const AllNames& names)
{
    // Request slots are signed, because an absent request reads -1, so the drawn identifier is
    // cast before the comparison.
    for (uint32_t i = 0; i < network.requestCount; ++i)
        EXPECT_EQ(network.requestIDs[i], static_cast<int32_t>(names.requests.idOfIndex[i])) << network.name << i;
    for (uint32_t i = 0; i < network.nodeCount; ++i)
        EXPECT_EQ(network.nodeIDs[i], names.nodes.idOfIndex[i]) << network.name << i;
}

} // namespace

// In a process of its own, so no other test has bound anything yet.
TEST(AnimNetworkIdsOthersBeforeBinding, EveryIdentifierReadsZero)
{
    // The threadsafe style starts the test binary again and runs just this test in the child, so
    // the arrays hold their initial values. A plain fork would inherit whatever earlier tests had
    // bound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool zero = BallGunNode_mainNetwork == 0 && ChickenNode_5 == 0 && SquirrelNode_6 == 0 &&
                        BeltNode_ControlParameters_endAnim == 0 && TrampolineNode_4 == 0;
            for (const Network& network : Networks())
            {
                // Carrying the previous value of zero along means that one nonzero slot in an
                // early network isn't overwritten by a later network that passes. The result
                // leaves the child as its exit code, 0 or 1.
                zero = zero && std::all_of(network.requestIDs.begin(), network.requestIDs.end(),
                                           [](int32_t id) { return id == 0; });
                zero = zero && std::all_of(network.nodeIDs.begin(), network.nodeIDs.end(),
                                           [](uint16_t id) { return id == 0; });
            }
            std::exit(zero ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(AnimNetworkIdsOthersTables, SizesBoundariesAndNamesAsListed)
{
    struct Row
    {
        const char* network;
        bool request;
        uint32_t index;
        const char* name;
    };
    // The rows favour the ends of the tables and the empty names. Index 33 is the last of the ball
    // gun's 34 nodes and index 116 the last of the squirrel's 117, so a name added or dropped
    // before them shifts the text and fails.
    const Row rows[] = {
        {"BallGun", true, 1, "Crank"},
        {"BallGun", false, 7, "Default|Default|_70001_BallGun_Idle"},
        {"BallGun", false, 33, "Cheeky|_70002_BallGun_Cheeky|_70002_BallGun_Cheeky"},
        {"Belt", true, 10, "Land"},
        {"Belt", false, 9, "_60030_LevelUp_End_7"},
        {"CherryTree", false, 2, ""},
        {"CherryTree", false, 6, "TreePose|BlendN1"},
        {"Chest004", true, 0, "Invalid"},
        {"Chest004", false, 1, "_11100_SkillUp"},
        {"Chicken", true, 17, "SquirrelRide"},
        {"Chicken", false, 5, ""},
        {"Chicken", false, 81, "ActiveState1_SquirrelRide"},
        {"BumbloTumboNIS", true, 6, "Taunted"},
        {"BumbloTumboNIS", false, 3, ""},
        {"BumbloTumboNIS", false, 17, "StartTree_EndTree"},
        {"Mentor", false, 17, "StartTree_BlendTree1"},
        {"Sandbag", true, 0, "Punch"},
        {"Sandbag", false, 19, "Punch_Punch"},
        {"Trampoline", false, 15, "TrampolinePose|_00011_Bounce_FrontLeft_Up"},
        {"Trampoline", false, 16, "TrampolinePose|_00011_Bounce_FrontLeft_Down"},
        {"Squirrel", true, 20, "Deflect"},
        {"Squirrel", false, 6, ""},
        {"Squirrel", false, 116, "Deflect_Idle"},
    };
    for (const Row& row : rows)
    {
        const Network& network = Find(row.network);
        const std::span<TavStringT> table = row.request ? network.requestNames : network.nodeNames;
        // Indexing a span does no bounds check, so the test stops here before an index outside the
        // table is read.
        ASSERT_LT(row.index, table.size()) << row.network;
        EXPECT_STREQ(table[row.index].CStr(), row.name) << row.network << " " << row.index;
    }
    for (const Network& network : Networks())
    {
        SCOPED_TRACE(network.name);
        // These two comparisons tie the handwritten counts to the real array sizes, which
        // ExpectBoundTo relies on when it indexes up to the counts.
        EXPECT_EQ(network.requestNames.size(), network.requestCount);
        EXPECT_EQ(network.nodeNames.size(), network.nodeCount);
        EXPECT_STREQ(network.nodeNames[0].CStr(), "mainNetwork");
        // Every element owns a pooled buffer, the empty names too.
        for (std::span<TavStringT> table : {network.requestNames, network.nodeNames})
            for (const TavStringT& element : table)
            {
                // The buffer has to be known to be non-null before strlen below reads it; hence
                // the ASSERT rather than an EXPECT.
                const char* buffer = static_cast<const char*>(element.GetBuffer());
                ASSERT_NE(buffer, nullptr);
                EXPECT_EQ(element.GetMode(), TavStringT::kModePooled);
                // The stored length leaves out the terminator, and equality with strlen also shows
                // that no name contains a zero character. For an empty name both sides are 0
                // although the buffer exists.
                EXPECT_EQ(element.GetLength(), std::strlen(buffer));
            }
    }
    // The empty names, and nothing else, are empty.
    const Row empties[] = {{"CherryTree", false, 2, ""}, {"Chicken", false, 5, ""}, {"BumbloTumboNIS", false, 3, ""},
                           {"Mentor", false, 3, ""},     {"Sandbag", false, 4, ""}, {"Trampoline", false, 4, ""},
                           {"Squirrel", false, 6, ""}};
    // The total over all node tables must be 7, and the loop after it finds an empty name at seven
    // known places in seven different networks. Together they prove that there are no others.
    uint32_t emptyCount = 0;
    for (const Network& network : Networks())
        for (const TavStringT& element : network.nodeNames)
            emptyCount += element.GetLength() == 0 ? 1u : 0u;
    EXPECT_EQ(emptyCount, std::size(empties));
    for (const Row& row : empties)
        EXPECT_EQ(Find(row.network).nodeNames[row.index].GetLength(), 0u) << row.network;
    // Requests 0 to 10 of the chicken are the belt's eleven.
    EXPECT_EQ(AnimTesting::NameListOf(BeltRequestNames),
              AnimTesting::NameListOf(std::span<TavStringT>(ChickenRequestNames).first(11)));
}

TEST(AnimNetworkIdsOthersBinding, EveryNetworkBindsEverySlotUnbindsAndRebindsToTheLaterDefinition)
{
    for (const Network& network : Networks())
    {
        SCOPED_TRACE(network.name);
        // Two seeds give the same names different identifiers, so slots left over from the first
        // bind would fail the check after the second.
        const AllNames first(network, 5);
        const AllNames second(network, 6);
        NameTableDefinition firstDefinition(first.Settings());
        NameTableDefinition secondDefinition(second.Settings());
        ASSERT_NE(firstDefinition.get(), nullptr);
        ASSERT_NE(secondDefinition.get(), nullptr);

        const AnimBindResult result = network.bind(*firstDefinition.get());
        ExpectBoundTo(network, first);
        EXPECT_EQ(result.missingRequests + result.missingNodes, 0u);
        EXPECT_TRUE(result.HasEveryReadEntry());
        // States directly that no slot holds the marker for an absent name, besides the exact
        // comparison above and the counts in the result.
        EXPECT_TRUE(std::none_of(network.requestIDs.begin(), network.requestIDs.end(),
                                 [](int32_t id) { return id == kMissingRequestID; }));
        EXPECT_TRUE(std::none_of(network.nodeIDs.begin(), network.nodeIDs.end(),
                                 [](uint16_t id) { return id == kMissingNodeID; }));

        // Binds again with no unbind in between, so bind itself has to replace identifiers that
        // are already in place.
        network.bind(*secondDefinition.get());
        ExpectBoundTo(network, second);

        // What a type whose bundle failed to load reads.
        network.unbind();
        // Unbinding must fill all the slots with the missing markers, including those that held
        // valid identifiers a moment ago.
        EXPECT_TRUE(std::all_of(network.requestIDs.begin(), network.requestIDs.end(),
                                [](int32_t id) { return id == kMissingRequestID; }));
        EXPECT_TRUE(std::all_of(network.nodeIDs.begin(), network.nodeIDs.end(),
                                [](uint16_t id) { return id == kMissingNodeID; }));
    }
    // The loop ends with each network unbound, so the named references must read the markers too.
    // This shows that they follow the arrays after binding and don't keep a value from earlier.
    EXPECT_EQ(SquirrelNode_6, kMissingNodeID);
    EXPECT_EQ(SquirrelNode_Idle__30001_Idle, kMissingNodeID);
    EXPECT_EQ(BallGunRequest_Fire, kMissingRequestID);
}

// Compares addresses rather than values, so the result doesn't depend on what is bound or on the
// order of the tests, and a reference to the wrong slot fails even if both slots hold the same
// number.
TEST(AnimNetworkIdsOthersBinding, TheReferencesReadTheirSlots)
{
    struct Row
    {
        const char* network;
        const uint16_t* reference;
        uint32_t index;
    };
    // A node with an empty name has its index in the reference instead: SandbagNode_4 must be slot
    // 4, the sandbag's empty name. Inserting a node before it would move the slot, and this table
    // would catch that.
    const Row rows[] = {
        {"BallGun", &BallGunNode_mainNetwork, 0},
        {"BallGun", &BallGunNode_ControlParameters_Emotion, 5},
        {"BallGun", &BallGunNode_Bored__70003_BallGun_Bored__70003_BallGun_Bored, 30},
        {"Belt", &BeltNode_ControlParameters_endAnim, 1},
        {"Chicken", &ChickenNode_5, 5},
        {"Chicken", &ChickenNode_Locomotion_BlendN1, 9},
        {"Chicken", &ChickenNode_ActiveState11842_Poke1, 67},
        {"BumbloTumboNIS", &BumbloTumboNISNode_ControlParameters_startAnim, 1},
        {"BumbloTumboNIS", &BumbloTumboNISNode_EndTree_EndSwitch, 15},
        {"Mentor", &MentorNode_mainNetwork, 0},
        {"Mentor", &MentorNode_ControlParameters_endAnim, 2},
        {"Sandbag", &SandbagNode_ControlParameters_swingAmount, 3},
        {"Sandbag", &SandbagNode_4, 4},
        {"Sandbag", &SandbagNode_Idle_Blend2_1, 11},
        {"Trampoline", &TrampolineNode_4, 4},
        {"Squirrel", &SquirrelNode_6, 6},
        {"Squirrel", &SquirrelNode_Turn_R_MirrorTransforms1, 20},
        {"Squirrel", &SquirrelNode_ActiveState1_Poke, 100},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.reference, &Find(row.network).nodeIDs[row.index]) << row.network << " " << row.index;
    // Requests are written out one by one because Row holds pointers to uint16_t, while request
    // slots are int32_t.
    EXPECT_EQ(&BallGunRequest_Crank, &BallGunRequestIDs[1]);
    EXPECT_EQ(&ChickenRequest_Walk, &ChickenRequestIDs[0]);
    EXPECT_EQ(&SquirrelRequest_Deflect, &Squirrel::requestID[20]);
    EXPECT_EQ(&SquirrelRequest_OfferItem, &Squirrel::requestID[19]);
}

// Each row spoils one network's definition; the check says what its slots
// and the bind result must show.
TEST(AnimNetworkIdsOthersBinding, DefinitionsThatLackSomeNames)
{
    struct Row
    {
        const char* what;
        const char* network;
        // Plain function pointers are enough because the lambdas capture nothing. spoil edits the
        // settings before the definition is built from them, and check gets what it needs as
        // arguments.
        void (*spoil)(NameTableDefinitionSettings&);
        void (*check)(const AnimBindResult&, const AllNames&);
    };
    const Row rows[] = {
        {"a belt without messages", "Belt", [](NameTableDefinitionSettings& s) { s.messageNames.reset(); },
         [](const AnimBindResult& r, const AllNames& names) {
             // Without a message table all 11 request slots read -1, while the node slots bind as
             // usual: the two tables don't depend on each other.
             for (int32_t id : BeltRequestIDs)
                 EXPECT_EQ(id, -1);
             EXPECT_EQ(BeltNode_ControlParameters_endAnim, names.nodes.idOfIndex[1]);
             EXPECT_EQ(r.missingRequests, 11u);
             EXPECT_TRUE(r.HasEveryReadEntry()); // nothing reads the belt's requests
         }},
        {"a cherry tree without an empty name", "CherryTree",
         [](NameTableDefinitionSettings& s) { AnimNetworkIdsOtherRemoveName(s.nodeNames, ""); },
         [](const AnimBindResult& r, const AllNames& names) {
             // Only the slot of the absent name takes the marker. Its neighbour, slot 1, keeps its
             // own identifier, so a gap doesn't shift the slots around it.
             EXPECT_EQ(CherryTreeNodeIDs[2], 0xFFFF);
             EXPECT_EQ(CherryTreeNodeIDs[1], names.nodes.idOfIndex[1]);
             EXPECT_EQ(r.missingNodes, 1u);
         }},
        {"a ball gun with only the shorter idle path", "BallGun",
         [](NameTableDefinitionSettings& s) {
             // The entry is renamed, not removed, so its identifier is still in the definition
             // under a path one level shorter. Slot 7 must stay unbound: a name matches as a whole
             // path, not by its ending.
             for (StringEntry& entry : s.nodeNames)
                 if (entry.name == "Default|Default|_70001_BallGun_Idle")
                     entry.name = "Default|_70001_BallGun_Idle";
         },
         [](const AnimBindResult& r, const AllNames&) {
             EXPECT_EQ(BallGunNodeIDs[7], 0xFFFF);
             EXPECT_EQ(r.missingNodes, 1u);
         }},
        {"a sandbag without punchAngle", "Sandbag",
         [](NameTableDefinitionSettings& s) { AnimNetworkIdsOtherRemoveName(s.nodeNames, "ControlParameters|punchAngle"); },
         [](const AnimBindResult& r, const AllNames& names) {
             // Slot 1 is the one whose name was removed; the other 19 of the 20 must hold the
             // identifiers they were given.
             for (uint32_t i = 0; i < Sandbag::kNodeCount; ++i)
                 EXPECT_EQ(Sandbag::nodeID[i], i == 1 ? 0xFFFF : names.nodes.idOfIndex[i]) << i;
             EXPECT_EQ(r.missingNodes, 1u);
             EXPECT_TRUE(r.HasEveryReadEntry()); // nothing reads punchAngle
         }},
        {"a squirrel without its idle clip or Deflect", "Squirrel",
         [](NameTableDefinitionSettings& s) {
             // Takes one name from each table, so a single bind has to report a node and a request
             // at once. The message list is optional, and Settings() always fills it, so it can be
             // dereferenced here.
             AnimNetworkIdsOtherRemoveName(s.nodeNames, "Idle|_30001_Idle");
             AnimNetworkIdsOtherRemoveName(*s.messageNames, "Deflect");
         },
         [](const AnimBindResult& r, const AllNames& names) {
             // The cache is handed what to skip: its flag writes and the
             // character's reset must leave these alone.
             EXPECT_EQ(r.missingReadNodes, std::vector<uint32_t>{7});
             // The lists hold table indices, not identifiers: 20 is the place of Deflect in the
             // request table, just as 7 above is the place of the idle clip in the node table.
             EXPECT_EQ(r.missingReadRequests, std::vector<uint32_t>{20});
             EXPECT_EQ(SquirrelNode_Idle__30001_Idle, 0xFFFF);
             EXPECT_EQ(SquirrelRequest_Deflect, -1);
             EXPECT_EQ(SquirrelNode_6, names.nodes.idOfIndex[6]);
             // The marker of the absent idle clip, 0xFFFF or 65535, must not count as the largest
             // identifier. Otherwise this value would lie far above the definition's 400 slots.
             EXPECT_LT(r.largestNodeID, static_cast<int32_t>(kAnimNetworkIdsOtherNodeSlots));
         }},
        {"a chicken whose top state machine has no empty name", "Chicken",
         [](NameTableDefinitionSettings& s) { AnimNetworkIdsOtherRemoveName(s.nodeNames, ""); },
         [](const AnimBindResult& r, const AllNames&) {
             // Slot 5 is the chicken's empty name. It appears in the list of read nodes, so an
             // empty name counts as an entry that is needed like any other.
             EXPECT_EQ(ChickenNode_5, 0xFFFF);
             EXPECT_EQ(r.missingReadNodes, std::vector<uint32_t>{5});
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const Network& network = Find(row.network);
        const AllNames names(network, 9);
        NameTableDefinitionSettings settings = names.Settings();
        // Has to run before the definition is constructed, since the definition is made from these
        // settings. names keeps the full list, so check can still look up the identifiers of the
        // names that remain.
        row.spoil(settings);
        NameTableDefinition definition(settings);
        ASSERT_NE(definition.get(), nullptr);
        // Puts the markers in all slots first, so an identifier that check finds afterwards was
        // written by this bind and not left by an earlier row or test.
        network.unbind();
        // Anything bind prints about the names it lacks is kept out of the test output. GoogleTest
        // allows one stderr capture at a time, so each capture must be ended before the next row
        // starts another.
        testing::internal::CaptureStderr();
        const AnimBindResult result = network.bind(*definition.get());
        // Ends the capture and drops the text. It comes before check, so messages that check
        // causes are not swallowed.
        testing::internal::GetCapturedStderr();
        row.check(result, names);
    }
}

// The four chests share the same names, so only their arrays tell them apart. All are bound before
// any is checked: if two shared storage, the later bind would show up in the earlier chest's
// slots.
TEST(AnimNetworkIdsOthersBinding, ChestsBindIndependently)
{
    const char* const chests[] = {"Chest001", "Chest002", "Chest003", "Chest004"};
    std::vector<std::vector<uint16_t>> nodes;
    std::vector<int32_t> requests;
    for (uint32_t c = 0; c < 4; ++c)
    {
        const Network& chest = Find(chests[c]);
        NameTableDefinitionSettings settings;
        // Room for the largest node identifier used below, 20 + 3 = 23.
        settings.nodeCount = 40;
        // Adding c makes the identifiers differ per chest: Chest003 has c = 2 and gets nodes 12
        // and 22 and request 32.
        settings.nodeNames = std::vector<StringEntry>{{10 + c, "mainNetwork"}, {20 + c, "_11100_SkillUp"}};
        settings.messageNames = std::vector<StringEntry>{{30 + c, "Invalid"}};
        NameTableDefinition definition(settings);
        ASSERT_NE(definition.get(), nullptr);
        chest.bind(*definition.get());
    }
    for (uint32_t c = 0; c < 4; ++c)
    {
        const Network& chest = Find(chests[c]);
        // Compares the whole array, so both the values and the number of nodes, two, must be
        // right. The definitions are already destroyed here; the slots have to hold the
        // identifiers on their own.
        EXPECT_EQ(std::vector<uint16_t>(chest.nodeIDs.begin(), chest.nodeIDs.end()),
                  (std::vector<uint16_t>{static_cast<uint16_t>(10 + c), static_cast<uint16_t>(20 + c)}))
            << chests[c];
        EXPECT_EQ(chest.requestIDs[0], static_cast<int32_t>(30 + c)) << chests[c];
    }
}

TEST(AnimNetworkIdsOthersBinding, SamePathEndingsUnderDifferentParentsGetTheirOwnIds)
{
    const AllNames chickenNames(Find("Chicken"), 31);
    NameTableDefinition chicken(chickenNames.Settings());
    ASSERT_NE(chicken.get(), nullptr);
    BindChicken(*chicken.get());
    EXPECT_STREQ(ChickenNodeNames[9].CStr(), "Locomotion|BlendN1");
    EXPECT_STREQ(ChickenNodeNames[27].CStr(), "Poke|BlendN1");
    // Both names end in BlendN1 and differ only in the parent before the bar. Matching by the last
    // part alone would give the two slots the same identifier.
    EXPECT_NE(ChickenNodeIDs[9], ChickenNodeIDs[27]);
    EXPECT_EQ(ChickenNode_Locomotion_BlendN1, chickenNames.nodes.idOfIndex[9]);
    EXPECT_EQ(ChickenNodeIDs[27], chickenNames.nodes.idOfIndex[27]);
    // Entry 5 is the definition's empty-named node.
    EXPECT_STREQ(chicken.get()->getNodeNameFromNodeID(ChickenNode_5), "");
    EXPECT_EQ(ChickenNode_5, chickenNames.nodes.idOfIndex[5]);

    const AllNames squirrelNames(Find("Squirrel"), 32);
    NameTableDefinition squirrel(squirrelNames.Settings());
    ASSERT_NE(squirrel.get(), nullptr);
    BindSquirrel(*squirrel.get());
    EXPECT_STREQ(Squirrel::nodeNames[18].CStr(), "Turn_L|_30018_Turn_L");
    // The right turn's node ends in the left turn's clip name. That is the text the table holds,
    // and only the Turn_R parent separates it from slot 18.
    EXPECT_STREQ(Squirrel::nodeNames[19].CStr(), "Turn_R|_30018_Turn_L");
    EXPECT_NE(Squirrel::nodeID[18], Squirrel::nodeID[19]);
    EXPECT_STREQ(squirrel.get()->getNodeNameFromNodeID(SquirrelNode_Turn_L__30018_Turn_L), "Turn_L|_30018_Turn_L");
    EXPECT_STREQ(squirrel.get()->getNodeNameFromNodeID(Squirrel::nodeID[19]), "Turn_R|_30018_Turn_L");
}

// The real exit: the child installs a free hook and exits; the hook follows
// each network's buffers as they come back and leaves with 0 once every one
// came back in order (node table from its last element down, then the request
// table the same way), 3 at the first out of order.
TEST(AnimNetworkIdsOthersExit, EachNodeTableGoesBeforeItsRequestTableLastElementFirst)
{
    // The child starts as a new process and goes through a real exit, so the static tables are
    // destroyed there while the parent keeps its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Expected
            {
                // The buffer addresses in the order they must be freed, with next as the position
                // of the one due now. They are collected before exit because the tables can't be
                // read once their destruction has begun.
                std::vector<const void*> order;
                size_t next = 0;
            };
            // Kept past the exit handlers that destroy statics.
            static std::vector<Expected>& expected = *new std::vector<Expected>;
            static size_t complete = 0;
            for (const Network& network : Networks())
            {
                Expected e;
                // Testing before the decrement lets an unsigned index run down to 0 without
                // wrapping, and an empty table adds nothing. Array elements are destroyed last to
                // first, hence the direction.
                for (size_t i = network.nodeNames.size(); i-- > 0;)
                    e.order.push_back(network.nodeNames[i].GetBuffer());
                for (size_t i = network.requestNames.size(); i-- > 0;)
                    e.order.push_back(network.requestNames[i].GetBuffer());
                expected.push_back(std::move(e));
            }
            TavStringSystem::SetFreeHook([](const void* buffer) {
                // The hook runs for buffers of other strings too; one that is in no list falls
                // through and is ignored. Networks may finish in any order among themselves, since
                // each keeps its own position.
                for (Expected& e : expected)
                {
                    const auto at = std::find(e.order.begin(), e.order.end(), buffer);
                    if (at == e.order.end())
                        continue;
                    // For Chest001 the list is node 1, node 0, request 0. If node 0 came back
                    // first, its position 1 would differ from next, 0, and the child would leave
                    // with 3. _Exit is needed because exit handlers are already running, and
                    // calling exit again from within them is undefined.
                    if (static_cast<size_t>(at - e.order.begin()) != e.next)
                        std::_Exit(3);
                    // The short circuit raises complete only when a network's last buffer has come
                    // back, so the child leaves with 0 at the moment the last of the networks is
                    // done.
                    if (++e.next == e.order.size() && ++complete == expected.size())
                        std::_Exit(0);
                    return;
                }
            });
            std::exit(7); // the handlers never finished every table
        },
        testing::ExitedWithCode(0), "");
}
