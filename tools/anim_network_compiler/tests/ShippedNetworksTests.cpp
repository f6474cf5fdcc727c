// The fourteen network bundles the build writes from content/networks: each
// loads through the runtime as the game loads it, every name of the game's
// tables resolves to the node or request of its own index, and each
// description's expectations hold on the network itself (the player's with
// its physics rig and behaviour character standing on the ground).

#include "AnimNetworkBinding.h"
#include "AnimNetworkIdsBallGun.h"
#include "AnimNetworkIdsBelt.h"
#include "AnimNetworkIdsBumbloTumboNIS.h"
#include "AnimNetworkIdsCherryTree.h"
#include "AnimNetworkIdsChest001.h"
#include "AnimNetworkIdsChest002.h"
#include "AnimNetworkIdsChest003.h"
#include "AnimNetworkIdsChest004.h"
#include "AnimNetworkIdsChicken.h"
#include "AnimNetworkIdsMain.h"
#include "AnimNetworkIdsMentor.h"
#include "AnimNetworkIdsSandbag.h"
#include "AnimNetworkIdsSquirrel.h"
#include "AnimNetworkIdsTrampoline.h"
#include "BipedWorld.h"
#include "NetworkCompiler.h"

#include "AnimNetworkCache.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "AnimNetworkTypeManager.h"
#include "PhysXUtils.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include "KR/AnimSource.h"
#include "KR/AttribAddress.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "QMP/Memory.h"

#include <yajl/yajl_tree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using AnimNetworkIds::AnimBindResult;

struct TypeRow
{
    const char* type;  // folder and bundle name
    const char* lists; // the name lists' name in content/networks
    const char* character;
    AnimBindResult (*bind)(const KR::NetworkDef&);
    std::span<const uint16_t> nodeIDs;
    std::span<const int32_t> requestIDs;
};

// In the game's type order.
const TypeRow kTypes[] = {
    {"BumbloTumbo", "main", "biped", AnimNetworkIds::BindMain, AnimNetworkIds::MainNodeIDs,
     AnimNetworkIds::MainRequestIDs},
    {"Sandbag", "sandbag", "object", AnimNetworkIds::BindSandbag, AnimNetworkIds::Sandbag::nodeID,
     AnimNetworkIds::Sandbag::requestID},
    {"CherryTree", "cherrytree", "object", AnimNetworkIds::BindCherryTree, AnimNetworkIds::CherryTreeNodeIDs,
     AnimNetworkIds::CherryTreeRequestIDs},
    {"Trampoline", "trampoline", "object", AnimNetworkIds::BindTrampoline, AnimNetworkIds::Trampoline::nodeID,
     AnimNetworkIds::Trampoline::requestID},
    {"Chicken", "chicken", "chicken", AnimNetworkIds::BindChicken, AnimNetworkIds::ChickenNodeIDs,
     AnimNetworkIds::ChickenRequestIDs},
    {"Squirrel", "squirrel", "squirrel", AnimNetworkIds::BindSquirrel, AnimNetworkIds::Squirrel::nodeID,
     AnimNetworkIds::Squirrel::requestID},
    {"BumbloTumboNIS", "bumblotumbonis", "biped", AnimNetworkIds::BindBumbloTumboNIS,
     AnimNetworkIds::BumbloTumboNIS::nodeID, AnimNetworkIds::BumbloTumboNIS::requestID},
    {"Mentor", "mentor", "biped", AnimNetworkIds::BindMentor, AnimNetworkIds::Mentor::nodeID,
     AnimNetworkIds::Mentor::requestID},
    {"BallGun", "ballgun", "ballgun", AnimNetworkIds::BindBallGun, AnimNetworkIds::BallGunNodeIDs,
     AnimNetworkIds::BallGunRequestIDs},
    {"Belt", "belt", "object", AnimNetworkIds::BindBelt, AnimNetworkIds::BeltNodeIDs,
     AnimNetworkIds::BeltRequestIDs},
    {"Chest_001", "chest", "object", AnimNetworkIds::BindChest001, AnimNetworkIds::Chest001NodeIDs,
     AnimNetworkIds::Chest001RequestIDs},
    {"Chest_002", "chest", "object", AnimNetworkIds::BindChest002, AnimNetworkIds::Chest002NodeIDs,
     AnimNetworkIds::Chest002RequestIDs},
    {"Chest_003", "chest", "object", AnimNetworkIds::BindChest003, AnimNetworkIds::Chest003NodeIDs,
     AnimNetworkIds::Chest003RequestIDs},
    {"Chest_004", "chest", "object", AnimNetworkIds::BindChest004, AnimNetworkIds::Chest004NodeIDs,
     AnimNetworkIds::Chest004RequestIDs},
};

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A cache that only reads the definition (no flags, no samples).
class ReadingCache final : public AnimNetworkCache
{
public:
    explicit ReadingCache(uint32_t nodes) : m_nodes(nodes) {}
    uint32_t GetNumNodeFlagSets() const override { return m_nodes; }
    uint32_t GetNumJointSamples() const override { return 0; }
    uint32_t GetNumFlags() const override { return 0; }

protected:
    void OnInitialise() override {}
    void OnRelease() override {}

private:
    uint32_t m_nodes;
};

class AllTypes final : public AnimNetworkTypeManager
{
public:
    AllTypes()
    {
        for (const TypeRow& row : kTypes)
        {
            m_folders.push_back(std::string("Media/RuntimeNetwork/") + row.type + "/");
            m_files.push_back(std::string(row.type) + ".qmb");
        }
    }
    int32_t GetNumTypes() const override { return static_cast<int32_t>(m_folders.size()); }
    const char* GetFolder(int32_t type) const override { return m_folders[static_cast<size_t>(type)].c_str(); }
    const char* GetBundleFileName(int32_t type) const override { return m_files[static_cast<size_t>(type)].c_str(); }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t type) override
    {
        return new ReadingCache(static_cast<uint32_t>(kTypes[static_cast<size_t>(type)].nodeIDs.size()));
    }

private:
    std::vector<std::string> m_folders;
    std::vector<std::string> m_files;
};

// ---------------------------------------------------------------------------
// Expectations, read from the type's description.

struct Step
{
    std::string request;
    std::vector<std::pair<std::string, float>> parameters;
    std::string active;
    bool inactive = false; // the step waits for the node to stop being active
    // The step (also, or with no node only) waits for this markup event among
    // the root's sampled events: the track's and the event's user values, -1
    // for any.
    bool waitsForEvent = false;
    int32_t event[2] = {-1, -1};
    uint32_t frames = 0;
};

struct Expectation
{
    std::string name;
    std::vector<Step> steps;
};

struct ExpectationTreeDeleter
{
    void operator()(yajl_val v) const { yajl_tree_free(v); }
};

// The records of a game data file's list (a file under content/), each as
// its string and integer fields by name (integers written out); empty when
// the file or the list is missing.
using ContentRecord = std::map<std::string, std::string>;
std::vector<ContentRecord> contentRecords(const char* file, const char* list)
{
    const std::string text = readText(std::string(TAV_SOURCE_DIR) + "/content/" + file);
    char message[256] = {};
    std::unique_ptr<yajl_val_s, ExpectationTreeDeleter> tree(yajl_tree_parse(text.c_str(), message, sizeof message));
    EXPECT_TRUE(tree) << file << ": " << message;
    const char* path[] = {list, nullptr};
    yajl_val records = tree ? yajl_tree_get(tree.get(), path, yajl_t_array) : nullptr;
    std::vector<ContentRecord> out;
    for (size_t i = 0; records && i < records->u.array.len; ++i)
    {
        yajl_val r = records->u.array.values[i];
        ContentRecord fields;
        for (size_t k = 0; YAJL_IS_OBJECT(r) && k < r->u.object.len; ++k)
        {
            yajl_val v = r->u.object.values[k];
            if (YAJL_IS_STRING(v))
                fields[r->u.object.keys[k]] = YAJL_GET_STRING(v);
            else if (YAJL_IS_INTEGER(v))
                fields[r->u.object.keys[k]] = std::to_string(YAJL_GET_INTEGER(v));
        }
        out.push_back(std::move(fields));
    }
    return out;
}

std::vector<Expectation> readExpectations(const std::string& type)
{
    const std::string text = readText(std::string(ANIM_NETWORK_CONTENT_DIR) + "/" + type + ".json");
    char message[256] = {};
    std::unique_ptr<yajl_val_s, ExpectationTreeDeleter> tree(yajl_tree_parse(text.c_str(), message, sizeof message));
    std::vector<Expectation> out;
    const char* path[] = {"expectations", nullptr};
    yajl_val list = tree ? yajl_tree_get(tree.get(), path, yajl_t_array) : nullptr;
    for (size_t i = 0; list && i < list->u.array.len; ++i)
    {
        yajl_val e = list->u.array.values[i];
        Expectation expectation;
        const char* name[] = {"name", nullptr};
        expectation.name = YAJL_GET_STRING(yajl_tree_get(e, name, yajl_t_string));
        const char* stepsPath[] = {"steps", nullptr};
        yajl_val steps = yajl_tree_get(e, stepsPath, yajl_t_array);
        for (size_t k = 0; steps && k < steps->u.array.len; ++k)
        {
            yajl_val s = steps->u.array.values[k];
            Step step;
            const char* request[] = {"request", nullptr};
            const char* active[] = {"active", nullptr};
            const char* frames[] = {"frames", nullptr};
            const char* set[] = {"set", nullptr};
            if (yajl_val r = yajl_tree_get(s, request, yajl_t_string))
                step.request = YAJL_GET_STRING(r);
            const char* inactive[] = {"inactive", nullptr};
            const char* event[] = {"event", nullptr};
            if (yajl_val v = yajl_tree_get(s, event, yajl_t_array); v && v->u.array.len == 2)
            {
                step.waitsForEvent = true;
                for (size_t m = 0; m < 2; ++m)
                    step.event[m] = static_cast<int32_t>(YAJL_GET_INTEGER(v->u.array.values[m]));
            }
            if (yajl_val n = yajl_tree_get(s, inactive, yajl_t_string))
            {
                step.active = YAJL_GET_STRING(n);
                step.inactive = true;
            }
            else if (yajl_val a = yajl_tree_get(s, active, yajl_t_string))
                step.active = YAJL_GET_STRING(a);
            step.frames = static_cast<uint32_t>(YAJL_GET_INTEGER(yajl_tree_get(s, frames, yajl_t_number)));
            if (yajl_val p = yajl_tree_get(s, set, yajl_t_object))
                for (size_t m = 0; m < p->u.object.len; ++m)
                    step.parameters.emplace_back(p->u.object.keys[m],
                                                 static_cast<float>(YAJL_GET_DOUBLE(p->u.object.values[m])));
            expectation.steps.push_back(step);
        }
        out.push_back(expectation);
    }
    return out;
}

// Runs one expectation: each step's request is broadcast every frame (as a
// held request) until the step's node is active (or, for an "inactive" step,
// no longer active), for at most its frames.
// Answers the failing step's description, or "" when all held.
template <typename Frame>
std::string runExpectation(const Expectation& expectation, AnimNetworkInstance& instance, Frame frame)
{
    const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
    for (size_t k = 0; k < expectation.steps.size(); ++k)
    {
        const Step& step = expectation.steps[k];
        const std::string where = expectation.name + " step " + std::to_string(k) + ": ";
        const uint16_t node =
            step.active.empty() ? KR::kInvalidNodeID : def->getNodeIDFromNodeName(step.active.c_str());
        if (!step.active.empty() && node == KR::kInvalidNodeID)
            return where + "no node \"" + step.active + "\"";
        uint32_t message = KR::NetworkDef::kMessageIDNotFound;
        if (!step.request.empty())
        {
            message = def->getMessageIDFromMessageName(step.request.c_str());
            if (message == KR::NetworkDef::kMessageIDNotFound)
                return where + "no request \"" + step.request + "\"";
        }
        bool reached = false;
        bool sampled = !step.waitsForEvent;
        for (uint32_t f = 0; f < step.frames && !(reached && sampled); ++f)
        {
            for (const auto& [name, value] : step.parameters)
                instance.SetControlParameterFloat(def->getNodeIDFromNodeName(name.c_str()), value);
            if (message != KR::NetworkDef::kMessageIDNotFound)
                instance.BroadcastRequest(message, true);
            frame();
            reached = node == KR::kInvalidNodeID || instance.IsNodeActive(node) == (step.inactive ? 0 : 1);
            if (step.waitsForEvent)
            {
                instance.UpdateSampledEvents();
                sampled = sampled || instance.GetSampledEvents().Find(step.event[0], step.event[1], nullptr) != 0;
            }
        }
        if (!reached)
            return where + "\"" + step.active + (step.inactive ? "\" still active after " : "\" not active within ") +
                   std::to_string(step.frames) + " frames";
        if (!sampled)
            return where + "event (" + std::to_string(step.event[0]) + ", " + std::to_string(step.event[1]) +
                   ") not sampled within " + std::to_string(step.frames) + " frames";
    }
    return "";
}

class ShippedNetworksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
    }
    void TearDown() override
    {
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    AllTypes m_types;
};

TEST_F(ShippedNetworksTest, EveryTypeLoadsAndEveryNameResolvesToItsOwnIndex)
{
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_types), 0);
    for (size_t t = 0; t < std::size(kTypes); ++t)
    {
        const TypeRow& row = kTypes[t];
        SCOPED_TRACE(row.type);
        AnimNetworkDef* definition = TavKinetra::GetNetworkDefinition(static_cast<int32_t>(t));
        ASSERT_NE(definition, nullptr);
        const KR::NetworkDef& def = *definition->GetNetworkDef();
        const AnimBindResult result = row.bind(def);
        EXPECT_EQ(result.missingNodes, 0u);
        EXPECT_EQ(result.missingRequests, 0u);
        EXPECT_TRUE(result.HasEveryReadEntry());
        // Transitions a description adds come after the listed nodes.
        EXPECT_GE(def.getNumNodeDefs(), row.nodeIDs.size());
        EXPECT_EQ(result.definitionNodeCount, def.getNumNodeDefs());
        for (size_t i = 0; i < row.nodeIDs.size(); ++i)
            EXPECT_EQ(row.nodeIDs[i], i) << "node " << i;
        for (size_t i = 0; i < row.requestIDs.size(); ++i)
            EXPECT_EQ(row.requestIDs[i], static_cast<int32_t>(i)) << "request " << i;
    }
}

// The walk-to-idle clip the player's cache samples carries its foot-plant
// duration track (user value 0) with the events the cache's reader counts.
TEST_F(ShippedNetworksTest, TheWalkToIdleClipCarriesItsFootPlantEvents)
{
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_types), 0);
    AnimNetworkCache* cache = TavKinetra::GetNetworkDefinition(0)->GetCache();
    ASSERT_NE(cache, nullptr);
    const uint32_t node = 1977;
    ASSERT_STREQ(cache->GetNodeName(node),
                 "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01115_WalkToIdle_Footplant_L0_LF");
    const float duration = cache->GetNodeClipDuration(node);
    ASSERT_GT(duration, 0.0f);
    for (uint32_t event : {0u, 2u})
    {
        float start = -1.0f, length = -1.0f;
        EXPECT_TRUE(cache->GetDurationEvent(0, node, 0, event, start, length)) << event;
        EXPECT_GE(start, 0.0f);
        EXPECT_GT(length, 0.0f);
    }
    EXPECT_NEAR(cache->GetDurationEventTime(node, 0, 2), 0.6f, 0.02f);
}

// The deflect's specials are sampled where the game samples them: the right
// special's state, at its contact on track 26, for the point the minigame
// aims a special's ball at and the time the ball must take to get there.
// Each special the deflect data names makes its contact a moment into its
// swing, with its striking joint (the middle of both, for two) out ahead of
// the hips; every special the network holds marks one.
TEST_F(ShippedNetworksTest, TheDeflectSpecialsMeetTheirBallAheadOfTheBodyAMomentIntoTheSwing)
{
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_types), 0);
    AnimNetworkCache* cache = TavKinetra::GetNetworkDefinition(0)->GetCache();
    ASSERT_NE(cache, nullptr);
    const KR::NetworkDef& def = *TavKinetra::GetNetworkDefinition(0)->GetNetworkDef();
    constexpr const char* kSpecials = "AnimationStates|Routines|Deflect|Deflect|SpecialRight|";
    const std::vector<ContentRecord> records = contentRecords("Media/GlobalData/DeflectData.json", "Specials");
    ASSERT_FALSE(records.empty());
    for (ContentRecord special : records)
    {
        SCOPED_TRACE(special["Special"]);
        const uint16_t node = def.getNodeIDFromNodeName((kSpecials + special["KinetraPath"]).c_str());
        ASSERT_NE(node, KR::kInvalidNodeID);
        const float contact = cache->GetDurationEventTime(node, 26, 0);
        EXPECT_GT(contact, 0.2f);
        EXPECT_LT(contact, cache->GetNodeClipDuration(node) - 0.2f);
        QMP::Vector3 at, second, hips;
        QMP::Quat orientation;
        float time = 0.0f;
        ASSERT_TRUE(cache->SampleJointPoseAtTime(node, special["KinetraJoint"].c_str(), contact, 0, at, orientation, time));
        if (!special["KinetraJoint2"].empty())
        {
            ASSERT_TRUE(cache->SampleJointPoseAtTime(node, special["KinetraJoint2"].c_str(), contact, 0, second,
                                                     orientation, time));
            at = (at + second) * 0.5f;
        }
        ASSERT_TRUE(cache->SampleJointPoseAtTime(node, "Hip", contact, 0, hips, orientation, time));
        EXPECT_GT(at.z, hips.z + 0.12f) << at.x << ", " << at.y << ", " << at.z;
    }
    size_t specials = 0;
    for (uint32_t n = 0; n < def.getNumNodeDefs(); ++n)
    {
        const char* name = cache->GetNodeName(n);
        if (!name || std::string(name).rfind(kSpecials, 0) != 0 || cache->GetNodeClipDuration(n) <= 0.0f)
            continue;
        ++specials;
        EXPECT_GT(cache->GetDurationEventTime(n, 26, 0), 0.1f) << name;
    }
    EXPECT_EQ(specials, 23u);
}

// The game aims a deflection by the nine variants of its move, sampled from
// the main network where the game samples them: the hand (the forearm for the
// block) at the move's contact mark (event 1 of the main track for the palm,
// 2 for the skilled moves). For the aim to invert them, the forward variants
// rise in height from low to high and, at every height, the angle round the
// body goes one way from out through forward to across (the palm's about the
// upper spine, from its forward axis; the others' about the root, from its
// side axis); and each move takes a moment to reach its contact.
TEST_F(ShippedNetworksTest, TheDeflectionsSampleNineDistinctContactsWhereTheGameAimsThem)
{
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_types), 0);
    AnimNetworkCache* cache = TavKinetra::GetNetworkDefinition(0)->GetCache();
    ASSERT_NE(cache, nullptr);
    const KR::NetworkDef& def = *TavKinetra::GetNetworkDefinition(0)->GetNetworkDef();
    struct Grid
    {
        const char* folder;
        const char* joint;
        uint32_t contact;
        bool aboutSpine;     // the palm's angle is about the upper spine, z over the level length
        const char* nine[9]; // rows low, middle, high of columns out, forward, across
    };
    const Grid grids[] = {
        {"DeflectLeft|Deflect_Left|", "rt_middle_a", 1, true,
         {"Bumblo_palm_out_low", "Bumblo_palm_forward_low", "Bumblo_palm_across_low", "Bumblo_palm_out_mid",
          "Bumblo_palm_forward_mid", "Bumblo_palm_across_mid", "Bumblo_palm_out_high", "Bumblo_palm_forward_high",
          "Bumblo_palm_across_high"}},
        {"AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|", "rt_middle_a", 2, false,
         {"_190025_TumboFist_Out_Low", "_190022_TumboFist_Forward_Low", "_190028_TumboFist_Across_Low",
          "_190023_TumboFist_Out_Mid", "_190020_TumboFist_Forward_Mid", "_190026_TumboFist_Across_Mid",
          "_190024_TumboFist_Out_High", "_190021_TumboFist_Forward_High", "_190027_TumboFist_Across_High"}},
        {"AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|", "rt_middle_a", 2, false,
         {"_190062_TumboChop_Out_Low", "_190065_TumboChop_Forward_Low", "_190068_TumboChop_Across_Low",
          "_190060_TumboChop_Out_Mid", "_190063_TumboChop_Forward_Mid", "_190066_TumboChop_Across_Mid",
          "_190061_TumboChop_Out_High", "_190064_TumboChop_Forward_High", "_190067_TumboChop_Across_High"}},
        {"AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|", "lf_elbow_roll", 2, false,
         {"_190077_Block_Out_Low", "_190072_Block_Forwards_Low", "_190069_Block_Across_Low",
          "_190075_Block_Out_Mid", "_190074_Block_Forwards_Mid", "_190071_Block_Across_Mid",
          "_190076_Block_Out_High", "_190073_Block_Forwards_High", "_190070_Block_Across_High"}},
    };
    for (const Grid& grid : grids)
    {
        SCOPED_TRACE(grid.folder);
        QMP::Vector3 reference;
        if (grid.aboutSpine)
        {
            const uint16_t forward = def.getNodeIDFromNodeName((std::string(grid.folder) + grid.nine[4]).c_str());
            ASSERT_NE(forward, KR::kInvalidNodeID);
            QMP::Quat orientation;
            float time = 0.0f;
            ASSERT_TRUE(cache->SampleJointPoseAtTime(forward, "spine_hi", cache->GetDurationEventTime(forward, 0, 0),
                                                     0, reference, orientation, time));
        }
        QMP::Vector3 at[9];
        float angle[9];
        for (int v = 0; v < 9; ++v)
        {
            const std::string path = std::string(grid.folder) + grid.nine[v];
            SCOPED_TRACE(path);
            const uint16_t node = def.getNodeIDFromNodeName(path.c_str());
            ASSERT_NE(node, KR::kInvalidNodeID);
            const float contact = cache->GetDurationEventTime(node, 0, grid.contact);
            EXPECT_GT(contact, 0.15f);
            EXPECT_GT(contact, cache->GetDurationEventTime(node, 0, 0));
            QMP::Quat orientation;
            float time = 0.0f;
            ASSERT_TRUE(cache->SampleJointPoseAtTime(node, grid.joint, contact, 0, at[v], orientation, time));
            const float x = at[v].x - (grid.aboutSpine ? reference.x : 0.0f);
            const float z = at[v].z - (grid.aboutSpine ? reference.z : 0.0f);
            const float level = std::hypot(x, z);
            ASSERT_GT(level, 0.05f);
            angle[v] = std::asin(std::clamp((grid.aboutSpine ? z : x) / level, -1.0f, 1.0f));
        }
        EXPECT_GT(at[4].y, at[1].y + 0.08f);
        EXPECT_GT(at[7].y, at[4].y + 0.08f);
        for (int row = 0; row < 3; ++row)
        {
            SCOPED_TRACE(row);
            const float out = angle[3 * row], forward = angle[3 * row + 1], across = angle[3 * row + 2];
            // Forward lies between out and across, a tenth of a radian from each.
            EXPECT_GT((forward - out) * (across - forward), 0.0f);
            EXPECT_GT(std::fabs(forward - out), 0.1f);
            EXPECT_GT(std::fabs(across - forward), 0.1f);
        }
    }
}

// The squirrel's right turn is its left turn through a mirror node: over the
// same clip the two turn the root by the same angle, the other way round.
TEST_F(ShippedNetworksTest, TheSquirrelsMirroredTurnTurnsTheOtherWay)
{
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_types), 0);
    const int32_t squirrel = 5;
    ASSERT_EQ(std::string(kTypes[squirrel].type), "Squirrel");
    auto turn = [&](const char* request) {
        AnimNetworkInstance* instance =
            AnimNetworkInstance::create(TavKinetra::GetNetworkDefinition(squirrel), 0, nullptr);
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return 0.0;
        const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
        const uint32_t message = def->getMessageIDFromMessageName(request);
        EXPECT_NE(message, KR::NetworkDef::kMessageIDNotFound) << request;
        double yaw = 0;
        for (int f = 0; f < 20; ++f)
        {
            if (f < 2)
                instance->BroadcastRequest(message, true);
            KR::Network* net = instance->GetNetwork();
            net->startUpdate(1.0f / 30.0f, false, true, true, true);
            while (net->update(nullptr) != KR::Network::UPDATE_STATE_COMPLETE)
            {
            }
            const QMP::Quat q = net->getTrajectoryDeltaAttitude();
            yaw += 2.0 * std::atan2(static_cast<double>(q.y), static_cast<double>(q.w));
            instance->ResetTemporaryAllocator();
        }
        AnimNetworkInstance::Destroy(instance);
        return yaw;
    };
    const double left = turn("TurnL");
    const double right = turn("TurnR");
    EXPECT_GT(left, 0.1);
    EXPECT_NEAR(right, -left, 1e-3);
}

// Every type but the player's runs without a physics rig of its own: a
// kinematic network, updated frame by frame.
TEST_F(ShippedNetworksTest, TheKinematicTypesMeetTheirExpectations)
{
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_types), 0);
    size_t checked = 0;
    for (size_t t = 1; t < std::size(kTypes); ++t)
    {
        SCOPED_TRACE(kTypes[t].type);
        for (const Expectation& expectation : readExpectations(kTypes[t].type))
        {
            AnimNetworkInstance* instance =
                AnimNetworkInstance::create(TavKinetra::GetNetworkDefinition(static_cast<int32_t>(t)), 0, nullptr);
            ASSERT_NE(instance, nullptr);
            auto frame = [&] {
                KR::Network* net = instance->GetNetwork();
                net->startUpdate(1.0f / 30.0f, false, true, true, true);
                while (net->update(nullptr) != KR::Network::UPDATE_STATE_COMPLETE)
                {
                }
                instance->ResetTemporaryAllocator();
            };
            frame();
            EXPECT_EQ(runExpectation(expectation, *instance, frame), "");
            AnimNetworkInstance::Destroy(instance);
            ++checked;
        }
    }
    // The animals answer move, poke and curl; the ball gun fires and cranks;
    // the cut-scene networks play their start and end and fire their events.
    EXPECT_GE(checked, 14u);
}

