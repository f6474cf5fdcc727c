// The squirrel network's cache: its table sizes, the flags it puts on the
// squirrel's nodes, and what it does when the definition lacks a node.

#include "Squirrel/AI/SquirrelAnimEventHandler.h"

#include "AnimNetworkIdsSquirrel.h"
#include "NameTableDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using AnimTesting::NameTableDefinition;
using AnimTesting::NameTableDefinitionSettings;
using S = SquirrelAnimEventHandler;

// Every flagged path at its id of the shipped table; `without` left out.
// A definition of more nodes than the squirrel's table may put "Sleep" past
// the cache's flag sets.
NameTableDefinitionSettings SquirrelNames(const std::vector<std::string>& without = {}, uint32_t nodeCount = 117,
                                          uint32_t sleepId = 66)
{
    // Only 18 nodes get a name here, while nodeCount sets the size of the network separately. With
    // sleepId at 150 the network therefore needs a nodeCount above 150, as the call with 200 gives
    // it.
    const std::vector<KinetraTools::StringEntry> all = {
        {7, "Idle|_30001_Idle"},
        {8, "Run|_30005_Run"},
        {17, "Hop|_30016_Hop"},
        {18, "Turn_L|_30018_Turn_L"},
        {20, "Turn_R|MirrorTransforms1"},
        {22, "IdleVariation|Switch1"},
        {25, "Run_To_Idle|_30006_RuntoIdle"},
        {52, "Physical|Curl|_30014_Squirrel_Curl"},
        {53, "Physical|Uncurl|_30016_Squirrel_Uncurl"},
        {54, "Physical|CurlIdle|_30015_Squirrel_Loop_Curl"},
        {59, "Confused|Switch1"},
        {61, "Box"},
        {65, "Bounce|_30033_Squirrel_Tramp"},
        {sleepId, "Sleep"},
        {72, "RideChicken|_30036_Squirrel_Chicken_Ride"},
        {73, "OfferItem|_30035_Squirrel_Acorn_Offer"},
        {74, "Deflect"},
        {100, "ActiveState1_Poke"},
    };
    NameTableDefinitionSettings settings;
    settings.nodeCount = nodeCount;
    // A path is left out on an exact match of its full text, so a misspelt entry in `without`
    // removes nothing and raises no error.
    for (const KinetraTools::StringEntry& entry : all)
        if (std::find(without.begin(), without.end(), std::string(entry.name)) == without.end())
            settings.nodeNames.push_back(entry);
    return settings;
}

// Turns a node's bit set into an ascending list of flag numbers, so that a test can compare it
// whole and catch stray flags as well as lost ones. Bits count from the lowest of each byte: flag
// 12 is bit 4 of byte 1.
std::vector<uint32_t> FlagsOf(const AnimNetworkCache& cache, uint32_t node)
{
    std::vector<uint32_t> flags;
    const uint8_t* set = cache.GetNodeFlags(node);
    // Scans 256 bits, so the set behind the pointer must be at least 32 bytes long. The range goes
    // well past the 30 flags in use, which lets a bit set beyond them show up too.
    for (uint32_t flag = 0; flag < 256; ++flag)
        if ((set[flag / 8] >> (flag % 8)) & 1)
            flags.push_back(flag);
    return flags;
}

