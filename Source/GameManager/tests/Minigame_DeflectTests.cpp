#include "Minigames/MinigameZone.h"
#include "FakePlayer.h"
#include "Minigames/Minigame_Deflect.h"

#include "TrainingMinigameFixture.h"

#include "CameraManager.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PhysXUtils.h"

#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace deflecttest {

using trainingtest::TrainingMinigameTest;
namespace pp = platform::physics;

// The number the director is given to run the deflect routine, and under which its requests are
// counted.
constexpr int32_t kDeflectKind = 15;
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

// Every test starts with a profile that owns one red ball with three uses, and with two loaded
// specs whose launch angles differ, 20 and 35 degrees, so that an angle tells which spec a throw
// followed.
class DeflectTest : public TrainingMinigameTest {
protected:
    void SetUp() override
    {
        // The base comes first: the training data, inventory and test objects used below belong to
        // it. The scene has to exist before the test objects are rebuilt on the engine's physics.
        TrainingMinigameTest::SetUp();
        PhysXUtils::Initialise();
        PhysXUtils::CreateScene();
        ASSERT_NE(PhysXUtils::GetScene(), nullptr);
        LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"ball_red": {"MAX_NUM_SUCCESSFUL_MOVES": 3}}}})");
        BallSpecification red;
        red.name = "ST_Ball_Red";
        red.shopId = "ball_red";
        red.angle = 20.0f;
        red.spin = 4.0f;
        red.heightOffset = 0.2f;
        red.bonusBall = "ST_Ball_Bonus";
        red.tumboOffset = 1.2f;
        BallSpecification bonus;
        bonus.name = "ST_Ball_Bonus";
        bonus.shopId = "ball_bonus";
        bonus.angle = 35.0f;
        // The red spec is at index 0, which a later test relies on when it changes the launch
        // angle.
        BallSpecification::GetLoaded() = {red, bonus};
        standins::GetAnswers().objectSpecs["ball_red"] = {"ST_Ball_Red", "Ball", nullptr};
        OwnItem("DeflectionBalls", "ball_red", 3.0f);
        // The minigame is handed a pointer to a member of the fixture, so a test can change the
        // routine's skill or position during a session and the minigame sees it.
        deflectRoutine = &fakeRoutine;
        m_deflectRoutines.Set(deflectRoutine, true);
        Director().Run(kDeflectKind);
        // The balls fly on the engine's physics, which the tests step.
        m_objects.reset();
        // The base's set is released above before the new one is built, so the two never exist
        // together.
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Str(), PhysicsBuildContext::FromEngine());
        for (const char* name : {"ST_Ball_Red", "ST_Ball_Bonus"}) {
            worldtest::TestSpec ball;
            ball.name = name;
            ASSERT_NE(m_objects->Register(ball), nullptr);
        }
    }
    void TearDown() override
    {
        // The order matters: the manager lets go of the session and its balls first, then the
        // objects go, and only then the physics that their bodies live in.
        MinigameManager::Deinitialise();
        m_objects.reset();
        PhysXUtils::Shutdown();
        TrainingMinigameTest::TearDown();
    }

    // A failed assertion here leaves this helper but not the calling test, which carries on
    // without a session.
    void Start()
    {
        ASSERT_TRUE(Minigame_Deflect::SelectBallSpec("ball_red"));
        MinigameManager::StartMinigame(kMinigameDeflect, nullptr);
        ASSERT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameDeflect);
    }

    static Minigame_Deflect* Game()
    {
        // The manager keeps this instance after a session ends, so tests can still read the last
        // item position from it.
        return static_cast<Minigame_Deflect*>(MinigameManager::GetMinigame(kMinigameDeflect));
    }

    // The ball's root body (every ball spec here has a one-box dynamic body).
    static pp::RigidDynamic* Body(const DynamicObject* ball)
    {
        // A missing ball or body fails the expectation and yields null; it does not stop the test,
        // so callers pass a ball they know to exist.
        pp::RigidActor* actor = ball && ball->GetPhysics() ? ball->GetPhysics()->GetRootActor() : nullptr;
        EXPECT_TRUE(actor && actor->kind() == pp::ActorKind::Dynamic);
        return static_cast<pp::RigidDynamic*>(actor);
    }

    // Moves the ball's root body along one axis.
    static void SetAxis(DynamicObject* ball, int axis, float value)
    {
        float position[4];
        // The whole position is read first so that the other two axes keep their values.
        ball->GetRootPosition(position);
        position[axis] = value;
        worldtest::TestObjects::SetPosition(ball, position[0], position[1], position[2]);
    }

    // Frames until a ball is held.
    DynamicObject* HoldBall()
    {
        // The first update of a session opens the ring and gives no ball yet, hence several tries.
        // A ball already held is returned without any update, so no time passes; otherwise each
        // try advances the session by 0.1 s. The result is null if none appears.
        for (int frame = 0; frame < 3 && !Game()->GetHeldBall(); ++frame)
            MinigameManager::Update(0.1f);
        return Game()->GetHeldBall();
    }

    ProjectileComponent* Throw(float x, float y)
    {
        HoldBall();
        // Counted after the ball is held, so that only a component added by the throw itself is
        // taken for the new one.
        const int32_t before = ProjectileComponent::GetCount();
        Game()->FireProjectile(x, y);
        if (ProjectileComponent::GetCount() <= before)
            return nullptr;
        // New components join at the end of the list, so the last one belongs to this throw.
        ProjectileComponent* last = ProjectileComponent::GetHead();
        while (last->GetNext())
            last = last->GetNext();
        return last;
    }

    // The component's contact handling reports a deflection of that kind
    // and, like it, reads its ball after the report; answers that read.
    static std::array<float, 4> ReportHit(ProjectileComponent* component, int32_t level)
    {
        // The level the throw chose is overwritten, which lets a test decide what kind of
        // deflection is reported.
        component->deflectKind = level;
        component->ReportHitToMinigame();
        std::array<float, 4> after{};
        if (component->GetBall())
            component->GetBall()->GetRootPosition(after.data());
        return after;
    }
    static void ReportFinished(ProjectileComponent* component) { component->ReportFinishedToMinigame(); }

    // The speed that carries a ball from `from` at angle theta through `to`.
    static float BallisticSpeed(const float from[3], const float to[3], float theta)
    {
        const float d = std::hypot(to[0] - from[0], to[2] - from[2]);
        const float h = to[1] - from[1];
        const float q = 2.0f * (h - d * std::tan(theta)) / PhysXUtils::GetGravityY();
        return q > 0.0f ? std::min(d / (std::cos(theta) * std::sqrt(q)), 15.0f) : 15.0f;
    }

    // Zero points along -z, the way the balls fly, and positive angles turn towards +x.
    static float HorizontalAngle(const pp::Vec3& v) { return std::atan2(v.x, -v.z); }
    static float Elevation(const pp::Vec3& v) { return std::atan2(v.y, std::hypot(v.x, v.z)); }

    // The deflect routine as the minigame sees it.
    struct FakeRoutine final : DeflectRoutineView {
        float GetSkill() const override { return skill; }
        void ReduceSkill(float amount) override { skill = std::clamp(skill - amount, kMinSkill, kMaxSkill); }
        int32_t GetState() const override { return state; }
        void GetPosition(float out[4]) const override { std::copy(position, position + 4, out); }
        void ClearUnlockSpecialFlag() override { unlockSpecialFlag = false; }
        void SetStandingOffset(float offset) override { standingOffset = offset; }
        float GetStandingOffset() const override { return standingOffset; }
        float skill = kMaxSkill;
        int32_t state = 1;
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bool unlockSpecialFlag = true;
        float standingOffset = 0.0f;
    };
    FakeRoutine fakeRoutine;
    FakeRoutine* deflectRoutine = nullptr;
};

