// The chicken network's cache: its table sizes, the flags it puts on the
// chicken's nodes, and what it does when the definition lacks a node.

#include "Chicken/AI/ChickenAnimEventHandler.h"

#include "AnimNetworkIdsChicken.h"
#include "NameTableDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using AnimTesting::NameTableDefinition;
using AnimTesting::NameTableDefinitionSettings;

// Every flagged path at an id of its own; `without` left out.
NameTableDefinitionSettings ChickenNames(const std::vector<std::string>& without = {})
{
    // The ids are written out and not counted, so leaving an entry out does not shift the others
    // and the tests can name nodes by number.
    const std::vector<KinetraTools::StringEntry> all = {
        {6, "Idle|_20001_Idle"},
        {7, "Locomotion|_20002_Walk"},
        {8, "Locomotion|_20008_Run"},
        {9, "Locomotion|BlendN1"},
        {10, "PeckGround|_20003_PeckGround"},
        {11, "Hop|_20005_Hop"},
        {17, "WalkToIdle|_20007_WalkToIdle"},
        {18, "TurnRight|_20013_Turn_R"},
        {19, "TurnLeft|_20012_Turn_L"},
        {32, "Physical|Curl|_20030_Chicken_Curl_Ball"},
        {33, "Physical|CurlIdle|_20031_Chicken_Ball_Loop"},
        {34, "Physical|Uncurl|_20032_Chicken_Uncurl"},
        {37, "Confused|_20033_Confused_ChickenBall1"},
        {38, "Sleep"},
        {44, "PhotoBomb|_20037_Chicken_Photo_Bomb"},
        {45, "FlyAttempt|_20040_Chicken_Flying_idle"},
        {46, "SquirrelRide|_30036_Squirrel_Chicken_Ride"},
        {67, "ActiveState11842_Poke1"},
    };
    NameTableDefinitionSettings settings;
    // The count covers more nodes than are named; the highest id used here is 67.
    settings.nodeCount = 82;
    for (const KinetraTools::StringEntry& entry : all)
        if (std::find(without.begin(), without.end(), std::string(entry.name)) == without.end())
            settings.nodeNames.push_back(entry);
    return settings;
}

// Unpacks a node's flag set into a list of flag numbers. Each byte holds eight flags, lowest bit
// first: flag 10 is bit 2 of byte 1. The list comes out ascending, so it can be compared with a
// plain sorted one.
std::vector<uint32_t> FlagsOf(const AnimNetworkCache& cache, uint32_t node)
{
    std::vector<uint32_t> flags;
    // The loop below goes through 256 flags, so 32 bytes are read for a node, however few flags
    // the network defines.
    const uint8_t* set = cache.GetNodeFlags(node);
    for (uint32_t flag = 0; flag < 256; ++flag)
        if ((set[flag / 8] >> (flag % 8)) & 1)
            flags.push_back(flag);
    return flags;
}

