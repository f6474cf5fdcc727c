// The main network cache: its flags over a definition holding the main
// table's names (every node an empty slot), and its samples, speeds and
// strike data over a small generated network with generated clips loaded
// through the engine.

#include "TumboNetworkCache.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkIdsMain.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "KinetraMessagePresets.h"
#include "MainNetworkFixture.h"
#include "NameTableDefinition.h"
#include "TavFile.h"
#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using AnimTesting::ClipNodeSpec;
using AnimTesting::EventSpec;
using AnimTesting::LoadedMainNetwork;
using AnimTesting::MainNetworkSettings;
using AnimTesting::NameTableDefinition;
using AnimTesting::NameTableDefinitionSettings;

namespace {

constexpr const char* kNoAnimation = "PhysicsStates|Physics|NoAnimation|SetNonPhysicsTransforms1";

uint32_t MainIndexOf(const std::string& path)
{
    for (uint32_t i = 0; i < AnimNetworkIds::kMainNodeCount; ++i)
        if (path == AnimNetworkIds::MainNodeNames[i].CStr())
            return i;
    ADD_FAILURE() << "not in the main table: " << path;
    return 0;
}

bool HasFlag(const AnimNetworkCache& cache, uint32_t node, uint32_t flag)
{
    return TestAnimationStateFlag(cache.GetNodeFlags(node), flag);
}

// The file layer over an empty temporary folder (set-up reads its message
// presets through it and finds none).
class EmptyFileSystem
{
public:
    EmptyFileSystem()
    {
        TavFile::SetResourceDirectory(m_temp.Path().c_str());
        TavFile::InitialiseFileSystem();
    }
    ~EmptyFileSystem() { TavFile::ShutdownFileSystem(); }

private:
    tavtest::TempDir m_temp;
};

// The main table's names, each under its own index as identifier, in a
// definition of `nodeCount` node slots; `moved` names go under other ids
// and `dropped` ones are left out.
NameTableDefinitionSettings MainNames(uint32_t nodeCount, const std::vector<std::string>& dropped = {},
                                      const std::vector<std::pair<std::string, uint32_t>>& moved = {})
{
    NameTableDefinitionSettings settings;
    settings.nodeCount = nodeCount;
    for (uint32_t i = 0; i < AnimNetworkIds::kMainNodeCount; ++i) {
        const std::string name = AnimNetworkIds::MainNodeNames[i].CStr();
        if (std::find(dropped.begin(), dropped.end(), name) != dropped.end())
            continue;
        uint32_t id = i;
        for (const auto& [path, to] : moved)
            if (path == name)
                id = to;
        settings.nodeNames.push_back({id, name});
    }
    settings.messageNames = std::vector<KinetraTools::StringEntry>{{0, "Invalid"}};
    return settings;
}

class TumboNetworkCacheFlags : public ::testing::Test
{
protected:
    EmptyFileSystem files;
    TumboNetworkCache cache;
    void TearDown() override
    {
        cache.Release();
        AnimNetworkIds::UnbindMain();
    }
};

} // namespace

TEST_F(TumboNetworkCacheFlags, CountsNamesAndTheBitOfEachFlag)
{
    EXPECT_EQ(cache.GetNumNodeFlagSets(), 3684u);
    EXPECT_EQ(cache.GetNumJointSamples(), 229u);
    EXPECT_EQ(cache.GetNumFlags(), 134u);
    EXPECT_STREQ(cache.GetFlagName(0), "PHYSICS_ACTIVE");
    EXPECT_STREQ(cache.GetFlagName(41), "OUT_OF_ACTION");
    EXPECT_STREQ(cache.GetFlagName(133), "PHYSICS_TELEPORT");
    EXPECT_STREQ(cache.GetFlagName(134), "");

    // Flag i is bit i % 8 of byte i / 8.
    uint8_t set[32] = {};
    for (uint32_t flag : {0u, 7u, 8u, 41u, 130u, 255u}) {
        std::memset(set, 0, sizeof set);
        set[flag / 8] = static_cast<uint8_t>(1u << (flag % 8));
        for (uint32_t other = 0; other < 256; ++other)
            EXPECT_EQ(TestAnimationStateFlag(set, other), other == flag) << flag << " " << other;
    }
}