// ---- Sessions

TEST_F(DeflectTest, ASessionFromBallChoiceToBreakPostsItsEventsInOrder)
{
    Start();
    // The red spec's own Tumbo offset reaches the routine at the start, before any update.
    EXPECT_FLOAT_EQ(deflectRoutine->GetStandingOffset(), 1.2f);
    MinigameManager::Update(0.1f); // the ring opens where the routine stands
    EXPECT_TRUE(Minigame_Deflect::GetDeflectZone().IsActive());
    EXPECT_EQ(Game()->GetHeldBall(), nullptr);

    ProjectileComponent* first = Throw(0.0f, 0.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->minigameBall);
    // Counted deflections use up the ball: this one takes it from 3 to 2 and the second from 2 to
    // 1. The miss between them costs no use.
    ReportHit(first, Minigame_Deflect::kLevelBlock);
    ReportFinished(Throw(0.0f, 0.0f)); // a miss breaks the chain
    ReportHit(Throw(0.0f, 0.0f), Minigame_Deflect::kLevelBlock);
    // One move left: an ordinary deflection now counts nothing, and every
    // ball after is a bonus ball.
    EXPECT_TRUE(Game()->IsTargetReached());
    ProjectileComponent* ordinary = Throw(0.0f, 0.0f);
    EXPECT_TRUE(Game()->IsBonusBall());
    ReportHit(ordinary, Minigame_Deflect::kLevelPunch);
    EXPECT_EQ(Entry("ball_red")->usage.GetUsageValue(), 1.0f);
    EXPECT_TRUE(Game()->IsNextBonusBall());

    ProjectileComponent* last = Throw(0.0f, 0.0f);
    DynamicObject* ball = last->GetBall();
    // An odd position marks this ball, so the item position checked below can only have come from
    // where it broke.
    SetAxis(ball, 0, 0.25f);
    ReportHit(last, Minigame_Deflect::kLevelSpecial);
    // The break stopped the session inside the same report.
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);
    EXPECT_FLOAT_EQ(Game()->GetItemPosition()[0], 0.25f);
    InventoryItem* entry = Entry("ball_red");
    // The break refills the usage as well as marking the item broken, so full usage does not mean
    // that the item is whole. It is queued for repair once.
    EXPECT_EQ(entry->usage.GetUsageValue(), entry->usage.GetUsageMax());
    EXPECT_TRUE(entry->broken);
    EXPECT_EQ(std::count(ProfileManager::GetProfile()->inventory->repairQueue.begin(),
                         ProfileManager::GetProfile()->inventory->repairQueue.end(), TavStringT("ball_red")),
              1);
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("ball_red"), 1u);

    const std::string b = "(ST_Ball_Red)";
    // Five balls give five entries of 18. The number after 45 follows the chain: 1, then 1 again
    // after the miss, still 1 for the ordinary deflection that counts nothing, then 2 at the
    // break. The events name the red ball even for throws that were bonus balls.
    EXPECT_EQ(SessionEvents(),
              (std::vector<std::string>{"10" + b, "18", "11" + b, "45(1)", "18", "13" + b, "18", "11" + b, "45(1)",
                                        "18", "11" + b, "45(1)", "18", "11" + b, "45(2)", "104(4,ball_red,f,0)",
                                        "17" + b, "16" + b, "58(ball_red)", "17" + b}));
}

