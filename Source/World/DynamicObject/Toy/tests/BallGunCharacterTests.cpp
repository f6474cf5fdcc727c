// The ball gun's character on the bundle's ball-gun network: its starting
// state, its names, the requests that play the shot and the crank, and a
// gun whose sequence turns and fires through that network.

#include "BallGun/BallGun.h"
#include "BallGun/BallGunCharacter.h"

#include "AnimNetworkIdsBallGun.h"
#include "AnimNetworkInstance.h"
#include "GameAnimNetworkTypeManager.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 30.0f;
constexpr uint16_t kIdleClip = 7;  // "Default|Default|_70001_BallGun_Idle"
constexpr uint16_t kShootClip = 8; // "Default|Shoot|_10005_ShootBall"
constexpr uint16_t kCrankClip = 15; // "Handle|Crank|_10004_CrankHandle"

class BallGunCharacterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        m_networkTypes.UnbindAll();
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_networkTypes), 0);
    }
    void TearDown() override
    {
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    static AnimNetworkDef* Network() { return TavKinetra::GetNetworkDefinition(GameAnimNetworkTypeManager::kBallGun); }
    static bool Active(const BallGunCharacter& character, uint16_t index)
    {
        return character.GetNetworkInstance()->IsNodeActive(AnimNetworkIds::BallGunNodeIDs[index]) != 0;
    }

    // The game's network types, as the program's engine holds them.
    GameAnimNetworkTypeManager m_networkTypes;
};

TEST_F(BallGunCharacterTest, StartsInDefaultAndAnswersOnlyTheGunsNames)
{
    EXPECT_EQ(BallGunCharacter::Create(nullptr), nullptr);
    BallGunCharacter* gun = BallGunCharacter::Create(Network());
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->GetNetworkInstance(), nullptr);
    gun->Update(kFrame);
    EXPECT_TRUE(gun->IsNodeActive("Default"));
    EXPECT_FALSE(gun->IsNodeActive("Bored"));
    EXPECT_FALSE(gun->IsNodeActive("Cheeky"));
    EXPECT_FALSE(Active(*gun, kShootClip));
    // Parameters go to the network and come back from it.
    gun->SetParameter("ControlParameters|turn", 42.0f);
    gun->SetParameter("ControlParameters|Emotion", 2.0f);
    EXPECT_FLOAT_EQ(gun->GetParameter("ControlParameters|turn"), 42.0f);
    EXPECT_FLOAT_EQ(gun->GetParameter("ControlParameters|Emotion"), 2.0f);
    // Names the gun's network does not have read 0 and take nothing.
    for (const char* name : {"ControlParameters|ONE", "Nope", ""}) {
        SCOPED_TRACE(name);
        gun->SetParameter(name, 5.0f);
        EXPECT_FLOAT_EQ(gun->GetParameter(name), 0.0f);
        EXPECT_FALSE(gun->IsNodeActive(name));
        EXPECT_FALSE(gun->Request(name));
    }
    EXPECT_FALSE(gun->Request(nullptr));
    // The gun's rig has its turret joints; other names are not found.
    float out[3];
    EXPECT_TRUE(gun->GetJointOffset("Head", out));
    EXPECT_TRUE(gun->GetJointForward("Base", out));
    EXPECT_FALSE(gun->GetJointOffset("Object", out));
    // A reset forgets a request not yet taken: the gun stays in "Default".
    EXPECT_TRUE(gun->Request("Fire"));
    gun->SetInitialNetworkState();
    for (int i = 0; i < 10; ++i)
        gun->Update(kFrame);
    EXPECT_FALSE(Active(*gun, kShootClip));
    BallGunCharacter::Destroy(gun);
    BallGunCharacter::Destroy(nullptr);
}

TEST_F(BallGunCharacterTest, FirePlaysTheShotAndCrankTheHandle)
{
    BallGunCharacter* gun = BallGunCharacter::Create(Network());
    ASSERT_NE(gun, nullptr);
    gun->Update(kFrame);
    EXPECT_TRUE(gun->Request("Fire"));
    bool shot = false;
    for (int i = 0; i < 20 && !shot; ++i) {
        gun->Update(kFrame);
        shot = Active(*gun, kShootClip);
    }
    EXPECT_TRUE(shot);
    // One shot, then back to the idle clip.
    for (int i = 0; i < 30; ++i)
        gun->Update(kFrame);
    EXPECT_FALSE(Active(*gun, kShootClip));
    EXPECT_TRUE(Active(*gun, kIdleClip));
    EXPECT_FALSE(Active(*gun, kCrankClip));
    EXPECT_TRUE(gun->Request("Crank"));
    bool cranked = false;
    for (int i = 0; i < 20 && !cranked; ++i) {
        gun->Update(kFrame);
        cranked = Active(*gun, kCrankClip);
    }
    EXPECT_TRUE(cranked);
    BallGunCharacter::Destroy(gun);
}