TEST_F(TumboNetworkCacheFlags, EachNodeCarriesItsFlagsAndTwoFlagsSitNowhere)
{
    NameTableDefinition definition(MainNames(3684));
    ASSERT_NE(definition.get(), nullptr);
    cache.Initialise(definition.get());
    EXPECT_TRUE(cache.GetSkippedNodePaths().empty());

    // One node, three flags: 40, 41 and 130, and nothing else.
    const uint8_t* noAnimation = cache.GetNodeFlags(MainIndexOf(kNoAnimation));
    for (uint32_t byte = 0; byte < 32; ++byte) {
        const uint8_t expected = byte == 5 ? 0x03 : byte == 16 ? 0x04 : 0x00;
        EXPECT_EQ(noAnimation[byte], expected) << "byte " << byte;
    }
    struct Row
    {
        const char* path;
        std::vector<uint32_t> flags;
    };
    const Row rows[] = {
        {"AnimationStates|Walk|BlendN1", {WALKING, LOCOMOTION, IS_LOCOMOTING}},
        {"PhysicsStates|Physics|Tickle|SetNonPhysicsTransforms1", {OUT_OF_ACTION, USEPHYSICSFACE}},
        {"PhysicsStates|Physics|FollowAnimation|HK_FullBody|TumboDrive|Grouper", {FOLLOW_ANIMATION_HK_FULLBODY}},
        {"AnimationStates|Routines|ScrubFloor|ScrubFloor|_01200_ScrubFloor", {CLEANING_IDLE, SCRUB_FLOOR}},
        {"DeflectRight|Deflect_Right1|Blend2_1", {DEFLECT_RIGHT}},
        {"PhysicsStates|Physics|PhysicsTeleport|HardKeyFrame1", {PHYSICS_TELEPORT}},
    };
    for (const Row& row : rows) {
        const uint32_t node = MainIndexOf(row.path);
        for (uint32_t flag = 0; flag < 256; ++flag)
            EXPECT_EQ(HasFlag(cache, node, flag),
                      std::find(row.flags.begin(), row.flags.end(), flag) != row.flags.end())
                << row.path << " flag " << flag;
    }

    // Every flag but 0 and 1 (by node type, and these nodes are empty
    // slots), 50 and 131 sits on some node; 50 and 131 on none.
    std::vector<bool> seen(256, false);
    for (uint32_t node = 0; node < 3684; ++node)
        for (uint32_t flag = 0; flag < 256; ++flag)
            if (HasFlag(cache, node, flag))
                seen[flag] = true;
    for (uint32_t flag = 0; flag < 256; ++flag) {
        const bool expected = flag < 134 && flag != PHYSICS_ACTIVE && flag != SOMATRA_ACTIVE &&
                              flag != TRAMPOLINE_JUMP_START && flag != X_POSE;
        EXPECT_EQ(seen[flag], expected) << GetAnimationStateFlagName(flag) << " (" << flag << ")";
    }
}

TEST_F(TumboNetworkCacheFlags, AMissingOrOutOfRangeNodeWritesNothingAndIsListedOnce)
{
    // The definition lacks the NoAnimation node (three flags) and holds the
    // jog blend past the main table's 3684 nodes.
    NameTableDefinition definition(
        MainNames(5000, {kNoAnimation}, {{"AnimationStates|Jog|BlendN1", 4000}}));
    ASSERT_NE(definition.get(), nullptr);
    cache.Initialise(definition.get());
    EXPECT_EQ(AnimNetworkIds::MainNode_PhysicsStates_Physics_NoAnimation_SetNonPhysicsTransforms1, 0xFFFF);
    EXPECT_EQ(AnimNetworkIds::MainNode_AnimationStates_Jog_BlendN1, 4000);

    bool noAnimationSeen = false;
    bool tPoseSeen = false;
    uint32_t jogging = 0;
    for (uint32_t node = 0; node < 3684; ++node) {
        noAnimationSeen = noAnimationSeen || HasFlag(cache, node, NO_ANIMATION);
        tPoseSeen = tPoseSeen || HasFlag(cache, node, T_POSE);
        jogging += HasFlag(cache, node, JOGGING) ? 1 : 0;
    }
    EXPECT_FALSE(noAnimationSeen);
    EXPECT_FALSE(tPoseSeen);
    // Out of action still shows on its other nodes; jogging only on the
    // node in range.
    EXPECT_TRUE(HasFlag(cache, MainIndexOf("PhysicsStates|Physics|Brace|SetNonPhysicsTransforms1"), OUT_OF_ACTION));
    EXPECT_EQ(jogging, 1u);
    EXPECT_TRUE(HasFlag(cache, MainIndexOf("AnimationStates|Idle_To_Jog|Switch1"), JOGGING));
    for (uint32_t byte = 0; byte < 32; ++byte)
        EXPECT_EQ(cache.GetNodeFlags(4000)[byte], 0);

    const auto& skipped = cache.GetSkippedNodePaths();
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), std::string(kNoAnimation)), 1);
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), std::string("AnimationStates|Jog|BlendN1")), 1);
}