TEST_F(DeflectTest, TheBrokenBallOutlivesItsComponentsReportAndGoesOnTheNextUpdate)
{
    // With one use left out of one, and one successful move allowed, the first special deflection
    // is already the break.
    Entry("ball_red")->usage = ObjectUsage(1.0f, 1.0f, 0, nullptr);
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"ball_red": {"MAX_NUM_SUCCESSFUL_MOVES": 1}}}})");
    Start();
    MinigameManager::Update(0.1f);
    ProjectileComponent* component = Throw(0.0f, 0.0f);
    DynamicObject* ball = component->GetBall();
    SetAxis(ball, 2, 2.5f);
    // Under the address sanitiser a ball freed inside the report would be
    // caught when the component reads it afterwards.
    EXPECT_EQ(ReportHit(component, Minigame_Deflect::kLevelSpecial)[2], 2.5f);
    // The broken ball is set aside during the report and destroyed by the next update, because the
    // component still reads it before returning.
    EXPECT_EQ(Minigame_Deflect::GetBrokenBallCount(), 1u);
    EXPECT_TRUE(DynamicObject::Exists(ball));
    MinigameManager::Update(0.1f);
    EXPECT_FALSE(DynamicObject::Exists(ball));
    EXPECT_EQ(Minigame_Deflect::GetBrokenBallCount(), 0u);
}

// What the profile held at each save request.
std::vector<std::string> g_savedStates;

void NoteSave(const std::string& entry)
{
    if (entry != "ProfileSync::RequestSave")
        return;
    const InventoryItem* item = ProfileManager::GetProfile()->inventory->GetItem(TavStringT("ball_red"));
    g_savedStates.push_back(std::string(item->broken ? "broken" : "whole") + "," +
                            std::to_string(static_cast<int>(item->usage.GetUsageValue())));
}

TEST_F(DeflectTest, TheLastSaveOfABreakComesAfterTheBrokenMarkAndTheRefill)
{
    g_savedStates.clear();
    Entry("ball_red")->usage = ObjectUsage(1.0f, 1.0f, 0, nullptr);
    LoadTraining(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"ball_red": {"MAX_NUM_SUCCESSFUL_MOVES": 1}}}})");
    Start();
    MinigameManager::Update(0.1f);
    ProjectileComponent* component = Throw(0.0f, 0.0f);
    // Hooked only around the report, so saves from starting the session do not enter the list.
    standins::SetRecordHook(NoteSave);
    ReportHit(component, Minigame_Deflect::kLevelSpecial);
    standins::SetRecordHook(nullptr);
    // The session end's own save, then the break's.
    EXPECT_EQ(g_savedStates, (std::vector<std::string>{"whole,0", "broken,1"}));
}

