#include "BalloonFixture.h"

#include "BallGun/BallGun.h"

#include "TavJSON.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace balloontest;

constexpr float kPi = 3.14159265358979f;

TEST(BallGunAimTest, TheElevationCarriesTheBallToTheTargetAndStopsAtFortyFive)
{
    EXPECT_NEAR(BallGunAim::Elevation(10.0f, 10.0f), 0.5f * std::asin(0.981f), 1e-6f);
    EXPECT_NEAR(BallGunAim::Elevation(10.0f, 10.0f) * 180.0f / kPi, 39.4f, 0.05f);
    for (float far : {10.2f, 12.0f, 100.0f})
        EXPECT_NEAR(BallGunAim::Elevation(far, 10.0f), kPi / 4.0f, 1e-6f) << far;
    // The height of the target does not enter.
    const pp::Vec3 level = BallGunAim::Direction(pp::Vec3{10.0f, 0.0f, 0.0f}, 10.0f);
    const pp::Vec3 high = BallGunAim::Direction(pp::Vec3{10.0f, 3.0f, 0.0f}, 10.0f);
    EXPECT_FLOAT_EQ(level.y, high.y);
    EXPECT_NEAR(level.length(), 1.0f, 1e-6f);
    const pp::Vec3 above = BallGunAim::Direction(pp::Vec3{0.0f, 3.0f, 0.0f}, 10.0f);
    EXPECT_FLOAT_EQ(above.length(), 0.0f);
}

