#include "FightingRoutines.h"
#include "testing/FakeFightingWorld.h"
#include "RoutineFactory.h"
#include "Routine_Recovery.h"

#include "GameEvents.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// Named, so that the batched build keeps these apart from the other tests.
namespace fight_tests {
namespace {

using fightingtesting::FakeObject;
using fightingtesting::FakeWorld;
using fightingtesting::Of;

constexpr uint32_t kIdle = 11;
constexpr uint32_t kFightingIdle = 64;
constexpr uint32_t kFightingPunch = 66;
constexpr float kStep = 1.0f / 60.0f;

class Senses final : public AIDirectorSenses {
public:
    bool HasUnionFlag(uint32_t) const override { return false; }
    bool HasSampledEvent(int32_t) const override { return false; }
    void SetAlternateCollisionFilter(bool) override {}
};

struct AttackEnd {
    bool hit;
};
std::vector<AttackEnd> g_attackEnds;
std::vector<std::string> g_targetsTaken;

void OnEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id == Routine_Fighting::kEventAttackEnded && count == 3)
        g_attackEnds.push_back({static_cast<const GameEventBool*>(values[2])->value});
    if (id == Routine_HitDynamicObject::kEventTargetTaken && count == 2 &&
        static_cast<const GameEventInt*>(values[0])->value == RoutineKind::kHitDynamicObject)
        g_targetsTaken.push_back(static_cast<const GameEventString*>(values[1])->value.CStr());
}

const GameEvents::Listener kListeners[] = {{OnEvent, nullptr, false}};

// A punch that strikes 0.5 m ahead at the height of a 0.5 m crate.
FightMove Punch(float strikeTime = 0.5f)
{
    FightMove move;
    move.name = "Jab";
    move.unlockName = "Jab";
    move.joint = 0;
    move.dummyMove = move.punchbagMove = move.dynamicObjectMove = true;
    move.slideAmount = 1.0f;
    move.normal.strikeOffset = {0.0f, 0.5f, 0.5f};
    move.normal.strikeTime = strikeTime;
    move.normal.lungeWindow = 0.2f;
    return move;
}

struct Fixture {
    Fixture()
    {
        g_attackEnds.clear();
        g_targetsTaken.clear();
        GameEvents::SetListeners(kListeners);
        Routine_Fighting::ResetFightingData();
        routines.worlds.fighting = &world;
        AIDirector::Hooks hooks;
        hooks.routineMaker = &routines;
        director.SetHooks(hooks);
        director.Initialise();
        world.moves.push_back(Punch());
    }
    ~Fixture()
    {
        director.Shutdown();
        routines.worlds.fighting = nullptr;
        Routine_Fighting::ResetFightingData();
        GameEvents::SetListeners({});
    }
    Routine_Dummy& Dummy() { return *static_cast<Routine_Dummy*>(director.GetRoutine(RoutineKind::kDummy)); }
    Routine_PunchBag& Bag() { return *static_cast<Routine_PunchBag*>(director.GetRoutine(RoutineKind::kPunchBag)); }
    Routine_HitDynamicObject& Hit()
    {
        return *static_cast<Routine_HitDynamicObject*>(director.GetRoutine(RoutineKind::kHitDynamicObject));
    }
    // Hands the hit-object routine the crate and brings it into the fight.
    void StartFightingCrate()
    {
        DynamicObject* list[] = {crate.Ptr()};
        Hit().SetTargets(list, 1);
        Hit().Activate();
        world.flags[FightingWorld::kUnionSet].insert(kFightingIdle);
        world.flags[FightingWorld::kMainSet].insert(kFightingIdle);
        Hit().CallUpdate(kStep);
    }
    FakeWorld world;
    Senses senses;
    // The routine maker, with the worlds a test hands its routines; made
    // before the director, which its routines outlive no longer than it.
    RoutineFactory routines;
    AIDirector director{nullptr, senses, nullptr, 1.5f};
    FakeObject crate;
};

} // namespace

// --- Parameters.

TEST(FightParameters, TheGamesFileGivesEveryParameterAndAMissingOneLeavesThemAtZero)
{
    TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
    TavFile::InitialiseFileSystem();
    Routine_Fighting::ResetFightingData();
    EXPECT_EQ(Routine_Fighting::LoadFightingData("Media/AI/Routines/NoSuchFile.json"), 0);
    for (int32_t i = 0; i < Routine_Fighting::kNumParameters; ++i)
        EXPECT_EQ(Routine_Fighting::FightParameterValue(i, 0.15f), 0.0f);
    ASSERT_EQ(Routine_Fighting::LoadFightingData(), 1);
    for (int32_t i = 0; i < Routine_Fighting::kNumParameters; ++i) {
        const Routine_Fighting::ParameterRecord& p = Routine_Fighting::GetParameter(i);
        EXPECT_LT(p.minLevel, p.maxLevel) << Routine_Fighting::kParameterNames[i];
    }
    EXPECT_GT(Routine_Fighting::FightParameterValue(Routine_Fighting::kAttackPower, 0.15f), 0.0f);
    Routine_Fighting::ResetFightingData();
    TavFile::ShutdownFileSystem();
}

TEST(FightParameters, TheValueAtALevelClampsItsFraction)
{
    TavJSON document;
    const char text[] = R"({"AttackPower": {"MinLevel": 0.2, "MaxLevel": 0.6, "MinValue": 1, "MaxValue": 3},
                           "JumpHeight": {"MinValue": 7}})";
    ASSERT_TRUE(document.Parse(text, sizeof text - 1));
    Routine_Fighting::ResetFightingData();
    Routine_Fighting::ReadFightingData(document.GetRoot());
    struct Case {
        float level;
        float value;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.2f, 1.0f}, Case{0.4f, 2.0f}, Case{0.6f, 3.0f}, Case{1.0f, 3.0f}})
        EXPECT_NEAR(Routine_Fighting::FightParameterValue(Routine_Fighting::kAttackPower, c.level), c.value, 1e-5f)
            << c.level;
    // Only the key given changed; the empty level range takes the full value.
    EXPECT_EQ(Routine_Fighting::FightParameterValue(Routine_Fighting::kJumpHeight, 0.5f), 0.0f);
    EXPECT_EQ(Routine_Fighting::GetParameter(Routine_Fighting::kJumpHeight).minValue, 7.0f);
    Routine_Fighting::ResetFightingData();
}