// ---- Samples, speeds and strike data over generated clips.

namespace {

// The clips' trajectories are quantised: about a millimetre.
constexpr float kTolerance = 2e-3f;

ClipNodeSpec Clip(const std::string& path, float duration, QMP::Vector3 travel, std::vector<EventSpec> tracks = {})
{
    return ClipNodeSpec{path, duration, travel, std::move(tracks)};
}

const char* const kPalmClips[] = {"VeryBumbloDeflect_Bottom_R",    "VeryBumbloDeflect_BottomFront",
                                  "VeryBumbloDeflect_Mid_R",       "VeryBumbloDeflect_Front_R_v2",
                                  "VeryBumbloDeflect_TopCorner_R", "VeryBumbloDeflect_Top_R_v2"};

MainNetworkSettings MathsNetwork()
{
    MainNetworkSettings settings;
    auto& c = settings.clips;
    c.push_back(Clip("AnimationStates|Walk|_02001_Walk", 2.0f, {0.6f, 0.4f, 1.6f}));
    c.push_back(Clip("AnimationStates|Jog|_03001_Jog", 1.0f, {0.0f, 0.0f, 3.0f}));
    c.push_back(Clip("AnimationStates|Fighting|Fighting|Idle|_15230_Shuffle_Forwards", 1.0f, {0.0f, 0.0f, 0.5f}));
    c.push_back(Clip("AnimationStates|Fighting|Fighting|Idle|_15233_Shuffle_Right", 1.0f, {0.4f, 0.0f, 0.0f}));
    c.push_back(Clip("AnimationStates|Fighting|Fighting|Idle|_15231_Shuffle_Backwards", 2.0f, {0.0f, 0.0f, -1.2f}));
    c.push_back(Clip("AnimationStates|Fighting|Fighting|Idle|_15232_Shuffle_Left", 1.0f, {-0.3f, 0.0f, 0.0f}));
    c.push_back(Clip("AnimationStates|Fighting|Fighting|Idle|_15229_Jog_WithArmsUp", 1.0f, {0.0f, 0.0f, 2.5f}));
    for (const char* palm : kPalmClips)
        c.push_back(Clip(std::string("AnimationStates|Routines|Deflect|Deflect|BumbloRight|") + palm, 2.0f, {},
                         {{26, {{0.3f, 0.1f}}}}));
    // Entries 41 and 46: a walk-to-idle stop, plain and mirrored.
    const std::vector<EventSpec> stops = {{0, {{0.25f, 0.1f}, {0.5f, 0.1f}, {0.75f, 0.1f}}}};
    c.push_back(Clip("AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01105_WalkToIdle_L180_LF", 2.0f,
                     {1.0f, 0.0f, 2.0f}, stops));
    c.push_back(Clip("AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01106_WalkToIdle_L0_RF", 2.0f,
                     {1.0f, 0.0f, 2.0f}, stops));
    // Entry 128: the left hand at event 1.
    c.push_back(Clip("AnimationStates|Idle|Spin|Start_Spin|_16101_Roundabout_Spin_Start", 1.0f, {},
                     {{0, {{0.1f, 0.1f}, {0.5f, 0.1f}}}}));
    // Entries 174 and 175, and the jab's strike data: contact at 0.6 of a
    // two-second clip, a hit window 0.2 of the clip long.
    c.push_back(Clip("AnimationStates|Fighting|Fighting|Action|_15003_PunchBag_Punch_Jab_Left", 2.0f,
                     {0.0f, 0.0f, 1.0f}, {{0, {{0.1f, 0.2f}}}, {26, {{0.6f, 0.1f}}}, {64, {{0.55f, 0.2f}}}}));
    c.push_back(Clip("AnimationStates|Routines|Deflect|Deflect|SpecialRight|_190019_Oneshot_BackFist", 1.0f, {},
                     {{26, {{0.5f, 0.1f}}}}));
    settings.physicalNodes = {"PhysicsStates|Physics|FollowAnimation|HK_FullBody|TumboDrive|Grouper"};
    settings.behaviourNodes = {"PhysicsStates|Physics|Tickle|TickleBehaviour"};
    return settings;
}

AnimNetworkCache* MakeTumboCache()
{
    return new TumboNetworkCache();
}

QMP::Vector3 HipJoint(const char* joint)
{
    return QMP::Vector3(0.0f, 1.0f, 0.0f) + AnimTesting::JointOffset(joint);
}

void ExpectVector(const QMP::Vector3& actual, const QMP::Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

class TumboNetworkCacheMaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cache = dynamic_cast<const TumboNetworkCache*>(network.Cache());
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override { AnimNetworkIds::UnbindMain(); }

    LoadedMainNetwork network{MathsNetwork(), MakeTumboCache};
    const TumboNetworkCache* cache = nullptr;
};

} // namespace