// A crank asked for while the handle swings back from the last one is not
// taken (the network would drop it when the handle arrives): the gun says
// so, and once the handle is still again it takes the crank and plays it.
TEST_F(BallGunCharacterTest, ACrankAskedForWhileTheHandleSwingsBackIsTakenOnlyOnceItIsStill)
{
    constexpr uint16_t kHandleToCrank = 16; // "Handle|Handle_Crank"
    constexpr uint16_t kCrankToHandle = 17; // "Handle|Crank_Handle"
    BallGunCharacter* gun = BallGunCharacter::Create(Network());
    ASSERT_NE(gun, nullptr);
    gun->Update(kFrame);
    ASSERT_TRUE(gun->Request("Crank"));
    bool swingingBack = false;
    for (int i = 0; i < 120 && !swingingBack; ++i) {
        gun->Update(kFrame);
        swingingBack = Active(*gun, kCrankToHandle);
    }
    ASSERT_TRUE(swingingBack);
    EXPECT_FALSE(gun->Request("Crank"));
    bool taken = false;
    int frames = 0;
    for (; frames < 60 && !taken; ++frames) {
        gun->Update(kFrame);
        taken = gun->Request("Crank");
        EXPECT_EQ(taken, !Active(*gun, kCrankToHandle)) << frames;
    }
    ASSERT_TRUE(taken);
    bool cranked = false;
    for (int i = 0; i < 20 && !cranked; ++i) {
        gun->Update(kFrame);
        cranked = Active(*gun, kHandleToCrank);
    }
    EXPECT_TRUE(cranked) << "the taken crank never played";
    BallGunCharacter::Destroy(gun);
}

// The gun's rig: the head, where the ball leaves, above the drawn base; the
// barrels at their own size at rest and stretched by the shot's clip. One
// "Fire" and one "Crank" each sample their mark once, the marks that play
// "Creak" and "Crank": the crank turns over the idle, through the gun's
// blend of its handle.
void CountMark(MarkupEventCallbackData& record, const AnimSampledEvent&)
{
    ++*static_cast<int*>(record.userData);
}

TEST_F(BallGunCharacterTest, TheShotStretchesTheBarrelsAndEachRequestSoundsItsMark)
{
    BallGunCharacter* gun = BallGunCharacter::Create(Network());
    ASSERT_NE(gun, nullptr);
    gun->Update(kFrame);
    float head[3];
    ASSERT_TRUE(gun->GetJointOffset("Head", head));
    EXPECT_NEAR(head[0], 0.0f, 1e-4f);
    EXPECT_NEAR(head[1], 0.55f, 1e-4f);
    EXPECT_NEAR(head[2], 0.0f, 1e-4f);
    float forward[3];
    ASSERT_TRUE(gun->GetJointForward("Base", forward));
    EXPECT_NEAR(forward[2], 1.0f, 1e-4f);
    for (int32_t barrel = 0; barrel < 3; ++barrel) {
        float scale[3];
        ASSERT_TRUE(gun->GetBarrelScale(barrel, scale)) << barrel;
        for (float s : scale)
            EXPECT_NEAR(s, 1.0f, 1e-4f) << barrel;
    }
    float unused[3];
    EXPECT_FALSE(gun->GetBarrelScale(3, unused));
    EXPECT_EQ(BallGunCharacter::GetBarrelNode(0), std::string("Barrel_A"));

    int creaks = 0;
    int cranks = 0;
    AnimEventFilter filter;
    filter.Set(200, BallGun::kCreakMark);
    ASSERT_NE(gun->GetNetworkInstance()->GetMarkupCallbacks().Add(filter, CountMark, &creaks), nullptr);
    filter.Set(200, BallGun::kCrankMark);
    ASSERT_NE(gun->GetNetworkInstance()->GetMarkupCallbacks().Add(filter, CountMark, &cranks), nullptr);
    for (int i = 0; i < 30; ++i)
        gun->Update(kFrame);
    EXPECT_EQ(creaks, 0);
    EXPECT_EQ(cranks, 0);

    EXPECT_TRUE(gun->Request("Fire"));
    float longest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        gun->Update(kFrame);
        float scale[3];
        ASSERT_TRUE(gun->GetBarrelScale(0, scale));
        longest = std::max(longest, scale[2]);
    }
    EXPECT_GT(longest, 1.3f);
    EXPECT_EQ(creaks, 1);
    EXPECT_EQ(cranks, 0);
    EXPECT_TRUE(gun->Request("Crank"));
    bool cranking = false;
    for (int i = 0; i < 60; ++i) {
        gun->Update(kFrame);
        cranking = cranking || Active(*gun, kCrankClip);
    }
    EXPECT_TRUE(cranking);
    EXPECT_FALSE(Active(*gun, kCrankClip));
    EXPECT_EQ(cranks, 1);
    EXPECT_EQ(creaks, 1);

    EXPECT_TRUE(Active(*gun, kIdleClip));
    BallGunCharacter::Destroy(gun);
}