TEST(FightParameters, RecencyPenalisesRecentMovesAndFadesTheOthers)
{
    Routine_Fighting::ResetMoveRecency();
    Routine_Fighting::NoteAttackStarted(3);
    EXPECT_NEAR(Routine_Fighting::RecencyPenalty(3), (1.0f - 0.5f) / 3.5f * 36.0f, 1e-4f);
    EXPECT_NEAR(Routine_Fighting::RecencyPenalty(3), 5.14f, 0.01f);
    Routine_Fighting::NoteAttackStarted(5);
    EXPECT_NEAR(Routine_Fighting::GetMoveRecency(3), 0.9f, 1e-6f);
    EXPECT_EQ(Routine_Fighting::GetMoveRecency(7), 0.0f); // never below zero
    Routine_Fighting::ResetMoveRecency();
    for (int32_t i = 0; i < 4; ++i)
        Routine_Fighting::NoteAttackStarted(2);
    EXPECT_EQ(Routine_Fighting::GetMoveRecency(2), 4.0f);
    EXPECT_NEAR(Routine_Fighting::RecencyPenalty(2), 1036.0f, 1e-3f);
}

TEST(FightParameters, AMoveOutsideTheRecencyTableTouchesNothing)
{
    Routine_Fighting::ResetMoveRecency();
    Routine_Fighting::NoteAttackStarted(1);
    Routine_Fighting::NoteAttackStarted(100);
    Routine_Fighting::NoteAttackStarted(-1);
    EXPECT_EQ(Routine_Fighting::GetMoveRecency(1), 1.0f);
    EXPECT_EQ(Routine_Fighting::GetMoveRecency(100), 0.0f);
    EXPECT_EQ(Routine_Fighting::GetMoveRecency(250), 0.0f);
}

TEST(FightChoice, MovesFromTheHundredthOnAreNeverChosen)
{
    Fixture f;
    f.world.moves.clear();
    for (int32_t i = 0; i < 120; ++i) {
        FightMove move = Punch();
        // Only the moves past the table would reach the crate.
        move.normal.strikeOffset.z = i >= 100 ? 2.0f : 0.0f;
        f.world.moves.push_back(move);
    }
    f.StartFightingCrate();
    const int32_t chosen = f.Hit().ChooseMove(kStep);
    EXPECT_LT(chosen, 100);
}

// --- The hit.

TEST(FightHit, TheImpulseFactorFollowsTheJointSpeed)
{
    struct Case {
        float speedSquared;
        float factor;
    };
    for (const Case c : {Case{2.0f, 5.0f}, Case{7.0f, 7.0f}, Case{50.0f, 10.0f}}) {
        const QMP::Vector3 v(std::sqrt(c.speedSquared), 0.0f, 0.0f);
        const QMP::Vector3 impulse = Routine_Fighting::StrikeImpulse(v, QMP::Vector3(0.0f, 1.0f, 0.0f), 2.0f);
        EXPECT_NEAR(impulse.magnitude(), c.factor * 2.0f, 1e-4f) << c.speedSquared;
    }
}

TEST(FightHit, TheDirectionIsTheScaledVelocityMovedTowardsTheNormal)
{
    const QMP::Vector3 v(2.0f, 0.0f, 0.0f); // |v|^2 = 4: u = (0.5, 0, 0)
    const QMP::Vector3 impulse = Routine_Fighting::StrikeImpulse(v, QMP::Vector3(0.0f, 1.0f, 0.0f), 1.0f);
    QMP::Vector3 expected(0.4f, 0.2f, 0.0f);
    expected.normalise();
    EXPECT_NEAR(impulse.x / 5.0f, expected.x, 1e-5f);
    EXPECT_NEAR(impulse.y / 5.0f, expected.y, 1e-5f);
}

// A fist drawing back while it still touches the bag strikes nothing: the
// impulse would pull the bag towards the Tumbo. Moving in, or across the
// face, it pushes into the bag.
TEST(FightHit, AJointDrawingBackFromTheObjectGivesNoImpulse)
{
    const QMP::Vector3 into(1.0f, 0.0f, 0.0f); // the contact normal, into the object
    struct Case {
        QMP::Vector3 velocity;
        bool pushes;
    };
    for (const Case c : {Case{QMP::Vector3(-1.4f, 0.0f, 0.0f), false}, Case{QMP::Vector3(-0.3f, 0.0f, 0.3f), false},
                         Case{QMP::Vector3(-0.05f, 0.0f, 2.0f), true}, Case{QMP::Vector3(0.0f, 0.0f, 1.5f), true},
                         Case{QMP::Vector3(1.4f, 0.0f, 0.0f), true}}) {
        const QMP::Vector3 impulse = Routine_Fighting::StrikeImpulse(c.velocity, into, 1.0f);
        if (c.pushes) {
            EXPECT_GT(impulse.dot(into), 0.0f) << c.velocity.x << ", " << c.velocity.z;
            EXPECT_NEAR(impulse.magnitude(), 5.0f, 1e-4f) << c.velocity.x << ", " << c.velocity.z;
        } else {
            EXPECT_EQ(impulse.magnitudeSquared(), 0.0f) << c.velocity.x << ", " << c.velocity.z;
        }
    }
}

TEST(FightHit, AJointAtRestGivesAZeroImpulse)
{
    const QMP::Vector3 impulse =
        Routine_Fighting::StrikeImpulse(QMP::Vector3(), QMP::Vector3(0.0f, 1.0f, 0.0f), 1.0f);
    EXPECT_TRUE(impulse.isValid());
    EXPECT_EQ(impulse.magnitudeSquared(), 0.0f);
}