TEST_F(DeflectTest, TheItemPanelShowsForTheFirstBallOnlyAndClosesAfterThreeAndAHalfSeconds)
{
    Start();
    MinigameManager::Update(0.1f);
    HoldBall();
    EXPECT_EQ(standins::Count("SubScreenInventory::OpenPlaceModeForItem(ball_red)"), 1u);
    EXPECT_TRUE(Minigame_Deflect::IsBallInfoShown());
    // 34 updates make 3.4 s, just short of closing. The next step of 0.2 s passes 3.5 clearly, so
    // the result does not hang on rounding in the sum of many tenths.
    for (int i = 0; i < 34; ++i)
        MinigameManager::Update(0.1f);
    EXPECT_EQ(standins::Count("SubScreenInventory::PlacementAction"), 0u);
    MinigameManager::Update(0.2f);
    EXPECT_EQ(standins::Count("SubScreenInventory::PlacementAction"), 1u);
    EXPECT_FALSE(Minigame_Deflect::IsBallInfoShown());
    Throw(0.0f, 0.0f);
    HoldBall();
    EXPECT_EQ(standins::Count("SubScreenInventory::OpenPlaceModeForItem(ball_red)"), 1u);
    EXPECT_EQ(standins::Count("SubScreenInventory::PlacementAction"), 1u);
}

TEST_F(DeflectTest, TheItemPanelClosesAtTheFirstThrowOrAtTheEnd)
{
    Start();
    MinigameManager::Update(0.1f);
    HoldBall();
    MinigameManager::Update(0.1f);
    Throw(0.0f, 0.0f);
    EXPECT_EQ(standins::Count("SubScreenInventory::PlacementAction"), 1u);
    // The panel was closed by the throw, so ending the session must not close it a second time.
    MinigameManager::StopActiveMinigame();
    EXPECT_EQ(standins::Count("SubScreenInventory::PlacementAction"), 1u);

    // The counts start afresh for a second session, which shows the panel again and ends with its
    // ball still in hand.
    standins::Clear();
    Start();
    MinigameManager::Update(0.1f);
    DynamicObject* held = HoldBall();
    ASSERT_NE(held, nullptr);
    const int32_t before = DynamicObject::GetCount();
    MinigameManager::StopActiveMinigame();
    EXPECT_EQ(standins::Count("SubScreenInventory::PlacementAction"), 1u);
    // The held ball went with the session, and only it.
    EXPECT_FALSE(DynamicObject::Exists(held));
    EXPECT_EQ(DynamicObject::GetCount(), before - 1);
}

TEST_F(DeflectTest, TheRingNeverRelocatesAndTrailsTheTumboSideways)
{
    deflectRoutine->position[2] = -1.0f;
    Start();
    MinigameManager::Update(0.1f);
    const MinigameZone& zone = Minigame_Deflect::GetDeflectZone();
    ASSERT_TRUE(zone.IsActive());
    EXPECT_FLOAT_EQ(zone.GetRadius(), 1.25f);
    // No timer reaches this interval, which is how the ring is kept from relocating.
    EXPECT_EQ(zone.GetRelocateInterval(), FLT_MAX);
    standins::GetFakePlayer().position[0] = 1.0f;
    standins::GetFakePlayer().position[2] = 4.0f;
    MinigameManager::Update(0.1f);
    // Each update closes 5 percent of the sideways gap to the Tumbo at x 1: first to 0.05, then by
    // 0.05 of the remaining 0.95. The step of 10 s below moves it no further than a short one
    // would.
    EXPECT_FLOAT_EQ(zone.GetCentre()[0], 0.05f);
    MinigameManager::Update(10.0f); // by frames, not by time
    EXPECT_FLOAT_EQ(zone.GetCentre()[0], 0.05f + 0.95f * 0.05f);
    for (int i = 0; i < 50; ++i)
        MinigameManager::Update(100.0f);
    EXPECT_FALSE(zone.IsMoving());
    // The Tumbo stands at z 4, but the ring follows along x alone and keeps the depth at which the
    // routine stood.
    EXPECT_FLOAT_EQ(zone.GetCentre()[2], -1.0f);
}