// The clips of all fourteen types are loaded side by side and shared by
// name: each clip node of each type, loaded after the others, plays a clip
// of the length its own description compiled (the chicken's walk is not the
// Tumbo's).
TEST_F(ShippedNetworksTest, EveryClipNodePlaysItsOwnCharactersClip)
{
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_types), 0);
    size_t checked = 0;
    for (size_t t = 0; t < std::size(kTypes); ++t)
    {
        SCOPED_TRACE(kTypes[t].type);
        const std::string text = readText(std::string(COMPILED_NETWORKS_DIR) + "/" + kTypes[t].type + ".assets.json");
        char message[256] = {};
        std::unique_ptr<yajl_val_s, ExpectationTreeDeleter> tree(yajl_tree_parse(text.c_str(), message, sizeof message));
        ASSERT_TRUE(tree) << message;
        const char* assetsPath[] = {"assets", nullptr};
        yajl_val assets = yajl_tree_get(tree.get(), assetsPath, yajl_t_array);
        ASSERT_NE(assets, nullptr);
        const char* nodesPath[] = {"networkDef", "nodes", nullptr};
        yajl_val nodes = nullptr;
        for (size_t a = 0; a < assets->u.array.len && !nodes; ++a)
            nodes = yajl_tree_get(assets->u.array.values[a], nodesPath, yajl_t_array);
        ASSERT_NE(nodes, nullptr);
        AnimNetworkCache* cache = TavKinetra::GetNetworkDefinition(static_cast<int32_t>(t))->GetCache();
        ASSERT_NE(cache, nullptr);
        for (size_t n = 0; n < nodes->u.array.len; ++n)
        {
            const char* attribsPath[] = {"attribs", nullptr};
            yajl_val attribs = yajl_tree_get(nodes->u.array.values[n], attribsPath, yajl_t_array);
            for (size_t k = 0; attribs && k < attribs->u.array.len; ++k)
            {
                const char* durationPath[] = {"sourceAnim", "duration", nullptr};
                yajl_val duration = yajl_tree_get(attribs->u.array.values[k], durationPath, yajl_t_number);
                if (!duration)
                    continue;
                EXPECT_NEAR(cache->GetNodeClipDuration(static_cast<uint32_t>(n)), YAJL_GET_DOUBLE(duration), 1e-4)
                    << cache->GetNodeName(static_cast<uint32_t>(n));
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 100u);
}

// The player's network as the build compiled it: each clip node, its clip's
// name and whether it loops, and the clip nodes that a state leaving at its
// clip's end plays (every clip below a state with such an exit, not inside a
// machine of its own, and the clip an exit names).
struct CompiledLoops
{
    std::map<uint32_t, std::string> clip; // node: its clip's name
    std::map<uint32_t, bool> loops;
    std::map<uint32_t, std::string> name;
    std::set<uint32_t> playedToItsEnd;
};

yajl_val member(yajl_val v, std::initializer_list<const char*> keys, yajl_type type)
{
    std::vector<const char*> path(keys);
    path.push_back(nullptr);
    return v ? yajl_tree_get(v, path.data(), type) : nullptr;
}

CompiledLoops readCompiledLoops(yajl_val root)
{
    CompiledLoops out;
    yajl_val assets = member(root, {"assets"}, yajl_t_array);
    yajl_val files = member(root, {"clips"}, yajl_t_array);
    yajl_val net = nullptr;
    for (size_t a = 0; assets && a < assets->u.array.len && !net; ++a)
        net = member(assets->u.array.values[a], {"networkDef"}, yajl_t_object);
    yajl_val nodes = member(net, {"nodes"}, yajl_t_array);
    yajl_val names = member(net, {"nodeNames"}, yajl_t_array);
    if (!nodes || !names || !files)
        return out;
    for (size_t i = 0; i < names->u.array.len; ++i)
    {
        yajl_val e = names->u.array.values[i];
        out.name[static_cast<uint32_t>(YAJL_GET_INTEGER(member(e, {"id"}, yajl_t_number)))] =
            YAJL_GET_STRING(member(e, {"name"}, yajl_t_string));
    }
    const auto attribsOf = [&](size_t n) { return member(nodes->u.array.values[n], {"attribs"}, yajl_t_array); };
    const auto isMachine = [&](size_t n) {
        yajl_val attribs = attribsOf(n);
        for (size_t k = 0; attribs && k < attribs->u.array.len; ++k)
            if (member(attribs->u.array.values[k], {"stateMachine"}, yajl_t_object))
                return true;
        return false;
    };
    for (size_t n = 0; n < nodes->u.array.len; ++n)
    {
        yajl_val attribs = attribsOf(n);
        for (size_t k = 0; attribs && k < attribs->u.array.len; ++k)
        {
            yajl_val animation = member(attribs->u.array.values[k], {"sourceAnim", "animation"}, yajl_t_number);
            if (!animation)
                continue;
            // Animations are numbered from 1 in the clip list's order.
            const size_t index = static_cast<size_t>(YAJL_GET_INTEGER(animation)) - 1;
            if (index >= files->u.array.len)
                continue;
            const std::string file = YAJL_GET_STRING(member(files->u.array.values[index], {"file"}, yajl_t_string));
            out.clip[static_cast<uint32_t>(n)] = file.substr(0, file.rfind('.'));
            yajl_val loop = member(attribs->u.array.values[0], {"bool"}, yajl_t_any);
            out.loops[static_cast<uint32_t>(n)] = loop && YAJL_IS_TRUE(loop);
        }
    }
    const auto below = [&](uint32_t state) {
        std::vector<uint32_t> clips, open{state};
        while (!open.empty())
        {
            const uint32_t k = open.back();
            open.pop_back();
            if (out.clip.count(k))
                clips.push_back(k);
            if (k != state && isMachine(k))
                continue;
            yajl_val children = member(nodes->u.array.values[k], {"children"}, yajl_t_array);
            for (size_t c = 0; children && c < children->u.array.len; ++c)
                open.push_back(static_cast<uint32_t>(YAJL_GET_INTEGER(children->u.array.values[c])));
        }
        return clips;
    };
    for (size_t n = 0; n < nodes->u.array.len; ++n)
    {
        yajl_val attribs = attribsOf(n);
        for (size_t k = 0; attribs && k < attribs->u.array.len; ++k)
        {
            yajl_val machine = member(attribs->u.array.values[k], {"stateMachine"}, yajl_t_object);
            yajl_val conditions = member(machine, {"conditions"}, yajl_t_array);
            yajl_val states = member(machine, {"states"}, yajl_t_array);
            for (size_t s = 0; states && s < states->u.array.len; ++s)
            {
                yajl_val state = states->u.array.values[s];
                yajl_val exits = member(state, {"exits"}, yajl_t_array);
                for (size_t e = 0; exits && e < exits->u.array.len; ++e)
                {
                    yajl_val used = member(exits->u.array.values[e], {"conditions"}, yajl_t_array);
                    for (size_t c = 0; used && c < used->u.array.len; ++c)
                    {
                        const size_t index = static_cast<size_t>(YAJL_GET_INTEGER(used->u.array.values[c]));
                        yajl_val raw = conditions && index < conditions->u.array.len
                                           ? member(conditions->u.array.values[index], {"raw"}, yajl_t_object)
                                           : nullptr;
                        // The playback fraction crossing near its end (603):
                        // its first two bytes name the clip, or none.
                        yajl_val type = member(raw, {"type"}, yajl_t_number);
                        yajl_val bytes = member(raw, {"parameters"}, yajl_t_array);
                        if (!type || YAJL_GET_INTEGER(type) != 603 || !bytes || bytes->u.array.len < 2)
                            continue;
                        const uint32_t owner = static_cast<uint32_t>(YAJL_GET_INTEGER(bytes->u.array.values[0]) |
                                                                     (YAJL_GET_INTEGER(bytes->u.array.values[1]) << 8));
                        if (owner != 0xFFFFu)
                            out.playedToItsEnd.insert(owner);
                        else
                            for (uint32_t clip : below(static_cast<uint32_t>(
                                     YAJL_GET_INTEGER(member(state, {"node"}, yajl_t_number)))))
                                out.playedToItsEnd.insert(clip);
                    }
                }
            }
        }
    }
    return out;
}

// A motion that plays once is compiled one-shot, so that it holds its last
// pose past its end: a blend out of it, or a state that stays on, never runs
// it on into its first pose again (a stand-up's blend into the idle dropped
// the hips back towards the seat; a strike's way back to the guard struck
// again). Each clip a state plays until the clip's end plays once, and so
// does each clip whose motion ends elsewhere than it starts (its last key
// pose not its first, in the motion library), wherever it plays; the clips
// below loop all the same, each for its reason.
TEST_F(ShippedNetworksTest, TheMotionsThePlayerPlaysOnceAreCompiledToPlayOnce)
{
    const std::map<std::string, const char*> loopsToItsEnd = {
        {"backflip", "the entrance's flip, repeated until its last flip"},
        {"fightstance", "the guard below the fighting turn's blend, the same guard the fight holds between moves"},
        {"pressuphold", "the press-up's hold below its start and finish blends, held while the press-ups go on"},
        {"pressupholdtired", "the tired press-up's hold, as the press-up's"},
        {"shufflelongback", "the long shuffle back below the lunge's switch, the shuffle the fighter loops on as it "
                            "moves"},
        {"sneeze", "the sneeze's build-up, repeated until the sneeze comes"},
        {"spinslow", "the roundabout's slow turn, repeated while it spins"},
        {"cower1", "the first cower's shivering loop, also the passive deflect's move from that cower to itself "
                   "(the routine's next cower always differs): a cycle, it ends as it began"},
        {"cower2", "the second cower's loop, as the first's"},
        {"cower3", "the third cower's loop, as the first's"},
        {"punchmiss", "the fight's miss: played once (the miss itself plays through and hands back to the guard), "
                      "the fight at the dummy went on past 20000 frames and the strikes at a held bag swung it "
                      "0.13 m; why is not yet known"},
    };
    const std::map<std::string, const char*> loopsEndingElsewhere = {
        {"scrubloop", "the scrubbing cycle: its last stroke a hair off its first"},
    };

    const std::string text = readText(std::string(COMPILED_NETWORKS_DIR) + "/BumbloTumbo.assets.json");
    char message[256] = {};
    std::unique_ptr<yajl_val_s, ExpectationTreeDeleter> tree(yajl_tree_parse(text.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    const CompiledLoops compiled = readCompiledLoops(tree.get());
    ASSERT_GE(compiled.clip.size(), 1000u);
    ASSERT_GE(compiled.playedToItsEnd.size(), 300u);

    // Which motions end elsewhere than they start.
    const std::string library = readText(std::string(ANIM_NETWORK_CONTENT_DIR) + "/../characters/biped_motions.json");
    std::unique_ptr<yajl_val_s, ExpectationTreeDeleter> motions(
        yajl_tree_parse(library.c_str(), message, sizeof message));
    ASSERT_TRUE(motions) << message;
    const auto same = [](yajl_val a, yajl_val b) {
        // Key poses as the library writes them: the same members, the same numbers.
        if (!a || !b)
            return !a && !b;
        if (a->type != b->type)
            return false;
        if (YAJL_IS_NUMBER(a))
            return YAJL_GET_DOUBLE(a) == YAJL_GET_DOUBLE(b);
        return false;
    };
    std::function<bool(yajl_val, yajl_val)> equal = [&](yajl_val a, yajl_val b) {
        if (!a || !b || a->type != b->type)
            return !a && !b;
        if (YAJL_IS_OBJECT(a))
        {
            if (a->u.object.len != b->u.object.len)
                return false;
            for (size_t k = 0; k < a->u.object.len; ++k)
            {
                const char* key[] = {a->u.object.keys[k], nullptr};
                if (!equal(a->u.object.values[k], yajl_tree_get(b, key, yajl_t_any)))
                    return false;
            }
            return true;
        }
        if (YAJL_IS_ARRAY(a))
        {
            if (a->u.array.len != b->u.array.len)
                return false;
            for (size_t k = 0; k < a->u.array.len; ++k)
                if (!equal(a->u.array.values[k], b->u.array.values[k]))
                    return false;
            return true;
        }
        return same(a, b);
    };
    std::set<std::string> endsElsewhere;
    yajl_val clips = member(motions.get(), {"clips"}, yajl_t_array);
    ASSERT_NE(clips, nullptr);
    for (size_t c = 0; c < clips->u.array.len; ++c)
    {
        yajl_val poses = member(clips->u.array.values[c], {"keyPoses"}, yajl_t_array);
        if (!poses || poses->u.array.len < 2)
            continue;
        yajl_val first = poses->u.array.values[0];
        yajl_val last = poses->u.array.values[poses->u.array.len - 1];
        if (!equal(member(first, {"joints"}, yajl_t_object), member(last, {"joints"}, yajl_t_object)) ||
            !equal(member(first, {"rootOffset"}, yajl_t_array), member(last, {"rootOffset"}, yajl_t_array)))
            endsElsewhere.insert(YAJL_GET_STRING(member(clips->u.array.values[c], {"name"}, yajl_t_string)));
    }
    ASSERT_TRUE(endsElsewhere.count("standup") && endsElsewhere.count("getup") && !endsElsewhere.count("idle"));

    std::set<std::string> listedAndLooping;
    size_t once = 0;
    for (const auto& [node, clip] : compiled.clip)
    {
        const bool loops = compiled.loops.at(node);
        const std::string& path = compiled.name.count(node) ? compiled.name.at(node) : std::to_string(node);
        if (!loops)
        {
            ++once;
            continue;
        }
        if (compiled.playedToItsEnd.count(node))
        {
            EXPECT_TRUE(loopsToItsEnd.count(clip))
                << path << " (clip \"" << clip << "\") plays until its clip's end but loops";
            listedAndLooping.insert(clip);
        }
        if (endsElsewhere.count(clip))
        {
            EXPECT_TRUE(loopsEndingElsewhere.count(clip))
                << path << " (clip \"" << clip << "\") ends elsewhere than it starts but loops";
            listedAndLooping.insert(clip);
        }
    }
    // Every reason above still explains a node.
    for (const auto& reasons : {loopsToItsEnd, loopsEndingElsewhere})
        for (const auto& [clip, why] : reasons)
            EXPECT_TRUE(listedAndLooping.count(clip)) << "\"" << clip << "\" (" << why << ") no longer loops anywhere";
    EXPECT_GE(once, 300u);
}

class PlayerNetworkTest : public testing::Test
{
};

// Every clip node of the player's network has its playback cache from the
// network's start: a move first asked for minutes into the game samples its
// clip without a frame's allocation (before, each node's cache was made on its
// first sample, through the persistent allocator's growing chunks).
TEST_F(PlayerNetworkTest, EveryClipNodeHasItsPlaybackCacheFromTheStart)
{
    kinetratesting::BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    KR::Network* net = world.character->GetNetworkInstance()->GetNetwork();
    ASSERT_NE(net, nullptr);
    const KR::NetworkDef* def = net->getNetworkDef();
    const uint16_t set = net->getActiveAnimSetIndex();
    const int64_t before = QMP::Memory::allocatedBytes();
    uint32_t clips = 0;
    for (uint32_t n = 0; n < def->getNumNodeDefs(); ++n)
    {
        const KR::AttribDataSourceAnim* attrib = def->getSourceAnim(static_cast<uint16_t>(n), set);
        if (!attrib || !attrib->m_source || attrib->m_source->m_formatID != KR::ANIM_FORMAT_QSA)
            continue;
        EXPECT_NE(net->getQSAPlaybackCache(static_cast<uint16_t>(n), attrib->m_source), nullptr) << n;
        ++clips;
    }
    EXPECT_GT(clips, 400u);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before) << "a clip node's cache was made on its first sample";
}

// The player's network on the generated biped with its physics rig and
// behaviour character, standing on the ground.
TEST_F(PlayerNetworkTest, ThePlayersExpectationsHoldWithPhysics)
{
    const std::vector<Expectation> expectations = readExpectations("BumbloTumbo");
    ASSERT_FALSE(expectations.empty());
    for (const Expectation& expectation : expectations)
    {
        kinetratesting::BipedWorld world;
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        AnimNetworkInstance* instance = world.character->GetNetworkInstance();
        ASSERT_NE(instance, nullptr);
        world.step();
        EXPECT_EQ(runExpectation(expectation, *instance, [&] { world.step(); }), "");
    }
}

// On the trampoline the player bounces: once climbed on, the jump idle plays
// a bounce per "ControlParameters|JumpHeight" (a small one at 0, a low jump
// near a third of the bed's 1.5 m bounce height, the high jump from two
// thirds up), each bounce one pass of three sync events: the bed left before
// 1.0, the top between 1.0 and 2.0, the bed met after 2.0. The routine reads
// that position through the jump idle's blend and through the bounce cycle's
// state. The bounce's root motion lifts the character's root between the
// events and lets it down again by the time it meets the bed. A move at full
// height does the same through the move switches the routine reads, and the
// way off the bed passes its own sync events.
TEST_F(PlayerNetworkTest, TheTrampolinesBouncesAndMovesPassTheirSyncEventsAndLiftTheRoot)
{
    constexpr const char* kBounceNode =
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline";
    constexpr const char* kJumpIdle =
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TramolineNormal|BlendN1";
    kinetratesting::BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
    const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
    const uint16_t blend = def->getNodeIDFromNodeName(kJumpIdle);
    const uint16_t bounce = def->getNodeIDFromNodeName(kBounceNode);
    const uint16_t jumpHeight = def->getNodeIDFromNodeName("ControlParameters|JumpHeight");
    const uint16_t routineType = def->getNodeIDFromNodeName("ControlParameters|RoutineType");
    const uint32_t doRoutine = def->getMessageIDFromMessageName("DoRoutine");
    ASSERT_NE(blend, KR::kInvalidNodeID);
    ASSERT_NE(bounce, KR::kInvalidNodeID);
    world.step();
    // Not playing yet: no position.
    EXPECT_EQ(instance.GetPlayingSyncEventPosition(blend), -1.0f);
    for (int32_t f = 0; f < 330 && !instance.IsNodeActive(blend); ++f)
    {
        instance.SetControlParameterFloat(routineType, 1.0f);
        instance.SetControlParameterFloat(jumpHeight, 0.0f);
        if (f < 30)
            instance.BroadcastRequest(doRoutine, true);
        world.step();
    }
    ASSERT_TRUE(instance.IsNodeActive(blend));

    // The heights the routine asks for, a third of the bed's 1.5 m at a
    // time, each with the clip that rises as high (the jump idle, before
    // any, rises the first third too).
    struct Case
    {
        float jumpHeight;
        const char* clip;
        float rise;
    };
    const Case cases[] = {
        {0.0f, "_01500_TrampolineIdle", 0.5f},
        {0.5001f, "_01500_TrampolineIdle", 0.5f},
        {1.0002f, "_01501_TrampolineLowJump", 1.0f},
        {1.5f, "_01502_TrampolineHighJump1", 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clip);
        SCOPED_TRACE(c.jumpHeight);
        const uint16_t clip = def->getNodeIDFromNodeName(
            (std::string("AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|"
                         "TramolineNormal|") +
             c.clip)
                .c_str());
        ASSERT_NE(clip, KR::kInvalidNodeID);
        // Two whole bounces at this height, after the one the switch began
        // and one more to settle.
        bool leaving = false, atTop = false, landing = false;
        int32_t wraps = 0;
        float last = -1.0f;
        float low = 1e9f, high = -1e9f, highAt = -1.0f;
        for (int32_t f = 0; f < 400 && wraps < 4; ++f)
        {
            instance.SetControlParameterFloat(routineType, 1.0f);
            instance.SetControlParameterFloat(jumpHeight, c.jumpHeight);
            world.step();
            ASSERT_EQ(instance.IsNodeActive(clip), 1) << "frame " << f;
            const float position = instance.GetPlayingSyncEventPosition(blend);
            ASSERT_GE(position, 0.0f);
            ASSERT_LT(position, 3.0f);
            EXPECT_FLOAT_EQ(instance.GetPlayingSyncEventPosition(bounce), position);
            EXPECT_FLOAT_EQ(instance.GetNodeSyncEventPosition(clip), position);
            if (last >= 0.0f && position < last)
                ++wraps;
            last = position;
            if (wraps < 2)
                continue;
            leaving |= position < 1.0f;
            atTop |= position > 1.0f && position < 2.0f;
            landing |= position > 2.0f;
            const float root = world.character->GetRootPosition().y;
            low = std::min(low, root);
            if (root > high)
            {
                high = root;
                highAt = position;
            }
        }
        EXPECT_GE(wraps, 4);
        EXPECT_TRUE(leaving && atTop && landing);
        EXPECT_NEAR(high - low, c.rise, 0.1f);
        EXPECT_GT(highAt, 1.0f);
        EXPECT_LT(highAt, 2.0f);
    }

    // At full height a move: "TrampolinePose", asked once, takes the bounce
    // into the move's state (its third switch over its first), whose clip
    // carries the same three sync events and lifts the root; at its end the
    // jump idle plays again, and the move is not taken again unasked.
    const std::string moves = std::string(kBounceNode) + "|TrampolineMoves|";
    const uint16_t poseSwitch = def->getNodeIDFromNodeName((moves + "Switch3").c_str());
    const uint16_t firstSwitch = def->getNodeIDFromNodeName((moves + "Switch1").c_str());
    const uint16_t moveClip = def->getNodeIDFromNodeName((moves + "_23014_Somersault_H").c_str());
    const uint32_t trampolinePose = def->getMessageIDFromMessageName("TrampolinePose");
    ASSERT_NE(poseSwitch, KR::kInvalidNodeID);
    ASSERT_NE(firstSwitch, KR::kInvalidNodeID);
    ASSERT_NE(moveClip, KR::kInvalidNodeID);
    instance.SetControlParameterFloat(def->getNodeIDFromNodeName("ControlParameters|JumpPose"), 1.0f);
    instance.BroadcastRequest(trampolinePose, true);
    bool atTop = false, landing = false, back = false;
    int32_t moveFrames = 0, again = 0;
    float low = 1e9f, high = -1e9f;
    for (int32_t f = 0; f < 150; ++f)
    {
        instance.SetControlParameterFloat(routineType, 1.0f);
        instance.SetControlParameterFloat(jumpHeight, 1.5f);
        world.step();
        const bool inMove = instance.IsNodeActive(poseSwitch) != 0;
        if (inMove && !back)
        {
            ++moveFrames;
            EXPECT_EQ(instance.IsNodeActive(firstSwitch), 1);
            const float position = instance.GetPlayingSyncEventPosition(moveClip);
            atTop |= position > 1.0f && position < 2.0f;
            landing |= position > 2.0f;
            const float root = world.character->GetRootPosition().y;
            low = std::min(low, root);
            high = std::max(high, root);
        }
        else if (moveFrames > 0 && !inMove)
        {
            back = true;
            EXPECT_EQ(instance.IsNodeActive(blend), 1) << "frame " << f;
        }
        if (back && inMove)
            ++again;
    }
    EXPECT_GT(moveFrames, 20);
    EXPECT_TRUE(atTop && landing);
    EXPECT_TRUE(back);
    EXPECT_EQ(again, 0);
    EXPECT_NEAR(high - low, 1.5f, 0.15f);

    // Stopped, the way off the bed: its clip passes its sync events (the
    // routine lets the character collide again past 1.5) and its root motion
    // steps the root forward, off its spot, before the standing idle. The
    // routine stops the bounces as one lands.
    bool landed = false;
    for (int32_t f = 0; f < 200 && !landed; ++f)
    {
        instance.SetControlParameterFloat(routineType, 1.0f);
        instance.SetControlParameterFloat(jumpHeight, 1.5f);
        world.step();
        landed = instance.IsNodeActive(blend) && instance.GetPlayingSyncEventPosition(blend) > 2.0f;
    }
    ASSERT_TRUE(landed);
    const uint16_t exitClip = def->getNodeIDFromNodeName(
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline_To_StandingIdle|"
        "_02532_TrampolineIdleToStandingIdleLeft");
    ASSERT_NE(exitClip, KR::kInvalidNodeID);
    const uint32_t stop = def->getMessageIDFromMessageName("Stop");
    const QMP::Vector3 onBed = world.character->GetRootPosition();
    float furthest = -1.0f;
    bool exited = false;
    for (int32_t f = 0; f < 120 && !(exited && !instance.IsNodeActive(exitClip)); ++f)
    {
        instance.SetControlParameterFloat(routineType, 1.0f);
        instance.BroadcastRequest(stop, true);
        world.step();
        if (instance.IsNodeActive(exitClip))
        {
            exited = true;
            furthest = std::max(furthest, instance.GetPlayingSyncEventPosition(exitClip));
        }
    }
    EXPECT_TRUE(exited);
    EXPECT_GT(furthest, 1.5f);
    const QMP::Vector3 off = world.character->GetRootPosition();
    EXPECT_GT(std::hypot(off.x - onBed.x, off.z - onBed.z), 0.1f);
}

// The marks of the clips the player plays reach the game through the
// behaviour that follows them: a punch's strike (46) and its lunge window
// (64) are among the network's sampled events while it plays.
// A Tumbo thrown onto the trampoline lands in its own motion: from the
// limp body in the air the landing request takes the physics into its
// landing state, whose body holds the animation's landing pose (straight
// legs under it, arms out) while the trampoline routine holds the landing;
// on the bed the landing clip plays under the animation drive again and
// leads into the bounces. Let go of before the bed, the body falls.
TEST_F(PlayerNetworkTest, AThrownTumboLandsOnTheTrampolineInItsLandingPoseAndBouncesOn)
{
    for (const bool heldToTheBed : {true, false})
    {
        SCOPED_TRACE(heldToTheBed ? "held to the bed" : "let go of in the air");
        kinetratesting::BipedWorld world;
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        AnimNetworkInstance* instance = world.character->GetNetworkInstance();
        ASSERT_NE(instance, nullptr);
        const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
        const KR::PhysicsRig* rig = KR::getPhysicsRig(instance->GetNetwork());
        ASSERT_NE(rig, nullptr);
        auto message = [&](const char* name) {
            const uint32_t id = def->getMessageIDFromMessageName(name);
            EXPECT_NE(id, KR::NetworkDef::kMessageIDNotFound) << name;
            return id;
        };
        auto node = [&](const char* name) {
            const uint16_t id = def->getNodeIDFromNodeName(name);
            EXPECT_NE(id, KR::kInvalidNodeID) << name;
            return id;
        };
        const uint16_t routineType = node("ControlParameters|RoutineType");
        const uint16_t physicsLanding = node("PhysicsStates|Physics|LandTrampoline|PartialBodyCompositor1|Grouper");
        const uint16_t poseInTheAir = node("AnimationStates|Routines|Trampoline|PrepareLandTrampoline|_01503_TrampolineHighJump_Pose");
        const uint16_t onTheBed =
            node("AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|LandTrampoline|_01503_LandTrampoline");
        const uint16_t bouncing =
            node("AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TramolineNormal|BlendN1");
        const uint16_t drive = node("PhysicsStates|Physics|FollowAnimation|HK_FullBody|TumboDrive|Grouper");
        const uint16_t falling = node("PhysicsStates|Physics|Freefall|LayeredBehaviourCompositor1|BehaviourGrouper");
        const uint32_t grabbed = message("Grabbed");
        const uint32_t land = message("LandTrampoline");
        const uint32_t dontCancel = message("LandTrampoline_DontCancel");
        const uint32_t onBed = message("LandTrampoline_Land");
        // Across the body (it faces +z): the hands' reach out to the sides.
        auto widthOfTheBody = [&] {
            float least = 1e9f, most = -1e9f;
            for (uint32_t p = 0; p < rig->getNumParts(); ++p)
            {
                const float x = rig->getPart(static_cast<int32_t>(p))->getPosition().x;
                least = std::min(least, x);
                most = std::max(most, x);
            }
            return most - least;
        };
        world.step();
        // Taken up and let go of: the body limp, no animation driving it.
        for (int f = 0; f < 30; ++f)
        {
            instance->BroadcastRequest(grabbed, true);
            world.step();
        }
        instance->BroadcastRequest(grabbed, false);
        const float limp = widthOfTheBody();
        // Every part clear of the ground: the body in the air.
        auto offTheGround = [&] {
            for (uint32_t p = 0; p < rig->getNumParts(); ++p)
                if (rig->getPart(static_cast<int32_t>(p))->getPosition().y < 0.05f)
                    return false;
            return true;
        };
        // The routine asks for the landing and holds it, as it does every
        // frame while the Tumbo comes down through the air. Nothing here
        // throws the body: it lies where it went limp and the landing state
        // takes it up toward the pose's place in the air, how high and for
        // how long hanging on how it lay (about 3 m and the whole second, or
        // 1.5 m and down on the ground again before the second is out). The
        // pose is looked at while the body is in the air, as a thrown Tumbo
        // is until it meets the bed.
        bool bothShow = false;
        float posed = 0.0f;
        for (int f = 0; f < 60; ++f)
        {
            instance->SetControlParameterFloat(routineType, 1.0f);
            instance->BroadcastRequest(land, true);
            instance->BroadcastRequest(dontCancel, true);
            world.step();
            const bool landing = instance->IsNodeActive(physicsLanding) == 1;
            bothShow = bothShow || (landing && instance->IsNodeActive(poseInTheAir) == 1);
            if (landing && offTheGround())
                posed = std::max(posed, widthOfTheBody());
        }
        ASSERT_TRUE(bothShow);
        EXPECT_EQ(instance->IsNodeActive(physicsLanding), 1);
        // Held in the landing pose in the air: the arms out wide at the sides.
        EXPECT_GT(posed, limp + 0.12f); // some 0.35 m with the arms down, 0.5 m out
        EXPECT_GT(posed, 0.45f);
        if (heldToTheBed)
        {
            bool landed = false, bounces = false;
            for (int f = 0; f < 120 && !bounces; ++f)
            {
                instance->SetControlParameterFloat(routineType, 1.0f);
                instance->BroadcastRequest(land, false);
                instance->BroadcastRequest(onBed, true);
                instance->BroadcastRequest(dontCancel, f < 2);
                world.step();
                landed = landed || instance->IsNodeActive(onTheBed) == 1;
                bounces = instance->IsNodeActive(bouncing) == 1;
            }
            EXPECT_TRUE(landed);
            EXPECT_TRUE(bounces);
            EXPECT_EQ(instance->IsNodeActive(physicsLanding), 0);
            EXPECT_EQ(instance->IsNodeActive(drive), 1);
        }
        else
        {
            for (int f = 0; f < 10; ++f)
            {
                instance->BroadcastRequest(land, false);
                instance->BroadcastRequest(dontCancel, false);
                world.step();
            }
            EXPECT_EQ(instance->IsNodeActive(physicsLanding), 0);
            EXPECT_EQ(instance->IsNodeActive(falling), 1);
        }
    }
}

// The meditation asked for as the routine asks (its routine type every
// step, its request for the first half second) until the sit-down plays;
// false when it has not within a second.
bool AskToMeditateUntilItSitsDown(kinetratesting::BipedWorld& world, AnimNetworkInstance& instance, uint16_t sitDown,
                                  uint16_t routineType, uint32_t doRoutine)
{
    for (int32_t f = 0; f < 60 && !instance.IsNodeActive(sitDown); ++f)
    {
        instance.SetControlParameterFloat(routineType, 4.0f);
        if (f < 30)
            instance.BroadcastRequest(doRoutine, true);
        world.step();
    }
    return instance.IsNodeActive(sitDown);
}

// Asked to meditate, the standing player sits down onto the floor and stays
// there: the pose the meditation plays takes the hips down to the seat over
// the sit-down and never back up, into the seat and on for three seconds,
// and the body follows it, its hips at the seat's height and its lowest part
// on the floor. (The sit-down once blended into the seat over its clip's
// wrap back to its standing start: for the blend's frames the body sitting on
// the floor was driven towards standing, and in the game its legs threw it
// up off the floor.)
// The heading of the character about the vertical, in degrees the game's way
// round (negative to the left).
float GameHeading(const kinetratesting::BipedWorld& world)
{
    const QMP::Quat& q = world.character->GetController()->GetOrientation();
    return -2.0f * std::atan2(q.y, q.w) * (180.0f / 3.14159265f);
}

float HeadingChange(float from, float to)
{
    return std::remainder(to - from, 360.0f);
}

// A biped world with the player's network, its instance, definition and
// physics rig.
struct PlayerNetworkWorld
{
    kinetratesting::BipedWorld world;
    AnimNetworkInstance* instance = nullptr;
    const KR::NetworkDef* def = nullptr;
    const KR::PhysicsRig* rig = nullptr;
    // The body's two ankle parts, left then right.
    int32_t ankles[2] = {-1, -1};

    bool create(std::string& error)
    {
        if (!world.create(error))
            return false;
        instance = world.character->GetNetworkInstance();
        def = instance->GetDefinition()->GetNetworkDef();
        rig = KR::getPhysicsRig(instance->GetNetwork());
        if (!rig)
        {
            error = "no physics rig";
            return false;
        }
        ankles[0] = rig->getDef()->getPartIndexFromName("lf_ankle", false);
        ankles[1] = rig->getDef()->getPartIndexFromName("rt_ankle", false);
        if (ankles[0] < 0 || ankles[1] < 0)
            error = "no ankle parts";
        return ankles[0] >= 0 && ankles[1] >= 0;
    }
    // Where an ankle part is, 0 the left.
    QMP::Vector3 ankle(int side) const { return rig->getPart(ankles[side])->getPosition(); }
};

// The cartwheel the game stages a Tumbo's arrival with (the scenario sends
// the top machine to the cartwheel's state): it wheels the whole clip long,
// the character carried along to its left (+x) and no way else, then the
// state ends into the standing idle.
TEST_F(PlayerNetworkTest, TheCartwheelEntranceWheelsToTheLeftAndEndsInTheStandingIdle)
{
    PlayerNetworkWorld player;
    std::string error;
    ASSERT_TRUE(player.create(error)) << error;
    player.world.step();
    const uint16_t wheel = player.def->getNodeIDFromNodeName("AnimationStates|CartwheelEntrance|_40001_TumboEntrance_A");
    const uint16_t idle = player.def->getNodeIDFromNodeName("AnimationStates|Idle");
    ASSERT_NE(wheel, KR::kInvalidNodeID);
    ASSERT_NE(idle, KR::kInvalidNodeID);
    player.instance->SetStateMachineState(
        player.def->getNodeIDFromNodeName("AnimationStates"),
        player.def->getNodeIDFromNodeName("AnimationStates|CartwheelEntrance|PlaySpeedModifier1"));
    const QMP::Vector3 start = player.world.character->GetController()->GetPosition();
    int wheeling = 0;
    bool standing = false;
    for (int frame = 0; frame < 600 && !standing; ++frame)
    {
        player.world.step();
        wheeling += player.instance->IsNodeActive(wheel) == 1;
        standing = player.instance->IsNodeActive(idle) == 1 && player.instance->IsNodeActive(wheel) != 1;
    }
    EXPECT_TRUE(standing) << "still in the cartwheel after ten seconds";
    EXPECT_GE(wheeling, 200) << "the cartwheel lasts 3.5 s";
    const QMP::Vector3 moved = player.world.character->GetController()->GetPosition() - start;
    EXPECT_GT(moved.x, 3.0f);
    EXPECT_LT(std::fabs(moved.z), 0.3f);
}

// A walk stopped with an angle turns through it as it stops, on the foot it
// is on: the stop chosen for the planted foot (as the navigator chooses it,
// from the walk's sync position: 0.1 to 1.1 the left foot's plant) plays
// that foot's turns about AngleIn (the other foot's mirrored for the other
// side) to its end. The planted foot stays down while the other swings
// first; the body is carried on no faster than it walked, a step's length
// or so, and comes to rest; the idle takes over facing the new way, and the
// body stands still on both feet, side by side across the new heading and
// on the ground.
TEST_F(PlayerNetworkTest, AWalkStoppedWithAnAngleTurnsThroughItOnItsFootAndEndsStillOnBothFeet)
{
    struct Case
    {
        float angle;
        int foot; // planted as the stop is asked for, 0 left
    };
    for (const Case c : {Case{0.0f, 0}, Case{0.0f, 1}, Case{-45.0f, 0}, Case{90.0f, 1}, Case{-135.0f, 1},
                         Case{170.0f, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.angle << " foot " << c.foot);
        PlayerNetworkWorld player;
        std::string error;
        ASSERT_TRUE(player.create(error)) << error;
        kinetratesting::BipedWorld& world = player.world;
        AnimNetworkInstance& instance = *player.instance;
        const KR::NetworkDef* def = player.def;
        auto ankle = [&player](int side) { return player.ankle(side); };
        auto ground = [](const QMP::Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); };
        const uint16_t idle = def->getNodeIDFromNodeName("AnimationStates|Idle");
        const uint16_t walk = def->getNodeIDFromNodeName("AnimationStates|Walk|_02001_Walk");
        const uint16_t stopping = def->getNodeIDFromNodeName("AnimationStates|Walk_To_Idle");
        const uint16_t stops[2] = {def->getNodeIDFromNodeName("AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|Switch1"),
                                   def->getNodeIDFromNodeName("AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|Switch1")};
        const uint16_t angleIn = def->getNodeIDFromNodeName("ControlParameters|AngleIn");
        const uint32_t walkRequest = def->getMessageIDFromMessageName("Walk");
        const uint32_t stopRequest = def->getMessageIDFromMessageName("Stop");
        ASSERT_NE(stopRequest, KR::NetworkDef::kMessageIDNotFound);
        ASSERT_NE(stops[0], KR::kInvalidNodeID);
        ASSERT_NE(stops[1], KR::kInvalidNodeID);
        for (int32_t f = 0; f < 30; ++f)
            world.step();
        const float floor = std::min(ankle(0).y, ankle(1).y);
        // Walked for a second and a half, on until the foot is well into
        // its plant.
        const float from = c.foot == 0 ? 0.3f : 1.3f;
        auto onFoot = [&] {
            const float sync = instance.GetNodeSyncEventPosition(walk);
            return sync >= from && sync <= from + 0.2f;
        };
        for (int32_t f = 0; f < 400 && !(instance.IsNodeActive(walk) && f > 90 && onFoot()); ++f)
        {
            instance.BroadcastRequest(walkRequest, true);
            world.step();
        }
        ASSERT_TRUE(instance.IsNodeActive(walk));
        ASSERT_TRUE(onFoot());
        const float heading = GameHeading(world);
        // The walk's speed over its last steps.
        QMP::Vector3 last = world.character->GetController()->GetPosition();
        float walked = 0.0f;
        // Measured up to the same point of the next stride.
        for (int32_t f = 0; f < 80 && (f < 10 || !onFoot()); ++f)
        {
            instance.BroadcastRequest(walkRequest, true);
            world.step();
            const QMP::Vector3 now = world.character->GetController()->GetPosition();
            walked = std::max(walked, ground(now - last) / kinetratesting::BipedWorld::kStep);
            last = now;
        }
        ASSERT_TRUE(onFoot());
        instance.SetStateMachineState(stopping, stops[c.foot]);
        const QMP::Vector3 walking[2] = {ankle(0), ankle(1)};
        const QMP::Vector3 start = world.character->GetController()->GetPosition();
        float fastest = 0.0f;
        // The planted foot from the stop's first frame on (the stop's pose
        // takes it where its clip has it then), and where it was in the walk.
        QMP::Vector3 planted;
        float plantedMoved = 0.0f;
        float plantedJump = 0.0f;
        for (int32_t f = 0; f < 20; ++f)
        {
            instance.SetControlParameterFloat(angleIn, c.angle);
            instance.BroadcastRequest(stopRequest, f == 0);
            world.step();
            const QMP::Vector3 now = world.character->GetController()->GetPosition();
            fastest = std::max(fastest, ground(now - last) / kinetratesting::BipedWorld::kStep);
            last = now;
            if (f == 0)
            {
                planted = ankle(c.foot);
                plantedJump = ground(planted - walking[c.foot]);
            }
            plantedMoved = std::max(plantedMoved, ground(ankle(c.foot) - planted));
        }
        ASSERT_TRUE(instance.IsNodeActive(stopping));
        EXPECT_TRUE(instance.IsNodeActive(stops[c.foot])) << "the other foot's stop plays";
        const float swung = ground(ankle(1 - c.foot) - walking[1 - c.foot]);
        // Asked once, the stop plays on to its end.
        int32_t settled = 0;
        int32_t stopFrames = 20;
        for (int32_t f = 0; f < 600 && settled < 30; ++f)
        {
            world.step();
            stopFrames += instance.IsNodeActive(stopping) ? 1 : 0;
            settled = instance.IsNodeActive(idle) ? settled + 1 : 0;
            const QMP::Vector3 now = world.character->GetController()->GetPosition();
            fastest = std::max(fastest, ground(now - last) / kinetratesting::BipedWorld::kStep);
            last = now;
        }
        ASSERT_EQ(settled, 30) << "never back in the idle";
        EXPECT_GT(stopFrames, 30) << "the stop was cut short";
        EXPECT_NEAR(std::remainder(HeadingChange(heading, GameHeading(world)) - c.angle, 360.0f), 0.0f, 6.0f);
        const float carried = ground(world.character->GetController()->GetPosition() - start);
        std::printf("stop %.0f foot %d: walked at %.2f m/s, stop at most %.2f m/s and %.3f m on; the planted foot "
                    "%.3f m from the walk's and %.3f m on in 0.33 s, the other %.3f m on\n",
                    double(c.angle), c.foot, double(walked), double(fastest), double(carried), double(plantedJump),
                    double(plantedMoved), double(swung));
        // (The stop's clip takes the planted foot 3 cm off where the walk had
        // it as it starts; the other foot's stop cut the swinging foot's step
        // short, 0.13 m on, and stepped the planted one.)
        EXPECT_LT(plantedJump, 0.05f) << "the stop's pose put the planted foot elsewhere";
        EXPECT_LT(plantedMoved, 0.045f) << "the planted foot stepped first";
        EXPECT_GT(swung, 0.15f) << "the foot in the air did not carry on its step";
        EXPECT_LT(fastest, walked * 1.1f) << "the stop slid the body";
        EXPECT_GT(carried, 0.1f);
        EXPECT_LT(carried, 0.7f);
        // Still on both feet: neither ankle moves over a further third of a
        // second by more than the idle's creep (a centimetre or two a
        // second), both down where they stood before the walk, a stance's
        // width apart across the heading (negative to the left, the body's +x).
        const QMP::Vector3 before[2] = {ankle(0), ankle(1)};
        for (int32_t f = 0; f < 20; ++f)
            world.step();
        const float h = GameHeading(world) * (3.14159265f / 180.0f);
        const QMP::Vector3 across(std::cos(h), 0.0f, std::sin(h), 0.0f);
        for (int side = 0; side < 2; ++side)
        {
            const QMP::Vector3 moved = ankle(side) - before[side];
            EXPECT_LT(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 0.01f) << side;
            EXPECT_NEAR(ankle(side).y, floor, 0.02f) << side;
        }
        const QMP::Vector3 apart = ankle(0) - ankle(1);
        std::printf("stop %.0f: turned %.1f, ankles %.3f m apart across, %.3f along\n", double(c.angle),
                    double(HeadingChange(heading, GameHeading(world))),
                    double(apart.x * across.x + apart.z * across.z),
                    double(apart.z * across.x - apart.x * across.z));
        EXPECT_GT(std::fabs(apart.x * across.x + apart.z * across.z), 0.08f);
        EXPECT_LT(std::fabs(apart.z * across.x - apart.x * across.z), 0.06f);
    }
}

// A step wholly on the spot, or wholly a step across, plays only that one of
// the step's blends: the children it blends in at weight 0 contribute
// nothing and fire none of their marks, so the step's Correction mark (which
// hands the navigator's settle onto its target to the body) is reported
// once, at full weight, from the step that plays.
TEST_F(PlayerNetworkTest, AStepReportsItsCorrectionOnceFromTheStepThatPlays)
{
    const float distances[] = {0.0f, 1.0f};
    for (const float distance : distances)
    {
        SCOPED_TRACE(testing::Message() << "reach " << distance);
        PlayerNetworkWorld player;
        std::string error;
        ASSERT_TRUE(player.create(error)) << error;
        AnimNetworkInstance& instance = *player.instance;
        const KR::NetworkDef* def = player.def;
        const uint16_t strafeDistance = def->getNodeIDFromNodeName("ControlParameters|Strafe_Distance");
        const uint16_t stepping = def->getNodeIDFromNodeName("AnimationStates|Step|DistanceBlend");
        const uint32_t request = def->getMessageIDFromMessageName("Strafe");
        ASSERT_NE(request, KR::NetworkDef::kMessageIDNotFound);
        for (int32_t f = 0; f < 30; ++f)
            player.world.step();
        int32_t marked = 0;
        bool stepped = false;
        for (int32_t f = 0; f < 200; ++f)
        {
            instance.SetControlParameterFloat(strafeDistance, distance);
            if (f < 20)
                instance.BroadcastRequest(request, true);
            player.world.step();
            stepped = stepped || instance.IsNodeActive(stepping);
            const AnimSampledEventList& events = instance.GetSampledEvents();
            int32_t corrections = 0;
            for (uint32_t k = 0; k < events.GetCount(); ++k)
            {
                const AnimSampledEvent& e = events.GetEvent(k);
                if (e.firstUserValue == 41 && e.secondUserValue == 41)
                {
                    ++corrections;
                    EXPECT_GT(e.weight, 0.0f) << "frame " << f << ": a mark of a step that does not play";
                }
            }
            EXPECT_LE(corrections, 1) << "frame " << f;
            marked += corrections > 0 ? 1 : 0;
        }
        EXPECT_TRUE(stepped);
        EXPECT_EQ(marked, 1) << "one correction a step";
    }
}

// A step asked for with its turn, its way and its reach turns the body by
// the turn and carries it that far its way, and no faster than the walk: from
// the standing idle the step plays its turns about AngleIn (on the spot, or a
// whole step between the ways about Strafe_Angle, by Strafe_Distance), each
// foot lifting off the floor and landing again, and the body ends back in the
// idle facing the new way, still on both feet side by side.
TEST_F(PlayerNetworkTest, AStepTurnsTheBodyByItsAngleAndEndsStillOnBothFeet)
{
    struct Case
    {
        float strafeAngle;
        float strafeDistance;
        float angleIn;
        float along; // how far the body travels its way at least (the step's way from the start)
    };
    const Case cases[] = {
        {0.0f, 0.0f, -90.0f, 0.0f},  {0.0f, 0.0f, 90.0f, 0.0f},   {0.0f, 0.0f, -135.0f, 0.0f},
        {30.0f, 0.0f, 180.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},    {0.0f, 1.0f, -45.0f, 0.15f},
        {-90.0f, 1.0f, 90.0f, 0.15f}, {135.0f, 0.5f, 0.0f, 0.05f}, {180.0f, 1.0f, -180.0f, 0.15f},
    };
    // The walk's speed: the fastest a step may carry the body.
    float walkSpeed = 0.0f;
    {
        PlayerNetworkWorld player;
        std::string error;
        ASSERT_TRUE(player.create(error)) << error;
        const uint32_t walkRequest = player.def->getMessageIDFromMessageName("Walk");
        QMP::Vector3 last = player.world.character->GetController()->GetPosition();
        for (int32_t f = 0; f < 240; ++f)
        {
            player.instance->BroadcastRequest(walkRequest, true);
            player.world.step();
            const QMP::Vector3 now = player.world.character->GetController()->GetPosition();
            if (f > 120)
                walkSpeed = std::max(walkSpeed, std::hypot(now.x - last.x, now.z - last.z) /
                                                    kinetratesting::BipedWorld::kStep);
            last = now;
        }
    }
    ASSERT_GT(walkSpeed, 0.3f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "way " << c.strafeAngle << " reach " << c.strafeDistance << " turn "
                                        << c.angleIn);
        PlayerNetworkWorld player;
        std::string error;
        ASSERT_TRUE(player.create(error)) << error;
        kinetratesting::BipedWorld& world = player.world;
        AnimNetworkInstance& instance = *player.instance;
        const KR::NetworkDef* def = player.def;
        auto ankle = [&player](int side) { return player.ankle(side); };
        auto ground = [](const QMP::Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); };
        const uint16_t idle = def->getNodeIDFromNodeName("AnimationStates|Idle");
        const uint16_t stepping = def->getNodeIDFromNodeName("AnimationStates|Step|DistanceBlend");
        const uint16_t angleIn = def->getNodeIDFromNodeName("ControlParameters|AngleIn");
        const uint16_t strafeAngle = def->getNodeIDFromNodeName("ControlParameters|Strafe_Angle");
        const uint16_t strafeDistance = def->getNodeIDFromNodeName("ControlParameters|Strafe_Distance");
        const uint32_t request = def->getMessageIDFromMessageName("Strafe");
        ASSERT_NE(request, KR::NetworkDef::kMessageIDNotFound);
        ASSERT_NE(stepping, KR::kInvalidNodeID);
        for (int32_t f = 0; f < 30; ++f)
            world.step();
        const float floor = std::min(ankle(0).y, ankle(1).y);
        const float heading = GameHeading(world);
        const QMP::Vector3 start = world.character->GetController()->GetPosition();
        QMP::Vector3 last = start;
        float fastest = 0.0f;
        float lifted[2] = {0.0f, 0.0f};
        auto track = [&] {
            const QMP::Vector3 now = world.character->GetController()->GetPosition();
            fastest = std::max(fastest, ground(now - last) / kinetratesting::BipedWorld::kStep);
            last = now;
            for (int side = 0; side < 2; ++side)
                lifted[side] = std::max(lifted[side], ankle(side).y - floor);
        };
        for (int32_t f = 0; f < 20; ++f)
        {
            instance.SetControlParameterFloat(angleIn, c.angleIn);
            instance.SetControlParameterFloat(strafeAngle, c.strafeAngle);
            instance.SetControlParameterFloat(strafeDistance, c.strafeDistance);
            instance.BroadcastRequest(request, true);
            world.step();
            track();
        }
        ASSERT_TRUE(instance.IsNodeActive(stepping));
        int32_t settled = 0;
        for (int32_t f = 0; f < 600 && settled < 30; ++f)
        {
            world.step();
            track();
            settled = instance.IsNodeActive(idle) ? settled + 1 : 0;
        }
        ASSERT_EQ(settled, 30) << "never back in the idle";
        const float turned = HeadingChange(heading, GameHeading(world));
        const QMP::Vector3 moved = world.character->GetController()->GetPosition() - start;
        std::printf("step way %.0f reach %.1f turn %.0f: turned %.1f, carried %.3f m at most %.2f m/s (the walk "
                    "%.2f), feet lifted %.3f and %.3f m\n",
                    double(c.strafeAngle), double(c.strafeDistance), double(c.angleIn), double(turned),
                    double(ground(moved)), double(fastest), double(walkSpeed), double(lifted[0]),
                    double(lifted[1]));
        EXPECT_NEAR(std::remainder(turned - c.angleIn, 360.0f), 0.0f, 6.0f);
        EXPECT_LT(fastest, walkSpeed * 1.1f) << "the step slid the body";
        if (c.along > 0.0f)
        {
            // The way is the step's angle from the start's heading (negative
            // to the left, which is the body's +x).
            const float way = (heading + c.strafeAngle) * (3.14159265f / 180.0f);
            EXPECT_GT(moved.x * -std::sin(way) + moved.z * std::cos(way), c.along);
        }
        else
        {
            EXPECT_LT(ground(moved), 0.1f) << "a step on the spot went somewhere";
        }
        // Each foot steps: off the floor and down again (the physical
        // body's ankles rise a centimetre or two where the clip lifts the
        // feet 4 cm; the ankle stepping back round through a half turn the
        // least, 4 mm).
        if (c.angleIn != 0.0f || c.strafeDistance > 0.0f)
        {
            for (int side = 0; side < 2; ++side)
                EXPECT_GT(lifted[side], 0.003f) << "foot " << side << " never left the floor";
            EXPECT_GT(std::max(lifted[0], lifted[1]), 0.01f) << "neither foot stepped";
        }
        // Still on both feet, down, a stance's width apart across the new
        // heading (negative to the left, the body's +x).
        const QMP::Vector3 before[2] = {ankle(0), ankle(1)};
        for (int32_t f = 0; f < 20; ++f)
            world.step();
        for (int side = 0; side < 2; ++side)
        {
            const QMP::Vector3 still = ankle(side) - before[side];
            EXPECT_LT(std::sqrt(still.x * still.x + still.y * still.y + still.z * still.z), 0.01f) << side;
            EXPECT_NEAR(ankle(side).y, floor, 0.02f) << side;
        }
        const float h = GameHeading(world) * (3.14159265f / 180.0f);
        const QMP::Vector3 apart = ankle(0) - ankle(1);
        EXPECT_GT(std::fabs(apart.x * std::cos(h) + apart.z * std::sin(h)), 0.08f);
        EXPECT_LT(std::fabs(apart.z * std::cos(h) - apart.x * std::sin(h)), 0.06f);
    }
}