TEST_F(TumboNetworkCacheMaths, TurnRadiiAndFightingSpeedsComeFromTheClipsGroundMotion)
{
    // Ground distance only: the walk's rise of 0.4 m does not count.
    const float walkSpeed = std::sqrt(0.6f * 0.6f + 1.6f * 1.6f) / 2.0f;
    EXPECT_NEAR(cache->GetWalkTurnRadius(), walkSpeed / 4.712389f, kTolerance);
    EXPECT_NEAR(cache->GetJogTurnRadius(), 3.0f / 6.2831855f, kTolerance);
    EXPECT_EQ(cache->GetWalkTurnRate(), 4.712389f);
    EXPECT_EQ(cache->GetJogTurnRate(), 6.2831855f);
    // (0.5 + 0.4 + 1.2 + 0.3) m over (1 + 1 + 2 + 1) s.
    EXPECT_NEAR(cache->GetFightShuffleSpeed(), 2.4f / 5.0f, kTolerance);
    EXPECT_NEAR(cache->GetFightJogSpeed(), 2.5f, kTolerance);
    EXPECT_EQ(TumboNetworkCache::FromDefinition(network.Definition()), cache);
    EXPECT_EQ(TumboNetworkCache::FromDefinition(nullptr), nullptr);
}

TEST_F(TumboNetworkCacheMaths, SixEqualHitTimesGiveTheMeanTimesOnePointZeroZeroZeroTwo)
{
    const DeflectPalmTargets& palms = cache->GetDeflectPalmTargets();
    const float hit = 0.3f * 2.0f;
    EXPECT_NEAR(palms.meanHitTime, 1.0002f * hit, 1e-6f);
    for (uint32_t i = 0; i < DeflectPalmTargets::kCount; ++i)
        ExpectVector(palms.positions[i], HipJoint("rt_middle_a"), kPalmClips[i]);
}