// The turret turns about the vertical by "turn" degrees (positive towards
// +x) and the head, on the turret, pitches by "tilt" degrees (negative
// raises it): the network's single frames sample the turn and tilt clips at
// the fractions its operators make of the two parameters, and its additive
// blends lay them over the idle. The base stays put and the head, where the
// ball leaves, stays above it.
TEST_F(BallGunCharacterTest, TheTurretAndTheHeadFollowTheTurnAndTiltParameters)
{
    BallGunCharacter* gun = BallGunCharacter::Create(Network());
    ASSERT_NE(gun, nullptr);
    constexpr float kDegrees = 3.14159265f / 180.0f;
    const struct {
        float turn;
        float tilt;
    } cases[] = {{0.0f, 0.0f}, {90.0f, -30.0f}, {-90.0f, 20.0f}, {45.0f, -45.0f}, {170.0f, -10.0f}, {-135.0f, 60.0f},
                 {-179.0f, -99.0f}, {10.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn << ", tilt " << c.tilt);
        gun->SetParameter("ControlParameters|turn", c.turn);
        gun->SetParameter("ControlParameters|tilt", c.tilt);
        gun->Update(kFrame);
        float turret[3], head[3], base[3], at[3];
        ASSERT_TRUE(gun->GetJointForward("Turret", turret));
        ASSERT_TRUE(gun->GetJointForward("Head", head));
        ASSERT_TRUE(gun->GetJointForward("Base", base));
        ASSERT_TRUE(gun->GetJointOffset("Head", at));
        EXPECT_NEAR(turret[0], std::sin(c.turn * kDegrees), 0.01f);
        EXPECT_NEAR(turret[1], 0.0f, 0.01f);
        EXPECT_NEAR(turret[2], std::cos(c.turn * kDegrees), 0.01f);
        const float level = std::cos(c.tilt * kDegrees);
        EXPECT_NEAR(head[0], std::sin(c.turn * kDegrees) * level, 0.01f);
        EXPECT_NEAR(head[1], -std::sin(c.tilt * kDegrees), 0.01f);
        EXPECT_NEAR(head[2], std::cos(c.turn * kDegrees) * level, 0.01f);
        EXPECT_NEAR(base[2], 1.0f, 1e-4f);
        EXPECT_NEAR(at[0], 0.0f, 1e-4f);
        EXPECT_NEAR(at[1], 0.55f, 1e-4f);
        EXPECT_NEAR(at[2], 0.0f, 1e-4f);
        EXPECT_TRUE(Active(*gun, kIdleClip));
    }
    // The shot's recoil lifts the turned, tilted head further and stretches
    // the barrels.
    gun->SetParameter("ControlParameters|turn", 90.0f);
    gun->SetParameter("ControlParameters|tilt", -20.0f);
    gun->Update(kFrame);
    EXPECT_TRUE(gun->Request("Fire"));
    float highest = -1.0f;
    float longest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        gun->Update(kFrame);
        float head[3], scale[3];
        ASSERT_TRUE(gun->GetJointForward("Head", head));
        ASSERT_TRUE(gun->GetBarrelScale(0, scale));
        EXPECT_GT(head[0], 0.5f);
        highest = std::max(highest, head[1]);
        longest = std::max(longest, scale[2]);
    }
    EXPECT_GT(highest, std::sin(20.0f * kDegrees) + 0.1f);
    EXPECT_GT(longest, 1.3f);
    BallGunCharacter::Destroy(gun);
}