// Keeps a node's pose past each update, to be read with NodePose().
void KeepNodePose(KR::Network& network, uint16_t node)
{
    KR::AttribAddress address;
    address.m_owningNodeID = node;
    address.m_semantic = KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER;
    address.m_targetNodeID = KR::kAnyTarget;
    network.keepRequestedOutput(address);
    network.addPostUpdateAccess(node, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, false);
}

// The pose a node kept by KeepNodePose() gave last update, or null.
const QMP::DataBuffer* NodePose(KR::Network& network, uint16_t node)
{
    const KR::NodeBinEntry* entry = network.getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, node,
                                                                      KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
    const auto* buffer =
        entry ? static_cast<const KR::AttribDataTransformBuffer*>(entry->m_attribDataHandle.m_attribData) : nullptr;
    if (!buffer || buffer->m_typeID != KR::ATTRIB_TYPE_TRANSFORM_BUFFER)
        return nullptr;
    return buffer->m_transformBuffer.get();
}

// The deflect routine's way into its guard: its routine type every step, its
// request for the first half second, until the guard has played for half a
// second; false when it has not within five seconds.
bool IntoTheDeflectGuard(kinetratesting::BipedWorld& world, AnimNetworkInstance& instance)
{
    const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
    const uint16_t routineType = def->getNodeIDFromNodeName("ControlParameters|RoutineType");
    const uint16_t guard = def->getNodeIDFromNodeName("AnimationStates|Routines|Deflect|Deflect|Idle");
    const uint32_t doRoutine = def->getMessageIDFromMessageName("DoRoutine");
    int32_t guarded = 0;
    for (int32_t f = 0; f < 300 && guarded < 30; ++f)
    {
        instance.SetControlParameterFloat(routineType, 5.0f);
        instance.BroadcastRequest(doRoutine, f < 30);
        world.step();
        guarded = instance.IsNodeActive(guard) ? guarded + 1 : 0;
    }
    return guarded == 30;
}