// Covers the complete network. The 30 flags split into 14 on node 7, one on node 54 and 15 on the
// nodes of the table below.
TEST(SquirrelAnimEventHandler, EveryEndFlagButTheCurlsSitsOnIdleAndEachBeginOnItsClip)
{
    NameTableDefinition definition(SquirrelNames());
    // ASSERT leaves the test at once, so Initialise is never handed a null definition.
    ASSERT_NE(definition.get(), nullptr);
    SquirrelAnimEventHandler cache;
    cache.Initialise(definition.get());
    EXPECT_EQ(cache.GetNumNodeFlagSets(), 117u);
    EXPECT_EQ(cache.GetNumJointSamples(), 3u);
    EXPECT_EQ(cache.GetNumFlags(), 30u);
    EXPECT_EQ(AnimNetworkIds::SquirrelNode_Idle__30001_Idle, 7);
    EXPECT_EQ(FlagsOf(cache, 7), (std::vector<uint32_t>{1, 3, 5, 9, 11, 12, 15, 17, 19, 21, 23, 25, 27, 29}));
    // The curl ends when its loop starts, not in idle.
    EXPECT_EQ(FlagsOf(cache, 54), std::vector<uint32_t>{S::kCurlEnd});
    const struct {
        uint32_t node;
        uint32_t flag;
    } begins[] = {{65, S::kBounceBegin},    {61, S::kBoxBegin},         {59, S::kConfusedBegin},
                  {52, S::kCurlBegin},      {74, S::kDeflectBegin},     {17, S::kHopBegin},
                  {22, S::kIdleVariation},  {73, S::kOfferItemBegin},   {8, S::kPaceBegin},
                  {100, S::kPokedBegin},    {72, S::kRideChickenBegin}, {66, S::kSleepBegin},
                  {18, S::kTurnLeftBegin},  {20, S::kTurnRightBegin},   {53, S::kUnCurlBegin}};
    // Each node must hold exactly the one flag of its row, since the comparison is with a
    // one-element list. The flag's name is printed on failure because the bare numbers say little.
    for (const auto& row : begins) {
        EXPECT_EQ(FlagsOf(cache, row.node), std::vector<uint32_t>{row.flag}) << cache.GetFlagName(row.flag);
    }
    // Node 25 is named in the definition, so its empty set shows that being named is not enough to
    // receive a flag.
    EXPECT_TRUE(FlagsOf(cache, 25).empty()) << "the run to idle carries no flag";
    EXPECT_TRUE(cache.GetSkippedNodePaths().empty());
    EXPECT_STREQ(cache.GetFlagName(0), "BounceBegin");
    EXPECT_STREQ(cache.GetFlagName(4), "ConfusedBegin");
    EXPECT_STREQ(cache.GetFlagName(5), "ConfusedEnd");
    EXPECT_STREQ(cache.GetFlagName(29), "UnCurlEnd");
    // Flags run from 0 to 29, so 30 is the first number past the end; it gives an empty string,
    // not null.
    EXPECT_STREQ(cache.GetFlagName(30), "");
    EXPECT_STREQ(S::GetFlagNodePath(S::kCurlEnd), "Physical|CurlIdle|_30015_Squirrel_Loop_Curl");
    EXPECT_STREQ(S::GetFlagNodePath(30), "");
    // No clips in this definition: every sample stays zero.
    for (uint32_t sample = 0; sample <= S::kSampleCount; ++sample) {
        // The loop's bound is inclusive, so the index equal to kSampleCount is asked for as well
        // and must also read zero.
        EXPECT_EQ(cache.GetSampleDistance(sample), 0.0f) << sample;
        EXPECT_EQ(cache.GetSampleTime(sample), 0.0f) << sample;
    }
    cache.Release();
    // The node ids belong to a namespace and not to the cache, so they need this call of their own
    // after Release.
    AnimNetworkIds::UnbindSquirrel();
}

// A network lacking "Sleep", or holding it at an id past the cache's flag
// sets, loses the sleep flag only; nothing is written out of range.
TEST(SquirrelAnimEventHandler, AFlagWhoseNodeIsMissingOrOutOfRangeIsSkippedAndListedOnce)
{
    {
        NameTableDefinition definition(SquirrelNames({"Sleep"}));
        ASSERT_NE(definition.get(), nullptr);
        SquirrelAnimEventHandler cache;
        // The capture has to begin before Initialise, which is where the message about skipped
        // flags is written. GoogleTest allows one stderr capture at a time, so each must be ended
        // before the next begins.
        testing::internal::CaptureStderr();
        cache.Initialise(definition.get());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(AnimNetworkIds::SquirrelNode_Sleep, AnimNetworkIds::kMissingNodeID);
        // Comparing the whole list makes a second "Sleep" or any other skipped path fail the test.
        EXPECT_EQ(cache.GetSkippedNodePaths(), std::vector<std::string>{"Sleep"});
        EXPECT_NE(log.find("their flags are skipped: Sleep"), std::string::npos) << log;
        uint32_t flagged = 0;
        for (uint32_t node = 0; node < 117; ++node) {
            const std::vector<uint32_t> flags = FlagsOf(cache, node);
            // Looks at every node, so a sleep flag that landed on some other node instead of being
            // dropped would be found.
            EXPECT_EQ(std::count(flags.begin(), flags.end(), S::kSleepBegin), 0) << node;
            flagged += static_cast<uint32_t>(flags.size());
        }
        // 14 flags on node 7, one on node 54 and 14 remaining begin flags make 29, one fewer than
        // with the complete network.
        EXPECT_EQ(flagged, 29u);
        cache.Release();
    }
    {
        // A bigger network whose "Sleep" sits at 150, past the 117 flag sets.
        NameTableDefinition definition(SquirrelNames({}, 200, 150));
        ASSERT_NE(definition.get(), nullptr);
        SquirrelAnimEventHandler cache;
        testing::internal::CaptureStderr();
        cache.Initialise(definition.get());
        // The text is not needed here, but the call still has to be made to end the capture.
        testing::internal::GetCapturedStderr();
        // Nothing unbinds between the two blocks, so this also shows the id moving from
        // kMissingNodeID to 150. The id is valid for the definition; only the cache's 117 sets are
        // too few for it.
        EXPECT_EQ(AnimNetworkIds::SquirrelNode_Sleep, 150);
        EXPECT_EQ(cache.GetSkippedNodePaths(), std::vector<std::string>{"Sleep"});
        // Node 7 keeps all 14 of its flags, because the skipped path affects only the flag that
        // sits on "Sleep" itself.
        EXPECT_EQ(FlagsOf(cache, 7).size(), 14u);
        EXPECT_EQ(FlagsOf(cache, 61), std::vector<uint32_t>{S::kBoxBegin});
        cache.Release();
    }
    AnimNetworkIds::UnbindSquirrel();
}

} // namespace