TEST_F(DeflectTest, WithoutTheDeflectRoutineThereIsNoRingAndTheDirectorIsAsked)
{
    Director().Run(6);
    m_deflectRoutines.Set(deflectRoutine, false);
    Start();
    for (int i = 0; i < 3; ++i)
        MinigameManager::Update(0.1f);
    EXPECT_FALSE(Minigame_Deflect::GetDeflectZone().IsActive());
    EXPECT_EQ(Game()->GetHeldBall(), nullptr);
    // The request is repeated on each update while the routine is not running: three updates,
    // three requests.
    EXPECT_EQ(Director().Requests(kDeflectKind), 3);
}

TEST_F(DeflectTest, AHeldBallRemovedFromTheWorldIsForgottenAndReplaced)
{
    Start();
    MinigameManager::Update(0.1f);
    DynamicObject* held = HoldBall();
    ASSERT_NE(held, nullptr);
    // Only the notice of removal is given; the object itself stays alive. It can therefore still
    // be read below, and the replacement cannot happen to share its address.
    MinigameManager::OnObjectRemoved(held);
    EXPECT_FALSE(held->IsHeld());
    EXPECT_EQ(Game()->GetHeldBall(), nullptr);
    MinigameManager::Update(0.1f);
    EXPECT_NE(Game()->GetHeldBall(), nullptr);
    EXPECT_NE(Game()->GetHeldBall(), held);
    TavStringT group;
    EXPECT_TRUE(Game()->GetUnlockGroupName(&group));
    EXPECT_TRUE(group == "DeflectSpecial");
}

TEST_F(DeflectTest, OnlyALoadedBallSpecIsSelected)
{
    ASSERT_TRUE(Minigame_Deflect::SelectBallSpec("ball_red"));
    // Names are matched against the loaded specs, with case significant. One that looks like a
    // path is refused like any unknown name, and a refusal leaves the earlier selection in place.
    for (const char* name : {"Media/Objects/Balls/Evil.spec", "../../etc/passwd", "", "ball_blue", "ST_BALL_RED"}) {
        EXPECT_FALSE(Minigame_Deflect::SelectBallSpec(name)) << name;
        ASSERT_NE(Minigame_Deflect::GetSelectedBallSpec(), nullptr);
        EXPECT_EQ(Minigame_Deflect::GetSelectedBallSpec()->name, "ST_Ball_Red") << name;
    }
    EXPECT_FALSE(Minigame_Deflect::SelectBallSpec(nullptr));
    // By its spec's own name as well.
    EXPECT_TRUE(Minigame_Deflect::SelectBallSpec("ST_Ball_Bonus"));
    EXPECT_EQ(Minigame_Deflect::GetSelectedBallSpec()->shopId, "ball_bonus");
}

TEST_F(DeflectTest, SettingsFromItsFileWithDefaultsForWhatIsMissing)
{
    // One whole number, one value of the wrong type and one proper value: the wrong type falls
    // back to its default of 0.5 without spoiling the others, and a key that is absent does the
    // same.
    WriteFile(Minigame_Deflect::kDataPath, R"({"HorizontalOffset": 2, "SlowLaunchFactor": "fast", "BallLifeSpan": 6.5})");
    Minigame_Deflect::LoadData();
    EXPECT_EQ(Minigame_Deflect::GetSettings().horizontalOffset, 2.0f);
    EXPECT_EQ(Minigame_Deflect::GetSettings().slowLaunchFactor, 0.5f);
    EXPECT_EQ(Minigame_Deflect::GetSettings().ballLifeSpan, 6.5f);
    EXPECT_EQ(Minigame_Deflect::GetSettings().skillLevelForChop, 0.85f);
    WriteFile(Minigame_Deflect::kDataPath, "{broken");
    Minigame_Deflect::LoadData();
    // A file that cannot be parsed brings back the default 1.5 and does not keep the 2 from the
    // load before.
    EXPECT_EQ(Minigame_Deflect::GetSettings().horizontalOffset, 1.5f);
}

// ---- The launch