// A walk's or jog's start, a jog's cut turn or stop asked for with its angle
// turns the body by it. The jog's start from standing blends its left starts
// about AngleOut (the right ones their mirrors), the walk's its lead foot's
// left starts (the right ones the other foot's mirrored), and the gait takes
// over on the new heading; the
// cut turn blends the cut turns about AngleOut (the right ones, the left ones
// their mirrors), on whichever foot the jog is, and the jog goes on the new
// way; the stop blends the left turns on the jog's foot about AngleIn (the
// right ones the other foot's mirrored) and the idle takes over. So does the
// deflect guard's turn, asked for as the deflect routine asks: it blends the
// guard's left turns about AngleIn (the shuffles up to a quarter turn, the
// hops beyond; their reflections to the right) and the guard takes over.
TEST_F(PlayerNetworkTest, AStartCutTurnAndStopAndTheDeflectGuardsTurnTurnTheBodyByTheirAngle)
{
    enum class From
    {
        Standing,
        Jogging,
        Guarding
    };
    struct Move
    {
        const char* request;
        const char* parameter;
        const char* node;  // plays the move
        const char* after; // takes over at its end
        std::vector<float> angles;
        From from = From::Jogging;
    };
    const Move moves[] = {
        {"Run", "ControlParameters|AngleOut", "AnimationStates|Idle_To_Jog|Switch1", "AnimationStates|Jog|_03001_Jog",
         {0.0f, -45.0f, 60.0f, -90.0f, 135.0f, -170.0f}, From::Standing},
        {"Walk", "ControlParameters|AngleOut", "AnimationStates|Idle_To_Walk|Switch1",
         "AnimationStates|Walk|_02001_Walk", {0.0f, -45.0f, 60.0f, -90.0f, 135.0f, -170.0f}, From::Standing},
        {"CutTurn", "ControlParameters|AngleOut", "AnimationStates|JogCutTurn", "AnimationStates|Jog|_03001_Jog",
         {-45.0f, 60.0f, -90.0f, 135.0f, 180.0f, -170.0f}},
        {"Stop", "ControlParameters|AngleIn", "AnimationStates|Jog_To_Idle", "AnimationStates|Idle",
         {0.0f, -45.0f, 60.0f, -90.0f, 135.0f, -170.0f}},
        {"Turn", "ControlParameters|AngleIn", "AnimationStates|Routines|Deflect|Deflect|IdleRotate|BlendN1",
         "AnimationStates|Routines|Deflect|Deflect|Idle", {-20.0f, 35.0f, -60.0f, 90.0f, -135.0f, 170.0f},
         From::Guarding},
    };
    for (const Move& move : moves)
        for (const float turn : move.angles)
        {
            SCOPED_TRACE(std::string(move.request) + " " + std::to_string(turn));
            kinetratesting::BipedWorld world;
            std::string error;
            ASSERT_TRUE(world.create(error)) << error;
            AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
            const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
            const uint16_t jog = def->getNodeIDFromNodeName("AnimationStates|Jog|_03001_Jog");
            const uint16_t node = def->getNodeIDFromNodeName(move.node);
            const uint16_t after = def->getNodeIDFromNodeName(move.after);
            const uint16_t angle = def->getNodeIDFromNodeName(move.parameter);
            const uint32_t run = def->getMessageIDFromMessageName("Run");
            const uint32_t request = def->getMessageIDFromMessageName(move.request);
            ASSERT_NE(node, KR::kInvalidNodeID);
            ASSERT_NE(after, KR::kInvalidNodeID);
            int32_t jogging = 0;
            for (int32_t f = 0; f < 600 && move.from == From::Jogging && jogging < 60; ++f)
            {
                instance.BroadcastRequest(run, true);
                world.step();
                jogging = instance.IsNodeActive(jog) ? jogging + 1 : 0;
            }
            ASSERT_TRUE(move.from != From::Jogging || jogging == 60) << "never jogging";
            ASSERT_TRUE(move.from != From::Guarding || IntoTheDeflectGuard(world, instance)) << "never guarding";
            world.step();
            const float heading = GameHeading(world);
            for (int32_t f = 0; f < 30 && !instance.IsNodeActive(node); ++f)
            {
                instance.SetControlParameterFloat(angle, turn);
                instance.BroadcastRequest(request, true);
                world.step();
            }
            ASSERT_TRUE(instance.IsNodeActive(node));
            // The move plays to its end and the next takes over.
            int32_t done = 0;
            for (int32_t f = 0; f < 300 && done < 30; ++f)
            {
                instance.SetControlParameterFloat(angle, turn);
                world.step();
                done = instance.IsNodeActive(after) && !instance.IsNodeActive(node) ? done + 1 : 0;
            }
            ASSERT_EQ(done, 30) << move.after << " never took over";
            EXPECT_NEAR(std::remainder(GameHeading(world) - heading - turn, 360.0f), 0.0f, 8.0f);
        }
}

// The passive deflect as the deflect routine drives it: from the guard the
// Tumbo cowers in the pose its cower type names (three poses, and the same
// three reflected through a mirror node), its hips sunk and both hands drawn
// up before its chest; each reflected type holds its hands where the unreflected one
// holds the other hand, mirrored. At the end of a cower's loop it moves on to
// the type the routine has picked next, by that pair's own move, and cowers
// there.
TEST_F(PlayerNetworkTest, ThePassiveDeflectCowersInThePoseItsTypeNamesAndMovesOnToTheNext)
{
    const std::string passive = "AnimationStates|Routines|Deflect|Deflect|Passive|";
    const char* idles[] = {"Idle|_196014_DeflectionCower01_Idle", "Idle|_196015_DeflectionCower02_Idle",
                           "Idle|_196016_DeflectionCower03_Idle", "Idle|_196014_DeflectionCower01_Idle1",
                           "Idle|_196015_DeflectionCower02_Idle1", "Idle|_196016_DeflectionCower03_Idle1"};
    struct Posed
    {
        QMP::Vector3 hands[2]; // left, right, from the hips
        float hipsDrop = 0.0f; // below the guard's
        float handsBeforeChest[2] = {0.0f, 0.0f};
    };
    // Cowers of type `from` (moving on to `to` when it differs) until
    // `idle` has played for a third of a second.
    auto cower = [&](int from, int to, const char* move, Posed& out) {
        PlayerNetworkWorld player;
        std::string error;
        ASSERT_TRUE(player.create(error)) << error;
        kinetratesting::BipedWorld& world = player.world;
        AnimNetworkInstance& instance = *player.instance;
        auto node = [&](const std::string& path) {
            const uint16_t id = player.def->getNodeIDFromNodeName(path.c_str());
            EXPECT_NE(id, KR::kInvalidNodeID) << path;
            return id;
        };
        auto part = [&](const char* name) {
            return player.rig->getPart(player.rig->getDef()->getPartIndexFromName(name, false))->getPosition();
        };
        const uint16_t routineType = node("ControlParameters|RoutineType");
        const uint16_t type = node("ControlParameters|DeflectCowerType");
        const uint16_t next = node("ControlParameters|DeflectCowerTypeNext");
        const uint16_t previous = node("ControlParameters|DeflectCowerTypePrevious");
        const uint16_t cowering = node(passive + "Idle|Switch1");
        const uint16_t moving = node(passive + "Transition|Switch7");
        const uint16_t moveNode = move ? node(passive + move) : KR::kInvalidNodeID;
        const uint16_t last = node(passive + idles[to]);
        const uint32_t deflectPassive = player.def->getMessageIDFromMessageName("DeflectPassive");
        ASSERT_TRUE(IntoTheDeflectGuard(world, instance)) << "never in the deflect's guard";
        const float guardHips = part("Hip").y;
        bool moved = move == nullptr;
        int32_t settled = 0;
        for (int32_t f = 0; f < 600 && !(moved && settled >= 20); ++f)
        {
            // As the routine does: the type picked next while the Tumbo
            // cowers, the cower type taken from it while it moves on.
            instance.SetControlParameterFloat(routineType, 5.0f);
            if (instance.IsNodeActive(moving))
                instance.SetControlParameterFloat(type, float(to));
            else if (!moved || from == to)
            {
                instance.SetControlParameterFloat(type, float(from));
                instance.SetControlParameterFloat(next, float(to));
                instance.SetControlParameterFloat(previous, float(from));
            }
            instance.BroadcastRequest(deflectPassive, f < 30 && !instance.IsNodeActive(cowering));
            world.step();
            moved = moved || (moveNode != KR::kInvalidNodeID && instance.IsNodeActive(moveNode));
            settled = instance.IsNodeActive(last) && !instance.IsNodeActive(moving) ? settled + 1 : 0;
        }
        ASSERT_TRUE(moved) << move << " never played";
        ASSERT_EQ(settled, 20) << idles[to] << " never played";
        const QMP::Vector3 hips = part("Hip");
        out.hipsDrop = guardHips - hips.y;
        const char* hands[] = {"lf_hand", "rt_hand"};
        for (int h = 0; h < 2; ++h)
        {
            out.hands[h] = part(hands[h]) - hips;
            out.handsBeforeChest[h] = part(hands[h]).z - part("spine_hi").z;
        }
    };
    Posed posed[6];
    for (int t = 0; t < 6; ++t)
    {
        SCOPED_TRACE(t);
        cower(t, t, nullptr, posed[t]);
        std::printf("cower type %d: hips %.3f m down; hands from the hips (%.3f %.3f %.3f) and (%.3f %.3f %.3f)\n", t,
                    double(posed[t].hipsDrop), double(posed[t].hands[0].x), double(posed[t].hands[0].y),
                    double(posed[t].hands[0].z), double(posed[t].hands[1].x), double(posed[t].hands[1].y),
                    double(posed[t].hands[1].z));
        EXPECT_GT(posed[t].hipsDrop, 0.04f);
        EXPECT_GT(posed[t].handsBeforeChest[0], 0.08f);
        EXPECT_GT(posed[t].handsBeforeChest[1], 0.08f);
    }
    auto apart = [](const Posed& a, const Posed& b) {
        return std::max((a.hands[0] - b.hands[0]).magnitude(), (a.hands[1] - b.hands[1]).magnitude());
    };
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_GT(apart(posed[t], posed[(t + 1) % 3]), 0.05f);
        for (int h = 0; h < 2; ++h)
        {
            const QMP::Vector3& a = posed[t].hands[h];
            const QMP::Vector3& b = posed[t + 3].hands[1 - h];
            EXPECT_NEAR(a.x, -b.x, 0.03f) << "hand " << h;
            EXPECT_NEAR(a.y, b.y, 0.03f) << "hand " << h;
            EXPECT_NEAR(a.z, b.z, 0.03f) << "hand " << h;
        }
    }
    // The second pose turns away to one side, so its reflection is another.
    EXPECT_GT(apart(posed[1], posed[4]), 0.05f);

    struct Move
    {
        int from, to;
        const char* move;
    };
    const Move moves[] = {
        {0, 1, "Transition|_196023_DeflectionCower01_to_DeflectionCower02"},
        {1, 4, "Transition|_196031_DeflectionCower02_to_DeflectionCower02_Mirror"},
        {2, 4, "Transition|_196036_DeflectionCower03_to_DeflectionCower02_Mirror"},
        {3, 2, "Transition|_196027_DeflectionCower01_to_DeflectionCower03_Mirror1"},
        {4, 1, "Transition|_196031_DeflectionCower02_to_DeflectionCower02_Mirror1"},
        {5, 3, "Transition|_196033_DeflectionCower03_to_DeflectionCower2"},
    };
    for (const Move& m : moves)
    {
        SCOPED_TRACE(m.move);
        Posed after;
        cower(m.from, m.to, m.move, after);
        EXPECT_LT(apart(after, posed[m.to]), 0.04f);
    }
}

// Off the deflect line the routine asks the guard to shuffle back onto it:
// ShuffleDirection the way (+1 forward, -1 back) and ShuffleAmount how far
// into the shuffle. Asked for a whole shuffle the body goes that way along
// the line, half as fast for half a shuffle, and stays where it stands
// asked for none.
TEST_F(PlayerNetworkTest, TheDeflectGuardShufflesAlongTheLineAsFarAndTheWayItIsAsked)
{
    struct Case
    {
        float direction, amount;
        float least, most; // metres along +z in two seconds
    };
    for (const Case& c : {Case{1.0f, 1.0f, 0.3f, 0.5f}, Case{-1.0f, 1.0f, -0.5f, -0.3f}, Case{1.0f, 0.5f, 0.12f, 0.28f},
                          Case{-1.0f, 0.0f, -0.03f, 0.03f}})
    {
        SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.amount));
        kinetratesting::BipedWorld world;
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
        const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
        KR::PhysicsRig* rig = KR::getPhysicsRig(instance.GetNetwork());
        ASSERT_NE(rig, nullptr);
        const uint16_t routineType = def->getNodeIDFromNodeName("ControlParameters|RoutineType");
        const uint16_t direction = def->getNodeIDFromNodeName("ControlParameters|ShuffleDirection");
        const uint16_t amount = def->getNodeIDFromNodeName("ControlParameters|ShuffleAmount");
        const uint16_t guard = def->getNodeIDFromNodeName("AnimationStates|Routines|Deflect|Deflect|Idle");
        instance.SetControlParameterFloat(amount, 0.0f);
        ASSERT_TRUE(IntoTheDeflectGuard(world, instance)) << "never in the deflect's guard";
        const QMP::Vector3 start = rig->calculateTrajectoryPartsPosition();
        for (int32_t f = 0; f < 120; ++f)
        {
            instance.SetControlParameterFloat(routineType, 5.0f);
            instance.SetControlParameterFloat(direction, c.direction);
            instance.SetControlParameterFloat(amount, c.amount);
            world.step();
            ASSERT_TRUE(instance.IsNodeActive(guard)) << "frame " << f;
        }
        const QMP::Vector3 moved = rig->calculateTrajectoryPartsPosition() - start;
        std::printf("the guard's shuffle %+.0f by %.1f: %.3f m along the line, %.3f m across\n", double(c.direction),
                    double(c.amount), double(moved.z), double(moved.x));
        EXPECT_GT(moved.z, c.least);
        EXPECT_LT(moved.z, c.most);
        EXPECT_LT(std::fabs(moved.x), 0.05f);
    }
}

// The untrained deflect swipes at the ball with whichever of its six swipes
// lie nearest the aim the game gives it: a grid of three heights (UD: the
// bottom, the middle and the top) by two reaches (LR: in front, out wide).
// Between them it blends the cell's four corners by both fractions, on an
// edge of the grid the two there, on a grid point that one swipe alone; the
// left side's grid reads the left aim and reflects its swipes. Its own pose
// moves the right hand up the rows and out along the reaches as it is asked.
TEST_F(PlayerNetworkTest, TheUntrainedSwipesBlendTheSwipesNearestTheirAimByBothFractions)
{
    const std::string deflect = "AnimationStates|Routines|Deflect|Deflect|";
    // Child i * 2 + j: height i, reach j.
    const char* const swipes[] = {"VeryBumbloDeflect_BottomFront", "VeryBumbloDeflect_Bottom_R",
                                  "VeryBumbloDeflect_Front_R_v2",  "VeryBumbloDeflect_Mid_R",
                                  "VeryBumbloDeflect_Top_R_v2",    "VeryBumbloDeflect_TopCorner_R"};
    struct Case
    {
        const char* side;
        float ud, lr;
        std::vector<int> playing;
        float w1, w2; // the fraction along LR, along UD
    };
    const Case cases[] = {
        {"Right", 0.0f, 0.0f, {0}, 0.0f, 0.0f},
        {"Right", 0.25f, 0.0f, {0, 2}, 0.0f, 0.5f},
        {"Right", 0.5f, 0.0f, {2}, 0.0f, 0.0f},
        {"Right", 0.5f, 0.5f, {0, 1, 2, 3}, 0.5f, 1.0f},
        {"Right", 0.5f, 1.0f, {3}, 0.0f, 0.0f},
        {"Right", 0.125f, 0.25f, {0, 1, 2, 3}, 0.25f, 0.25f},
        {"Left", 0.75f, 0.5f, {2, 3, 4, 5}, 0.5f, 0.5f},
        {"Left", 0.0f, 0.6f, {0, 1}, 0.6f, 0.0f},
    };
    std::vector<QMP::Vector3> hands;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.ud) + " " + std::to_string(c.lr));
        kinetratesting::BipedWorld world;
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
        const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
        KR::Network* network = instance.GetNetwork();
        const KR::PhysicsRig* rig = KR::getPhysicsRig(network);
        ASSERT_NE(rig, nullptr);
        const std::string state = deflect + "Bumblo" + c.side + "|";
        const uint16_t grid = def->getNodeIDFromNodeName((state + "BlendNxM1").c_str());
        const uint16_t ud = def->getNodeIDFromNodeName((std::string("ControlParameters|DeflectUD") + c.side).c_str());
        const uint16_t lr = def->getNodeIDFromNodeName((std::string("ControlParameters|DeflectLR") + c.side).c_str());
        const uint16_t routineType = def->getNodeIDFromNodeName("ControlParameters|RoutineType");
        const uint32_t request = def->getMessageIDFromMessageName((std::string("DeflectBumblo") + c.side).c_str());
        ASSERT_NE(grid, KR::kInvalidNodeID);
        ASSERT_NE(request, KR::NetworkDef::kMessageIDNotFound);
        KeepNodePose(*network, grid);
        ASSERT_TRUE(IntoTheDeflectGuard(world, instance)) << "never in the deflect's guard";
        // As the game aims it: the aim written, the swipe asked for once;
        // until its contact, 0.3 s (18 steps) into the swipe.
        int32_t swiping = 0;
        for (int32_t f = 0; f < 60 && swiping < 18; ++f)
        {
            instance.SetControlParameterFloat(routineType, 5.0f);
            instance.SetControlParameterFloat(ud, c.ud);
            instance.SetControlParameterFloat(lr, c.lr);
            instance.BroadcastRequest(request, f < 2);
            world.step();
            swiping = instance.IsNodeActive(grid) == 1 ? swiping + 1 : 0;
        }
        ASSERT_EQ(swiping, 18) << "never swipes";
        std::vector<int> playing;
        for (int k = 0; k < 6; ++k)
            if (instance.IsNodeActive(def->getNodeIDFromNodeName((state + swipes[k]).c_str())) == 1)
                playing.push_back(k);
        EXPECT_EQ(playing, c.playing);
        auto fraction = [&](uint16_t semantic) {
            const KR::NodeBinEntry* entry =
                network->getAttribDataNodeBinEntry(semantic, grid, KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
            return entry ? static_cast<const KR::AttribDataFloat*>(entry->m_attribDataHandle.m_attribData)->m_value
                         : -1.0f;
        };
        EXPECT_NEAR(fraction(KR::ATTRIB_SEMANTIC_CP_FLOAT), c.w1, 1e-5f);
        EXPECT_NEAR(fraction(KR::ATTRIB_SEMANTIC_CP_UINT), c.w2, 1e-5f);
        // The right palm (the middle finger's root, 0.05 down the hand from
        // its joint, where the game aims the swipe) in the grid's own pose,
        // from the character's root.
        const QMP::DataBuffer* pose = NodePose(*network, grid);
        ASSERT_NE(pose, nullptr);
        QMP::Matrix34 hand;
        rig->calculateWorldPartTM(hand, rig->getDef()->getPartIndexFromName("rt_hand", false), pose,
                                  QMP::Matrix34::identity(), false);
        QMP::Vector3 palm(0.0f, -0.05f, 0.0f);
        hand.transformVector(palm);
        hands.push_back(palm);
        std::printf("swipe %s UD %.3f LR %.3f: right palm at (%.3f %.3f %.3f)\n", c.side, double(c.ud), double(c.lr),
                    double(palm.x), double(palm.y), double(palm.z));
    }
    ASSERT_EQ(hands.size(), std::size(cases));
    // Up the rows in front: the bottom, a quarter of the way, the middle.
    EXPECT_GT(hands[1].y, hands[0].y + 0.02f);
    EXPECT_GT(hands[2].y, hands[1].y + 0.02f);
    // Out along the middle row: in front, half-way, out wide (the right is -x).
    EXPECT_LT(hands[3].x, hands[2].x - 0.02f);
    EXPECT_LT(hands[4].x, hands[3].x - 0.02f);
}