TEST(FightHit, AMirroredStanceStrikesALeftHandMoveWithTheRightHand)
{
    EXPECT_STREQ(Routine_Fighting::RigPartOfJoint(0, false), "lf_hand");
    EXPECT_STREQ(Routine_Fighting::RigPartOfJoint(0, true), "rt_hand");
    EXPECT_STREQ(Routine_Fighting::RigPartOfJoint(8, true), "head");
    EXPECT_EQ(Routine_Fighting::TrackerOfJoint(0, true), 1);
    EXPECT_EQ(Routine_Fighting::TrackerOfJoint(5, true), 2);

    Fixture f;
    Routine_Fighting::SetParameter(Routine_Fighting::kAttackPower, {0.0f, 1.0f, 1.0f, 1.0f});
    f.StartFightingCrate();
    f.Hit().SetMirrored(true);
    f.world.events.insert(46);
    f.world.trackerVelocity[1] = {3.0f, 0.0f, 0.0f};
    const QMP::Vector3 up(0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(f.Hit().OnContact("lf_hand", nullptr, up, f.crate.position));
    EXPECT_EQ(f.crate.strikes, 0);
    EXPECT_TRUE(f.Hit().OnContact("rt_hand", nullptr, up, f.crate.position));
    EXPECT_EQ(f.crate.strikes, 1);
    EXPECT_GT(f.crate.impulse.x, 0.0f);
}

TEST(FightHit, APhysicsContactReachesTheFightingRoutineTheDirectorRuns)
{
    Fixture f;
    Routine_Fighting::SetParameter(Routine_Fighting::kAttackPower, {0.0f, 1.0f, 1.0f, 1.0f});
    DynamicObject* list[] = {f.crate.Ptr()};
    const QMP::Vector3 up(0.0f, 1.0f, 0.0f);
    // Idle runs: no fighting routine hears the contact.
    f.director.Update(kStep);
    ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    f.world.events.insert(46);
    f.world.trackerVelocity[0] = {3.0f, 0.0f, 0.0f};
    EXPECT_EQ(Routine_Fighting::OnPhysicsContact(f.director, "lf_hand", nullptr, up, f.crate.position), 0);
    EXPECT_EQ(f.crate.strikes, 0);

    ASSERT_NE(f.director.RequestHitDynamicObject(list, 1), nullptr);
    f.world.flags[FightingWorld::kUnionSet].insert(kFightingIdle);
    f.world.flags[FightingWorld::kMainSet].insert(kFightingIdle);
    f.director.Update(kStep);
    ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kHitDynamicObject);
    ASSERT_EQ(f.Hit().GetTargetObject(), f.crate.Ptr());
    // The other hand's contact is no strike of the move: the contact keeps
    // its push.
    EXPECT_EQ(Routine_Fighting::OnPhysicsContact(f.director, "rt_hand", nullptr, up, f.crate.position), 0);
    EXPECT_EQ(f.crate.strikes, 0);
    // The striking hand lands on its target during the strike: the crate is
    // struck once and the contact pushes nothing more.
    EXPECT_EQ(Routine_Fighting::OnPhysicsContact(f.director, "lf_hand", nullptr, up, f.crate.position), 1);
    EXPECT_EQ(f.crate.strikes, 1);
    EXPECT_GT(f.crate.impulse.x, 0.0f);
}

TEST(FightHit, ContactsOutsideTheStrikeEventAreIgnored)
{
    Fixture f;
    f.StartFightingCrate();
    EXPECT_FALSE(f.Hit().OnContact("lf_hand", nullptr, QMP::Vector3(), f.crate.position));
    EXPECT_EQ(f.crate.strikes, 0);
}

// An attack with the crate straight ahead: the fight starts it, the network
// plays it (FIGHTING_PUNCH).
void StartOneAttack(Fixture& f)
{
    f.crate.position = {0.0f, 0.5f, 0.9f, 1.0f};
    // The strike lands 0.05 m short of the surface: no slide needed.
    f.world.moves[0].normal.strikeOffset = {0.0f, 0.5f, 0.8f};
    f.StartFightingCrate();
    ASSERT_EQ(f.Hit().GetFightState(), 1);
    f.Hit().CallUpdate(kStep);
    ASSERT_EQ(f.world.Broadcasts("PunchBagAction"), 1);
    f.world.flags[FightingWorld::kMainSet] = {kFightingPunch};
    f.world.flags[FightingWorld::kUnionSet] = {kFightingPunch};
}

TEST(FightHit, TwoContactsInOneStrikeCountOnce)
{
    Fixture f;
    StartOneAttack(f);
    f.Hit().CallUpdate(kStep); // the attack animation begins
    ASSERT_TRUE(f.Hit().IsAttacking());
    f.world.events.insert(46);
    f.world.trackerVelocity[0] = {0.0f, 0.0f, 3.0f};
    for (int32_t frame = 0; frame < 2; ++frame) {
        EXPECT_TRUE(f.Hit().OnContact("lf_hand", nullptr, QMP::Vector3(0.0f, 0.0f, 1.0f), f.crate.position));
        EXPECT_TRUE(f.Hit().OnContact("lf_hand", nullptr, QMP::Vector3(0.0f, 0.0f, 1.0f), f.crate.position));
        f.Hit().CallUpdate(kStep);
    }
    ASSERT_EQ(g_attackEnds.size(), 1u);
    EXPECT_TRUE(g_attackEnds[0].hit);
    EXPECT_EQ(f.Hit().GetAttackResult(), 1);
}

// A target pressed against the striking hand as the swing begins is driven
// off by the swing before the strike frame: the strike counts it (and gives
// no second push); the other hand's touch is no strike of the move.
TEST(FightHit, ATargetTheStrikingHandTouchedBeforeTheStrikeFrameIsStruck)
{
    struct Case {
        const char* part;
        bool hit;
    };
    for (const Case c : {Case{"lf_hand", true}, Case{"rt_hand", false}}) {
        SCOPED_TRACE(c.part);
        Fixture f;
        StartOneAttack(f);
        f.Hit().CallUpdate(kStep); // the attack animation begins
        ASSERT_TRUE(f.Hit().IsAttacking());
        EXPECT_FALSE(f.Hit().OnContact(c.part, nullptr, QMP::Vector3(0.0f, 0.0f, 1.0f), f.crate.position));
        f.Hit().CallUpdate(kStep);
        EXPECT_TRUE(g_attackEnds.empty());
        // The strike frame comes with nothing left under the fist.
        f.world.events.insert(46);
        for (int32_t frame = 0; frame < 120 && g_attackEnds.empty(); ++frame)
            f.Hit().CallUpdate(kStep);
        ASSERT_EQ(g_attackEnds.size(), 1u);
        EXPECT_EQ(g_attackEnds[0].hit, c.hit);
        EXPECT_EQ(f.Hit().GetAttackResult(), c.hit ? 1 : 2);
        EXPECT_EQ(f.crate.strikes, 0);
    }
}