TEST_F(DeflectTest, AHeldBallFloatsWithoutGravityAndAThrowGivesItBack)
{
    Start();
    MinigameManager::Update(0.1f);
    DynamicObject* ball = HoldBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->IsHeld());
    EXPECT_EQ(ball->GetDestroyCountdown(), -1.0f); // for ever
    EXPECT_TRUE(Body(ball)->actorFlags() & pp::ActorFlag::DisableGravity);
    pp::Shape* shape = nullptr;
    // Room for one shape is enough as each ball has a single box. The pointer stays good after the
    // throw, which changes the same body and does not build a new one.
    Body(ball)->getShapes({&shape, 1});
    EXPECT_EQ(shape->simulationFilterData().word1, 0xffffffffu);
    // Drawn back by the load, sliding forward as it runs out.
    const float load = Game()->GetBallLoad();
    // The ball has only just appeared, so its load has not run out; the slide checked next depends
    // on that.
    EXPECT_GT(load, 0.0f);
    const float zBefore = Body(ball)->globalPose().p.z;
    MinigameManager::Update(0.05f);
    EXPECT_LT(Game()->GetBallLoad(), load);
    EXPECT_LT(Body(ball)->globalPose().p.z, zBefore);

    Game()->FireProjectile(0.0f, 0.0f);
    EXPECT_FALSE(Body(ball)->actorFlags() & pp::ActorFlag::DisableGravity);
    // Both filters change together: the simulation filter had all bits set while the ball was
    // held, and from the throw on contacts and queries use the same narrower mask.
    EXPECT_EQ(shape->simulationFilterData().word1, Minigame_Deflect::kThrownMask);
    EXPECT_EQ(shape->queryFilterData().word1, Minigame_Deflect::kThrownMask);
    EXPECT_FALSE(ball->IsHeld());
    EXPECT_EQ(ball->GetDestroyCountdown(), 4.0f);
    EXPECT_EQ(Game()->GetHeldBall(), nullptr);
}

TEST_F(DeflectTest, AThrownBallReachesItsAimOnTheBallisticCurve)
{
    Start();
    MinigameManager::Update(0.1f);
    DynamicObject* ball = HoldBall();
    // Two seconds let the load run out, so the ball is at rest at its launch point when its
    // position is taken.
    for (int i = 0; i < 20; ++i)
        MinigameManager::Update(0.1f);
    ASSERT_EQ(Game()->GetBallLoad(), 0.0f);
    const pp::Vec3 start = Body(ball)->globalPose().p;
    Game()->FireProjectile(0.0f, 0.0f);
    // The aim: the Tumbo's root raised by the ball's height offset and 0.8.
    const float target[3] = {0.0f, 1.0f, 0.0f};
    const float distance = std::hypot(target[0] - start.x, target[2] - start.z);
    ASSERT_GT(distance, 1.0f);
    float travelled = 0.0f;
    pp::Vec3 at = start;
    // Small steps keep the integration close to the ideal curve. The loop stops at the first step
    // past the aim's distance, so the overshoot is less than one step; the limit of 600 ends it
    // after 2.5 s if the ball never gets there.
    for (int step = 0; step < 600 && travelled < distance; ++step) {
        PhysXUtils::Simulate(1.0f / 240.0f);
        at = Body(ball)->globalPose().p;
        travelled = std::hypot(at.x - start.x, at.z - start.z);
    }
    EXPECT_NEAR(travelled, distance, 0.05f);
    EXPECT_NEAR(at.y, target[1], 0.05f);
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
}