TEST_F(PlayerNetworkTest, AMeditationSitsThePlayerDownOntoTheFloorAndItStaysSeated)
{
    constexpr const char* kMeditation = "AnimationStates|Routines|Meditate";
    constexpr const char* kSitDown =
        "AnimationStates|Routines|Meditate|StandingIdle_To_Meditate|_02110_StandingIdleToMeditate";
    constexpr const char* kSeat = "AnimationStates|Routines|Meditate|Meditate|BlendN1";
    kinetratesting::BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
    KR::Network* network = instance.GetNetwork();
    const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
    const uint16_t meditation = def->getNodeIDFromNodeName(kMeditation);
    const uint16_t sitDown = def->getNodeIDFromNodeName(kSitDown);
    const uint16_t seat = def->getNodeIDFromNodeName(kSeat);
    const uint16_t routineType = def->getNodeIDFromNodeName("ControlParameters|RoutineType");
    const uint32_t doRoutine = def->getMessageIDFromMessageName("DoRoutine");
    ASSERT_NE(meditation, KR::kInvalidNodeID);
    ASSERT_NE(sitDown, KR::kInvalidNodeID);
    ASSERT_NE(seat, KR::kInvalidNodeID);
    KR::PhysicsRig* rig = KR::getPhysicsRig(network);
    ASSERT_NE(rig, nullptr);
    ASSERT_GT(rig->getDef()->getNumTrajectoryParts(), 0u);
    const int32_t hipsPart = rig->getDef()->getTrajectoryPartIndex(0);

    // The meditation's pose, kept past each update: the hips' height in it
    // over the character's root.
    KeepNodePose(*network, meditation);
    const auto posedHips = [&](float* out) {
        const QMP::DataBuffer* pose = NodePose(*network, meditation);
        if (!pose)
            return false;
        QMP::Matrix34 hips;
        rig->calculateWorldPartTM(hips, hipsPart, pose, QMP::Matrix34::identity(), false);
        *out = hips.translation.y;
        return true;
    };

    for (int32_t f = 0; f < 60; ++f)
        world.step();
    const float standing = rig->calculateTrajectoryPartsPosition().y;
    ASSERT_TRUE(AskToMeditateUntilItSitsDown(world, instance, sitDown, routineType, doRoutine));

    // Down onto the seat, and seated for three seconds.
    float previous = 1e9f, posedSeat = 0.0f;
    int32_t posedFrames = 0, seatedFrames = 0;
    float seated = 0.0f, highestHips = 0.0f, lowestHips = 1e9f, highestLow = 0.0f;
    for (int32_t f = 0; f < 600 && seatedFrames < 180; ++f)
    {
        instance.SetControlParameterFloat(routineType, 4.0f);
        world.step();
        float posed = 0.0f;
        if (posedHips(&posed))
        {
            EXPECT_LT(posed, previous + 0.01f) << "the pose's hips go up again at frame " << f;
            previous = std::min(previous, posed);
            posedSeat = posed;
            ++posedFrames;
        }
        if (!instance.IsNodeActive(seat))
        {
            EXPECT_EQ(seatedFrames, 0) << "the seat left at frame " << f;
            continue;
        }
        const float hips = rig->calculateTrajectoryPartsPosition().y;
        if (seatedFrames++ == 0)
            seated = hips;
        highestHips = std::max(highestHips, hips);
        lowestHips = std::min(lowestHips, hips);
        float low = hips;
        for (uint32_t i = 0; i < rig->getNumParts(); ++i)
            if (const KR::PhysicsRig::Part* part = rig->getPart(int32_t(i)))
                low = std::min(low, part->getPosition().y);
        highestLow = std::max(highestLow, low);
    }
    std::printf("hips standing %.3f m; posed on the seat %.3f m; the body's seated %.3f m, then %.3f-%.3f m; "
                "its lowest part at most %.3f m up\n",
                double(standing), double(posedSeat), double(seated), double(lowestHips), double(highestHips),
                double(highestLow));
    ASSERT_EQ(seatedFrames, 180) << "the sit-down never reached the seat";
    EXPECT_GT(posedFrames, 180);
    EXPECT_LT(posedSeat, standing - 0.15f);
    EXPECT_LT(seated, standing - 0.15f);
    EXPECT_LT(highestHips - seated, 0.05f);
    EXPECT_GT(lowestHips - seated, -0.05f);
    EXPECT_LT(highestLow, 0.1f);
}

// Asked to stop meditating, the seated player gets up with a motion of its
// own: its hips rise from the seat to standing smoothly, never more than a
// few centimetres in a refresh, never back down and never above standing,
// and it ends upright in the idle. (The way out once played the seat's pose
// and blended into the idle in a fifth of a second: the hard drive popped
// the body up, or it fell back. A blend out of the stand-up's end runs the
// clip on past it into its seated start again, and drops the hips.)
TEST_F(PlayerNetworkTest, AStoppedMeditationStandsThePlayerUpFromTheFloorSmoothly)
{
    constexpr const char* kSitDown =
        "AnimationStates|Routines|Meditate|StandingIdle_To_Meditate|_02110_StandingIdleToMeditate";
    constexpr const char* kSeat = "AnimationStates|Routines|Meditate|Meditate|BlendN1";
    constexpr const char* kStandUp =
        "AnimationStates|Routines|Meditate|Meditate_To_StandingIdle|_02111_MeditateToStandingIdle";
    kinetratesting::BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
    const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
    const uint16_t sitDown = def->getNodeIDFromNodeName(kSitDown);
    const uint16_t seat = def->getNodeIDFromNodeName(kSeat);
    const uint16_t standUp = def->getNodeIDFromNodeName(kStandUp);
    const uint16_t idle = def->getNodeIDFromNodeName("AnimationStates|Idle");
    const uint16_t routineType = def->getNodeIDFromNodeName("ControlParameters|RoutineType");
    const uint32_t doRoutine = def->getMessageIDFromMessageName("DoRoutine");
    const uint32_t stop = def->getMessageIDFromMessageName("Stop");
    ASSERT_NE(sitDown, KR::kInvalidNodeID);
    ASSERT_NE(seat, KR::kInvalidNodeID);
    ASSERT_NE(standUp, KR::kInvalidNodeID);
    ASSERT_NE(idle, KR::kInvalidNodeID);
    KR::PhysicsRig* rig = KR::getPhysicsRig(instance.GetNetwork());
    ASSERT_NE(rig, nullptr);
    // The hips' height, and the height of the body's top above them.
    const auto hips = [&]() { return rig->calculateTrajectoryPartsPosition().y; };
    const auto tallness = [&]() {
        float top = -1e9f;
        for (uint32_t i = 0; i < rig->getNumParts(); ++i)
            if (const KR::PhysicsRig::Part* part = rig->getPart(int32_t(i)))
                top = std::max(top, part->getPosition().y);
        return top - hips();
    };

    for (int32_t f = 0; f < 60; ++f)
        world.step();
    const float standing = hips();
    const float standingTall = tallness();
    ASSERT_TRUE(AskToMeditateUntilItSitsDown(world, instance, sitDown, routineType, doRoutine));
    int32_t seatedFrames = 0;
    for (int32_t f = 0; f < 600 && seatedFrames < 120; ++f)
    {
        instance.SetControlParameterFloat(routineType, 4.0f);
        world.step();
        if (instance.IsNodeActive(seat))
            ++seatedFrames;
    }
    ASSERT_EQ(seatedFrames, 120) << "the sit-down never reached the seat";
    const float seated = hips();
    ASSERT_LT(seated, standing - 0.15f);

    // Stop, and follow the body up for four seconds.
    float previous = seated, biggestRise = 0.0f, biggestDrop = 0.0f, highest = seated;
    int32_t upFrames = 0, halfway = -1;
    for (int32_t f = 0; f < 240; ++f)
    {
        instance.SetControlParameterFloat(routineType, 4.0f);
        if (f < 30 && upFrames == 0)
            instance.BroadcastRequest(stop, true);
        world.step();
        if (instance.IsNodeActive(standUp))
            ++upFrames;
        const float now = hips();
        biggestRise = std::max(biggestRise, now - previous);
        biggestDrop = std::max(biggestDrop, previous - now);
        highest = std::max(highest, now);
        if (halfway < 0 && now > 0.5f * (seated + standing))
            halfway = f;
        previous = now;
    }
    const float tall = tallness();
    std::printf("hips standing %.3f m, seated %.3f m, after standing up %.3f m (highest %.3f m, half way at frame %d, "
                "at most %.3f m up and %.3f m down in a refresh); its top %.3f m over the hips, %.3f m standing\n",
                double(standing), double(seated), double(previous), double(highest), int(halfway),
                double(biggestRise), double(biggestDrop), double(tall), double(standingTall));
    // The stand-up plays for most of its length before the idle takes over.
    EXPECT_GT(upFrames, 60);
    EXPECT_TRUE(instance.IsNodeActive(idle));
    EXPECT_LT(biggestRise, 0.03f);
    EXPECT_LT(biggestDrop, 0.01f);
    EXPECT_LT(highest, standing + 0.03f);
    // Half way up no sooner than half a second in.
    EXPECT_GT(halfway, 30);
    EXPECT_GT(previous, standing - 0.05f);
    EXPECT_GT(tall, 0.9f * standingTall);
}

TEST_F(PlayerNetworkTest, APunchsStrikeAndLungeMarksAreSampledThroughTheBehaviour)
{
    kinetratesting::BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    AnimNetworkInstance* instance = world.character->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
    const uint32_t begin = def->getMessageIDFromMessageName("BeginFighting");
    const uint32_t action = def->getMessageIDFromMessageName("PunchBagAction");
    ASSERT_NE(begin, KR::NetworkDef::kMessageIDNotFound);
    ASSERT_NE(action, KR::NetworkDef::kMessageIDNotFound);
    world.step();
    bool strikeBeforeAction = false;
    for (int f = 0; f < 30; ++f)
    {
        instance->BroadcastRequest(begin, true);
        world.step();
        strikeBeforeAction = strikeBeforeAction || instance->GetSampledEvents().Find(-1, 46, nullptr);
    }
    bool strike = false;
    bool lunge = false;
    for (int f = 0; f < 60; ++f)
    {
        instance->BroadcastRequest(action, true);
        world.step();
        strike = strike || instance->GetSampledEvents().Find(-1, 46, nullptr);
        lunge = lunge || instance->GetSampledEvents().Find(-1, 64, nullptr);
    }
    EXPECT_FALSE(strikeBeforeAction);
    EXPECT_TRUE(strike);
    EXPECT_TRUE(lunge);
}

// A strike coming back to the guard is the transition the fighting routine
// reads for its re-hit. The strike plays once and holds its last pose, so its
// own time stands at its end; the way back has a time of its own, how far
// through its blend it is, rising from its start to 1.
TEST_F(PlayerNetworkTest, AStrikesWayBackToTheGuardHasATimeForTheReHit)
{
    kinetratesting::BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    AnimNetworkInstance* instance = world.character->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
    KR::Network* network = instance->GetNetwork();
    const uint32_t begin = def->getMessageIDFromMessageName("BeginFighting");
    const uint32_t action = def->getMessageIDFromMessageName("PunchBagAction");
    const char* backName = "AnimationStates|Fighting|Fighting|Action_To_Idle";
    const uint16_t back = def->getNodeIDFromNodeName(backName);
    ASSERT_NE(back, KR::kInvalidNodeID);
    world.step();
    for (int f = 0; f < 30; ++f)
    {
        instance->BroadcastRequest(begin, true);
        world.step();
    }
    std::vector<float> times;
    std::vector<float> strikeTimes;
    bool backAgain = false;
    for (int f = 0; f < 120 && !backAgain; ++f)
    {
        if (f < 10)
            instance->BroadcastRequest(action, true);
        world.step();
        if (!instance->IsNodeActive(back))
        {
            backAgain = !times.empty();
            continue;
        }
        times.push_back(instance->GetNodeFractionalTime(back));
        // What the routine reads by name is the transition's own time.
        EXPECT_EQ(instance->GetActiveNodeTimeByName(backName), times.back());
        // The strike it leaves, below it down to a clip.
        uint16_t node = back;
        float strike = -1.0f;
        for (int depth = 0; strike < 0.0f && depth < 32 && network->getNumActiveChildren(node) > 0; ++depth)
        {
            node = network->getActiveChildNodeID(node, 0);
            strike = instance->GetNodeFractionalTime(node);
        }
        strikeTimes.push_back(strike);
    }
    ASSERT_FALSE(times.empty()) << "the strike never came back to the guard";
    EXPECT_TRUE(backAgain) << "the way back never reached the guard";
    ASSERT_GE(times.size(), 3u) << "the way back is over in a frame";
    for (size_t k = 0; k < times.size(); ++k)
    {
        EXPECT_GE(times[k], 0.0f) << k;
        EXPECT_LE(times[k], 1.0f) << k;
        if (k > 0)
        {
            EXPECT_GT(times[k], times[k - 1]) << k;
        }
        // Played once: the strike stands at its end the whole way back, a
        // time no re-hit fraction tells anything by.
        EXPECT_NEAR(strikeTimes[k], 1.0f, 1e-3f) << k;
    }
    // From the start of the blend to its end: every re-hit fraction between
    // is met while it plays.
    EXPECT_LT(times.front(), 0.35f);
    EXPECT_GT(times.back(), 0.8f);
}

// ---------------------------------------------------------------------------
// The motions the routines ask for: each move a routine's requests (or the
// game's named state) make the player's network play is a clip of the built
// library, and its own: no clip node of another name anywhere in the network
// plays the same clip, and no other move's clip holds the same motion, but
// for a mirror the library wrote of it.

// What the compiled main network plays: each clip node's clip file.
struct CompiledClips
{
    std::vector<std::string> nodeClip; // by node; "" for a node that is no clip
    std::vector<std::string> nodeName;
    std::map<std::string, std::string> clipData; // clip file -> its channels, as written
};

// A JSON value written out again (numbers as they were read).
std::string serialised(yajl_val v)
{
    if (!v)
        return "null";
    if (YAJL_IS_OBJECT(v))
    {
        std::string s = "{";
        for (size_t k = 0; k < v->u.object.len; ++k)
            s += std::string(v->u.object.keys[k]) + ":" + serialised(v->u.object.values[k]) + ",";
        return s + "}";
    }
    if (YAJL_IS_ARRAY(v))
    {
        std::string s = "[";
        for (size_t k = 0; k < v->u.array.len; ++k)
            s += serialised(v->u.array.values[k]) + ",";
        return s + "]";
    }
    if (YAJL_IS_STRING(v))
        return std::string("\"") + YAJL_GET_STRING(v) + "\"";
    if (YAJL_IS_NUMBER(v))
        return v->u.number.r;
    return YAJL_IS_TRUE(v) ? "true" : YAJL_IS_FALSE(v) ? "false" : "null";
}

CompiledClips readCompiledClips()
{
    CompiledClips out;
    const std::string text = readText(std::string(COMPILED_NETWORKS_DIR) + "/BumbloTumbo.assets.json");
    char message[256] = {};
    std::unique_ptr<yajl_val_s, ExpectationTreeDeleter> tree(yajl_tree_parse(text.c_str(), message, sizeof message));
    EXPECT_TRUE(tree) << message;
    if (!tree)
        return out;
    const char* assetsPath[] = {"assets", nullptr};
    const char* nodesPath[] = {"networkDef", "nodes", nullptr};
    const char* namesPath[] = {"networkDef", "nodeNames", nullptr};
    const char* tablePath[] = {"stringTableSet", nullptr};
    yajl_val assets = yajl_tree_get(tree.get(), assetsPath, yajl_t_array);
    yajl_val nodes = nullptr, names = nullptr, table = nullptr;
    for (size_t a = 0; assets && a < assets->u.array.len; ++a)
    {
        yajl_val asset = assets->u.array.values[a];
        nodes = nodes ? nodes : yajl_tree_get(asset, nodesPath, yajl_t_array);
        names = names ? names : yajl_tree_get(asset, namesPath, yajl_t_array);
        table = table ? table : yajl_tree_get(asset, tablePath, yajl_t_array);
    }
    EXPECT_TRUE(nodes && names && table);
    if (!nodes || !names || !table)
        return out;
    // The set's first table names the clip files; the second their formats.
    std::map<long long, std::string> files;
    if (table->u.array.len > 0)
    {
        yajl_val set = table->u.array.values[0];
        for (size_t k = 0; YAJL_IS_ARRAY(set) && k < set->u.array.len; ++k)
        {
            const char* idPath[] = {"id", nullptr};
            const char* namePath[] = {"name", nullptr};
            yajl_val id = yajl_tree_get(set->u.array.values[k], idPath, yajl_t_number);
            yajl_val name = yajl_tree_get(set->u.array.values[k], namePath, yajl_t_string);
            if (id && name)
                files[YAJL_GET_INTEGER(id)] = YAJL_GET_STRING(name);
        }
    }
    out.nodeClip.assign(nodes->u.array.len, "");
    // Each name is a record of the node's id and its path.
    out.nodeName.assign(nodes->u.array.len, "");
    for (size_t n = 0; n < names->u.array.len; ++n)
    {
        const char* idPath[] = {"id", nullptr};
        const char* namePath[] = {"name", nullptr};
        yajl_val id = yajl_tree_get(names->u.array.values[n], idPath, yajl_t_number);
        yajl_val name = yajl_tree_get(names->u.array.values[n], namePath, yajl_t_string);
        EXPECT_TRUE(id && name) << "node name " << n;
        if (id && name && YAJL_GET_INTEGER(id) >= 0 && static_cast<size_t>(YAJL_GET_INTEGER(id)) < out.nodeName.size())
            out.nodeName[static_cast<size_t>(YAJL_GET_INTEGER(id))] = YAJL_GET_STRING(name);
    }
    for (size_t n = 0; n < nodes->u.array.len; ++n)
    {
        const char* attribsPath[] = {"attribs", nullptr};
        yajl_val attribs = yajl_tree_get(nodes->u.array.values[n], attribsPath, yajl_t_array);
        for (size_t k = 0; attribs && k < attribs->u.array.len; ++k)
        {
            const char* animPath[] = {"sourceAnim", "animation", nullptr};
            if (yajl_val anim = yajl_tree_get(attribs->u.array.values[k], animPath, yajl_t_number))
                out.nodeClip[n] = files[YAJL_GET_INTEGER(anim)];
        }
    }
    const char* clipsPath[] = {"clips", nullptr};
    yajl_val clips = yajl_tree_get(tree.get(), clipsPath, yajl_t_array);
    for (size_t c = 0; clips && c < clips->u.array.len; ++c)
    {
        const char* filePath[] = {"file", nullptr};
        yajl_val file = yajl_tree_get(clips->u.array.values[c], filePath, yajl_t_string);
        if (!file)
            continue;
        // The clip's motion, as the compiler wrote it.
        std::string motion;
        for (const char* key : {"channels", "trajectory"})
        {
            const char* path[] = {key, nullptr};
            motion += key;
            motion += serialised(yajl_tree_get(clips->u.array.values[c], path, yajl_t_any));
        }
        out.clipData[YAJL_GET_STRING(file)] = motion;
    }
    return out;
}

std::string leafName(const std::string& path)
{
    const size_t bar = path.rfind('|');
    return bar == std::string::npos ? path : path.substr(bar + 1);
}

// The touch reactions a poke plays: the prod sets InteractionAnim to the
// poked part's reaction index times 0.125 (0 the chest, 1 the belly, 2 and 3
// the left and right foot, 4 and 5 the left and right hand, 6 and 7 the left
// and right eye, 8 both eyes) and InteractionSeverity to a random number
// that picks one of the part's variants; each variant is its own motion.
struct TouchReaction
{
    int index;
    float severity;
    const char* node; // under "AnimationStates|InteractionReact|"
    const char* clip;
    const char* mirrorOf;
};
const TouchReaction kTouchReactions[] = {
    {0, 0.1f, "_16522_Chest_01", "pokechest1.qsa", nullptr},
    {0, 0.5f, "_16523_Chest_02", "pokechest2.qsa", nullptr},
    {0, 0.9f, "_16524_Chest_03", "pokechest3.qsa", nullptr},
    {1, 0.1f, "_16518_Belly_01", "pokebelly1.qsa", nullptr},
    {1, 0.5f, "_16519_Belly_02", "pokebelly2.qsa", nullptr},
    {1, 0.9f, "_16520_Belly_03", "pokebelly3.qsa", nullptr},
    {2, 0.2f, "_16511_Foot_L_01", "pokefoot1.qsa", nullptr},
    {2, 0.8f, "_16512_Foot_L_02", "pokefoot2.qsa", nullptr},
    {3, 0.1f, "_16514_Foot_R_01", "pokefoot1_mirror.qsa", "pokefoot1.qsa"},
    {3, 0.5f, "_16515_Foot_R_02", "pokefoot2_mirror.qsa", "pokefoot2.qsa"},
    {3, 0.9f, "_16516_Foot_R_03", "pokefoot3.qsa", nullptr},
    {4, 0.1f, "_16506_Hand_L_01", "pokehand1.qsa", nullptr},
    {4, 0.5f, "_16507_Hand_L_02", "pokehand2.qsa", nullptr},
    {4, 0.9f, "_16507_Hand_L_03", "pokehand3.qsa", nullptr},
    {5, 0.2f, "_16508_Hand_R_01", "pokehand1_mirror.qsa", "pokehand1.qsa"},
    {5, 0.8f, "_16510_Hand_R_03", "pokehand3_mirror.qsa", "pokehand3.qsa"},
    {6, 0.2f, "_16501_LEye_01", "pokeeye1.qsa", nullptr},
    {6, 0.8f, "_16502_LEye_02", "pokeeye2.qsa", nullptr},
    {7, 0.2f, "_16503_REye_01", "pokeeye1_mirror.qsa", "pokeeye1.qsa"},
    {7, 0.8f, "_16504_REye_02", "pokeeye2_mirror.qsa", "pokeeye2.qsa"},
    {8, 0.5f, "_16505_BothEyes_01", "pokeeyes.qsa", nullptr},
};
constexpr const char* kInteractionReact = "AnimationStates|InteractionReact|";

struct MoveStep
{
    const char* request; // held while the step waits; null for none
    std::vector<std::pair<const char*, float>> parameters;
    const char* state;   // the state "AnimationStates" is sent to first, as the game does; null for none
    const char* active;  // the clip node the step waits for
};

struct Move
{
    const char* name;
    // The game source that asks for it: its last step's request (by name or
    // by its id's name) or the state it names must be written there.
    const char* source;
    std::vector<MoveStep> steps;
    const char* clip;     // what the last step's node plays
    const char* mirrorOf; // the clip this one was written as the mirror of
    // The request the move is, when an earlier step's request starts it and
    // the last step's only carries it on (the fast get-up enters the get-up
    // on its own request; the get-up's hard phase then plays its clip). Null:
    // the last step's.
    const char* answers = nullptr;
};

constexpr const char* kFight = "AnimationStates|Fighting|Fighting|";
constexpr const char* kDress = "AnimationStates|Idle|";

std::string at(const char* prefix, const char* rest)
{
    return std::string(prefix) + rest;
}