TEST(FightHit, AQualityMoveDrawsItsTrailWhileTheTrailEventLasts)
{
    Fixture f;
    StartOneAttack(f);
    f.world.moves[0].qualityMove = true;
    f.world.events.insert(65);
    f.Hit().CallUpdate(kStep); // the attack begins: the trail starts
    f.Hit().CallUpdate(kStep);
    EXPECT_TRUE(f.Hit().HasStrikeTrail());
    EXPECT_EQ(f.world.trailColours, std::vector<int32_t>{1});
    EXPECT_EQ(f.world.trailPoints, 2);
    f.world.events.erase(65);
    f.Hit().CallUpdate(kStep);
    EXPECT_FALSE(f.Hit().HasStrikeTrail());
    EXPECT_EQ(f.world.trailStops, 1);
}

// The dummy minigame runs round a dummy straight ahead; the routine fights
// it at full skill (no scatter).
void StartFightingDummy(Fixture& f, FakeObject& dummy)
{
    dummy.position = {0.0f, 0.5f, 0.9f, 1.0f};
    f.world.minigame = 2;
    f.world.zoneCentre = {0.0f, 0.0f, 1.0f, 1.0f};
    f.world.zoneRadius = 2.0f;
    f.world.competency = 1.0f;
    f.world.moves[0].normal.strikeOffset = {0.0f, 0.5f, 0.8f};
    f.Dummy().AddDummy(dummy.Ptr());
    f.Dummy().SetDummy(dummy.Ptr());
    f.Dummy().Activate();
    f.world.flags[FightingWorld::kUnionSet].insert(kFightingIdle);
    f.world.flags[FightingWorld::kMainSet].insert(kFightingIdle);
    f.Dummy().CallUpdate(kStep);
}

TEST(FightChoice, AForcedUnlockChoosesItsMoveOverABetterOne)
{
    Fixture f;
    FightMove hook = Punch();
    hook.unlockName = "Hook";
    hook.normal.strikeOffset = {0.0f, 0.5f, 3.0f}; // far off the dummy
    f.world.moves.push_back(hook);
    FakeObject dummy;
    StartFightingDummy(f, dummy);
    EXPECT_EQ(f.Dummy().ChooseMove(kStep), 0);
    f.world.qualityStrike = true;
    f.world.forcedUnlock = "Hook";
    EXPECT_EQ(f.Dummy().ChooseMove(kStep), 1);
    f.world.forcedUnlock = "";
    EXPECT_EQ(f.Dummy().ChooseMove(kStep), 0);
}

TEST(FightChoice, TheCloserMoveWinsOnlyWhenItIsOfTheKindNoQualityMoveAndInSkill)
{
    struct Case {
        const char* what;
        void (*change)(FightMove&);
        int32_t chosen;
    };
    const Case cases[] = {
        {"a plain move", [](FightMove&) {}, 1},
        {"another kind's move", [](FightMove& m) { m.dummyMove = false; }, 0},
        {"a quality move", [](FightMove& m) { m.qualityMove = true; }, 0},
        {"a move beyond the skill", [](FightMove& m) { m.maxSkillLevel = 0.5f; }, 0},
    };
    for (const Case& c : cases) {
        for (const bool qualityStrike : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (qualityStrike ? ", quality strike due" : ""));
            Fixture f;
            f.world.moves.push_back(Punch());
            FakeObject dummy;
            StartFightingDummy(f, dummy);
            f.world.moves[0].normal.strikeOffset = {0.0f, 0.5f, 0.3f};
            f.world.moves[1].normal.strikeOffset = {0.0f, 0.5f, 0.8f};
            c.change(f.world.moves[1]);
            f.world.qualityStrike = qualityStrike;
            EXPECT_EQ(f.Dummy().ChooseMove(kStep), c.chosen);
        }
    }
}

