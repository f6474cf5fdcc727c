#include "BalloonFixture.h"

#include "BallGun/BallGun.h"
#include "BallGun/BallGunAnimNetworkCache.h"
#include "BallGun/BallGunCharacter.h"

#include "AnimNetworkIdsBallGun.h"
#include "AnimNetworkInstance.h"
#include "BundleNetworks.h"
#include "GameAnimNetworkTypeManager.h"
#include "PhysXUtils.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include <cmath>
#include <cstring>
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
    int32_t balls = 0;
    bool hasEntry = true;
    bool hasShopItem = true;
    int32_t coinValue = 25;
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

// The guns of a game whose ball-gun network did not load: each stands in
// for its network itself.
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
    // `data` is the object file's BALLGUN_DATA (none when empty).
    BallGun* Make(const char* data = "")
    {
        worldtest::TestSpec spec;
        spec.name = "ST_BallGun";
        spec.shopId = "ballgun";
        spec.factoryType = "BallGun";
        if (*data)
            m_extra = std::string(", \"BALLGUN_DATA\": ") + data;
        else
            m_extra.clear();
        spec.extra = m_extra.c_str();
        g_gun.gun = dynamic_cast<BallGun*>(
            DynamicObject::CreateFromSpecification(m_objects->Register(spec), pp::Transform()));
        return g_gun.gun;
    }

    AnswersGunWorld m_world;
    BallGunFactory m_factory{m_world};
    std::string m_extra;
};

// The guns with the shipped ball-gun network, read from the bundle before
// the fixture's own resource folder takes over.
class NetworkBallGunTest : public BallGunTest {
protected:
    void SetUp() override
    {
        m_networkTypes.UnbindAll();
        // The gun's own cache, as the program's network loading installs it.
        m_networkTypes.SetCacheFactory(GameAnimNetworkTypeManager::kBallGun,
                                       []() -> AnimNetworkCache* { return new BallGunAnimNetworkCache(); });
        ASSERT_TRUE(kinetratesting::LoadBundleNetworks(TAV_BUNDLE_DIR, m_networkTypes));
        // The gun's network needs no physics of the engine's: the fixture
        // builds its own (there is one physics at a time).
        PhysXUtils::Shutdown();
        BallGunTest::SetUp();
    }
    void TearDown() override
    {
        BallGunTest::TearDown();
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
    }
    // The gun's network plays its shot clip.
    static bool Shooting(const BallGun& gun)
    {
        constexpr uint16_t kShootClip = 8; // "Default|Shoot|_10005_ShootBall"
        const AnimNetworkInstance* network = gun.GetCharacter()->GetNetworkInstance();
        return network->IsNodeActive(AnimNetworkIds::BallGunNodeIDs[kShootClip]) != 0;
    }
    static float Parameter(const BallGun& gun, const char* name) { return gun.GetCharacter()->GetParameter(name); }
    static const BallGunAnimNetworkCache* Cache(const BallGun& gun)
    {
        const AnimNetworkDef* definition = gun.GetCharacter()->GetNetworkInstance()->GetDefinition();
        return dynamic_cast<const BallGunAnimNetworkCache*>(definition->GetCache());
    }

    // The game's network types, as the program's engine holds them.
    GameAnimNetworkTypeManager m_networkTypes;
};

// A period longer than the test keeps the idle gun from starting a sequence.
constexpr const char* kNoSequence = R"({"ShotPeriod": 100, "ShotTimeDeviation": 0})";

TEST_F(NetworkBallGunTest, TheFirstBallLeavesTenSecondsAfterTheGunIsMade)
{
    BallGun* gun = Make(kNoSequence);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->GetCharacter(), nullptr);
    EXPECT_FLOAT_EQ(gun->GetData().shotSpeed, 10.0f);
    for (int i = 0; i < 99; ++i)
        gun->Update(0.1f);
    EXPECT_EQ(g_gun.balls, 0);
    EXPECT_FALSE(gun->IsFiring());
    gun->Update(0.11f);
    EXPECT_EQ(g_gun.balls, 1);
    EXPECT_FALSE(gun->IsFiring());
    EXPECT_EQ(gun->GetNextShotPeriod(), 100.0f);
    // The shipped period and deviation: the next one lies within 6 s +- 2 s.
    BallGun* shipped = Make();
    ASSERT_NE(shipped, nullptr);
    shipped->Fire();
    EXPECT_GE(shipped->GetNextShotPeriod(), 4.0f);
    EXPECT_LE(shipped->GetNextShotPeriod(), 8.0f);
}