TEST(ChickenAnimEventHandler, MarksTheBeginNodesAndIdleEndsEveryAnimation)
{
    NameTableDefinition definition(ChickenNames());
    ASSERT_NE(definition.get(), nullptr);
    ChickenAnimEventHandler cache;
    cache.Initialise(definition.get());
    EXPECT_EQ(cache.GetNumNodeFlagSets(), 82u);
    EXPECT_EQ(cache.GetNumJointSamples(), 5u);
    EXPECT_EQ(cache.GetNumFlags(), 27u);
    // Initialise also writes the resolved id into the shared identifier, so code outside the cache
    // sees the same node.
    EXPECT_EQ(AnimNetworkIds::ChickenNode_Idle__20001_Idle, 6);
    // Reaching the idle node means that whatever played before is over, so this one node carries a
    // whole row of flags, among them 8, the idle's own.
    EXPECT_EQ(FlagsOf(cache, 6), (std::vector<uint32_t>{1, 5, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26}));
    // The pace flag sits on the blend node 9 and not on the walk clip, so it shows at any mix of
    // walking and running.
    EXPECT_EQ(FlagsOf(cache, 9), std::vector<uint32_t>{ChickenAnimEventHandler::kPaceBegin});
    EXPECT_EQ(FlagsOf(cache, 19), std::vector<uint32_t>{ChickenAnimEventHandler::kTurnLeftBegin});
    EXPECT_EQ(FlagsOf(cache, 18), std::vector<uint32_t>{ChickenAnimEventHandler::kTurnRightBegin});
    EXPECT_EQ(FlagsOf(cache, 67), std::vector<uint32_t>{ChickenAnimEventHandler::kPokedBegin});
    // The end of the curl is marked on the ball loop, node 33, which plays once the curl itself is
    // over.
    EXPECT_EQ(FlagsOf(cache, 33), std::vector<uint32_t>{ChickenAnimEventHandler::kCurlEnd});
    EXPECT_TRUE(FlagsOf(cache, 7).empty()) << "the walk clip itself carries no flag";
    EXPECT_TRUE(cache.GetSkippedNodePaths().empty());
    EXPECT_STREQ(cache.GetFlagName(0), "Confused_Begin");
    EXPECT_STREQ(cache.GetFlagName(8), "Idle");
    EXPECT_STREQ(cache.GetFlagName(26), "UnCurl_End");
    // There are 27 flags, numbered 0 to 26. An index past the end gives an empty string and not
    // null.
    EXPECT_STREQ(cache.GetFlagName(27), "");
    // No clips in this definition: every sample stays zero.
    for (uint32_t sample = 0; sample < ChickenAnimEventHandler::kSampleCount; ++sample) {
        EXPECT_EQ(cache.GetSampleDistance(sample), 0.0f) << sample;
        EXPECT_EQ(cache.GetSampleTime(sample), 0.0f) << sample;
    }
    // Sample 5 is one past the last of the five and reads as zero.
    EXPECT_EQ(cache.GetSampleDistance(5), 0.0f);
    cache.Release();
    // Releasing the cache does not replace this call: the identifiers are shared by the process
    // and would still hold this definition's ids in the next test.
    AnimNetworkIds::UnbindChicken();
}

// A name the definition lacks resolves to 0xFFFF: its flag is skipped and
// listed, once per path, and every other flag is still set.
TEST(ChickenAnimEventHandler, AFlagWhoseNodeIsMissingIsSkippedAndListedOnce)
{
    NameTableDefinition definition(ChickenNames({"Idle|_20001_Idle", "Sleep"}));
    ASSERT_NE(definition.get(), nullptr);
    ChickenAnimEventHandler cache;
    // Capturing starts before Initialise, since that call writes the message about missing nodes.
    testing::internal::CaptureStderr();
    cache.Initialise(definition.get());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AnimNetworkIds::ChickenNode_Idle__20001_Idle, AnimNetworkIds::kMissingNodeID);
    // The idle path carries 13 flags in the test above, yet it appears once here.
    EXPECT_EQ(cache.GetSkippedNodePaths(), (std::vector<std::string>{"Idle|_20001_Idle", "Sleep"}));
    EXPECT_NE(log.find("their flags are skipped: Idle|_20001_Idle, Sleep"), std::string::npos) << log;
    EXPECT_EQ(FlagsOf(cache, 9), std::vector<uint32_t>{ChickenAnimEventHandler::kPaceBegin});
    // Every node is searched, so a skipped flag cannot have landed on some other node, such as one
    // reached by a wrapped index.
    for (uint32_t node = 0; node < 82; ++node) {
        const std::vector<uint32_t> flags = FlagsOf(cache, node);
        EXPECT_EQ(std::count(flags.begin(), flags.end(), ChickenAnimEventHandler::kIdle), 0) << node;
        EXPECT_EQ(std::count(flags.begin(), flags.end(), ChickenAnimEventHandler::kSleepBegin), 0) << node;
    }
    cache.Release();

    // Initialised again without a definition: the identifiers are let go.
    cache.Initialise(nullptr);
    // A second Initialise starts a new list, so the paths skipped the first time must not linger.
    EXPECT_TRUE(cache.GetSkippedNodePaths().empty());
    cache.Release();
    AnimNetworkIds::UnbindChicken();
}

} // namespace