TEST(FightChoice, TheCloserMoveWinsOnlyWhenItsStrikeOrJumpReachesTheTargetsHeight)
{
    // The dummy's box is 0.5 high about y 0.5; a jump span widens the reach
    // by the jump height (3) times half the span while its middle moves by
    // half the span.
    struct Case {
        const char* what;
        bool hasJump;
        float strikeY;
        float jumpY;
        int32_t chosen;
    };
    const Case cases[] = {
        {"a strike within the box's half height", false, 0.7f, 0.0f, 1},
        {"a strike above it", false, 0.8f, 0.0f, 0},
        {"the same strike with a jump whose span reaches", true, 0.8f, 0.9f, 1},
        {"a jump whose span stays above", true, 1.0f, 1.2f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.world.moves.push_back(Punch());
        FakeObject dummy;
        StartFightingDummy(f, dummy);
        Routine_Fighting::ParameterRecord jumpHeight;
        jumpHeight.maxLevel = 1.0f;
        jumpHeight.minValue = jumpHeight.maxValue = 3.0f;
        Routine_Fighting::SetParameter(Routine_Fighting::kJumpHeight, jumpHeight);
        f.world.moves[0].normal.strikeOffset = {0.0f, 0.5f, 0.3f};
        FightMove& move = f.world.moves[1];
        move.normal.strikeOffset = {0.0f, c.strikeY, 0.8f};
        move.hasJump = c.hasJump;
        move.jump.strikeOffset = {0.0f, c.jumpY, 0.8f};
        EXPECT_EQ(f.Dummy().ChooseMove(kStep), c.chosen);
    }
}

TEST(FightHit, TheDummyMinigameCountsTheStrikeAgainstTheJointsMotion)
{
    Fixture f;
    FakeObject dummy;
    StartFightingDummy(f, dummy);
    f.Dummy().CallUpdate(kStep);
    ASSERT_EQ(f.world.Broadcasts("PunchBagAction"), 1);
    f.world.flags[FightingWorld::kMainSet] = {kFightingPunch};
    f.world.flags[FightingWorld::kUnionSet] = {kFightingPunch};
    f.Dummy().CallUpdate(kStep);
    f.world.events.insert(46);
    f.world.trackerVelocity[0] = {0.0f, 0.0f, 4.0f};
    ASSERT_TRUE(f.Dummy().OnContact("lf_hand", nullptr, QMP::Vector3(0.0f, 0.0f, -1.0f), dummy.position));
    f.Dummy().CallUpdate(kStep);
    ASSERT_EQ(f.world.strikeDirections.size(), 1u);
    EXPECT_NEAR(f.world.strikeDirections[0].z, -1.0f, 1e-6f);
    ASSERT_EQ(g_attackEnds.size(), 1u);
    EXPECT_TRUE(g_attackEnds[0].hit);
}

// --- The miss.

TEST(FightMiss, AnAttackThatLandsNothingMissesOnceItsStrikeTimeHasRunOut)
{
    Fixture f;
    StartOneAttack(f);
    // Frames of attack animation counted until the miss.
    int32_t frames = 0;
    while (g_attackEnds.empty() && frames < 200) {
        f.Hit().CallUpdate(kStep);
        ++frames;
    }
    ASSERT_EQ(g_attackEnds.size(), 1u);
    EXPECT_FALSE(g_attackEnds[0].hit);
    EXPECT_EQ(f.world.Broadcasts("Fail"), 1);
    // The first frame starts the count; the miss comes on the first frame
    // that finds more than 0.5 + 1/60 s counted.
    const float counted = static_cast<float>(frames - 2) * kStep;
    EXPECT_GT(counted, 0.5f + kStep);
    EXPECT_LE(counted - kStep, 0.5f + kStep + 1e-4f);
    for (int32_t i = 0; i < 30; ++i)
        f.Hit().CallUpdate(kStep);
    EXPECT_EQ(g_attackEnds.size(), 1u);
}

// --- The plan.

TEST(FightPlan, TheSkillScatterAimsShortOfTheTargetBelowHalfSkill)
{
    Fixture f;
    FakeObject dummy;
    dummy.position = {0.0f, 0.5f, 2.0f, 1.0f};
    f.Dummy().AddDummy(dummy.Ptr());
    f.Dummy().SetDummy(dummy.Ptr());
    f.Dummy().Activate();
    struct Case {
        float level;
        float scatter;
        float shortBy;
    };
    for (const Case c : {Case{0.15f, 0.0f, 0.14f}, Case{0.15f, 1.0f, 0.42f}, Case{0.5f, 1.0f, 0.0f},
                         Case{0.9f, 0.5f, 0.0f}}) {
        f.Dummy().SetLevel(c.level);
        const Routine_Fighting::Plan plan = f.Dummy().PlanAttack(0, kStep, true, true, c.scatter);
        EXPECT_NEAR(2.0f - plan.aim.z, c.shortBy, 1e-4f) << c.level << " " << c.scatter;
    }
    // The hit-object routine aims at the bounds centre whatever its skill.
    f.StartFightingCrate();
    f.Hit().SetLevel(0.15f);
    EXPECT_NEAR(f.Hit().PlanAttack(0, kStep, true, true, 1.0f).aim.z, f.crate.position.z, 1e-5f);
}

TEST(FightPlan, AStrikeBeyondTheSurfaceSlidesBackWithinTheAllowedSlide)
{
    Fixture f;
    // Allowed slide 0.1 (x the move's slide amount 1).
    Routine_Fighting::SetParameter(Routine_Fighting::kAttackSlide, {0.0f, 1.0f, 0.1f, 0.1f});
    f.crate.position = {0.0f, 0.5f, 1.0f, 1.0f};
    f.StartFightingCrate();
    // The surface point lies 0.15 m in front of the crate's centre (0.85).
    struct Case {
        float reach;
        bool start;
        float slide;
    };
    for (const Case c : {Case{1.05f, true, -0.2f}, Case{0.65f, false, 0.0f}}) {
        f.world.moves[0].normal.strikeOffset = {0.0f, 0.5f, c.reach};
        const Routine_Fighting::Plan plan = f.Hit().PlanAttack(0, kStep, true, true, 0.0f);
        EXPECT_NEAR(plan.forward, 0.85f - c.reach, 1e-5f);
        EXPECT_EQ(plan.start, c.start) << c.reach;
        if (c.start)
        {
            EXPECT_NEAR(plan.slide.z, c.slide, 1e-5f);
        }
    }
}

TEST(FightPlan, NoAttackWithTheFacingFortyFiveDegreesOrMoreOffTheHitAxis)
{
    Fixture f;
    Routine_Fighting::SetParameter(Routine_Fighting::kAttackSlide, {0.0f, 1.0f, 0.5f, 0.5f});
    f.crate.position = {0.0f, 0.5f, 1.0f, 1.0f};
    f.world.moves[0].normal.strikeOffset = {0.0f, 0.5f, 0.85f};
    f.StartFightingCrate();
    struct Case {
        float degrees;
        bool facingOk;
    };
    for (const Case c : {Case{0.0f, true}, Case{30.0f, true}, Case{46.0f, false}, Case{90.0f, false}}) {
        const float a = c.degrees * 3.14159265f / 180.0f;
        f.world.forward = {std::sin(a), 0.0f, std::cos(a)};
        const Routine_Fighting::Plan plan = f.Hit().PlanAttack(0, kStep, true, true, 0.0f);
        EXPECT_EQ(plan.facingOk, c.facingOk) << c.degrees;
        if (!c.facingOk)
        {
            EXPECT_FALSE(plan.start) << c.degrees;
        }
    }
}

TEST(FightPlan, TheApproachFacesTheAimFromAfarAndTheHitAxisUpClose)
{
    Fixture f;
    f.StartFightingCrate();
    // The hit axis of the hit-object routine points from the crate to the
    // character; seen from the side the aim and the axis differ.
    f.world.forward = {1.0f, 0.0f, 0.0f};
    struct Case {
        float distance;
        float facingX; // towards the crate along x
    };
    for (const Case c : {Case{4.0f, 1.0f}, Case{3.0f, 1.0f}, Case{2.0f, 1.0f}, Case{1.5f, 1.0f}}) {
        f.crate.position = {c.distance, 0.5f, 0.0f, 1.0f};
        const Routine_Fighting::Plan plan = f.Hit().PlanAttack(0, kStep, true, true, 0.0f);
        EXPECT_NEAR(plan.facing.x, c.facingX, 1e-4f) << c.distance;
    }
    // A dummy's hit axis runs along the strike's side offset: far away the
    // approach faces the aim point, within 2 m along the axis.
    FakeObject dummy;
    f.Dummy().AddDummy(dummy.Ptr());
    f.Dummy().SetDummy(dummy.Ptr());
    f.Dummy().Activate();
    f.Dummy().SetLevel(1.0f);
    f.world.moves[0].normal.strikeOffset = {1.0f, 0.5f, 0.5f};
    f.world.forward = {0.0f, 0.0f, 1.0f};
    for (const float distance : {3.0f, 5.0f}) {
        dummy.position = {0.0f, 0.5f, distance, 1.0f};
        const Routine_Fighting::Plan plan = f.Dummy().PlanAttack(0, kStep, true, true, 0.0f);
        EXPECT_NEAR(plan.facing.x, 0.0f, 1e-4f) << distance;
        EXPECT_NEAR(plan.facing.z, 1.0f, 1e-4f) << distance;
    }
    dummy.position = {0.0f, 0.5f, 1.5f, 1.0f};
    const Routine_Fighting::Plan close = f.Dummy().PlanAttack(0, kStep, true, true, 0.0f);
    EXPECT_NEAR(close.facing.x, -close.hitAxis.x, 1e-4f);
    EXPECT_NEAR(close.facing.z, -close.hitAxis.z, 1e-4f);
}

// A punch thrown from the side of the body lands on an object straight
// ahead of the fist: the hit-object routine's hit axis runs along the fist's
// line through the object, so a character on that line keeps the same axis
// and strike point however near it comes (its approach settles there).
TEST(FightPlan, TheHitObjectsAxisRunsAlongTheFistsLineThroughTheObject)
{
    Fixture f;
    f.world.moves[0].normal.strikeOffset = {0.15f, 0.5f, 0.5f};
    f.crate.position = {0.0f, 0.5f, 1.2f, 1.0f};
    f.StartFightingCrate();
    f.world.forward = {0.0f, 0.0f, 1.0f};
    for (const float z : {0.0f, 0.3f, 0.6f}) {
        // The fist is 0.15 m to the character's +x: the character stands
        // 0.15 m to the crate's -x side.
        f.world.root = {-0.15f, 0.0f, z, 1.0f};
        const Routine_Fighting::Plan plan = f.Hit().PlanAttack(0, kStep, true, true, 0.0f);
        EXPECT_NEAR(plan.hitAxis.x, 0.0f, 1e-4f) << z;
        EXPECT_NEAR(plan.hitAxis.z, -1.0f, 1e-4f) << z;
        EXPECT_NEAR(plan.lateral, 0.0f, 1e-4f) << z;
    }
}

// --- The taunt.

TEST(FightTaunt, TauntsFiveSecondsAfterTheLastUsableTargetThenEveryThirteenToTwentySeven)
{
    Fixture f;
    FakeObject bag;
    bag.position = {0.0f, 0.5f, 1.0f, 1.0f};
    bag.interacted = true; // held: it stays the target
    f.world.minigame = 1;
    f.world.zoneCentre = {0.0f, 0.0f, 1.0f, 1.0f};
    f.world.zoneRadius = 2.0f;
    f.Bag().Prepare([&] {
        RoutineRequest r;
        r.object = bag.Ptr();
        return r;
    }());
    f.Bag().Activate();
    f.world.flags[FightingWorld::kUnionSet].insert(kFightingIdle);
    f.world.flags[FightingWorld::kMainSet].insert(kFightingIdle);
    f.Bag().CallUpdate(kStep); // set-up: the fight begins
    f.Bag().CallUpdate(kStep); // a fighting frame with a usable target
    EXPECT_EQ(f.Bag().GetTauntTimer(), 5.0f);
    // The bag leaves the zone: the character walks there and taunts.
    bag.position = {10.0f, 0.5f, 10.0f, 1.0f};
    float t = 0.0f;
    while (f.world.Broadcasts("PunchBagTaunt") == 0 && t < 10.0f) {
        f.Bag().CallUpdate(0.1f);
        t += 0.1f;
    }
    EXPECT_EQ(f.world.Broadcasts("PunchBagTaunt"), 1);
    EXPECT_NEAR(t, 5.05f, 0.06f);
    EXPECT_GE(f.Bag().GetTauntTimer(), 13.0f);
    EXPECT_LE(f.Bag().GetTauntTimer(), 27.0f);
}

TEST(FightStates, StrikingStiffensTheBodyAndRaisesThePunchBagsKnockThreshold)
{
    Fixture f;
    f.world.minigame = 1;
    f.Bag().Activate();
    f.Bag().CallUpdate(kStep);
    EXPECT_EQ(f.world.lastDrive, 0x02u);
    EXPECT_EQ(f.world.knockThreshold, 150.0f);
    f.world.flags[FightingWorld::kUnionSet].insert(kFightingPunch);
    f.Bag().CallUpdate(kStep);
    EXPECT_EQ(f.world.lastDrive, 0x04u);
    EXPECT_EQ(f.world.knockThreshold, 250.0f);
}

// Above half skill (a level of 0.15 + 0.85 × competency) a fight that has begun leaves the get-up that returns to
// its guard, so a Tumbo knocked down mid-fight comes up fighting; a novice
// gets up into the idle, and the end of the fight takes it back.
TEST(FightStates, ASkilledFightGetsUpIntoItsGuardUntilItEnds)
{
    struct Case {
        float competency;
        int32_t whileFighting;
    };
    constexpr int32_t kIntoTheGuard = Routine_Recovery::kGetUpIntoTheFight;
    for (const Case& c : {Case{1.0f, kIntoTheGuard}, Case{0.42f, kIntoTheGuard}, Case{0.4f, 0}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.competency);
        Fixture f;
        auto& recovery = *static_cast<Routine_Recovery*>(f.director.GetRoutine(RoutineKind::kRecovery));
        f.world.competency = c.competency;
        f.StartFightingCrate();
        EXPECT_EQ(recovery.GetGetUpVariation(), c.whileFighting);
        f.Hit().Deactivate();
        EXPECT_EQ(recovery.GetGetUpVariation(), 0);
    }
}

TEST(FightTaunt, NeverTauntsWithoutAUsableTargetSinceConstruction)
{
    Fixture f;
    f.world.minigame = 1;
    f.world.zoneRadius = 2.0f;
    f.Bag().Activate();
    f.world.flags[FightingWorld::kUnionSet].insert(kFightingIdle);
    for (int32_t i = 0; i < 400; ++i)
        f.Bag().CallUpdate(0.1f);
    EXPECT_EQ(f.Bag().GetFightState(), 1);
    EXPECT_EQ(f.world.Broadcasts("PunchBagTaunt"), 0);
    EXPECT_GT(f.world.goTos, 0); // it walks to the zone
}

// --- Targets.

TEST(FightTargets, ANinthDummyIsNeverFought)
{
    Fixture f;
    FakeObject dummies[9];
    for (int32_t i = 0; i < 9; ++i) {
        dummies[i].position = {0.0f, 0.5f, 5.0f - 0.5f * static_cast<float>(i), 1.0f};
        f.Dummy().AddDummy(dummies[i].Ptr());
    }
    f.Dummy().AddDummy(dummies[0].Ptr()); // a second registration is ignored
    EXPECT_EQ(f.Dummy().GetCandidate(8), nullptr);
    f.Dummy().Activate();
    // The ninth stands nearest, the eighth is fought.
    EXPECT_EQ(f.Dummy().GetCurrentDummy(), dummies[7].Ptr());
    EXPECT_TRUE(dummies[7].targeted);
    f.Dummy().OnObjectRemoved(dummies[7].Ptr());
    EXPECT_FALSE(dummies[7].targeted);
    f.Dummy().AddDummy(dummies[8].Ptr());
    f.Dummy().CallUpdate(kStep);
    EXPECT_EQ(f.Dummy().GetCurrentDummy(), dummies[8].Ptr());
}

TEST(FightTargets, OnEqualDistanceTheLaterSlotWins)
{
    Fixture f;
    FakeObject left;
    FakeObject right;
    left.position = {-1.0f, 0.0f, 1.0f, 1.0f};
    right.position = {1.0f, 0.0f, 1.0f, 1.0f};
    f.Dummy().AddDummy(left.Ptr());
    f.Dummy().AddDummy(right.Ptr());
    f.Dummy().Activate();
    EXPECT_EQ(f.Dummy().GetCurrentDummy(), right.Ptr());

    DynamicObject* list[] = {left.Ptr(), right.Ptr()};
    f.Hit().SetTargets(list, 2);
    EXPECT_EQ(f.Hit().FindNearestTarget(), right.Ptr());
}

TEST(FightTargets, TheDummyRoutineRechoosesEveryFiveSeconds)
{
    Fixture f;
    FakeObject far;
    far.position = {0.0f, 0.5f, 4.0f, 1.0f};
    f.Dummy().AddDummy(far.Ptr());
    f.Dummy().Activate();
    ASSERT_EQ(f.Dummy().GetCurrentDummy(), far.Ptr());
    // A nearer dummy placed meanwhile is taken once 5 s have passed.
    FakeObject near;
    near.position = {0.0f, 0.5f, 1.0f, 1.0f};
    f.Dummy().AddDummy(near.Ptr());
    for (int32_t i = 0; i < 49; ++i)
        f.Dummy().CallUpdate(0.1f);
    EXPECT_EQ(f.Dummy().GetCurrentDummy(), far.Ptr());
    f.Dummy().CallUpdate(0.11f);
    EXPECT_EQ(f.Dummy().GetCurrentDummy(), near.Ptr());
    EXPECT_FALSE(far.targeted);
    EXPECT_TRUE(near.targeted);
}

TEST(FightTargets, TheHitObjectRoutineGivesUpAfterTwentySecondsOnATarget)
{
    Fixture f;
    f.StartFightingCrate();
    for (int32_t i = 0; i < 199; ++i)
        f.Hit().CallUpdate(0.1f);
    EXPECT_EQ(f.Hit().GetTargetObject(), f.crate.Ptr());
    f.Hit().CallUpdate(0.11f);
    EXPECT_EQ(f.Hit().GetTargetObject(), nullptr);
    EXPECT_EQ(f.Hit().CountCandidates(), 0);
    EXPECT_FALSE(f.crate.targeted);
}

TEST(FightTargets, EveryDummyIsUsableWhateverItsHeight)
{
    FakeObject high;
    high.position = {0.0f, 20000.0f, 0.0f, 1.0f};
    EXPECT_TRUE(Routine_Dummy::IsDummyUsable(high.Ptr(), 0.0f));
    EXPECT_TRUE(Routine_Dummy::IsDummyUsable(nullptr, 0.0f));
}

TEST(FightTargets, ADestructionCountdownBelowTenSecondsIsNotHit)
{
    Fixture f;
    const Routine_HitDynamicObject& hit = f.Hit();
    struct Case {
        float countdown;
        bool hittable;
    };
    for (const Case c : {Case{3.0f, false}, Case{-1.0f, true}, Case{12.0f, true}, Case{0.0f, true},
                         Case{10.0f, true}}) {
        FakeObject crate;
        crate.countdown = c.countdown;
        EXPECT_EQ(hit.IsHittable(crate.Ptr()), c.hittable) << c.countdown;
    }
    FakeObject placed;
    placed.placement = true;
    EXPECT_FALSE(hit.IsHittable(placed.Ptr()));
}

TEST(FightTargets, TheHitObjectRoutineForgetsAfterTwoMinutesOrAPickUp)
{
    Fixture f;
    f.StartFightingCrate();
    ASSERT_EQ(f.Hit().GetTargetObject(), f.crate.Ptr());
    ASSERT_EQ(g_targetsTaken, std::vector<std::string>{"Crate"});
    EXPECT_TRUE(f.crate.targeted);
    // The crate's destruction countdown starts: it is let go and remembered.
    f.crate.countdown = 3.0f;
    f.Hit().CallUpdate(kStep);
    EXPECT_EQ(f.Hit().GetTargetObject(), nullptr);
    EXPECT_FALSE(f.crate.targeted);
    EXPECT_EQ(f.Hit().GetPreviousTarget(), f.crate.Ptr());
    f.Hit().Deactivate();
    // Nothing runs (not Idle): the routine does not go back to the crate.
    ASSERT_NE(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    f.crate.countdown = -1.0f;
    f.Hit().CallBackgroundUpdate(119.0f);
    EXPECT_EQ(f.Hit().CountCandidates(), 1);
    f.Hit().CallBackgroundUpdate(1.0f);
    EXPECT_EQ(f.Hit().CountCandidates(), 0);
    EXPECT_EQ(f.Hit().GetPreviousTarget(), nullptr);

    f.StartFightingCrate();
    f.crate.placement = true; // picked for placement: not hittable
    f.Hit().CallUpdate(kStep);
    f.Hit().Deactivate();
    f.world.held = true;
    f.Hit().CallBackgroundUpdate(kStep);
    EXPECT_EQ(f.Hit().CountCandidates(), 0);
}

TEST(FightTargets, BackInIdleTheTumboGoesBackToHitItsLastTarget)
{
    Fixture f;
    f.StartFightingCrate();
    f.crate.placement = true;
    f.Hit().CallUpdate(kStep);
    ASSERT_EQ(f.Hit().GetPreviousTarget(), f.crate.Ptr());
    f.Hit().Deactivate();
    f.director.Update(kStep); // Idle runs
    ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_FALSE(f.director.IsRoutineStacked(RoutineKind::kHitDynamicObject));
    f.crate.placement = false; // placed: hittable again
    f.Hit().CallBackgroundUpdate(kStep);
    EXPECT_TRUE(f.director.IsRoutineStacked(RoutineKind::kHitDynamicObject));
}

// The blow that asks for the hit can knock the Tumbo over: the recovery
// takes over from the hit while its target is still there to hit, and back
// in Idle the Tumbo goes for it again.
TEST(FightTargets, AHitCutShortWhileItsTargetIsHittableIsTakenUpAgainBackInIdle)
{
    Fixture f;
    f.StartFightingCrate();
    ASSERT_EQ(f.Hit().GetTargetObject(), f.crate.Ptr());
    f.Hit().Deactivate();
    EXPECT_EQ(f.Hit().GetTargetObject(), nullptr);
    EXPECT_FALSE(f.crate.targeted);
    EXPECT_EQ(f.Hit().GetPreviousTarget(), f.crate.Ptr());
    f.director.Update(kStep); // Idle runs
    ASSERT_EQ(f.director.GetCurrentRoutineKind(), RoutineKind::kIdle);
    ASSERT_FALSE(f.director.IsRoutineStacked(RoutineKind::kHitDynamicObject));
    f.Hit().CallBackgroundUpdate(kStep);
    EXPECT_TRUE(f.director.IsRoutineStacked(RoutineKind::kHitDynamicObject));
}

TEST(FightTargets, ALetGoPunchBagIsDroppedAtOnce)
{
    Fixture f;
    FakeObject bag;
    bag.interacted = true;
    RoutineRequest request;
    request.object = bag.Ptr();
    f.Bag().Prepare(request);
    f.Bag().Activate();
    EXPECT_EQ(f.Bag().GetCurrentBag(), bag.Ptr());
    EXPECT_FALSE(f.Bag().HasStarted()); // held: the director leaves it running
    EXPECT_EQ(f.Bag().FindActivePunchBag(), bag.Ptr());
    bag.interacted = false;
    bag.balloons = 2;
    f.Bag().CallUpdate(kStep);
    EXPECT_EQ(f.Bag().GetCurrentBag(), nullptr);
    EXPECT_EQ(f.Bag().GetCandidate(0), nullptr);
    EXPECT_TRUE(f.Bag().HasStarted());
    EXPECT_FALSE(bag.targeted);
}

TEST(FightStates, WithNoTargetAndNoMinigameTheRoutineEndsAtIdle)
{
    Fixture f;
    f.Hit().Activate();
    EXPECT_EQ(f.Hit().GetFightState(), 2);
    f.Hit().CallUpdate(kStep);
    EXPECT_FALSE(f.Hit().IsDone());
    EXPECT_EQ(f.world.Broadcasts("Stop"), 1);
    f.world.flags[FightingWorld::kMainSet].insert(kIdle);
    f.Hit().CallUpdate(kStep);
    EXPECT_TRUE(f.Hit().IsDone());
}

// The dummy's fight is its training: when the training ends the fight winds
// down to the idle; a fight that had no training to start (one refused)
// goes on at its dummy.
TEST(FightStates, TheDummysFightEndsWithItsTraining)
{
    for (const bool trained : {true, false}) {
        SCOPED_TRACE(trained ? "with a training" : "with none");
        Fixture f;
        FakeObject dummy;
        StartFightingDummy(f, dummy);
        if (!trained) {
            // Set up as the fight does, but the training never ran.
            f.world.minigame = 0;
            f.Dummy().Activate();
            f.world.flags[FightingWorld::kUnionSet].insert(kFightingIdle);
            f.world.flags[FightingWorld::kMainSet].insert(kFightingIdle);
        }
        for (int32_t i = 0; i < 10; ++i)
            f.Dummy().CallUpdate(kStep);
        EXPECT_NE(f.Dummy().GetFightState(), 2);
        f.world.minigame = 0;
        f.Dummy().CallUpdate(kStep);
        EXPECT_EQ(f.Dummy().GetFightState() == 2, trained);
        EXPECT_EQ(f.world.Broadcasts("Stop"), trained ? 1 : 0);
        f.world.flags[FightingWorld::kMainSet].insert(kIdle);
        f.Dummy().CallUpdate(kStep);
        EXPECT_EQ(f.Dummy().IsDone(), trained);
    }
}

} // namespace fight_tests