// A bored or cheeky gun plays its clip out, then its emotion goes back to
// the idle and its network to "Default"; while it plays, the emotion stays.
TEST_F(NetworkBallGunTest, ABoredOrCheekyGunIdlesAgainOnceItsClipHasPlayed)
{
    struct Case {
        const char* node;
        float emotion;
    } cases[] = {{"Bored", 1.0f}, {"Cheeky", 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        BallGun* gun = Make(kNoSequence);
        ASSERT_NE(gun, nullptr);
        ASSERT_NE(gun->GetCharacter(), nullptr);
        const BallGunAnimNetworkCache* cache = Cache(*gun);
        ASSERT_NE(cache, nullptr);
        // How long the emotion's clip plays.
        const float played = std::strcmp(c.node, "Bored") == 0 ? cache->GetBoredDuration() : cache->GetCheekyDuration();
        ASSERT_GT(played, 0.5f);
        gun->GetCharacter()->SetParameter("ControlParameters|Emotion", c.emotion);
        const float dt = 0.1f;
        bool shown = false;
        for (float t = 0.0f; t + dt < played; t += dt) {
            gun->Update(dt);
            ASSERT_FLOAT_EQ(Parameter(*gun, "ControlParameters|Emotion"), c.emotion) << "after " << t << " s";
            shown = shown || gun->GetCharacter()->IsNodeActive(c.node);
        }
        EXPECT_TRUE(shown) << "the network never played the emotion";
        gun->Update(dt);
        gun->Update(dt);
        EXPECT_FLOAT_EQ(Parameter(*gun, "ControlParameters|Emotion"), 0.0f);
        bool idle = false;
        for (int i = 0; i < 30 && !idle; ++i) {
            gun->Update(dt);
            idle = gun->GetCharacter()->IsNodeActive("Default") && !gun->GetCharacter()->IsNodeActive(c.node);
        }
        EXPECT_TRUE(idle) << "the network did not go back to its idle";
        DynamicObject::Delete(gun);
    }
}

TEST_F(NetworkBallGunTest, ATappedGunTurnsAtMostHalfATurnASecondAndFiresOnceAligned)
{
    BallGun* gun = Make(kNoSequence);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->GetCharacter(), nullptr);
    gun->Update(10.0f); // the creation shot
    const float dt = 1.0f / 30.0f;
    // Until the creation shot's clip has played out.
    for (int i = 0; i < 60; ++i)
        gun->Update(dt);
    ASSERT_FALSE(Shooting(*gun));
    gun->GetCharacter()->SetParameter("ControlParameters|turn", -170.0f);
    const int32_t before = g_gun.balls;
    gun->OnTapped();
    EXPECT_TRUE(gun->IsFiring());
    float turn = Parameter(*gun, "ControlParameters|turn");
    int frames = 0;
    while (!Shooting(*gun) && frames < 300) {
        gun->Update(dt);
        const float next = Parameter(*gun, "ControlParameters|turn");
        float change = std::fabs(next - turn);
        change = std::min(change, 360.0f - change);
        EXPECT_LE(change, 180.0f * dt + 1e-3f);
        turn = next;
        ++frames;
    }
    ASSERT_TRUE(Shooting(*gun)) << "the network never played the shot";
    EXPECT_EQ(g_gun.balls, before);
    // The target lies at a right angle to the base's forward axis: the gun
    // fired within 10 degrees of that bearing.
    EXPECT_LT(std::fabs(turn - 90.0f), 10.0f);
    EXPECT_NEAR(-Parameter(*gun, "ControlParameters|tilt"), 0.5f * std::asin(0.981f) * 180.0f / kPi, 0.5f);
    // The ball leaves while the shot plays, once.
    bool leftInTheShot = false;
    for (int i = 0; i < 7 && g_gun.balls == before; ++i) {
        gun->Update(dt);
        leftInTheShot = Shooting(*gun);
    }
    EXPECT_EQ(g_gun.balls, before + 1);
    EXPECT_TRUE(leftInTheShot);
    for (int i = 0; i < 30; ++i)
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

TEST_F(NetworkBallGunTest, TheShotThatUsesTheItemUpPaysOnceAndAUsedUpGunStopsFiringOnItsOwn)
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

TEST_F(NetworkBallGunTest, NoRefundWithoutTheInventoryEntryOrTheShopItem)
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