// The shipped gun's and awning's sounds: each audio event of their object
// files names a tag the game's sound events define, so "Creak", "Crank",
// "Fired" and the awning's "Bounce" are heard.
TEST(ToySoundContentTest, TheGunsAndTheAwningsSoundsNameTheGamesSoundEvents)
{
    const auto read = [](const std::string& path, TavJSON& json) {
        std::ifstream in(std::string(TAV_BUNDLE_DIR) + "/" + path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        return !text.empty() && json.Parse(text.data(), text.size(), TavJSON::kAllowComments);
    };
    TavJSON events;
    ASSERT_TRUE(read("Media/Audio/TumboEvents.json", events));
    std::set<std::string> tags;
    const TavJSONValue* list = nullptr;
    ASSERT_TRUE(TavJSON::GetArrayByName(events.GetRoot(), &list, "EVENTS"));
    for (size_t i = 0; i < list->count; ++i) {
        std::string tag;
        if (TavJSON::GetStringByName(list->values[i], &tag, "TAG"))
            tags.insert(tag);
    }
    struct Case {
        const char* spec;
        std::vector<std::string> events;
    };
    const Case cases[] = {{"Media/Objects/BallGun/BallGun.spec", {"Creak", "Crank", "Fired"}},
                          {"Media/Objects/Awning/Awning.spec", {"Bounce"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        TavJSON spec;
        ASSERT_TRUE(read(c.spec, spec));
        const TavJSONValue* audio = nullptr;
        const TavJSONValue* entries = nullptr;
        ASSERT_TRUE(TavJSON::GetObjectByName(spec.GetRoot(), &audio, "AUDIO_DATA"));
        ASSERT_TRUE(TavJSON::GetArrayByName(audio, &entries, "AUDIO_EVENTS"));
        std::set<std::string> named;
        for (size_t i = 0; i < entries->count; ++i) {
            std::string event, tag;
            ASSERT_TRUE(TavJSON::GetStringByName(entries->values[i], &event, "EVENT"));
            ASSERT_TRUE(TavJSON::GetStringByName(entries->values[i], &tag, "TAG"));
            EXPECT_EQ(tags.count(tag), 1u) << event << " -> " << tag;
            named.insert(event);
        }
        for (const std::string& event : c.events)
            EXPECT_EQ(named.count(event), 1u) << event;
    }
}

TEST_F(BallGunCharacterTest, AStartedSequenceTurnsTheNetworksTurretAndShootsOnceAligned)
{
    // The character straight to the gun's right: a bearing of 90 degrees.
    struct RightOfTheGun final : BallGunWorld {
        bool GetHeadPosition(const DynamicObject*, float[3]) const override { return false; }
        bool GetBaseForward(const DynamicObject*, float[3]) const override { return false; }
        bool GetPlayerTargets(float hip[3], float cowl[3]) const override
        {
            const float h[3] = {6.0f, 0.8f, 0.0f};
            const float c[3] = {6.0f, 1.4f, 0.0f};
            for (int i = 0; i < 3; ++i) {
                hip[i] = h[i];
                cowl[i] = c[i];
            }
            return true;
        }
        bool IsBeingPlaced(const DynamicObject*) const override { return false; }
        bool FireBall(DynamicObject*, const char*, const float[3], const float[3]) override { return false; }
        bool GetInventoryUsage(const char*, float*) const override { return false; }
        bool GetShopCoinValue(const char*, int32_t*) const override { return false; }
        void DropCoins(const float[3], int32_t, float) override {}
        void AddToInvestigations(DynamicObject*) override {}
    } world;
    auto* gun = new BallGun(nullptr, world);
    BallGunCharacter* character = gun->GetCharacter();
    ASSERT_NE(character, nullptr);
    gun->StartFiring();
    float turn = character->GetParameter("ControlParameters|turn");
    bool shot = false;
    int frames = 0;
    for (; frames < 120 && !shot; ++frames) {
        gun->Update(kFrame);
        const float next = character->GetParameter("ControlParameters|turn");
        EXPECT_LE(std::fabs(next - turn), 180.0f * kFrame + 1e-3f);
        turn = next;
        shot = Active(*character, kShootClip);
    }
    ASSERT_TRUE(shot) << "after " << frames << " frames";
    // Half a second of turning, within 10 degrees of the bearing, then the
    // shot's clip; the ball leaves 0.2 s after the request.
    EXPECT_GE(frames, 13);
    EXPECT_LT(std::fabs(std::fabs(turn) - 90.0f), 10.0f);
    EXPECT_NEAR(character->GetParameter("ControlParameters|tilt"), -0.5f * std::asin(0.5886f) * 180.0f / 3.14159265f,
                0.01f);
    // Still firing until the ball leaves.
    EXPECT_TRUE(gun->IsFiring());
    EXPECT_NEAR(gun->GetShotDelay(), BallGun::kShotDelay, 2.0f * kFrame);
    DynamicObject::Delete(gun);
}

} // namespace