TEST_F(DeflectTest, TheSwipeSetsAimTurnSpeedAndAngle)
{
    Start();
    MinigameManager::Update(0.1f);
    struct Case {
        float x;
        float y;
        float aimX;       // the aim point's sideways offset
        float turn;       // radians from the line to the aim point
        float speedShare; // of the ballistic speed
        float lift;       // radians added to the angle
    };
    // The sideways aim is already full, 1.5 m, at a swipe of a quarter; by a half the ball also
    // turns 27 degrees further out, and swiping beyond that adds nothing. Upwards, the speed share
    // is 1 + 0.5 x y, so 0.75 gives 1.375, while the lift is then only half of its full 0.17.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},        {-0.25f, 0.0f, -1.5f, 0.0f, 1.0f, 0.0f},
        {-0.5f, 0.0f, -1.5f, 0.4712389f, 1.0f, 0.0f}, {-3.0f, 0.0f, -1.5f, 0.4712389f, 1.0f, 0.0f},
        {0.5f, 0.0f, 1.5f, -0.4712389f, 1.0f, 0.0f},  {0.0f, -1.0f, 0.0f, 0.0f, 0.5f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f, 1.5f, 0.17f},       {0.0f, 0.75f, 0.0f, 0.0f, 1.375f, 0.085f},
    };
    // At full competency a throw drains no skill, so all the cases are thrown under the same
    // conditions.
    Game()->SetCompetency(1.0f);
    for (const Case& c : cases) {
        DynamicObject* ball = HoldBall();
        // Taken while the ball is held and with no update before the throw, so this is exactly
        // where the launch is computed from.
        const pp::Vec3 p = Body(ball)->globalPose().p;
        const float from[3] = {p.x, p.y, p.z};
        const float aim[3] = {c.aimX, 1.0f, 0.0f};
        const float speed = BallisticSpeed(from, aim, 20.0f * kRadians);
        ProjectileComponent* component = Throw(c.x, c.y);
        ASSERT_NE(component, nullptr);
        const pp::Vec3 v = Body(ball)->linearVelocity();
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        EXPECT_NEAR(component->aimOffset.x, c.aimX, 1e-5f);
        // The turn is measured from the line between ball and aim point, not from straight ahead,
        // since an aim moved sideways already slants that line.
        const float toAim = std::atan2(aim[0] - p.x, -(aim[2] - p.z));
        EXPECT_NEAR(HorizontalAngle(v) - toAim, -c.turn, 1e-4f);
        EXPECT_NEAR(v.length(), speed * c.speedShare, 1e-3f);
        EXPECT_NEAR(Elevation(v), 20.0f * kRadians + c.lift, 1e-4f);
        // Spin about the camera's axes by the swipe.
        const pp::Vec3 w = Body(ball)->angularVelocity();
        // The spec's spin is 4. A level swipe gives -2 about x, a full upward one -4 and a full
        // downward one none; a sideways swipe of -0.25 gives -1 about y.
        EXPECT_NEAR(w.x, -0.5f * (std::clamp(c.y, -1.0f, 1.0f) + 1.0f) * 4.0f, 1e-4f);
        EXPECT_NEAR(w.y, std::clamp(c.x, -1.0f, 1.0f) * 4.0f, 1e-4f);
        EXPECT_EQ(Body(ball)->maxAngularVelocity(), 10.0f);
    }
}

TEST_F(DeflectTest, AnUnreachableAimIsThrownAtTheTopSpeed)
{
    // Launched 30 degrees downwards, the ball starts below the line to its aim and gravity only
    // takes it lower, so no speed solves the arc.
    BallSpecification::GetLoaded()[0].angle = -30.0f;
    Start();
    MinigameManager::Update(0.1f);
    DynamicObject* ball = HoldBall();
    Throw(0.0f, 0.0f);
    EXPECT_NEAR(Body(ball)->linearVelocity().length(), 15.0f, 1e-3f);
}

TEST_F(DeflectTest, OrdinaryThrowsDrainTheRoutinesSkillByTheCompetency)
{
    Start();
    MinigameManager::Update(0.1f);
    Game()->SetCompetency(0.0f);
    struct Step {
        float skill;
        int32_t level;
    };
    // At competency 0 each throw takes 0.8: from 0.5 to -0.3, then -1.1, then -1.9, which is held
    // at -1.5. Level and strength follow the skill after the drain, so the first strength is 1 and
    // the later ones are below zero.
    for (const Step& step : {Step{-0.3f, -3}, Step{-1.1f, -2}, Step{-1.5f, -2}, Step{-1.5f, -2}}) {
        ProjectileComponent* component = Throw(0.0f, 0.0f);
        EXPECT_NEAR(deflectRoutine->GetSkill(), step.skill, 1e-5f);
        EXPECT_EQ(component->deflectKind, step.level);
        EXPECT_NEAR(component->strength, (step.skill + 0.3f) / 0.7f + 1.0f, 1e-5f);
    }
    // A skill this low gives -2 whatever the competency.
    Game()->SetCompetency(1.0f);
    EXPECT_EQ(Throw(0.0f, 0.0f)->deflectKind, -2);

    deflectRoutine->skill = 0.5f;
    // The level may be any from 1 to 3, so the range is checked over twenty throws. The skill must
    // stay exactly 0.5, as full competency drains nothing.
    for (int i = 0; i < 20; ++i) {
        const int32_t level = Throw(0.0f, 0.0f)->deflectKind;
        EXPECT_TRUE(level >= 1 && level <= 3) << level;
    }
    EXPECT_EQ(deflectRoutine->GetSkill(), 0.5f);
}