std::vector<Move> routineMoves()
{
    static const std::string stance = at(kFight, "Idle|_15246_Punchbag_Newbie_Idle");
    static const std::string mirrored = at(kFight, "Idle|_01001_StandingIdle_heavy2");
    static const std::string& mirroredGuard = mirrored;
    static const std::string taunt = at(kFight, "Idle|PassThroughTaunt|Taunt|_15001_PunchbagTaunt_01");
    static const std::string miss = at(kFight, "Miss|_15151_PunchBag_Punch_Jab_Left_Miss");
    static const std::string dressPose = at(kDress, "CustomisationIdle|_12506_Customisation_Idle");
    static const std::string headband = at(kDress, "CustomisationReactions|_12501_HeadbandReaction_01");
    static const std::string belt = at(kDress, "CustomisationReactions|_12507_Sash_Belt_Bow");
    static const std::string suit = at(kDress, "CustomisationReactions|_12503_Suit_colour_change1_LessGirly");
    static const std::string hips = at(kDress, "CustomisationReactions|_12504_Suit_Colour_Change_02_HipThrustRedux");
    static const std::string outfit = at(kDress, "CustomisationReactions|_12508_Suit_Change_01");
    static const std::string bought = at(kDress, "CustomisationReactionsBuy|Outfit|_12508_Suit_Change_01");
    constexpr const char* fighting = "Source/AI/Routines/Routine_Fighting.cpp";
    constexpr const char* dressing = "Source/AI/Routines/Routine_Customize.cpp";
    constexpr const char* recovering = "Source/AI/Routines/Routine_Recovery.cpp";
    constexpr const char* occasions = "Source/AI/Routines/Routine_Occasions.cpp";
    constexpr const char* backToTheFight = "AnimationStates|Fighting|MirrorIfNeeded";
    constexpr const char* frozen = "Source/GameManager/StartScenarios.cpp";
    constexpr const char* shuffling = "Source/AI/Navigation/TumboNavCharacter.cpp";
    constexpr const char* freeze = "AnimationStates|FreezePoses|Switch1";
    const MoveStep fight{"BeginFighting", {}, nullptr, stance.c_str()};
    constexpr const char* sneezing = "Source/AI/Routines/Routine_Sneeze.cpp";
    constexpr const char* spinning = "Source/AI/Routines/Routine_ObjectInteract.cpp";
    const MoveStep sneeze{"Sneeze", {}, nullptr, "AnimationStates|Idle|Sneeze|SneezeIdle|SneezeLoop"};
    // Scrubbing the floor: down on all fours, the hand going round, and up.
    const std::pair<const char*, float> scrubType{"ControlParameters|RoutineType", 0.0f};
    const MoveStep scrubStart{"DoRoutine", {scrubType}, nullptr,
                              "AnimationStates|Routines|ScrubFloor|StandingIdle_To_ScrubFloor|_02100_StandingIdleToScrubFloor"};
    const MoveStep scrubbing{nullptr, {scrubType}, nullptr, "AnimationStates|Routines|ScrubFloor|ScrubFloor|_01200_ScrubFloor"};
    // The yoga: up into its pose on one foot, held, and down again.
    constexpr const char* yoga = "Source/AI/Routines/Routine_Sneeze.cpp";
    const std::pair<const char*, float> yogaType{"ControlParameters|RoutineType", 9.0f};
    const MoveStep yogaStart{"DoRoutine", {yogaType}, nullptr,
                             "AnimationStates|Routines|Yoga|Idle_To_Yoga|_25505_Idle_To_YogaIdle"};
    const MoveStep yogaHeld{nullptr, {yogaType}, nullptr, "AnimationStates|Routines|Yoga|Yoga|_25506_YogaIdle"};
    // The back flips: in with a spring off both feet, a flip, a second one
    // and the landing that stands up again.
    constexpr const char* flipping = "Source/AI/Routines/Routine_BeingTickled.cpp";
    const MoveStep flipStart{"Backflip", {}, nullptr,
                             "AnimationStates|BackflipEntrance|Enter|Tumbo_AcrobaticFlips_Idle_To_Flip_RoundOff"};
    const MoveStep flipOver{nullptr, {}, nullptr, "AnimationStates|BackflipEntrance|Loop|Tumbo_AcrobaticFlips_Loop"};
    // Press-ups: down to the plank, held, then up and down on the energy the
    // routine writes (the tired ones as it runs out), until they stop or fail.
    constexpr const char* exercising = "Source/AI/Routines/Routine_Exercise.cpp";
    // The get-ups from the ground: taken up and let go of, the body falls;
    // the get-up's type picks its clip, played first under the soft drive,
    // then the hard. The steadying of a body still on its feet catches it
    // with the arms out under the soft drive, and its settling brings the
    // feet together under the hard.
    constexpr const char* unsupported = "PhysicsStates|Physics|NoAnimation|LayeredBehaviourCompositor1|UnsupportedSM|UnsupportedSM|";
    static const std::string held = std::string(unsupported) + "Grabbed|LayeredBehaviourCompositor1|Animate1";
    static const std::string fallen = std::string(unsupported) + "Freefall|LayeredBehaviourCompositor1|BehaviourGrouper";
    const MoveStep grabbed{"Grabbed", {}, nullptr, held.c_str()};
    const MoveStep released{"Released", {}, nullptr, fallen.c_str()};
    constexpr const char* getUpClips = "PhysicsStates|Physics|GetUp|GetUpAnimations|";
    constexpr const char* steadyCatch = "PhysicsStates|Physics|GetUp|GetUpAnimations|_14521_GetUp_Idle_variation1";
    constexpr const char* steadySettle = "PhysicsStates|Physics|GetUp|GetUpAnimations|_14522_GetUp_Idle_variation2";
    auto getUp = [&](const char* name, float type, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string(getUpClips) + node + "_v3");
        const char* soft = paths.back().c_str();
        paths.push_back(std::string(getUpClips) + node + "_v2");
        const std::pair<const char*, float> kind{"ControlParameters|GetUpType", type};
        return Move{name, recovering,
                    {grabbed, released, {"GetUp", {kind}, nullptr, soft}, {"GetUp", {kind}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    // The get-ups by angle: the soft phase lies as the straight get-up does,
    // and the hard phase rises turning by GetUpAngle (to the left by the
    // blend of the turns, to the right by their mirrored copies).
    auto getUpTurning = [&](const char* name, float type, float angle, const char* node, const char* clip) {
        static std::deque<std::string> paths;
        paths.push_back(std::string(getUpClips) + (type == 0.0f ? "_14501_GetUp_OnFrontToStandingIdle_L0_v3"
                                                                 : "_14506_GetUp_OnBackToStandingIdle_L0_v3"));
        const char* soft = paths.back().c_str();
        paths.push_back(std::string(getUpClips) + node);
        const std::pair<const char*, float> kind{"ControlParameters|GetUpType", type};
        const std::pair<const char*, float> turn{"ControlParameters|GetUpAngle", angle};
        return Move{name, recovering,
                    {grabbed, released, {"GetUp", {kind, turn}, nullptr, soft},
                     {"GetUp", {kind, turn}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    // The fast get-ups of the punch bag and the dummy: the fast request
    // enters the get-up (the ordinary one's soft phase), and its hard phase
    // plays the fast clip of the get-up's type at the fast get-up's speed.
    auto fastGetUp = [&](const char* name, float type, const char* node, const char* clip) {
        static std::deque<std::string> paths;
        paths.push_back(std::string(getUpClips) + (type == 0.0f ? "_14501_GetUp_OnFrontToStandingIdle_L0_v3"
                                                                 : "_14506_GetUp_OnBackToStandingIdle_L0_v3"));
        const char* soft = paths.back().c_str();
        paths.push_back(std::string(getUpClips) + node);
        const std::pair<const char*, float> kind{"ControlParameters|GetUpType", type};
        const std::pair<const char*, float> fast{"ControlParameters|GetUpSpeed", 1.0f};
        return Move{name, recovering,
                    {grabbed, released, {"FastGetUp", {kind, fast}, nullptr, soft},
                     {"GetUp", {kind, fast}, nullptr, paths.back().c_str()}},
                    clip, nullptr, "FastGetUp"};
    };
    // The tickled Tumbo's scramble up: tickled, then sent up from the ground
    // into the scramble, as the tickled routine does.
    constexpr const char* tickled = "Source/AI/Routines/Routine_BeingTickled.cpp";
    const MoveStep tickle{"Tickle", {}, nullptr, "PhysicsStates|Physics|Tickle|TickleBehaviour"};
    const MoveStep scramble{"TickleGetUp", {{"ControlParameters|ScrambleAmount", 1.0f}},
                            "AnimationStates|ScrambleGetUp|ClosestAnim1",
                            "AnimationStates|ScrambleGetUp|_14517_Tickle_FastGetupOnBack_ToScramble"};
    // The landing on the trampoline from the air: the pose held flying in,
    // then down onto the bed and into the bounces.
    constexpr const char* landing = "Source/AI/Routines/Routine_Trampoline.cpp";
    const std::pair<const char*, float> landType{"ControlParameters|RoutineType", 1.0f};
    const MoveStep landInTheAir{"LandTrampoline", {landType}, nullptr,
                                "AnimationStates|Routines|Trampoline|PrepareLandTrampoline|_01503_TrampolineHighJump_Pose"};
    const std::pair<const char*, float> meditateType{"ControlParameters|RoutineType", 4.0f};
    const MoveStep pressupStart{"StartPressup", {}, nullptr,
                                "AnimationStates|Idle|Pressups|Idle_To_Pressup|_15501_IdleToPressUp"};
    const MoveStep pressupHeld{nullptr, {{"ControlParameters|PressupEnergy", 1.0f}}, nullptr,
                               "AnimationStates|Idle|Pressups|PressupStart|_15502_PressUpIdle_normal"};
    auto pressupLoop = [&](float energy, const char* node) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Idle|Pressups|PressupLoop|") + node);
        return MoveStep{nullptr, {{"ControlParameters|PressupEnergy", energy}}, nullptr, paths.back().c_str()};
    };
    const MoveStep spinStart{"StartSpin", {}, nullptr, "AnimationStates|Idle|Spin|Start_Spin|_16101_Roundabout_Spin_Start"};
    // The jump's length follows the distance to where it lands.
    auto jump = [&](const char* name, float distance, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Forward_Flip|") + node);
        return Move{name, "Source/AI/Routines/Routine_OnHighPlace.cpp",
                    {{"ForwardFlip", {{"ControlParameters|JumpDistance", distance}}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    // Pushed again, the roundabout turns slowly or fast by how fast it spins.
    auto spin = [&](const char* name, float speed, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Idle|Spin|Repeat_Spin|") + node);
        return Move{name, spinning,
                    {spinStart, {"RepeatSpin", {{"ControlParameters|SpinSpeed", speed}}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    // The standing idle's variations, all under the one switch the idle type
    // the routine writes picks among.
    auto idleVariation = [&](const char* name, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Idle|IdleVariant|") + node);
        return Move{name, "Source/AI/Routines/Routine_Idle.cpp", {{"IdleVariant", {}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    // The idles the Tumbo plays on its own, picked by the random idle type the
    // idle routine writes with the request; the upper half plays each mirrored.
    auto bumbloIdle = [&](const char* name, float type, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Idle|BumbloIdle|") + node);
        return Move{name, "Source/AI/Routines/Routine_Idle.cpp",
                    {{"BumbloIdle", {{"ControlParameters|IdleType", type}}, nullptr, paths.back().c_str()}}, clip, nullptr};
    };
    // The trampoline's moves, taken at the top of a bounce by the move's index
    // in the trampoline's table (star jump, tuck, back flip).
    auto trampolineMove = [&](const char* name, float index, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        constexpr const char* bed = "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|";
        paths.push_back(std::string(bed) + "Trampoline|TrampolineMoves|" + node);
        const std::pair<const char*, float> onBed{"ControlParameters|RoutineType", 1.0f};
        static const std::string climb = std::string(bed) + "StandingIdle_To_Trampoline|BlendN2";
        static const std::string bouncing = std::string(bed) + "Trampoline|TramolineNormal|BlendN1";
        return Move{name,
                    "Source/AI/Routines/Routine_Trampoline.cpp",
                    {{"DoRoutine", {onBed}, nullptr, climb.c_str()},
                     {nullptr, {onBed}, nullptr, bouncing.c_str()},
                     {"TrampolinePose", {onBed, {"ControlParameters|JumpPose", index}}, nullptr, paths.back().c_str()}},
                    clip,
                    nullptr};
    };
    // The ways onto the trampoline, from the standing idle by the get-on's
    // expertise in the trampoline's table (the climb, the hop).
    auto trampolineGetOn = [&](const char* name, float expertise, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|"
                                    "StandingIdle_To_Trampoline|") +
                        node);
        return Move{name,
                    "Source/AI/Routines/Routine_Trampoline.cpp",
                    {{"DoRoutine",
                      {{"ControlParameters|RoutineType", 1.0f}, {"ControlParameters|Expertise", expertise}},
                      nullptr,
                      paths.back().c_str()}},
                    clip,
                    nullptr};
    };
    // A deflect special, taken from the deflect's guard by the special's index
    // in the deflect data, on the side the ball comes from (the left one is
    // the right's through a mirror node).
    auto deflectSpecial = [&](const char* name, const char* request, float index, const char* node,
                              const char* clip) {
        static std::vector<std::string> paths;
        const std::pair<const char*, float> deflecting{"ControlParameters|RoutineType", 5.0f};
        const bool left = std::string(request).ends_with("Left");
        constexpr const char* kSpecial = "AnimationStates|Routines|Deflect|Deflect|Special";
        paths.push_back(std::string(kSpecial) + (left ? "Left|" : "Right|") + node);
        return Move{name,
                    "Source/World/Projectile/ProjectileComponent.cpp",
                    {{"DoRoutine", {deflecting}, nullptr,
                      "AnimationStates|Routines|Deflect|FromIdle|_190016_IdleToBumbloDeflectionIdle"},
                     {nullptr, {deflecting}, nullptr, "AnimationStates|Routines|Deflect|Deflect|Idle"},
                     {request, {deflecting, {"ControlParameters|DeflectSpecialType", index}}, nullptr,
                      paths.back().c_str()}},
                    clip,
                    nullptr};
    };
    // The custom behaviour the game picks by its index.
    auto customBehaviour = [&](const char* name, float index, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|CustomBehaviour|") + node);
        return Move{name, "Source/AI/Routines/Routine_BeingTickled.cpp",
                    {{"StartCustomBehaviour", {{"ControlParameters|CustomBehaviourAnimIndex", index}}, nullptr,
                      paths.back().c_str()}},
                    clip, nullptr};
    };
    // Onto the ice one of two ways, drawn at random.
    auto getOn = [&](const char* name, const char* request, float random, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Skating|SkatingGetOn|") + node);
        return Move{name, "Source/AI/Routines/Routine_Skating.cpp",
                    {{request, {{"ControlParameters|AnimationRandom", random}}, nullptr, paths.back().c_str()}}, clip,
                    nullptr};
    };
    // Sparring: the pads go up from the guard at the side and height the
    // routine writes, and each thing it does from there is a move of its own.
    constexpr const char* sparring = "Source/AI/Routines/Routine_Sparring.cpp";
    constexpr const char* kSpar = "AnimationStates|Routines|Sparring|Sparring|";
    const std::pair<const char*, float> sparType{"ControlParameters|RoutineType", 8.0f};
    const MoveStep sparBegin{"DoRoutine", {sparType}, nullptr, "AnimationStates|Routines|Sparring|FromIdle|_200100_Spar_Begin"};
    const MoveStep sparGuard{nullptr, {sparType}, nullptr, "AnimationStates|Routines|Sparring|Sparring|Idle|_200110_Spar_Idle"};
    auto sparShow = [&](float side, float height, const char* node) {
        static std::vector<std::string> paths;
        paths.push_back(at(kSpar, "Idle_To_Show|") + node);
        return MoveStep{"SparringIdleToShow",
                        {sparType, {"ControlParameters|SparringHandSide", side},
                         {"ControlParameters|SparringHeightLevel", height}},
                        nullptr, paths.back().c_str()};
    };
    const MoveStep padUp = sparShow(0.0f, 1.0f, "Left_Hand|_200130_SparIdle_to_Left_M");
    auto sparPad = [&](const char* name, float side, float height, const char* node, const char* clip) {
        return Move{name, sparring, {sparBegin, sparGuard, sparShow(side, height, node)}, clip, nullptr};
    };
    auto sparFromPad = [&](const char* name, const char* request, float height, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(at(kSpar, node));
        return Move{name, sparring,
                    {sparBegin, sparGuard, padUp,
                     {request, {sparType, {"ControlParameters|SparringHandSide", 0.0f},
                                {"ControlParameters|SparringHeightLevel", height}}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    // Gliding on the ice, now and then a pose drawn at random.
    auto skatingVariant = [&](const char* name, float random, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|Skating|SkatingVariant|") + node);
        return Move{name, "Source/AI/Routines/Routine_Skating.cpp",
                    {{"SkateGetOn", {{"ControlParameters|AnimationRandom", 0.2f}}, nullptr,
                      "AnimationStates|Skating|SkatingGetOn|Tumbo_IceRink_GetOn"},
                     {nullptr, {}, nullptr, "AnimationStates|Skating|Skating|Blend2_1"},
                     {"SkatingVariant", {{"ControlParameters|AnimationRandom", random}}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    const MoveStep pose{"CustomiseIdle", {}, nullptr, dressPose.c_str()};
    auto statue = [&](const char* name, float random, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(std::string("AnimationStates|FreezePoses|") + node);
        return Move{name, frozen, {{nullptr, {{"ControlParameters|AnimationRandom", random}}, freeze, paths.back().c_str()}},
                    clip, nullptr};
    };
    auto lunge = [&](const char* name, float heading, const char* node, const char* clip, const char* mirrorOf) {
        static std::vector<std::string> paths;
        paths.push_back(at(kFight, "Idle|PassThroughLunge|Lunge|") + node);
        return Move{name, shuffling,
                    {fight, {"Lunge", {{"ControlParameters|LungeHeading", heading}}, nullptr, paths.back().c_str()}}, clip,
                    mirrorOf};
    };
    // An attack plays the move the routine writes to PunchbagAction (its
    // "KinetraIndex" in the punch bag's moves).
    auto attack = [&](const char* name, float index, const char* node, const char* clip) {
        static std::vector<std::string> paths;
        paths.push_back(at(kFight, "Action|") + node);
        return Move{name, fighting,
                    {fight, {"PunchBagAction", {{"ControlParameters|PunchbagAction", index}}, nullptr, paths.back().c_str()}},
                    clip, nullptr};
    };
    // From the mirrored guard the same move plays its mirror, striking with
    // the other side.
    auto mirroredAttack = [&](const char* name, float index, const char* node, const char* clip,
                              const char* mirrorOf) {
        static std::vector<std::string> paths;
        paths.push_back(at(kFight, "Action|") + node);
        return Move{name, fighting,
                    {{"BeginFighting", {{"ControlParameters|MirrorFightingStance", 1.0f}}, nullptr, mirroredGuard.c_str()},
                     {"PunchBagAction",
                      {{"ControlParameters|MirrorFightingStance", 1.0f}, {"ControlParameters|PunchbagAction", index}},
                      nullptr, paths.back().c_str()}},
                    clip, mirrorOf};
    };
    // A turn on the spot in the guard, by the angle the shuffle asks for
    // (negative: the facing it wants lies to its left; read mirrored in the
    // mirrored guard).
    auto turn = [&](const char* name, float mirrored, float angle, const char* node, const char* clip,
                    const char* mirrorOf) {
        static std::vector<std::string> paths;
        paths.push_back(at(kFight, "Turn|") + node);
        return Move{name, shuffling,
                    {{"BeginFighting", {{"ControlParameters|MirrorFightingStance", mirrored}}, nullptr,
                      mirrored > 0.0f ? mirroredGuard.c_str() : stance.c_str()},
                     {"Turn", {{"ControlParameters|MirrorFightingStance", mirrored}, {"ControlParameters|AngleIn", angle}},
                      nullptr, paths.back().c_str()}},
                    clip, mirrorOf};
    };
    auto reaction = [&](const char* name, float kind, float random, const std::string& node, const char* clip) {
        return Move{name, dressing,
                    {pose, {"CustomiseReaction", {{"ControlParameters|CustomisationReaction", kind},
                                                  {"ControlParameters|AnimationRandom", random}}, nullptr, node.c_str()}},
                    clip, nullptr};
    };
    std::vector<Move> moves = {
        {"fighting stance", fighting, {fight}, "fightstance.qsa", nullptr},
        {"mirrored fighting stance", fighting,
         {{"BeginFighting", {{"ControlParameters|MirrorFightingStance", 1.0f}}, nullptr, mirrored.c_str()}},
         "fightstance_mirror.qsa", "fightstance.qsa"},
        // Back on its feet in a fight, the Tumbo's return state is the fight's
        // own ("MirrorIfNeeded" stands for it), in the stance the fight gave it.
        {"guard again after a fall", recovering, {{nullptr, {}, backToTheFight, stance.c_str()}}, "fightstance.qsa",
         nullptr},
        {"mirrored guard again after a fall", recovering,
         {{nullptr, {{"ControlParameters|MirrorFightingStance", 1.0f}}, backToTheFight, mirrored.c_str()}},
         "fightstance_mirror.qsa", "fightstance.qsa"},
        {"taunt", fighting, {fight, {"PunchBagTaunt", {}, nullptr, taunt.c_str()}}, "taunt.qsa", nullptr},
        {"miss", fighting,
         {fight, {"PunchBagAction", {}, nullptr, nullptr}, {"Fail", {}, nullptr, miss.c_str()}}, "punchmiss.qsa", nullptr},
        attack("jab", 0, "_15003_PunchBag_Punch_Jab_Left", "jab.qsa"),
        attack("cross", 1, "_15006_PunchBag_Punch_Hard_Right", "cross.qsa"),
        attack("front kick", 2, "_15223_HighFrontKick_PoseSwitch", "frontkick.qsa"),
        attack("knee", 3, "_15107_PunchBag_Knee_R", "knee.qsa"),
        attack("head butt", 4, "_15201_HeadButt", "headbutt.qsa"),
        mirroredAttack("mirrored jab", 0, "_15247_Punchbag_Newbie_Jab", "jab_mirror.qsa", "jab.qsa"),
        mirroredAttack("mirrored cross", 1, "_15248_Punchbag_Newbie_Cross", "cross_mirror.qsa", "cross.qsa"),
        mirroredAttack("mirrored front kick", 2, "_15250_Punchbag_Newbie_FrontKick", "frontkick_mirror.qsa",
                       "frontkick.qsa"),
        mirroredAttack("mirrored knee", 3, "_15249_Punchbag_Newbie_Kick", "knee_mirror.qsa", "knee.qsa"),
        mirroredAttack("mirrored head butt", 4, "_15243_PB_Spinning_Face_Breaker", "headbutt_mirror.qsa",
                       "headbutt.qsa"),
        turn("turn left", 0.0f, -90.0f, "_15234_ShuffleTwist_Left90", "turnleft90.qsa", nullptr),
        turn("turn right", 0.0f, 90.0f, "_15236_ShuffleTwist_Right90", "turnright90.qsa", nullptr),
        turn("turn about", 0.0f, -180.0f, "_15235_ShuffleTwist_Left180", "turnleft180.qsa", nullptr),
        turn("mirrored turn right", 1.0f, -90.0f, "_15259_Newbie_Turn_R_90", "turnleft90_mirror.qsa", "turnleft90.qsa"),
        turn("mirrored turn left", 1.0f, 90.0f, "_15256_Newbie_Turn_L_90", "turnright90_mirror.qsa", "turnright90.qsa"),
        lunge("lunge forward", 0.0f, "_15238_ForwardLunge", "lungeforward.qsa", nullptr),
        lunge("lunge left", -90.0f, "_15239_LeftLunge", "lungeleft.qsa", nullptr),
        lunge("lunge right", 90.0f, "_15240_RightLunge", "lungeleft_mirror.qsa", "lungeleft.qsa"),
        lunge("lunge back", -170.0f, "_15238_BackwardsLunge1", "lungeback.qsa", nullptr),
        {"tap on the screen", "Source/AI/Routines/Routine_HighFive.cpp",
         {{"TapScreen", {}, nullptr, "AnimationStates|Idle|TapScreen|_16002_ScreenTap_WithStepBack"}}, "screentap.qsa",
         nullptr},
        {"celebration", occasions, {{"Celebrate", {}, nullptr, "AnimationStates|Celebrate|_15002_LevelUp_01"}},
         "celebrate.qsa", nullptr},
        // Bored, it picks one of its two disapprovals at random.
        {"disapproval", occasions, {{"Bored", {}, nullptr, "AnimationStates|Idle|Bored|_21012_Dissaproval"}},
         "disapprove.qsa", nullptr},
        {"the other disapproval", occasions,
         {{"Bored", {}, nullptr, "AnimationStates|Idle|Bored|_21013_Dissaproval2"}}, "disapprove2.qsa", nullptr},
        {"dressing pose", dressing, {pose}, "dressidle.qsa", nullptr},
        reaction("headband", 0, 0.5f, headband, "dressheadband.qsa"),
        reaction("belt", 1, 0.5f, belt, "dressbow.qsa"),
        reaction("suit", 2, 0.1f, suit, "dressadmire.qsa"),
        reaction("suit, proudly", 2, 0.9f, hips, "dresshipthrust.qsa"),
        reaction("outfit", 3, 0.5f, outfit, "dressturn.qsa"),
        {"bought outfit", dressing, {pose, {"CustomiseReactionBuyOutfit", {}, nullptr, bought.c_str()}}, "dressturn.qsa",
         nullptr},
        statue("statue", 0.0f, "Tumbo_Statue", "statue.qsa"),
        statue("startled", 0.2f, "Tumbo_Startled", "startled.qsa"),
        statue("thinker", 0.3f, "Tumbo_Thinker", "thinker.qsa"),
        statue("flex", 0.45f, "Tumbo_Flex", "flex.qsa"),
        statue("egyptian", 0.55f, "Tumbo_Egyptian", "egyptian.qsa"),
        statue("bored", 0.7f, "Tumbo_Bored", "bored.qsa"),
        statue("air guitar", 0.8f, "Tumbo_AirGuitar", "airguitar.qsa"),
        statue("getting attention", 1.0f, "_17014_LHand_HighFive_Idle_GetAttention", "getattention.qsa"),
        {"hiding", "Source/AI/Routines/Routine_Panic.cpp",
         {{"ForceHide", {}, nullptr, "AnimationStates|Hide|_16702_Bumblo_Hide_1_Loop"}}, "hide.qsa", nullptr},
        {"sitting down to meditate", exercising,
         {{"DoRoutine", {meditateType}, nullptr,
           "AnimationStates|Routines|Meditate|StandingIdle_To_Meditate|_02110_StandingIdleToMeditate"}},
         "sitdown.qsa", nullptr},
        {"standing up from the meditation", exercising,
         {{"DoRoutine", {meditateType}, nullptr,
           "AnimationStates|Routines|Meditate|StandingIdle_To_Meditate|_02110_StandingIdleToMeditate"},
          {nullptr, {meditateType}, nullptr, "AnimationStates|Routines|Meditate|Meditate|BlendN1"},
          {"Stop", {meditateType}, nullptr,
           "AnimationStates|Routines|Meditate|Meditate_To_StandingIdle|_02111_MeditateToStandingIdle"}},
         "standup.qsa", nullptr},
        {"the meditation's fall", exercising,
         {{"DoRoutine", {meditateType}, nullptr,
           "AnimationStates|Routines|Meditate|StandingIdle_To_Meditate|_02110_StandingIdleToMeditate"},
          {nullptr, {meditateType}, nullptr, "AnimationStates|Routines|Meditate|Meditate|BlendN1"},
          {"MeditateFail", {meditateType}, nullptr,
           "AnimationStates|Routines|Meditate|Meditate_OpenEyeCrash|Bumblo_Meditation_LongerVersion_SomatraFall"}},
         "meditatefall.qsa", nullptr},
        {"down to the plank", exercising, {pressupStart}, "pressupin.qsa", nullptr},
        {"the plank held", exercising, {pressupStart, pressupHeld}, "pressuphold.qsa", nullptr},
        {"press-ups", exercising, {pressupStart, pressupHeld, pressupLoop(1.0f, "_15504_PressUpLoop_normal")},
         "pressuploop.qsa", nullptr},
        {"tired press-ups", exercising, {pressupStart, pressupHeld, pressupLoop(0.1f, "_15505_PressUpLoop_tired")},
         "pressuplooptired.qsa", nullptr},
        {"press-ups failed", exercising,
         {pressupStart, pressupHeld, pressupLoop(0.5f, "_15504_PressUpLoop_normal"),
          {"FailPressup", {}, nullptr, "AnimationStates|Idle|Pressups|PressupFinish2|_15503_PressUpIdle_tired"}},
         "pressupholdtired.qsa", nullptr},
        {"up from the plank", exercising,
         {pressupStart, pressupHeld, pressupLoop(0.0f, "_15505_PressUpLoop_tired"),
          {"StopPressup", {}, nullptr, "AnimationStates|Idle|Pressups|PressupFinish|_15503_PressUpIdle_tired"},
          {nullptr, {}, nullptr, "AnimationStates|Idle|Pressups|Pressup_To_Idle|_15506_PressUpToIdle_normal"}},
         "pressupout.qsa", nullptr},
        {"down on all fours to scrub", exercising, {scrubStart}, "scrubin.qsa", nullptr},
        {"scrubbing", exercising, {scrubStart, scrubbing}, "scrubloop.qsa", nullptr},
        {"up from scrubbing", exercising,
         {scrubStart, scrubbing,
          {"Stop", {scrubType}, nullptr,
           "AnimationStates|Routines|ScrubFloor|ScrubFloor_To_StandingIdle|_02101_ScrubFloorToStandingIdle"}},
         "scrubout.qsa", nullptr},
        {"up into the yoga's pose", yoga, {yogaStart}, "yogain.qsa", nullptr},
        {"the yoga's pose held", yoga, {yogaStart, yogaHeld}, "yogaidle.qsa", nullptr},
        {"down from the yoga's pose", yoga,
         {yogaStart, yogaHeld,
          {"Stop", {yogaType}, nullptr, "AnimationStates|Routines|Yoga|Yoga_To_Idle|_25507_YogaIdle_To_Idle2"}},
         "yogaout.qsa", nullptr},
        {"way into the deflect's guard", "Source/AI/Routines/Routine_Deflect.cpp",
         {{"DoRoutine", {{"ControlParameters|RoutineType", 5.0f}}, nullptr,
           "AnimationStates|Routines|Deflect|FromIdle|_190016_IdleToBumbloDeflectionIdle"}},
         "deflectin.qsa", nullptr},
        {"way out of the deflect's guard", "Source/AI/Routines/Routine_Deflect.cpp",
         {{"DoRoutine", {{"ControlParameters|RoutineType", 5.0f}}, nullptr,
           "AnimationStates|Routines|Deflect|FromIdle|_190016_IdleToBumbloDeflectionIdle"},
          {nullptr, {{"ControlParameters|RoutineType", 5.0f}}, nullptr, "AnimationStates|Routines|Deflect|Deflect|Idle"},
          {"Stop", {{"ControlParameters|RoutineType", 5.0f}}, nullptr,
           "AnimationStates|Routines|Deflect|ToIdle|_190017_BumbloDeflectionIdleToIdle"}},
         "deflectout.qsa", nullptr},
        {"deflect guard's turn", "Source/AI/Routines/Routine_Deflect.cpp",
         {{"DoRoutine", {{"ControlParameters|RoutineType", 5.0f}}, nullptr,
           "AnimationStates|Routines|Deflect|FromIdle|_190016_IdleToBumbloDeflectionIdle"},
          {nullptr, {{"ControlParameters|RoutineType", 5.0f}}, nullptr, "AnimationStates|Routines|Deflect|Deflect|Idle"},
          {"Turn", {{"ControlParameters|RoutineType", 5.0f}, {"ControlParameters|AngleIn", -45.0f}}, nullptr,
           "AnimationStates|Routines|Deflect|Deflect|IdleRotate|_195020_ShuffleRotate45"}},
         "guardturn45.qsa", nullptr},
        {"passive deflect's cower", "Source/World/Projectile/ProjectileComponent.cpp",
         {{"DoRoutine", {{"ControlParameters|RoutineType", 5.0f}}, nullptr,
           "AnimationStates|Routines|Deflect|FromIdle|_190016_IdleToBumbloDeflectionIdle"},
          {nullptr, {{"ControlParameters|RoutineType", 5.0f}}, nullptr, "AnimationStates|Routines|Deflect|Deflect|Idle"},
          {"DeflectPassive", {{"ControlParameters|RoutineType", 5.0f}, {"ControlParameters|DeflectCowerType", 1.0f}},
           nullptr, "AnimationStates|Routines|Deflect|Deflect|Passive|Idle|_196015_DeflectionCower02_Idle"}},
         "cower2.qsa", nullptr},
        {"way into the back flip", flipping, {flipStart}, "flipin.qsa", nullptr},
        {"back flip", flipping, {flipStart, flipOver}, "backflip.qsa", nullptr},
        {"landing from the back flips", flipping,
         {flipStart, flipOver, {nullptr, {}, nullptr, "AnimationStates|BackflipEntrance|Finish|LastLoop|Tumbo_AcrobaticFlips_Loop"},
          {nullptr, {}, nullptr, "AnimationStates|BackflipEntrance|Finish|Finish|Tumbo_AcrobaticFlips_Entrance_v2"}},
         "fliplanding.qsa", nullptr},
        {"sneeze", sneezing, {sneeze}, "sneeze.qsa", nullptr},
        {"spoilt sneeze", sneezing,
         {sneeze, {"SneezeFail", {}, nullptr, "AnimationStates|Idle|Sneeze|SneezeFail|_17501_SneezeFail"}},
         "sneezefail.qsa", nullptr},
        // The network draws one of the two at random.
        {"tired yawn", "Source/AI/Routines/Routine_Sleep.cpp",
         {{"TiredVariant", {}, nullptr, "AnimationStates|Idle|TiredVariant|_21010_SleepIdle1"}}, "sleepidle1.qsa",
         nullptr},
        jump("short jump off", 0.0f, "_05122_JumpOff_Short", "jumpoff.qsa"),
        jump("medium jump off", 0.5f, "_05123_JumpOff_Medium", "jumpmedium.qsa"),
        jump("long jump off", 1.0f, "_05121_Jump_Long_02", "jumplong.qsa"),
        {"roundabout start", spinning, {spinStart}, "spinstart.qsa", nullptr},
        spin("slow spin", 0.0f, "_16102_Roundabout_Spin_Slow", "spinslow.qsa"),
        spin("fast spin", 1.0f, "_16103_Roundabout_Spin_Fast", "spinfast.qsa"),
        getOn("get on the ice", "SkateGetOn", 0.2f, "Tumbo_IceRink_GetOn", "skategeton.qsa"),
        getOn("wobbly get on the ice", "SkateGetOn", 0.8f, "Tumbo_IceRink_GetOn_Bumblo", "skategetonwobble.qsa"),
        getOn("get on the ice from the air", "Skate", 0.2f, "Tumbo_IceRink_GetOn", "skategeton.qsa"),
        customBehaviour("ultimate suit", 0.0f, "_12507_UltimateSuit_Reaction", "suitreaction.qsa"),
        customBehaviour("snow", 1.0f, "Tumbo_ReactionToSnow3", "snowreaction.qsa"),
        {"steadying on the feet", recovering,
         {grabbed, released, {"GetUp", {{"ControlParameters|GetUpType", 2.0f}}, nullptr, steadyCatch}}, "getupsteadycatch.qsa",
         nullptr},
        {"steadying on the feet, settled", recovering,
         {grabbed, released, {"GetUp", {{"ControlParameters|GetUpType", 2.0f}}, nullptr, steadyCatch},
          {"GetUp", {{"ControlParameters|GetUpType", 2.0f}}, nullptr, steadySettle}},
         "getupsteadysettle.qsa", nullptr},
        {"cartwheel entrance", frozen,
         {{nullptr, {}, "AnimationStates|CartwheelEntrance|PlaySpeedModifier1",
           "AnimationStates|CartwheelEntrance|_40001_TumboEntrance_A"}},
         "cartwheelentrance.qsa", nullptr},
        getUp("up from the front", 0.0f, "_14501_GetUp_OnFrontToStandingIdle_L0", "getupfromfront.qsa"),
        getUp("up from the back", 1.0f, "_14506_GetUp_OnBackToStandingIdle_L0", "getupfromback.qsa"),
        // Within 22.5 degrees of the straight way up either side it rises
        // straight.
        getUpTurning("up from the back a little left", 1.0f, 20.0f,
                     "_14506_GetUp_OnBackToStandingIdle_L0_v2", "getupfromback.qsa"),
        getUpTurning("up from the front a little right", 0.0f, -20.0f,
                     "_14501_GetUp_OnFrontToStandingIdle_L0_v2", "getupfromfront.qsa"),
        getUpTurning("up from the back turning left 45", 1.0f, 45.0f,
                     "_14507_GetUp_OnBackToStandingIdle_L45_v2", "getupfromback45.qsa"),
        getUpTurning("up from the back turning right 45", 1.0f, -45.0f,
                     "_14507_GetUp_OnBackToStandingIdle_L45_v3", "getupfromback45.qsa"),
        getUpTurning("up from the back turning left 90", 1.0f, 90.0f,
                     "_14508_GetUp_OnBackToStandingIdle_L90_v2", "getupfromback90.qsa"),
        getUpTurning("up from the back turning right 90", 1.0f, -90.0f,
                     "_14508_GetUp_OnBackToStandingIdle_L90_v3", "getupfromback90.qsa"),
        getUpTurning("up from the back turning left 135", 1.0f, 135.0f,
                     "_14509_GetUp_OnBackToStandingIdle_L135_v2", "getupfromback135.qsa"),
        getUpTurning("up from the back turning right 135", 1.0f, -135.0f,
                     "_14509_GetUp_OnBackToStandingIdle_L135_v3", "getupfromback135.qsa"),
        getUpTurning("up from the back turning left 180", 1.0f, 180.0f,
                     "_14510_GetUp_OnBackToStandingIdle_L180_v2", "getupfromback180.qsa"),
        getUpTurning("up from the back turning right 180", 1.0f, -180.0f,
                     "_14510_GetUp_OnBackToStandingIdle_L180_v3", "getupfromback180.qsa"),
        getUpTurning("up from the front turning left 45", 0.0f, 45.0f,
                     "_14502_GetUp_OnFrontToStandingIdle_L45_v2", "getupfromfront45.qsa"),
        getUpTurning("up from the front turning right 45", 0.0f, -45.0f,
                     "_14502_GetUp_OnFrontToStandingIdle_L45_v3", "getupfromfront45.qsa"),
        getUpTurning("up from the front turning left 90", 0.0f, 90.0f,
                     "_14503_GetUp_OnFrontToStandingIdle_L90_v2", "getupfromfront90.qsa"),
        getUpTurning("up from the front turning right 90", 0.0f, -90.0f,
                     "_14503_GetUp_OnFrontToStandingIdle_L90_v3", "getupfromfront90.qsa"),
        getUpTurning("up from the front turning left 135", 0.0f, 135.0f,
                     "_14504_GetUp_OnFrontToStandingIdle_L135_v2", "getupfromfront135.qsa"),
        getUpTurning("up from the front turning right 135", 0.0f, -135.0f,
                     "_14504_GetUp_OnFrontToStandingIdle_L135_v3", "getupfromfront135.qsa"),
        getUpTurning("up from the front turning left 180", 0.0f, 180.0f,
                     "_14505_GetUp_OnFrontToStandingIdle_L180_v2", "getupfromfront180.qsa"),
        getUpTurning("up from the front turning right 180", 0.0f, -180.0f,
                     "_14505_GetUp_OnFrontToStandingIdle_L180_v3", "getupfromfront180.qsa"),
        fastGetUp("fast up from the front", 0.0f, "_14516_Punchbag_FastGetupOnFront_v2", "fastgetupfromfront.qsa"),
        fastGetUp("fast up from the back", 1.0f, "_14515_Punchbag_FastGetupOnBack_v2", "fastgetupfromback.qsa"),
        {"scramble up from the tickling", tickled, {tickle, scramble}, "ticklegetup.qsa", nullptr},
        {"flying in to land on the trampoline", landing, {landInTheAir}, "tramplandpose.qsa", nullptr},
        {"the landing held in the air", landing,
         {landInTheAir, {"LandTrampoline_DontCancel", {landType}, nullptr, landInTheAir.active}},
         "tramplandpose.qsa", nullptr},
        {"down on the trampoline's bed", landing,
         {landInTheAir,
          {"LandTrampoline_Land", {landType}, nullptr,
           "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|LandTrampoline|_01503_LandTrampoline"}},
         "trampland.qsa", nullptr},
        trampolineMove("star jump on the trampoline", 0.0f, "_23025_X_H", "trampstar.qsa"),
        trampolineMove("tuck on the trampoline", 1.0f, "_23014_Somersault_H", "trampmove.qsa"),
        trampolineMove("back flip on the trampoline", 2.0f, "_23015_Corkscrew_H", "trampbackflip.qsa"),
        trampolineGetOn("climb onto the trampoline", 0.0f, "_02504_StandingIdleToTrampolineIdleLeft_Cautious1",
                        "trampclimb.qsa"),
        trampolineGetOn("hop onto the trampoline", 1.0f, "_23004_Gettingontrampoline_mid_L0", "trampgetonhop.qsa"),
        deflectSpecial("dragon punch", "DeflectSpecialRight", 0.0f, "_190018_Oneshot_DragonPunch", "dragonpunch.qsa"),
        deflectSpecial("dragon punch from the left", "DeflectSpecialLeft", 0.0f, "_190018_Oneshot_DragonPunch",
                       "dragonpunch.qsa"),
        deflectSpecial("double fist punch", "DeflectSpecialRight", 1.0f, "_196005_DoubleFistPunch_Deflect",
                       "doublefistpunch.qsa"),
        deflectSpecial("double fist punch from the left", "DeflectSpecialLeft", 1.0f, "_196005_DoubleFistPunch_Deflect",
                       "doublefistpunch.qsa"),
        bumbloIdle("floor training", 0.1f, "_01304_Bumblo_OpenFloorTraining", "bumblotraining.qsa"),
        bumbloIdle("hand stand", 0.25f, "HandStand_Test_LongerVersion", "handstand.qsa"),
        bumbloIdle("balance on one leg", 0.45f, "_25503_BalancingOnOneLeg_LongVersion", "onelegbalance.qsa"),
        bumbloIdle("floor training mirrored", 0.55f, "_01304_Bumblo_OpenFloorTraining1", "bumblotraining.qsa"),
        bumbloIdle("hand stand mirrored", 0.75f, "HandStand_Test_LongerVersion1", "handstand.qsa"),
        bumbloIdle("balance on one leg mirrored", 0.95f, "_25503_BalancingOnOneLeg_LongVersion1", "onelegbalance.qsa"),
        idleVariation("hesitant", "_01017_HesitantIdle", "hesitantidle.qsa"),
        idleVariation("yawn", "_01002_IdleYawn", "idleyawn.qsa"),
        idleVariation("foot tap", "_01005_IdleFootTap", "idlefoottap.qsa"),
        idleVariation("slump", "_01020_Bored", "idleslump.qsa"),
        idleVariation("stretch", "_01023_Stretch", "stretch.qsa"),
        idleVariation("headband", "_01022_Headband", "headband.qsa"),
        idleVariation("belt", "_25502_BeltAdjustment", "beltadjust.qsa"),
        idleVariation("a look at the watch", "_25012_Waiting_tick1", "waitingtick1.qsa"),
        idleVariation("rocking on the heels", "_25013_Waiting_tick2", "waitingtick2.qsa"),
        idleVariation("a look round", "_25014_Waiting_tick3", "waitingtick3.qsa"),
        idleVariation("slow claps", "_25015_Waiting_tick4", "waitingtick4.qsa"),
        idleVariation("wave", "_01004_IdleWave", "idlewave.qsa"),
        idleVariation("head scratch", "_01003_IdleScratchHead", "scratchhead.qsa"),
        idleVariation("shoelace", "_25501_ShoeLaceTying", "shoelace.qsa"),
        idleVariation("upset", "_25008_Upset_idle1", "upset.qsa"),
        skatingVariant("an arabesque on the ice", 0.1f, "Tumbo_Skate_Forward_Pose1", "skatearabesque.qsa"),
        skatingVariant("a tuck on the ice", 0.5f, "Tumbo_Skate_Forward_Pose2", "skatetuck.qsa"),
        skatingVariant("a proud glide on the ice", 0.9f, "Tumbo_Skate_Forward_Pose4", "skateproud.qsa"),
        sparPad("a pad up high", 0.0f, 2.0f, "Left_Hand|_200120_SparIdle_to_Left_H", "spartolefth.qsa"),
        sparPad("a pad up at the middle", 0.0f, 1.0f, "Left_Hand|_200130_SparIdle_to_Left_M", "spartoleftm.qsa"),
        sparPad("a pad down low", 0.0f, 0.0f, "Left_Hand|_200140_SparIdle_to_Left_L", "spartoleftl.qsa"),
        // The other hand's pads are the same moves mirrored by the network.
        sparPad("the other pad up high", 1.0f, 2.0f, "Right_Hand|_200120_SparIdle_to_Left_H", "spartolefth.qsa"),
        sparFromPad("a pad held up", nullptr, 1.0f, "Show|ShowHand|LeftHand|ShowHand|_200131_Spar_Left_M_Idle",
                    "sparleftm.qsa"),
        sparFromPad("a pad waved for a hit", "SparringGetAttention", 1.0f,
                    "Show|GetAttention|Left_Hand|_200123_Spar_Left_M_Idle_GetAttention", "sparleftmattention.qsa"),
        sparFromPad("a pad hit", "SparringStartChangePoseHit", 1.0f,
                    "Start_Change_Pose_Hit|Left_Hand_Hit_Reaction|_200221_Spar_Left_H_Hit_Reaction", "sparhith.qsa"),
        {"the next pad after a hit", sparring,
         {sparBegin, sparGuard, padUp,
          {"SparringStartChangePoseHit", {sparType}, nullptr,
           "AnimationStates|Routines|Sparring|Sparring|Start_Change_Pose_Hit|Left_Hand_Hit_Reaction|"
           "_200221_Spar_Left_H_Hit_Reaction"},
          {"SparringBackToShow",
           {sparType, {"ControlParameters|SparringHandSide", 0.0f}, {"ControlParameters|SparringHeightLevel", 0.0f}},
           nullptr, "AnimationStates|Routines|Sparring|Sparring|Show|ShowHand|LeftHand|ShowHand|_200141_Spar_Left_L_Idle"}},
         "sparleftl.qsa", nullptr},
    };
    // The high five: the left hand goes up in front, then each tap brings the
    // next side ("HighFiveNext": front left, front right, back right, back
    // left), the one before ("HighFivePrevious") or the one across
    // ("HighFiveSwitch"); each side asks for attention with a wave of its
    // own and goes down its own way, plainly, happily or sadly.
    {
        constexpr const char* highFive = "Source/AI/Routines/Routine_HighFive.cpp";
        static std::deque<std::string> paths;
        auto node = [&](const std::string& rest) {
            paths.push_back("AnimationStates|Idle|HighFives|" + rest);
            return paths.back().c_str();
        };
        struct Side
        {
            const char* state;
            const char* idle;
            const char* attention;
            const char* clip;
            const char* fromFrontLeft; // the request that brings it from the front left; null for the front left
            const char* down;
            const char* happy;
            const char* sad;
        };
        const Side sides[] = {
            {"Front_Left", "_17001_LHand_HighFive_Idle", "_17014_LHand_HighFive_Idle_GetAttention", "left", nullptr,
             "_17018_LHand_HighFive_Idle_To_StandingIdle", "_17039_HighFive_To_HappyReaction",
             "_17038_HighFive_To_Rejection2"},
            {"Front_Right", "_17003_RHand_HighFive_Idle", "_17015_RHand_HighFive_Idle_GetAttention", "right",
             "HighFiveNext", "_17019_RHand_HighFive_Idle_To_StandingIdle", "_17019_RHand_HighFive_Idle_To_Happy1",
             "_17019_RHand_HighFive_Idle_To_Rejection1"},
            {"Back_Right", "_17005_RHandReverse_HighFive_Idle", "_17016_RHandReverse_HighFive_Idle_GetAttention",
             "rightback", "HighFiveSwitch", "_17021_RHandReverse_HighFive_Idle_To_Standing_Idle",
             "_17021_RHandReverse_HighFive_To_Happy1", "_17021_RHandReverse_HighFive_To_Rejection1"},
            {"Back_Left", "_17007_LHandReverse_HighFive_Idle", "_17017_LHandReverse_HighFive_Idle_GetAttention",
             "leftback", "HighFivePrevious", "_17008_LHandReverse_HighFive_Idle_to_Idle",
             "_17008_LHandReverse_HighFive_Idle_to_Happy1", "_17008_LHandReverse_HighFive_To_Rejection1"},
        };
        auto clip = [&](const std::string& name) {
            paths.push_back("hf" + name + ".qsa");
            return paths.back().c_str();
        };
        auto name = [&](const std::string& what) {
            paths.push_back("high five: " + what);
            return paths.back().c_str();
        };
        auto reach = [&](const Side& side) {
            std::vector<MoveStep> steps = {
                {"StartHighFive", {}, nullptr, node(std::string("HF_Front_Left|Idle|") + sides[0].idle)}};
            if (side.fromFrontLeft)
                steps.push_back({side.fromFrontLeft, {}, nullptr,
                                 node(std::string("HF_") + side.state + "|Idle|" + side.idle)});
            return steps;
        };
        moves.push_back({name("the hand goes up"), highFive,
                         {{"StartHighFive", {}, nullptr, node("StartHighFive|_17000_Idle_to_LHand_HighFive")}},
                         clip("raise"), nullptr});
        // From each side to each other, by the request the routine sends for it.
        struct Change
        {
            int from, to;
            const char* request;
            const char* node;
        };
        const Change changes[] = {
            {0, 1, "HighFiveNext", "_17002_LHand_HighFive_Idle_to_RHand_HighFive"},
            {1, 2, "HighFiveNext", "_17004_RHand_HighFive_Idle_to_RHandReverse_HighFive"},
            {2, 3, "HighFiveNext", "_17006_RHandReverse_HighFive_to_LHandReverse_HighFive"},
            {3, 0, "HighFiveNext", "_17014_LHandReverse_HighFive_to_LHand"},
            {1, 0, "HighFivePrevious", "_17009_RHand_HighFive_Idle_to_LHand"},
            {2, 1, "HighFivePrevious", "_17011_RHandReverse_HighFive_to_RHand"},
            {3, 2, "HighFivePrevious", "_17015_LHandReverse_HighFive_to_RHandReverse"},
            {0, 3, "HighFivePrevious", "_17007_LHand_HighFive_Idle_to_LHandReverse"},
            {0, 2, "HighFiveSwitch", "_17008_LHand_HighFive_Idle_to_RHandReverse"},
            {3, 1, "HighFiveSwitch", "_17013_LHandReverse_HighFive_to_RHand"},
            {1, 3, "HighFiveSwitch", "_17010_RHand_HighFive_Idle_to_LHandReverse"},
            {2, 0, "HighFiveSwitch", "_17012_RHandReverse_HighFive_to_LHand"},
        };
        for (const Side& side : sides)
        {
            const std::string pose = std::string("HF_") + side.state;
            std::vector<MoveStep> steps = reach(side);
            moves.push_back({name(std::string(side.clip) + " hand up"), highFive, steps, clip(side.clip), nullptr});
            steps.push_back({"HighFiveGetAttention", {}, nullptr, node(pose + "|GetAttention|" + side.attention)});
            moves.push_back(
                {name(std::string(side.clip) + " hand waved"), highFive, steps, clip(std::string("wave") + side.clip),
                 nullptr});
            const std::pair<const char*, const char*> endings[] = {
                {"StopHighFive", "_To_Idle|"}, {"HappyReaction", "_Happy_To_Idle|"}, {"SadReaction", "_Sad_To_Idle|"}};
            const char* ends[] = {side.down, side.happy, side.sad};
            const char* kinds[] = {"_down", "_happy", "_sad"};
            for (size_t e = 0; e < 3; ++e)
            {
                std::vector<MoveStep> down = reach(side);
                down.push_back({endings[e].first, {}, nullptr, node("To_Idle|" + pose + endings[e].second + ends[e])});
                moves.push_back({name(std::string(side.clip) + kinds[e]), highFive, down,
                                 clip(std::string(side.clip) + kinds[e]), nullptr});
            }
        }
        for (const Change& change : changes)
        {
            const Side& from = sides[change.from];
            const Side& to = sides[change.to];
            std::vector<MoveStep> steps = reach(from);
            // The change itself, then the side it comes to.
            steps.push_back({change.request, {}, nullptr,
                             node(std::string("HF_") + from.state + "_To_" + to.state + "|" + change.node)});
            moves.push_back({name(std::string(from.clip) + " to " + to.clip), highFive, steps,
                             clip(std::string(from.clip) + "_to_" + to.clip), nullptr});
        }
    }
    // A poke on a body part asks for that part's reaction.
    {
        static std::deque<std::string> paths;
        for (const TouchReaction& r : kTouchReactions)
        {
            paths.push_back(std::string("touch reaction ") + r.node);
            const char* name = paths.back().c_str();
            paths.push_back(std::string(kInteractionReact) + r.node);
            moves.push_back({name, "Source/Input/Interactions/ProdInteractions.cpp",
                             {{"ReactToInteraction",
                               {{"ControlParameters|InteractionAnim", float(r.index) * 0.125f},
                                {"ControlParameters|InteractionSeverity", r.severity}},
                               nullptr, paths.back().c_str()}},
                             r.clip, r.mirrorOf});
        }
    }
    return moves;
}

// The requests the routines send that start no move of their own, and why.
const std::map<std::string, std::string> kNoMoveOfTheirOwn = {
    {"Stop", "back to the idle"},
    {"CustomiseExit", "back to the idle"},
    {"ForceToIdle", "back to the idle"},
    {"StopBrace", "ends the brace: back to the animation"},
    {"StopGrab", "lets go of the cart: back to the animation"},
    {"StopGrabFollowAnimation", "lets go of the cart: back to the animation"},
    {"StopHide", "ends the hiding loop: back to the idle"},
    {"StopPressup", "ends the press-ups: back to the idle"},
    {"StopSpin", "lets go of the roundabout: back to the idle"},
    {"Walk_To_Flip", "the walk to the edge is the navigator's walk and the jump off ForwardFlip's; no state waits for it"},
    {"DefaultBalance", "the body's balance under the animation it plays"},
    {"StartGrab", "the hands take the cart's bar over the animation it plays"},
    {"React", "the body goes limp in the physics states"},
    {"LandIt", "the body lands in the physics states"},
    {"Released", "the held pose lets go: the body falls in the physics states"},
    {"DeflectActive", "the deflect's guard switches from passive to active in its own state"},
    {"BalloonReleaseLeft", "the hand's hold on a balloon lets go"},
    {"BalloonReleaseRight", "the hand's hold on a balloon lets go"},
};

// The routines' requests whose moves still play a clip made for another move
// (the clip nodes they reach are among kSharedClips), or follow earlier moves
// of their routine that still do. When one gets its own motion it goes into
// routineMoves(), and the test says so.
struct BorrowedMove
{
    const char* request;
    bool fromIdle; // from the standing idle the request reaches its clips; else they follow earlier moves
    const char* plays;
};
const std::vector<BorrowedMove> kStillBorrowed = {};

// A get-up plays in two drive phases, the soft drive's node first and then
// the hard drive's, each picked by the get-up's type: the two nodes play one
// get-up, so they play one clip.
const std::pair<const char*, const char*> kGetUpPhases[] = {
    {"_14501_GetUp_OnFrontToStandingIdle_L0_v3", "_14501_GetUp_OnFrontToStandingIdle_L0_v2"},
    {"_14506_GetUp_OnBackToStandingIdle_L0_v3", "_14506_GetUp_OnBackToStandingIdle_L0_v2"},
};

// A clip node copied beside its original, for a mirror node to reflect,
// plays the same move: the copy's name is the original's with a 1 appended
// ("_1" after a name), or, for a node of its original's group named by its
// clip's number, with the name's trailing number raised by one, a leading
// zero dropped ("_196017_..._Cower01" and "_196017_..._Cower2").
bool copiedNode(const std::string& copyPath, const std::string& originalPath)
{
    const std::string copy = leafName(copyPath), original = leafName(originalPath);
    if (copy == original + "1" || copy == original + "_1")
        return true;
    if (copyPath.size() - copy.size() != originalPath.size() - original.size() ||
        copyPath.compare(0, copyPath.size() - copy.size(), originalPath, 0, originalPath.size() - original.size()) != 0)
        return false;
    auto digitsFrom = [](const std::string& s) {
        size_t d = s.size();
        while (d > 0 && std::isdigit(static_cast<unsigned char>(s[d - 1])))
            --d;
        return d;
    };
    const size_t c = digitsFrom(copy), o = digitsFrom(original);
    const bool numbered = original.size() > 2 && original[0] == '_' && std::isdigit(static_cast<unsigned char>(original[1]));
    if (!numbered || c == copy.size() || o == original.size() || copy.compare(0, c, original, 0, o) != 0 || c != o ||
        copy[c] == '0' || copy.size() - c > 6 || original.size() - o > 6)
        return false;
    return std::stoi(copy.substr(c)) == std::stoi(original.substr(o)) + 1;
}

// A numbered clip node's name without its version ("_v2", "_v3"): the
// versions of one clip are one motion, the mirrored side's and the other's.
std::string unversioned(const std::string& leaf)
{
    const size_t v = leaf.rfind("_v");
    return v != std::string::npos && v + 2 < leaf.size() &&
                   std::all_of(leaf.begin() + static_cast<std::ptrdiff_t>(v + 2), leaf.end(),
                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })
               ? leaf.substr(0, v)
               : leaf;
}

bool onePhasedMove(const std::string& a, const std::string& b)
{
    for (const auto& [soft, hard] : kGetUpPhases)
        if ((a == soft && b == hard) || (a == hard && b == soft))
            return true;
    return false;
}

// The clips that clip nodes of different moves still share, and whose moves
// they stand in for: how many moves play each, and how many of those the
// game's code names (its reads in the player's name table). Any other clip
// plays for one move only (its node and the same node copied elsewhere in
// the network, or beside it for a mirror node to reflect: copiedNode()).
// A figure that changes fails, so a new borrower shows and a move made its
// own takes its clip's figures down with it.
struct SharedClip
{
    size_t moves;
    size_t named;
    const char* why;
};
const std::map<std::string, SharedClip> kSharedClips = {
    {"scrambletohide_r90_lf.qsa", {2, 2, "the scramble into hiding turning right onto the left foot, which the right foot's group holds under the straight-on clip's number"}},
};

// The routines' own sources (their tests and fakes aside).
std::vector<std::string> routineSources()
{
    std::vector<std::string> files;
    const std::filesystem::path dir = std::filesystem::path(TAV_SOURCE_DIR) / "Source/AI/Routines";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".cpp")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(PlayerNetworkTest, EveryMoveARoutineAsksForPlaysItsOwnMotion)
{
    const CompiledClips compiled = readCompiledClips();
    ASSERT_FALSE(compiled.nodeClip.empty());
    const std::vector<Move> moves = routineMoves();
    std::set<std::string> listed;
    // A move is its last step's request (or the one it names); the steps
    // before only lead up to it.
    auto answered = [](const Move& move) { return move.answers ? move.answers : move.steps.back().request; };
    for (const Move& move : moves)
        if (answered(move))
            listed.insert(answered(move));
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.name);
        // Asked for where the game asks for it (the steps before lead up to
        // it, each another move's own).
        const std::string source = readText(std::string(TAV_SOURCE_DIR) + "/" + move.source);
        ASSERT_FALSE(source.empty()) << move.source;
        for (const MoveStep& step : {move.steps.back()})
        {
            const char* request = answered(move);
            const std::string asked = request ? std::string("\"") + request + "\"" : "";
            const std::string named = step.state ? std::string("\"") + step.state + "\"" : "";
            if (request)
            {
                // By its name, or by its id in the game's request table.
                EXPECT_TRUE(source.find(asked) != std::string::npos ||
                            source.find(std::string("Request_") + request) != std::string::npos)
                    << move.source << " never asks for " << asked;
            }
            if (step.state)
            {
                EXPECT_NE(source.find(named), std::string::npos) << move.source << " never names " << named;
            }
        }

        kinetratesting::BipedWorld world;
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        AnimNetworkInstance* instance = world.character->GetNetworkInstance();
        ASSERT_NE(instance, nullptr);
        const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
        world.step();
        uint16_t last = KR::kInvalidNodeID;
        for (const MoveStep& step : move.steps)
        {
            if (step.state)
                instance->SetStateMachineState(def->getNodeIDFromNodeName("AnimationStates"),
                                               def->getNodeIDFromNodeName(step.state));
            const uint32_t message = step.request ? def->getMessageIDFromMessageName(step.request)
                                                  : KR::NetworkDef::kMessageIDNotFound;
            const uint16_t node = step.active ? def->getNodeIDFromNodeName(step.active) : KR::kInvalidNodeID;
            ASSERT_TRUE(!step.active || node != KR::kInvalidNodeID) << step.active;
            bool reached = false;
            // Five seconds: the longest way in, the meditation's down onto
            // its seat, lasts four.
            for (int f = 0; f < 150 && !reached; ++f)
            {
                for (const auto& [name, value] : step.parameters)
                    instance->SetControlParameterFloat(def->getNodeIDFromNodeName(name), value);
                if (message != KR::NetworkDef::kMessageIDNotFound)
                    instance->BroadcastRequest(message, true);
                world.step();
                reached = node == KR::kInvalidNodeID ? f >= 10 : instance->IsNodeActive(node) == 1;
            }
            ASSERT_TRUE(reached) << (step.active ? step.active : step.request);
            last = node;
        }
        // The clip it plays is built, and is the move's own.
        const std::string& clip = compiled.nodeClip.at(last);
        EXPECT_EQ(clip, move.clip);
        EXPECT_EQ(compiled.clipData.count(clip), 1u) << clip << " is not in the built content";
        const std::string leaf = leafName(compiled.nodeName.at(last));
        for (size_t n = 0; n < compiled.nodeClip.size(); ++n)
            if (compiled.nodeClip[n] == clip)
            {
                const std::string other = leafName(compiled.nodeName[n]);
                EXPECT_TRUE(other == leaf || unversioned(other) == unversioned(leaf) || copiedNode(compiled.nodeName[n], compiled.nodeName.at(last)) ||
                            copiedNode(compiled.nodeName.at(last), compiled.nodeName[n]) || onePhasedMove(other, leaf))
                    << compiled.nodeName[n] << " borrows " << clip;
            }
        if (move.mirrorOf)
        {
            const std::string base(move.mirrorOf);
            EXPECT_EQ(clip, base.substr(0, base.rfind('.')) + "_mirror" + base.substr(base.rfind('.')));
        }
    }
    // Every strike move of the punch bag's data is one of the attacks above,
    // at the index and node its record names.
    {
        const std::vector<ContentRecord> records =
            contentRecords("Media/Objects/Training/PunchBag/GlobalData.json", "Moves");
        ASSERT_FALSE(records.empty());
        for (size_t i = 0; i < records.size(); ++i)
        {
            ContentRecord record = records[i];
            ASSERT_TRUE(!record["KinetraPath"].empty() && !record["KinetraIndex"].empty()) << "move " << i;
            const int index = std::stoi(record["KinetraIndex"]);
            const std::string path = at(kFight, "Action|") + record["KinetraPath"];
            bool found = false;
            for (const Move& move : moves)
            {
                const MoveStep& last = move.steps.back();
                found |= last.active && path == last.active && last.parameters.size() == 1 &&
                         last.parameters[0].second == static_cast<float>(index);
            }
            EXPECT_TRUE(found) << path << " at " << index << " is no attack the table plays";
        }
    }
    // No two moves' clips hold one motion, but for a declared mirror.
    for (size_t a = 0; a < moves.size(); ++a)
        for (size_t b = a + 1; b < moves.size(); ++b)
            if (std::string(moves[a].clip) != moves[b].clip)
            {
                EXPECT_NE(compiled.clipData.at(moves[a].clip), compiled.clipData.at(moves[b].clip))
                    << moves[a].name << " and " << moves[b].name;
            }
    // Every request a routine sends is one of the moves, starts none of its
    // own for a reason given, or is marked as still borrowing.
    std::set<std::string> marked;
    for (const BorrowedMove& borrowed : kStillBorrowed)
    {
        EXPECT_FALSE(listed.count(borrowed.request)) << borrowed.request << " is a move of its own now: unmark it";
        marked.insert(borrowed.request);
    }
    const std::regex sent("(?:Send|SendRequest|Broadcast)\\(\"([A-Za-z0-9_]+)\"");
    std::set<std::string> asked;
    const std::vector<std::string> files = routineSources();
    ASSERT_GT(files.size(), 20u);
    for (const std::string& file : files)
    {
        const std::string source = readText(file);
        for (std::sregex_iterator it(source.begin(), source.end(), sent), end; it != end; ++it)
        {
            const std::string request = (*it)[1];
            asked.insert(request);
            EXPECT_TRUE(listed.count(request) || kNoMoveOfTheirOwn.count(request) || marked.count(request))
                << file << " asks for \"" << request << "\", which plays no listed move";
        }
    }
    for (const std::string& request : marked)
        EXPECT_TRUE(asked.count(request)) << "no routine asks for \"" << request << "\" any more";
}

// A marked request still plays borrowed clips: from the standing idle each
// clip node it brings in plays a clip that nodes of other moves play too.
TEST_F(PlayerNetworkTest, EveryRoutineMoveMarkedBorrowedStillBorrows)
{
    const CompiledClips compiled = readCompiledClips();
    ASSERT_FALSE(compiled.nodeClip.empty());
    for (const BorrowedMove& borrowed : kStillBorrowed)
    {
        if (!borrowed.fromIdle)
            continue;
        SCOPED_TRACE(borrowed.request);
        kinetratesting::BipedWorld world;
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        AnimNetworkInstance* instance = world.character->GetNetworkInstance();
        ASSERT_NE(instance, nullptr);
        const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
        world.step();
        std::set<size_t> before;
        for (size_t n = 0; n < compiled.nodeClip.size(); ++n)
            if (!compiled.nodeClip[n].empty() && instance->IsNodeActive(static_cast<uint16_t>(n)) == 1)
                before.insert(n);
        const uint32_t message = def->getMessageIDFromMessageName(borrowed.request);
        ASSERT_NE(message, KR::NetworkDef::kMessageIDNotFound);
        std::set<size_t> reached;
        for (int f = 0; f < 60; ++f)
        {
            instance->BroadcastRequest(message, f < 3);
            world.step();
            for (size_t n = 0; n < compiled.nodeClip.size(); ++n)
                if (!compiled.nodeClip[n].empty() && !before.count(n) &&
                    instance->IsNodeActive(static_cast<uint16_t>(n)) == 1)
                    reached.insert(n);
        }
        EXPECT_FALSE(reached.empty()) << "reaches no clip from the idle";
        for (size_t n : reached)
            EXPECT_EQ(kSharedClips.count(compiled.nodeClip[n]), 1u)
                << compiled.nodeName[n] << " plays " << compiled.nodeClip[n]
                << ", a clip of its own: follow its move in routineMoves() and unmark it";
    }
}

// Every clip node of the network plays a clip that is built; a clip that
// nodes of different moves play is one marked shared, and every marked one
// is still shared (the mark goes when its moves get their own).
TEST_F(PlayerNetworkTest, EveryClipNodePlaysABuiltClipMadeForItsMoveOrAMarkedSharedOne)
{
    const CompiledClips compiled = readCompiledClips();
    ASSERT_FALSE(compiled.nodeClip.empty());
    std::map<std::string, std::set<std::string>> paths; // clip -> the nodes that play it
    std::map<std::string, std::set<std::string>> moves; // clip -> the leaves that play it
    size_t clipNodes = 0;
    for (size_t n = 0; n < compiled.nodeClip.size(); ++n)
    {
        const std::string& clip = compiled.nodeClip[n];
        if (clip.empty())
            continue;
        ++clipNodes;
        ASSERT_FALSE(compiled.nodeName[n].empty()) << "clip node " << n << " has no name";
        EXPECT_EQ(compiled.clipData.count(clip), 1u) << compiled.nodeName[n] << " plays " << clip
                                                     << ", which is not in the built content";
        paths[clip].insert(compiled.nodeName[n]);
    }
    EXPECT_GT(clipNodes, 1000u);
    // A source copied for a mirror node to reflect is the same move.
    for (const auto& [clip, nodes] : paths)
        for (const std::string& path : nodes)
            if (std::none_of(nodes.begin(), nodes.end(),
                             [&](const std::string& original) { return copiedNode(path, original); }))
                moves[clip].insert(leafName(path));
    // So are the two drive phases of one get-up.
    for (auto& [clip, leaves] : moves)
        for (const auto& [soft, hard] : kGetUpPhases)
            if (leaves.count(soft) && leaves.count(hard))
                leaves.erase(hard);
    // The nodes the game's code reads, from the player's name table.
    std::set<std::string> namedByGame;
    {
        std::istringstream table(readText(std::string(ANIM_NETWORK_CONTENT_DIR) + "/main_nodes.txt"));
        std::string line;
        while (std::getline(table, line))
        {
            std::istringstream row(line);
            std::string index, reads, path;
            if (!line.empty() && line[0] != '#' && (row >> index >> reads >> path) && reads == "r")
                namedByGame.insert(path);
        }
    }
    ASSERT_GT(namedByGame.size(), 100u);
    std::map<std::string, std::set<std::string>> named; // clip -> the leaves the game names that play it
    for (size_t n = 0; n < compiled.nodeClip.size(); ++n)
        if (!compiled.nodeClip[n].empty() && namedByGame.count(compiled.nodeName[n]))
            named[compiled.nodeClip[n]].insert(leafName(compiled.nodeName[n]));
    for (const auto& [clip, leaves] : moves)
    {
        if (leaves.size() < 2)
            continue;
        std::string who;
        for (const std::string& leaf : leaves)
            who += " " + leaf;
        const auto shared = kSharedClips.find(clip);
        if (shared == kSharedClips.end())
        {
            ADD_FAILURE() << clip << " is played by different moves:" << who;
            continue;
        }
        EXPECT_EQ(leaves.size(), shared->second.moves) << clip << " (" << shared->second.why << ") plays for"
                                                       << who;
        size_t namedMoves = 0;
        for (const std::string& leaf : named[clip])
            namedMoves += leaves.count(leaf);
        EXPECT_EQ(namedMoves, shared->second.named) << clip << " (" << shared->second.why << ")";
    }
    for (const auto& [clip, shared] : kSharedClips)
    {
        const auto found = moves.find(clip);
        EXPECT_TRUE(found != moves.end() && found->second.size() > 1)
            << clip << " is marked shared (" << shared.why << ") but plays for one move or none: unmark it";
    }
}

// A poke's reaction, asked for once from the standing idle as the prod asks
// for it, plays the clip of the poked part and variant and comes back to the
// standing idle at its end; the body goes to the part that was poked: a hand
// to the chest or the belly, the poked foot up off the floor (the other
// stays down), the poked hand raised, a hand up before the poked eye (both
// hands for both eyes).
TEST_F(PlayerNetworkTest, APokesReactionPlaysThePokedPartsMotionAndReturnsToTheIdle)
{
    for (const TouchReaction& r : kTouchReactions)
    {
        SCOPED_TRACE(r.node);
        kinetratesting::BipedWorld world;
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        AnimNetworkInstance& instance = *world.character->GetNetworkInstance();
        const KR::NetworkDef* def = instance.GetDefinition()->GetNetworkDef();
        const KR::PhysicsRig* rig = KR::getPhysicsRig(instance.GetNetwork());
        ASSERT_NE(rig, nullptr);
        auto part = [&](const char* name) {
            return rig->getPart(rig->getDef()->getPartIndexFromName(name, false))->getPosition();
        };
        const uint16_t clip = def->getNodeIDFromNodeName((std::string(kInteractionReact) + r.node).c_str());
        const uint16_t idle = def->getNodeIDFromNodeName("AnimationStates|Idle|Idle");
        ASSERT_NE(clip, KR::kInvalidNodeID);
        for (int f = 0; f < 20; ++f)
            world.step();
        const QMP::Vector3 ankles[2] = {part("lf_ankle"), part("rt_ankle")};
        const QMP::Vector3 hands[2] = {part("lf_hand"), part("rt_hand")};
        instance.SetControlParameterFloat(def->getNodeIDFromNodeName("ControlParameters|InteractionAnim"),
                                          float(r.index) * 0.125f);
        instance.SetControlParameterFloat(def->getNodeIDFromNodeName("ControlParameters|InteractionSeverity"),
                                          r.severity);
        instance.BroadcastRequest(def->getMessageIDFromMessageName("ReactToInteraction"), true);
        world.step();
        instance.BroadcastRequest(def->getMessageIDFromMessageName("ReactToInteraction"), false);
        bool played = false;
        int32_t idleAgain = -1;
        float nearest[2] = {1e9f, 1e9f}; // each hand's nearest to its target
        float lift[2] = {0.0f, 0.0f};    // each ankle's and hand's highest rise
        float handLift[2] = {0.0f, 0.0f};
        for (int32_t f = 0; f < 150 && idleAgain < 0; ++f)
        {
            world.step();
            played = played || instance.IsNodeActive(clip) == 1;
            if (played && instance.IsNodeActive(clip) != 1 && instance.IsNodeActive(idle) == 1)
                idleAgain = f;
            const char* handNames[] = {"lf_hand", "rt_hand"};
            for (int h = 0; h < 2; ++h)
            {
                // Where the hand goes: the front of the chest or the belly,
                // or the eye on its own side, in front of the body (+z).
                const QMP::Vector3 hand = part(handNames[h]);
                const float side = h == 0 ? 1.0f : -1.0f;
                const QMP::Vector3 target =
                    r.index == 0   ? part("spine_hi") + QMP::Vector3(0.0f, 0.0f, 0.08f)
                    : r.index == 1 ? part("spine_low") + QMP::Vector3(0.0f, 0.05f, 0.09f)
                                   : part("head") + QMP::Vector3(0.03f * side, 0.06f, 0.07f);
                nearest[h] = std::min(nearest[h], (hand - target).magnitude());
                handLift[h] = std::max(handLift[h], hand.y - hands[h].y);
                lift[h] = std::max(lift[h], part(h == 0 ? "lf_ankle" : "rt_ankle").y - ankles[h].y);
            }
        }
        ASSERT_TRUE(played) << "the poke's reaction never played";
        EXPECT_GE(idleAgain, 0) << "the reaction never came back to the idle";
        std::printf("%s: back in the idle after %d frames; hands' nearest %.3f %.3f; ankles rose %.3f %.3f; hands "
                    "rose %.3f %.3f\n",
                    r.node, idleAgain, double(nearest[0]), double(nearest[1]), double(lift[0]), double(lift[1]),
                    double(handLift[0]), double(handLift[1]));
        const int side = r.index % 2; // the poked side's 0 left, 1 right (feet and hands)
        switch (r.index)
        {
        case 0:
        case 1:
            EXPECT_LT(std::min(nearest[0], nearest[1]), 0.16f);
            break;
        case 2:
        case 3:
            EXPECT_GT(lift[side], 0.05f);
            EXPECT_LT(lift[1 - side], 0.02f);
            break;
        case 4:
        case 5:
            EXPECT_GT(handLift[side], 0.12f);
            break;
        default:
            for (int h = 0; h < 2; ++h)
                if (r.index == 8 || h == r.index - 6)
                    EXPECT_LT(nearest[h], 0.18f) << "hand " << h;
                else
                    EXPECT_GT(nearest[h], 0.3f) << "hand " << h;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// The characters' assets load side by side, so no two of them may share an
// identifier: a character whose motions outgrow the range its idBase leaves
// it takes the next character's identifiers, and that one's bundles no longer
// load.

TEST(ShippedCharacters, NoTwoCharactersShareAnAssetIdentifier)
{
    std::map<long long, std::string> owner;
    std::set<std::string> characters;
    for (const TypeRow& row : kTypes)
        characters.insert(row.character);
    EXPECT_GT(characters.size(), 3u);
    for (const std::string& character : characters)
    {
        const std::string path = std::string(CHARACTER_ASSETS_DIR) + "/" + character + ".assets.json";
        const std::string text = readText(path);
        ASSERT_FALSE(text.empty()) << path;
        char message[256] = {};
        std::unique_ptr<yajl_val_s, ExpectationTreeDeleter> tree(
            yajl_tree_parse(text.c_str(), message, sizeof message));
        ASSERT_TRUE(tree) << path << ": " << message;
        const char* assetsPath[] = {"assets", nullptr};
        yajl_val assets = yajl_tree_get(tree.get(), assetsPath, yajl_t_array);
        ASSERT_TRUE(assets) << path;
        size_t ids = 0;
        for (size_t a = 0; a < assets->u.array.len; ++a)
        {
            const char* idPath[] = {"id", nullptr};
            yajl_val id = yajl_tree_get(assets->u.array.values[a], idPath, yajl_t_number);
            if (!id)
                continue;
            ++ids;
            const auto [it, fresh] = owner.emplace(YAJL_GET_INTEGER(id), character);
            EXPECT_TRUE(fresh) << character << " and " << it->second << " both use identifier " << it->first;
        }
        EXPECT_GT(ids, 0u) << path;
    }
}

// ---------------------------------------------------------------------------
// The compiler run again on the shipped content gives the same text.

TEST(ShippedNetworkCompile, TheSameContentGivesTheSameText)
{
    for (const TypeRow& row : {kTypes[0], kTypes[4], kTypes[8]})
    {
        SCOPED_TRACE(row.type);
        const std::string content = ANIM_NETWORK_CONTENT_DIR;
        AnimNetworkCompiler::CompileInputs inputs;
        inputs.description = {content + "/" + row.type + ".json", readText(content + "/" + row.type + ".json")};
        inputs.nodes = {row.lists, readText(content + "/" + row.lists + "_nodes.txt")};
        inputs.requests = {row.lists, readText(content + "/" + row.lists + "_requests.txt")};
        const std::string assets = std::string(CHARACTER_ASSETS_DIR) + "/" + row.character + ".assets.json";
        inputs.assets = {assets, readText(assets)};
        AnimNetworkCompiler::CompileOutput first, second;
        std::string error;
        ASSERT_TRUE(AnimNetworkCompiler::compileNetwork(inputs, first, error)) << error;
        ASSERT_TRUE(AnimNetworkCompiler::compileNetwork(inputs, second, error)) << error;
        EXPECT_EQ(first.assetsJson, second.assetsJson);
        EXPECT_EQ(first.assetsJson,
                  readText(std::string(COMPILED_NETWORKS_DIR) + "/" + row.type + ".assets.json"));
    }
}

// Every node of the main network that never plays is there for a reason its
// list gives (content/networks/BumbloTumbo_dormant.txt), and every reason of
// the list still explains a node: a request renamed, a state no longer built
// or a transition newly left waiting shows here by its path.
TEST(ShippedNetworkCompile, EveryDormantNodeOfTheMainNetworkHasItsReason)
{
    const TypeRow& row = kTypes[0];
    const std::string content = ANIM_NETWORK_CONTENT_DIR;
    AnimNetworkCompiler::CompileInputs inputs;
    inputs.description = {content + "/" + row.type + ".json", readText(content + "/" + row.type + ".json")};
    inputs.nodes = {row.lists, readText(content + "/" + row.lists + "_nodes.txt")};
    inputs.requests = {row.lists, readText(content + "/" + row.lists + "_requests.txt")};
    const std::string assets = std::string(CHARACTER_ASSETS_DIR) + "/" + row.character + ".assets.json";
    inputs.assets = {assets, readText(assets)};
    const std::string reasons = content + "/" + row.type + "_dormant.txt";
    inputs.dormantReasons = {reasons, readText(reasons)};
    ASSERT_FALSE(inputs.dormantReasons.text.empty()) << reasons;
    AnimNetworkCompiler::CompileOutput out;
    std::string error;
    ASSERT_TRUE(AnimNetworkCompiler::compileNetwork(inputs, out, error)) << error;
    for (const std::string& node : out.unexplained)
        ADD_FAILURE() << "dormant without a reason: " << node;
    for (const std::string& reason : out.unusedReasons)
        ADD_FAILURE() << "a reason no dormant node has: " << reason;
    // The report the build leaves gives each dormant node its reason.
    size_t dormant = 0;
    std::istringstream lines(out.coverage);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("dormant ", 0) == 0)
        {
            ++dormant;
            EXPECT_NE(line.find("): "), std::string::npos) << line;
        }
    EXPECT_GT(dormant, 0u);
    EXPECT_EQ(out.coverage,
              readText(std::string(COMPILED_NETWORKS_DIR) + "/" + row.type + ".coverage.txt"));
}

} // namespace