TEST(BallGunAimTest, TheTurnIsBoundedPerFrameAndTheGunFiresOnlyWhenAligned)
{
    const float dt = 1.0f / 30.0f;
    bool full = false;
    EXPECT_NEAR(BallGunAim::Turn(0.0f, 90.0f, dt, &full), 6.0f, 1e-4f);
    EXPECT_TRUE(full);
    EXPECT_NEAR(BallGunAim::Turn(0.0f, -90.0f, dt, &full), -6.0f, 1e-4f);
    EXPECT_FALSE(full);
    EXPECT_NEAR(BallGunAim::Turn(0.0f, 2.0f, dt, &full), 2.0f, 1e-4f);
    EXPECT_FALSE(full);
    // Across the back the short way round, wrapped.
    EXPECT_NEAR(BallGunAim::Turn(178.0f, -178.0f, dt, &full), -178.0f, 1e-3f);
    float turn = -150.0f;
    for (int i = 0; i < 200; ++i) {
        const float next = BallGunAim::Turn(turn, 120.0f, dt, nullptr);
        float change = std::fabs(next - turn);
        change = std::min(change, 360.0f - change);
        EXPECT_LE(change, 180.0f * dt + 1e-3f);
        turn = next;
    }
    struct Case {
        float sequence, turn, bearing;
        bool fires;
    } cases[] = {{1.0f, 0.0f, 9.99f, true}, {1.0f, 0.0f, 10.0f, false}, {0.99f, 0.0f, 0.0f, false},
                 {2.0f, 179.0f, -179.0f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(BallGunAim::MayFire(c.sequence, c.turn, c.bearing), c.fires) << c.bearing;
    for (float r : {-1.0f, -0.3f, 0.0f, 0.7f, 1.0f}) {
        const float period = BallGunAim::NextPeriod(6.0f, 2.0f, r);
        EXPECT_GE(period, 4.0f);
        EXPECT_LE(period, 8.0f);
    }
}

TEST(BallGunDataTest, MissingOrBadDataKeepsTheDefaults)
{
    struct Case {
        const char* json;
        bool section;
        float speed, period, deviation;
        const char* path;
    } cases[] = {
        {R"({})", false, 10.0f, 6.0f, 2.0f, BallGunData::kDefaultBallPath},
        {R"({"BALLGUN_DATA": {"ShotSpeed": 12, "ShotPeriod": 3, "BallPath": "a.spec"}})", true, 12.0f, 3.0f, 2.0f,
         "a.spec"},
        {R"({"BALLGUN_DATA": {"ShotSpeed": 0, "ShotPeriod": -1, "ShotTimeDeviation": "x"}})", true, 10.0f, 6.0f,
         2.0f, BallGunData::kDefaultBallPath},
    };
    for (const Case& c : cases) {
        TavJSON json;
        ASSERT_TRUE(json.Parse(c.json, std::strlen(c.json)));
        BallGunData data;
        EXPECT_EQ(BallGunData::Read(json.GetRoot(), data), c.section) << c.json;
        EXPECT_FLOAT_EQ(data.shotSpeed, c.speed);
        EXPECT_FLOAT_EQ(data.shotPeriod, c.period);
        EXPECT_FLOAT_EQ(data.shotTimeDeviation, c.deviation);
        EXPECT_STREQ(data.GetBallPath(), c.path);
    }
}

struct GunAnswers {
    std::map<std::string, float> parameters;
    std::vector<std::string> requests;
    int32_t balls = 0;
    bool hasEntry = true;
    bool hasShopItem = true;
    int32_t coinValue = 25;
    bool defaultActive = true;
    // The emotion node playing while "Default" is not.
    std::string emotionActive;
    std::vector<int32_t> coins;
    BallGun* gun = nullptr;
};
GunAnswers g_gun;

// The character 10 m along x, balls counted, the item's uses and coins
// from g_gun.
class AnswersGunWorld : public BallGunWorld {
public:
    bool GetHeadPosition(const DynamicObject*, float[3]) const override { return false; }
    bool GetBaseForward(const DynamicObject*, float[3]) const override { return false; }
    bool GetPlayerTargets(float hip[3], float cowl[3]) const override
    {
        const float h[3] = {10.0f, 0.8f, 0.0f};
        const float c[3] = {10.0f, 1.4f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            hip[i] = h[i];
            cowl[i] = c[i];
        }
        return true;
    }
    bool IsBeingPlaced(const DynamicObject*) const override { return false; }
    bool FireBall(DynamicObject*, const char*, const float*, const float*) override
    {
        ++g_gun.balls;
        return true;
    }
    bool GetInventoryUsage(const char*, float* out) const override
    {
        if (!g_gun.hasEntry || !g_gun.gun || !g_gun.gun->GetObjectUsage())
            return false;
        *out = g_gun.gun->GetObjectUsage()->GetUsageValue();
        return true;
    }
    bool GetShopCoinValue(const char*, int32_t* out) const override
    {
        *out = g_gun.coinValue;
        return g_gun.hasShopItem;
    }
    void DropCoins(const float*, int32_t value, float autoCollect) override
    {
        EXPECT_FLOAT_EQ(autoCollect, 10.0f);
        g_gun.coins.push_back(value);
    }
    void AddToInvestigations(DynamicObject*) override {}
};

// The same character and balls, without an inventory entry or a shop item.
class AimOnlyGunWorld final : public AnswersGunWorld {
public:
    bool GetInventoryUsage(const char*, float*) const override { return false; }
    bool GetShopCoinValue(const char*, int32_t*) const override { return false; }
    void DropCoins(const float*, int32_t, float) override {}
};

// A network of g_gun's parameters, requests and active nodes.
class AnswersGunNetwork final : public BallGunNetwork {
public:
    float GetParameter(const DynamicObject*, const char* name) const override { return g_gun.parameters[name]; }
    void SetParameter(DynamicObject*, const char* name, float value) override { g_gun.parameters[name] = value; }
    void Request(DynamicObject*, const char* name) override { g_gun.requests.emplace_back(name); }
    bool IsNodeActive(const DynamicObject*, const char* node) const override
    {
        if (std::string(node) == "Default")
            return g_gun.defaultActive;
        return !g_gun.defaultActive && g_gun.emotionActive == node;
    }
    float GetEmotionClipDuration(const DynamicObject*, const char* node) const override
    {
        return std::string(node) == "Bored" ? 3.2f : 1.0f;
    }
};


class BallGunTest : public BalloonTest {
protected:
    void SetUp() override
    {
        BalloonTest::SetUp();
        g_gun = GunAnswers{};
        m_factory.Register();
    }
    void TearDown() override
    {
        m_factory.Unregister();
        BalloonTest::TearDown();
    }
    BallGun* Make(const char* extra = "")
    {
        worldtest::TestSpec spec;
        spec.name = "ST_BallGun";
        spec.shopId = "ballgun";
        spec.factoryType = "BallGun";
        spec.extra = extra;
        g_gun.gun = dynamic_cast<BallGun*>(
            DynamicObject::CreateFromSpecification(m_objects->Register(spec), pp::Transform()));
        return g_gun.gun;
    }

    AnswersGunWorld m_world;
    AnswersGunNetwork m_network;
    BallGunFactory m_factory{m_world, &m_network};
};

TEST_F(BallGunTest, TheFirstBallLeavesTenSecondsAfterTheGunIsMade)
{
    // Its network away from "Default", so no automatic sequence starts.
    g_gun.defaultActive = false;
    BallGun* gun = Make();
    ASSERT_NE(gun, nullptr);
    EXPECT_FLOAT_EQ(gun->GetData().shotSpeed, 10.0f);
    for (int i = 0; i < 99; ++i)
        gun->Update(0.1f);
    EXPECT_EQ(g_gun.balls, 0);
    gun->Update(0.11f);
    EXPECT_EQ(g_gun.balls, 1);
    EXPECT_FALSE(gun->IsFiring());
    EXPECT_GE(gun->GetNextShotPeriod(), 4.0f);
    EXPECT_LE(gun->GetNextShotPeriod(), 8.0f);
}

// A bored or cheeky gun plays its clip out, then its emotion goes back to
// the idle; while it plays, the emotion stays.
TEST_F(BallGunTest, ABoredOrCheekyGunIdlesAgainOnceItsClipHasPlayed)
{
    struct Case {
        const char* node;
        float emotion;
        float played; // seconds it still shows the emotion
    } cases[] = {{"Bored", 1.0f, 3.2f}, {"Cheeky", 2.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        g_gun.defaultActive = false;
        BallGun* gun = Make();
        ASSERT_NE(gun, nullptr);
        g_gun.emotionActive = c.node;
        g_gun.parameters["ControlParameters|Emotion"] = c.emotion;
        const float dt = 0.1f;
        for (float t = 0.0f; t + dt < c.played; t += dt) {
            gun->Update(dt);
            ASSERT_FLOAT_EQ(g_gun.parameters["ControlParameters|Emotion"], c.emotion) << "after " << t << " s";
        }
        gun->Update(dt);
        gun->Update(dt);
        EXPECT_FLOAT_EQ(g_gun.parameters["ControlParameters|Emotion"], 0.0f);
        DynamicObject::Delete(gun);
    }
}

TEST_F(BallGunTest, ATappedGunTurnsAtMostHalfATurnASecondAndFiresOnceAligned)
{
    BallGun* gun = Make();
    gun->Update(10.0f); // the creation shot
    g_gun.requests.clear();
    g_gun.parameters["ControlParameters|turn"] = -170.0f;
    gun->OnTapped();
    EXPECT_TRUE(gun->IsFiring());
    const float dt = 1.0f / 30.0f;
    float turn = g_gun.parameters["ControlParameters|turn"];
    int frames = 0;
    while (g_gun.requests.empty() && frames < 300) {
        gun->Update(dt);
        const float next = g_gun.parameters["ControlParameters|turn"];
        float change = std::fabs(next - turn);
        change = std::min(change, 360.0f - change);
        EXPECT_LE(change, 180.0f * dt + 1e-3f);
        turn = next;
        ++frames;
    }
    ASSERT_EQ(g_gun.requests, std::vector<std::string>{"Fire"});
    // The target lies at a right angle to the base's forward axis: the gun
    // fired within 10 degrees of that bearing.
    EXPECT_LT(std::fabs(turn - 90.0f), 10.0f);
    EXPECT_NEAR(-g_gun.parameters["ControlParameters|tilt"], 0.5f * std::asin(0.981f) * 180.0f / kPi, 0.5f);
    const int32_t before = g_gun.balls;
    for (int i = 0; i < 7; ++i)
        gun->Update(dt);
    EXPECT_EQ(g_gun.balls, before + 1);
}

// A gun whose network did not load keeps its own turn and tilt and stands
// in "Default": a tap turns it towards the character (at a right angle to
// its base) and it fires once aligned, and it starts sequences on its own.
TEST_F(BallGunTest, AGunWithoutItsNetworkKeepsItsOwnAimAndFiresOnceAligned)
{
    AimOnlyGunWorld world;
    BallGunFactory guns(world);
    guns.Register();
    BallGun* gun = Make();
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->GetCharacter(), nullptr);
    gun->OnTapped();
    EXPECT_TRUE(gun->IsFiring());
    int frames = 0;
    while (g_gun.balls == 0 && frames < 300) {
        gun->Update(1.0f / 30.0f);
        ++frames;
    }
    EXPECT_EQ(g_gun.balls, 1);
    // A quarter turn at half a turn a second, then the shot's delay.
    EXPECT_GE(frames, 15);
    EXPECT_LT(frames, 60);
    while (gun->IsFiring() && frames < 600) {
        gun->Update(1.0f / 30.0f);
        ++frames;
    }
    // Standing in "Default", the idle gun starts its next sequence itself.
    int idle = 0;
    while (!gun->IsFiring() && idle < 400) {
        gun->Update(1.0f / 30.0f);
        ++idle;
    }
    EXPECT_TRUE(gun->IsFiring());
}

TEST_F(BallGunTest, TheShotThatUsesTheItemUpPaysOnceAndAUsedUpGunStopsFiringOnItsOwn)
{
    BallGun* gun = Make();
    ASSERT_NE(gun->GetObjectUsage(), nullptr);
    gun->GetObjectUsage()->SetUsageValue(2.0f);
    gun->Fire();
    EXPECT_TRUE(g_gun.coins.empty());
    gun->Fire();
    EXPECT_EQ(g_gun.coins, std::vector<int32_t>{25});
    gun->Fire();
    EXPECT_EQ(g_gun.coins.size(), 1u);
    EXPECT_EQ(gun->GetRefunds(), 1);
    // Used up: the idle time passes the period and no sequence starts.
    for (int i = 0; i < 200; ++i)
        gun->Update(0.1f);
    EXPECT_FALSE(gun->IsFiring());
}

TEST_F(BallGunTest, NoRefundWithoutTheInventoryEntryOrTheShopItem)
{
    for (int which = 0; which < 2; ++which) {
        BallGun* gun = Make();
        g_gun.hasShopItem = which != 0;
        g_gun.hasEntry = which == 0;
        g_gun.coins.clear();
        gun->GetObjectUsage()->SetUsageValue(1.0f);
        gun->Fire();
        EXPECT_TRUE(g_gun.coins.empty()) << which;
        DynamicObject::Delete(gun);
        g_gun.gun = nullptr;
        g_gun.hasEntry = true;
        g_gun.hasShopItem = true;
    }
}

} // namespace