TEST_F(TumboNetworkCacheMaths, SamplesTakeTheirEventsWindowsAndAbsentClipsReadZero)
{
    // 41: the root from event 0 (0.5 s) to event 2 (1.5 s) of a stop moving
    // (1, 0, 2) m in 2 s; 46: the same mirrored.
    ExpectVector(cache->GetCachedJointPosition(41), {0.5f, 0.0f, 1.0f}, "entry 41");
    EXPECT_NEAR(cache->GetCachedJointOrientation(41).w, 1.0f, kTolerance);
    EXPECT_NEAR(cache->GetCachedJointSampleTime(41), 1.0f, kTolerance);
    ExpectVector(cache->GetCachedJointPosition(46), {-0.5f, 0.0f, 1.0f}, "entry 46");
    EXPECT_NEAR(cache->GetCachedJointOrientation(46).w, -1.0f, kTolerance);

    // 128: the left hand at event 1 (0.5 s).
    ExpectVector(cache->GetCachedJointPosition(128), HipJoint("lf_hand"), "entry 128");
    EXPECT_NEAR(cache->GetCachedJointSampleTime(128), 0.5f, kTolerance);

    // 174: the jab's root from its first event (0.2 s) to the contact
    // (1.2 s); 175: the hand at the contact.
    ExpectVector(cache->GetCachedJointPosition(174), {0.0f, 0.0f, 0.5f}, "entry 174");
    EXPECT_NEAR(cache->GetCachedJointSampleTime(174), 1.0f, kTolerance);
    ExpectVector(cache->GetCachedJointPosition(175), HipJoint("lf_hand"), "entry 175");
    EXPECT_NEAR(cache->GetCachedJointSampleTime(175), 1.2f, kTolerance);

    // Entry 0, and entries whose clips the network lacks (104 keeps its clip
    // name; 125-127 the investigation clips): every component zero, the
    // orientation's w included.
    for (uint32_t entry : {0u, 104u, 125u, 126u, 127u, 194u, 228u}) {
        const QMP::Vector3& p = cache->GetCachedJointPosition(entry);
        const QMP::Quat& q = cache->GetCachedJointOrientation(entry);
        EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) << entry;
        EXPECT_TRUE(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) << entry;
        EXPECT_EQ(cache->GetCachedJointSampleTime(entry), 0.0f) << entry;
    }
    const auto& skipped = cache->GetSkippedNodePaths();
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(),
                         std::string("AnimationStates|Jog_To_Hide|Jog_To_Hide_RF|_16705_ScrambleToHide_R90_LF")),
              1);
}

TEST_F(TumboNetworkCacheMaths, StrikeDataTakesTheContactEventAndTheHitWindowAsStored)
{
    MoveStrikeData move;
    ASSERT_TRUE(cache->ComputeMoveStrikeData("_15003_PunchBag_Punch_Jab_Left", "lf_hand", move));
    EXPECT_NEAR(move.hitTime, 1.2f, kTolerance);
    // A fraction of the clip, not multiplied by its two seconds.
    EXPECT_NEAR(move.hitWindowLength, 0.2f, 1e-6f);
    ExpectVector(move.strikeOffset, HipJoint("lf_hand") + QMP::Vector3(0.0f, 0.0f, 0.5f), "strike offset");
    EXPECT_NEAR(move.rootOrientation.w, 1.0f, kTolerance);

    MoveStrikeData untouched;
    untouched.hitTime = 9.0f;
    EXPECT_FALSE(cache->ComputeMoveStrikeData("_15006_PunchBag_Punch_Hard_Right", "rt_hand", untouched));
    EXPECT_FALSE(cache->ComputeMoveStrikeData("_15003_PunchBag_Punch_Jab_Left", "tail", untouched));
    EXPECT_EQ(untouched.hitTime, 9.0f);

    SpecialStrikePoint point;
    ASSERT_TRUE(cache->ComputeSpecialStrikePoint("_190019_Oneshot_BackFist", "rt_hand", nullptr, point));
    EXPECT_NEAR(point.hitTime, 0.5f, kTolerance);
    ExpectVector(point.position, HipJoint("rt_hand"), "one joint");
    ASSERT_TRUE(cache->ComputeSpecialStrikePoint("_190019_Oneshot_BackFist", "rt_hand", "lf_hand", point));
    ExpectVector(point.position, (HipJoint("rt_hand") + HipJoint("lf_hand")) * 0.5f, "midpoint");
}