TEST_F(DeflectTest, ABonusBallWithoutASpecialKeepsTheBonusAngleAndGetsAnOrdinaryLevel)
{
    // While this effect lasts the balls are bonus balls, with no need to come near the break
    // first.
    standins::GetFakePlayer().effectTimes["TumboJuice"] = 30.0f;
    Start();
    MinigameManager::Update(0.1f);
    DynamicObject* ball = HoldBall();
    EXPECT_TRUE(Game()->IsBonusBall());
    const pp::Vec3 p = Body(ball)->globalPose().p;
    const float from[3] = {p.x, p.y, p.z};
    const float aim[3] = {0.0f, 1.0f, 0.0f};
    const float speed = BallisticSpeed(from, aim, 35.0f * kRadians);
    ProjectileComponent* component = Throw(0.0f, 1.0f);
    const pp::Vec3 v = Body(ball)->linearVelocity();
    // No special is unlocked, so the swipe still counts as for an ordinary ball: half as much
    // speed again and 0.17 of lift, but on top of the bonus spec's 35 degrees.
    EXPECT_NEAR(Elevation(v), 35.0f * kRadians + 0.17f, 1e-4f);
    EXPECT_NEAR(v.length(), 1.5f * speed, 1e-3f);
    EXPECT_GE(component->deflectKind, 1);
    EXPECT_EQ(component->specialIndex, -1);
    EXPECT_EQ(deflectRoutine->GetSkill(), 0.5f); // a bonus ball drains nothing
}

TEST_F(DeflectTest, ABonusBallShowsASpecialMirroredByTheSwipe)
{
    ApplyUnlocks(R"({"DeflectSpecial":[{"Name":"SpinKick","UnlockType":"Manual"}]})");
    DeflectSpecial* spinKick = DeflectData::AddSpecial();
    spinKick->special.AssignCString("Spin Kick");
    // This must match the name in the unlock data above, which is not the special's own name with
    // its space. The skill range of 0 to 1 takes in the routine's starting skill of 0.5.
    spinKick->unlockableItemName.AssignCString("SpinKick");
    spinKick->minSkillLevel = 0.0f;
    spinKick->maxSkillLevel = 1.0f;
    spinKick->contactPosition = QMP::Vector3(0.3f, 1.2f, 0.0f);
    standins::GetFakePlayer().effectTimes["TumboJuice"] = 30.0f;
    Start();
    MinigameManager::Update(0.1f);
    DynamicObject* ball = HoldBall();
    const pp::Vec3 p = Body(ball)->globalPose().p;
    const float from[3] = {p.x, p.y, p.z};
    // The aim is the special's contact point instead of the usual height of 1.0, with x mirrored
    // from 0.3 to -0.3 for a swipe to the right.
    const float aim[3] = {-0.3f, 1.2f, 0.0f};
    const float speed = BallisticSpeed(from, aim, 35.0f * kRadians);
    ProjectileComponent* component = Throw(0.1f, 1.0f);
    EXPECT_EQ(component->deflectKind, Minigame_Deflect::kLevelSpecial);
    EXPECT_EQ(component->specialIndex, 0);
    EXPECT_TRUE(component->specialOnLeft);
    EXPECT_FLOAT_EQ(component->aimOffset.x, -0.3f);
    // The swipe's strength changes neither speed nor angle of a special.
    const pp::Vec3 v = Body(ball)->linearVelocity();
    EXPECT_NEAR(v.length(), speed, 1e-3f);
    EXPECT_NEAR(Elevation(v), 35.0f * kRadians, 1e-4f);
}

TEST_F(DeflectTest, TheSwipePromptShowsOnTheHeldBallUntilTheFirstThrow)
{
    Start();
    ASSERT_TRUE(Game()->IsHintPending());
    MinigameManager::Update(0.1f);
    DynamicObject* ball = HoldBall();
    IdleHints::HintRecord prompt;
    Game()->FillPrompt(&prompt);
    EXPECT_EQ(prompt.kind, IdleHints::kPoint);
    EXPECT_STREQ(prompt.textId, "mc_swipe");
    // The prompt is anchored to the ball's actual depth, which changes as the load runs out.
    EXPECT_FLOAT_EQ(prompt.anchor[2], Body(ball)->globalPose().p.z);
    Throw(0.0f, 0.0f);
    EXPECT_FALSE(IdleHints::IsUnseen("MiniGame_Deflect"));
    // Another ball is in hand here, so the prompt stays away because of the earlier throw and not
    // for want of a ball.
    HoldBall();
    IdleHints::HintRecord hidden;
    Game()->FillPrompt(&hidden);
    EXPECT_EQ(hidden.kind, IdleHints::kNone);
}

} // namespace deflecttest