TEST_F(TumboNetworkCacheMaths, PhysicalAndBehaviourNodesCarryFlagsZeroAndOne)
{
    const AnimNetworkDef* def = network.Definition();
    const uint32_t grouper = AnimNetworkIds::MainNode_PhysicsStates_Physics_FollowAnimation_HK_FullBody_TumboDrive_Grouper;
    const uint32_t behaviour = AnimNetworkIds::MainNode_PhysicsStates_Physics_Tickle_TickleBehaviour;
    const uint32_t walk = AnimNetworkIds::MainNodeIDs[MainIndexOf("AnimationStates|Walk|_02001_Walk")];
    ASSERT_LT(grouper, def->GetNetworkDef()->getNumNodeDefs());
    ASSERT_LT(behaviour, def->GetNetworkDef()->getNumNodeDefs());
    EXPECT_TRUE(HasFlag(*cache, grouper, PHYSICS_ACTIVE));
    EXPECT_FALSE(HasFlag(*cache, grouper, SOMATRA_ACTIVE));
    EXPECT_TRUE(HasFlag(*cache, grouper, FOLLOW_ANIMATION_HK_FULLBODY));
    EXPECT_TRUE(HasFlag(*cache, behaviour, PHYSICS_ACTIVE));
    EXPECT_TRUE(HasFlag(*cache, behaviour, SOMATRA_ACTIVE));
    EXPECT_TRUE(HasFlag(*cache, behaviour, TICKLE));
    EXPECT_FALSE(HasFlag(*cache, walk, PHYSICS_ACTIVE));
    EXPECT_FALSE(HasFlag(*cache, walk, SOMATRA_ACTIVE));
}

namespace {

// Records the cache it is handed and the jab's hit time computed from it.
class RecordingStrikeWriter final : public TumboNetworkCache::StrikeDataTarget {
public:
    void WriteStrikeData(const TumboNetworkCache& cache) override
    {
        saw = &cache;
        MoveStrikeData jab;
        if (cache.ComputeMoveStrikeData("_15003_PunchBag_Punch_Jab_Left", "lf_hand", jab))
            jabHit = jab.hitTime;
    }
    const TumboNetworkCache* saw = nullptr;
    float jabHit = 0.0f;
};

} // namespace

// Set-up reads the presets from the main bundle's folder and hands itself to
// the installed strike-data writer, which can already sample the clips.
TEST(TumboNetworkCacheSetUp, ReadsThePresetsAndCallsTheStrikeDataWriter)
{
    KinetraMessagePresets::Reset();
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/" + "RuntimeNetwork/BumbloTumbo/KinetraMessagePresets.xml",
                     std::ios::binary);
    std::stringstream presets;
    presets << in.rdbuf();
    ASSERT_FALSE(presets.str().empty());

    RecordingStrikeWriter writer;
    TumboNetworkCache::SetStrikeDataTarget(&writer);
    {
        LoadedMainNetwork network(MathsNetwork(), MakeTumboCache);
        network.WriteResource(KinetraMessagePresets::kDefaultPath, presets.str());
        const AnimNetworkCache* cache = network.Cache();
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(writer.saw, cache);
        EXPECT_NEAR(writer.jabHit, 1.2f, kTolerance);
        EXPECT_NE(KinetraMessagePresets::Get(1).shotPartImpactMagnitude, 0.0f);
    }
    TumboNetworkCache::SetStrikeDataTarget(nullptr);
    AnimNetworkIds::UnbindMain();
    KinetraMessagePresets::Reset();
}

// The running network ORs the flag sets of its active nodes: with the
// NoAnimation node playing, 40, 41 and 130 show in the main and union sets,
// and nothing else.
TEST(TumboNetworkCacheRunning, AnActiveNodeSetsAllItsFlags)
{
    MainNetworkSettings settings;
    settings.clips.push_back(Clip(kNoAnimation, 1.0f, {}));
    {
        LoadedMainNetwork network(settings, MakeTumboCache);
        AnimNetworkDef* definition = network.Definition();
        ASSERT_NE(definition, nullptr);
        AnimNetworkInstance* instance = AnimNetworkInstance::create(definition, 0, nullptr);
        ASSERT_NE(instance, nullptr);
        instance->Update();
        instance->UpdateActiveNodeFlags();
        for (AnimNetworkInstance::FlagSet set : {AnimNetworkInstance::kMainFlags, AnimNetworkInstance::kAllFlags}) {
            for (uint32_t flag = 0; flag < 256; ++flag)
                EXPECT_EQ(instance->HasFlag(set, flag), flag == NO_ANIMATION || flag == OUT_OF_ACTION || flag == T_POSE)
                    << "set " << set << " flag " << flag;
        }
        AnimNetworkInstance::Destroy(instance);
    }
    AnimNetworkIds::UnbindMain();
}
