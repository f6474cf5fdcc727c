// The Tumbo's mind and senses in the running game, headless: the director
// runs Idle from the first frame; a crate dropped beside the standing Tumbo
// makes its radar ask for the stiffened drive mode; a hard knock takes it
// out of action and the director to Recovery; what the world asks of the
// Tumbo (a blow's anger, a push, a ball's interest and the radar's ignoring)
// reaches the Tumbo itself.

#include "AIDirector.h"
#include "AIRoutine.h"
#include "Character/Tumbo/Emotion/Emotion.h"
#include "Character/Tumbo/Emotion/EmotionManager_Tumbo.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Projectile/ProjectileComponent.h"
#include "Projectile/ProjectileTarget.h"
#include "Routines/PlayerRoutines.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Audio/ObjectAudio.h"
#include "Character/CharacterEntity.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboCustomBehaviour.h"
#include "Character/Tumbo/TumboAudio.h"
#include "Character/Tumbo/TumboRadar.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/HittableObject.h"
#include "GameEvents.h"
#include "GameListeners.h"
#include "GameStates.h"
#include "CharacterNavigator.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboNetworkWatch.h"
#include "PhysicsContact.h"
#include "PhysXUtils.h"
#include "PhysicsFilter.h"
#include "PunchBag/PunchBag.h"
#include "TumboStanding.h"
#include "Routines/FightingWorld.h"
#include "Routines/Routine_Fighting.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

// The fighting routines' world, as the player's director hands it to them;
// null without a player.
FightingWorld* PlayerFightingWorld()
{
    AIDirector* director = GameTumboWiring::Routines().GetDirector();
    auto* routine = director ? dynamic_cast<Routine_Fighting*>(director->GetRoutine(RoutineKind::kPunchBag)) : nullptr;
    return routine ? routine->GetWorld() : nullptr;
}

namespace pp = platform::physics;

// The network's states the tests watch the body go to.
constexpr const char* kSoftKeyframed = "PhysicsStates|Physics|FollowAnimation|SK";
constexpr const char* kFrozen = "PhysicsStates|Physics|Freeze";
constexpr const char* kFightingStance = "AnimationStates|Fighting";
constexpr const char* kPunch = "AnimationStates|Fighting|Fighting|Action";

// A 0.4 m crate in the dynamic objects' collision group.
pp::RigidActor* MakeCrate(const QMP::Vector3& at)
{
    pp::RigidActor* crate =
        PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 1, pp::Transform{pp::Vec3{at.x, at.y, at.z}}, 50.0f);
    if (!crate)
        return nullptr;
    if (pp::Shape* shape = crate->createShape(pp::BoxGeometry{{0.2f, 0.2f, 0.2f}}, *PhysXUtils::GetDefaultMaterial())) {
        shape->setSimulationFilterData({1, 0x08, 0, 0x100000});
        shape->setQueryFilterData({1, 0, 0, 0});
    }
    PhysXUtils::GetScene()->addActor(*crate);
    return crate;
}

// Takes the crate out of the world: away from everything first, so that no
// contact of the steps still listed names it when it goes.
void RemoveCrate(tavtest::HeadlessGame& game, pp::RigidActor* crate)
{
    crate->setGlobalPose(pp::Transform{pp::Vec3{0.0f, -500.0f, 0.0f}});
    game.Driver().Step(8);
    PhysXUtils::GetScene()->removeActor(*crate);
    crate->release();
    game.Driver().Step(4);
}

// A returning player's game, by default the quickest start that leaves the
// Tumbo standing still in its idle (kQuickStart).
struct RunningGame {
    explicit RunningGame(int chanceSecond = tavtest::kQuickStart) : game({.chanceSecond = chanceSecond}) {}
    tavtest::HeadlessGame game;
    Tumbo* tumbo = nullptr;
    AIDirector* director = nullptr;

    bool Start()
    {
        game.Launch();
        if (!tavtest::StepUntilPlayable(game.Driver(), 5000))
            return false;
        game.Driver().Step(60);
        tumbo = GameTumboWiring::GetTumbo();
        director = AIDirector::Of(tumbo);
        return director != nullptr;
    }
};

TEST(TumboMindGameTest, TheDirectorRunsIdleAndACrateDroppedBesideTheTumboAsksForDriveSK)
{
    // A start that runs nothing but the idle: the counts are from the first
    // refresh.
    RunningGame run(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    // Nothing but Idle has run since the first frame. Idle itself ends
    // after its idle time and starts again, and the returning player's
    // start screens and walk-on last longer than one such run.
    const int32_t idles = run.director->GetRoutine(RoutineKind::kIdle)->GetActivationCount();
    EXPECT_GE(idles, 1);
    for (int32_t kind = 0; kind <= RoutineKind::kCustomBehaviour; ++kind) {
        if (const AIRoutine* routine = run.director->GetRoutine(kind); routine && kind != RoutineKind::kIdle) {
            EXPECT_EQ(routine->GetActivationCount(), 0) << "routine " << kind;
        }
    }
    // The game above the character sees and asks the player's director.
    EXPECT_EQ(GameTumboWiring::Routines().GetDirector(), run.director);
    EXPECT_EQ(GameTumboWiring::Routines().GetCurrentRoutineKind(), RoutineKind::kIdle);
    GameTumboWiring::Routines().RequestYoga();
    EXPECT_TRUE(run.director->IsRoutineStacked(RoutineKind::kYoga));
    run.game.Driver().Step(8);
    EXPECT_EQ(run.director->GetRoutine(RoutineKind::kYoga)->GetActivationCount(), 1);
    // Yoga that has not begun ends on a stop request.
    run.director->RequestStopCurrentRoutine();
    run.game.Driver().Step(8);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    // Yoga took over from Idle, which starts again once.
    EXPECT_EQ(run.director->GetRoutine(RoutineKind::kIdle)->GetActivationCount(), idles + 1);
    kinetratesting::NetworkWatch watch;
    const QMP::Vector3 hip = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    pp::RigidActor* crate = MakeCrate(QMP::Vector3(hip.x + 0.7f, hip.y + 0.8f, hip.z));
    ASSERT_NE(crate, nullptr);
    tavtest::StepWatching(run.game.Driver(), *run.tumbo, watch, 60);
    EXPECT_TRUE(watch.Played(kSoftKeyframed)) << "the body was not soft-keyframed for the crate";
    RemoveCrate(run.game, crate);
    run.game.App().Terminate();
}

// A custom animation asked of the idling Tumbo: it goes to its idle, the
// network plays the custom-behaviour state, and at the clip's end the Tumbo
// is back in its idle, still on its feet, with the sequence done.
TEST(TumboMindGameTest, ACustomAnimationPlaysAndTheTumboReturnsToItsIdle)
{
    RunningGame run;
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    ASSERT_EQ(run.tumbo->GetCustomBehaviour().PlayAnimation(1, 0.0f, 1), 1);
    bool played = false;
    for (int i = 0; i < 300 && !played; ++i) {
        run.game.Driver().Step(1);
        played = run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, CUSTOM_BEHAVIOUR);
    }
    ASSERT_TRUE(played) << "the custom-behaviour state never played";
    EXPECT_TRUE(tavtest::Plays(*run.tumbo, "AnimationStates|CustomBehaviour"));
    bool done = false;
    for (int i = 0; i < 900 && !done; ++i) {
        run.game.Driver().Step(1);
        done = run.tumbo->GetCustomBehaviour().GetActionCount() == 0;
    }
    EXPECT_TRUE(done) << "the sequence never finished";
    EXPECT_FALSE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, CUSTOM_BEHAVIOUR));
    EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
    EXPECT_GT(run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y, 0.3f) << "not standing";
    run.game.App().Terminate();
}

// A hard knock, as the contact dispatch hands it on (the world's contacts
// call the installed hook for every rig part an object strikes), takes the
// body to the behaviours; out of action, the director runs Recovery.
TEST(TumboMindGameTest, AHardKnockTakesTheBodyToTheBehavioursAndTheDirectorToRecovery)
{
    // A start that runs nothing but the idle: the counts are from the first
    // refresh.
    RunningGame run(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(run.Start());
    kinetratesting::NetworkWatch watch;
    ASSERT_NE(PhysicsContacts::GetPlayer(), nullptr);
    bool recovering = false;
    for (int i = 0; i < 240 && !recovering; ++i) {
        if (i < 10)
            PhysicsContacts::GetPlayer()->AddLimbImpulse(2, 60.0f);
        tavtest::StepWatching(run.game.Driver(), *run.tumbo, watch, 1);
        recovering = run.director->GetCurrentRoutineKind() == RoutineKind::kRecovery;
    }
    EXPECT_TRUE(watch.Played(tavtest::kBehavioursDrive)) << "the behaviours never took the body";
    EXPECT_TRUE(recovering);
    EXPECT_EQ(run.director->GetRoutine(RoutineKind::kRecovery)->GetActivationCount(), 1);
    run.game.App().Terminate();
}

// The joints a player watches, and where each lies from the hips.
constexpr int kWatched[] = {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment,
                            Tumbo::kTrackerLeftKnee, Tumbo::kTrackerRightKnee, Tumbo::kTrackerHeadTop};

std::vector<QMP::Vector3> FromTheHips(const Tumbo& tumbo)
{
    const QMP::Vector3 hip = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    std::vector<QMP::Vector3> out;
    for (int tracker : kWatched) {
        const QMP::Vector3 at = tumbo.GetJointTracker(tracker).GetPosition();
        out.emplace_back(at.x - hip.x, at.y - hip.y, at.z - hip.z);
    }
    return out;
}

// The shipped Freeze potion's half minute on the Tumbo: true once it is out
// of action in the frozen state, within half a second.
bool Freeze(RunningGame& run)
{
    run.tumbo->ApplyConsumableFreeze(30.0f, "potion_freeze");
    for (int i = 0; i < 30; ++i) {
        run.game.Driver().Step(1);
        if (run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, OUT_OF_ACTION) && tavtest::Plays(*run.tumbo, kFrozen))
            return true;
    }
    return false;
}

float Distance(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The Freeze potion on the standing Tumbo: it goes out of action and holds
// its pose for the shipped potion's whole 30 s, every watched joint staying
// where it was from the hips and the hips where they were, whatever its Idle
// plays; when the time is up it thaws once and stands again.
TEST(TumboMindGameTest, AFrozenTumboHoldsItsPoseAndStandsAgainWhenItThaws)
{
    constexpr float kHeld = 0.04f;    // metres a joint may move from the hips
    constexpr float kStill = 0.05f;   // metres the hips may move
    // The walk-on start, which its measures were taken from.
    RunningGame run(0);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo));
    ASSERT_TRUE(Freeze(run)) << "the freeze never took the Tumbo out of action";
    run.game.Driver().Step(6);
    const std::vector<QMP::Vector3> pose = FromTheHips(*run.tumbo);
    const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    float worstJoint = 0.0f;
    float worstHips = 0.0f;
    int frames = 0;
    while (run.tumbo->GetConsumableTimeLeft(Tumbo::kConsumableFreeze) > 0.1f && frames < 2000) {
        run.game.Driver().Step(1);
        ++frames;
        EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, OUT_OF_ACTION));
        EXPECT_TRUE(tavtest::Plays(*run.tumbo, kFrozen)) << "thawed early, frame " << frames;
        const std::vector<QMP::Vector3> now = FromTheHips(*run.tumbo);
        for (size_t j = 0; j < now.size(); ++j)
            worstJoint = std::max(worstJoint, Distance(now[j], pose[j]));
        worstHips = std::max(worstHips, Distance(run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(), hips));
    }
    EXPECT_GT(frames, 60);
    EXPECT_LT(worstJoint, kHeld) << "a joint moved from the hips while frozen";
    EXPECT_LT(worstHips, kStill) << "the frozen Tumbo moved";
    EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo)) << "the frozen Tumbo fell over by itself";

    bool standing = false;
    bool thawed = false;
    int refrozen = 0;
    // Within 30 s: at once from the frozen stance, or, should the thawed
    // body topple, through its get-up. Thawed, it is not frozen again.
    for (int i = 0; i < 1800 && !standing; ++i) {
        run.game.Driver().Step(1);
        const bool frozenNow = tavtest::Plays(*run.tumbo, kFrozen);
        refrozen += thawed && frozenNow ? 1 : 0;
        thawed = thawed || !frozenNow;
        standing = thawed && !run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, OUT_OF_ACTION) &&
                   run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION) &&
                   tavtest::StandsUpright(*run.tumbo);
    }
    EXPECT_TRUE(thawed);
    EXPECT_EQ(refrozen, 0);
    EXPECT_TRUE(standing) << "the thawed Tumbo did not stand again: hips at " << tavtest::HipHeight(*run.tumbo)
                          << " m, leaning " << tavtest::TiltDegrees(*run.tumbo) << " degrees";
    run.game.Driver().Step(60);
    EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo));
    EXPECT_FALSE(tavtest::Plays(*run.tumbo, kFrozen));
    run.game.App().Terminate();
}

} // namespace

// The crate handed to the hit-object routine (as the Angry potion and the
// routine itself hand objects over): the routine takes over from Idle, makes
// the crate its target and switches on the crate's contact reporting for
// the strikes, and the Tumbo is asked for its fighting stance.
TEST(TumboMindGameTest, ACrateHandedToTheHitObjectRoutineBecomesItsMarkedTarget)
{
    RunningGame run;
    ASSERT_TRUE(run.Start());
    kinetratesting::NetworkWatch watch;
    const QMP::Vector3 root = run.tumbo->GetRootPosition();
    const float at[3] = {root.x + 1.5f, root.y + 0.3f, root.z};
    DynamicObject* crate = DynamicObject::CreateFromSpecification("Media/Objects/Crate/Crate.spec", at, nullptr);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->GetHittableObject(), nullptr);
    DynamicObject* list[] = {crate};
    ASSERT_NE(run.director->RequestHitDynamicObject(list, 1), nullptr);
    tavtest::StepWatching(run.game.Driver(), *run.tumbo, watch, 10);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kHitDynamicObject);
    const AIRoutine* routine = run.director->GetRoutine(RoutineKind::kHitDynamicObject);
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(routine->GetTargetObject(), crate);
    EXPECT_TRUE(watch.Played(kFightingStance)) << "the fighting stance never played";
    const pp::RigidActor* actor = crate->GetHittableObject()->GetActor();
    ASSERT_NE(actor, nullptr);
    pp::Shape* shape = nullptr;
    ASSERT_EQ(actor->getShapes(std::span<pp::Shape*>(&shape, 1)), 1u);
    EXPECT_NE(shape->simulationFilterData().word3 & HittableObject::kHittableMarker, 0u);
    // The physics step's contacts with the marked crate reach this fight,
    // which strikes with the punch-bag table's moves.
    PhysicsContactFighting* contacts = GetPhysicsContactModifier().fighting;
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(contacts->RoutineKind(), RoutineKind::kHitDynamicObject);
    FightingWorld* fight = PlayerFightingWorld();
    ASSERT_NE(fight, nullptr);
    ASSERT_GT(PunchBag::GetMoveCount(), 0u);
    ASSERT_EQ(fight->GetMoveCount(), static_cast<int32_t>(PunchBag::GetMoveCount()));
    for (int32_t i = 0; i < fight->GetMoveCount(); ++i) {
        EXPECT_STREQ(fight->GetMove(i)->name, PunchBag::GetMove(static_cast<uint32_t>(i))->name.CStr());
        EXPECT_EQ(fight->GetMove(i)->joint, static_cast<int32_t>(PunchBag::GetMove(static_cast<uint32_t>(i))->strikePart));
    }
    // The main network's cache wrote each punch's strike from its clip: the
    // fist lies ahead of the root at the hit, a tenth of a second in.
    int32_t punches = 0;
    for (int32_t i = 0; i < fight->GetMoveCount(); ++i) {
        const FightMove* move = fight->GetMove(i);
        if (!move->dynamicObjectMove)
            continue;
        ++punches;
        EXPECT_GT(move->normal.strikeTime, 0.0f) << move->name;
        EXPECT_GT(move->normal.strikeOffset.z, 0.1f) << move->name;
        EXPECT_GT(move->normal.strikeOffset.y, 0.3f) << move->name;
        EXPECT_GT(move->normal.lungeWindow, 0.0f) << move->name;
    }
    EXPECT_GT(punches, 0);
    // With the crate beside it the Tumbo keeps its fighting stance: the
    // body stays in the drive that plays the animation states.
    run.game.Driver().Step(60);
    const auto* fighting = static_cast<const Routine_Fighting*>(routine);
    EXPECT_EQ(fighting->GetFightState(), 1);
    EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FIGHTING));
    EXPECT_EQ(run.tumbo->GetDriveStateMachine().GetCurrentState(), DriveStateMachine::kDriveHK);
    EXPECT_TRUE(tavtest::Plays(*run.tumbo, kFightingStance));
    // The crate goes: the routine lets go of it and gives way once the
    // stance has ended back in Idle.
    DynamicObject::Delete(crate);
    run.game.Driver().Step(1);
    EXPECT_EQ(routine->GetTargetObject(), nullptr);
    for (int i = 0; i < 300 && run.director->GetCurrentRoutineKind() == RoutineKind::kHitDynamicObject; ++i)
        run.game.Driver().Step(1);
    EXPECT_NE(run.director->GetCurrentRoutineKind(), RoutineKind::kHitDynamicObject);
    run.game.App().Terminate();
}


namespace {

// The attacks' ends (event 49: hit or miss) and the hit-object routine's
// new targets (event 106 with the routine kind) the fight posts.
std::vector<bool> g_attackEnds;
int32_t g_hitObjectTargets = 0;

void HearFight(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id == Routine_Fighting::kEventAttackEnded && count == 3)
        g_attackEnds.push_back(static_cast<const GameEventBool*>(values[2])->value);
    if (id == 106 && count == 2 && static_cast<const GameEventInt*>(values[0])->value == 14)
        ++g_hitObjectTargets;
}

std::vector<GameEvents::Listener> g_fightListeners;

// What a fight with a crate on a table came to.
struct CrateFight {
    std::vector<int32_t> moves;    // each attack's move, as it began
    std::vector<bool> attackEnds;  // each attack-ended event: hit or miss
    int32_t targets = 0;           // new targets the hit-object routine posted
    bool sawAction = false;        // the network played a punch
    float crateMoved = 0.0f;       // furthest the crate got from its rest
    float approach = 0.0f;         // how far the hips came towards the crate before the first attack
    float lowestHips = 10.0f;      // through the fight
    float stanceSteps = 0.0f;      // of the approach, covered in the fighting stance's idle (its shuffle)
    bool walked = false;           // the ordinary walk played before the first attack
};

// A crate on a table `ahead` metres in front of the standing Tumbo, handed to
// the hit-object routine; the fight runs 400 frames and its last attack is
// let close.
CrateFight FightCrateOnTable(float ahead)
{
    CrateFight out;
    RunningGame run;
    if (!run.Start()) {
        ADD_FAILURE() << "the game did not start";
        return out;
    }
    const auto table = GameListeners::Table();
    g_fightListeners.assign(table.begin(), table.end());
    g_fightListeners.push_back({HearFight, nullptr, false});
    GameEvents::SetListeners(g_fightListeners);
    g_attackEnds.clear();
    g_hitObjectTargets = 0;

    kinetratesting::NetworkWatch watch;
    FightingWorld* fight = PlayerFightingWorld();
    if (!fight) {
        ADD_FAILURE() << "no fighting world";
        return out;
    }
    const QMP::Vector3 root = run.tumbo->GetRootPosition();
    const QMP::Vector3 forward = fight->GetForward();
    // The table lifts the crate's middle to the fists' height.
    const float x = root.x + ahead * forward.x;
    const float z = root.z + ahead * forward.z;
    pp::RigidActor* stand =
        PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0, pp::Transform{pp::Vec3{x, 0.175f, z}}, 0.0f);
    if (!stand) {
        ADD_FAILURE() << "no table";
        return out;
    }
    if (pp::Shape* shape = stand->createShape(pp::BoxGeometry{{0.3f, 0.175f, 0.3f}}, *PhysXUtils::GetDefaultMaterial())) {
        shape->setSimulationFilterData({0, 0, 0, PhysicsFilter::kGroupLevelStatic});
        shape->setQueryFilterData({0, 0, 0, 0});
    }
    PhysXUtils::GetScene()->addActor(*stand);
    const float at[3] = {x, 0.66f, z};
    DynamicObject* crate = DynamicObject::CreateFromSpecification("Media/Objects/Crate/Crate.spec", at, nullptr);
    if (!crate) {
        ADD_FAILURE() << "no crate";
        return out;
    }
    DynamicObject* list[] = {crate};
    if (!run.director->RequestHitDynamicObject(list, 1))
        ADD_FAILURE() << "the hit-object routine refused the crate";

    const auto* routine = static_cast<const Routine_Fighting*>(run.director->GetRoutine(RoutineKind::kHitDynamicObject));
    const auto hips = [&run] { return run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(); };
    const QMP::Vector3 hipsAtStart = hips();
    const auto towardsCrate = [&](const QMP::Vector3& p) {
        return (p.x - hipsAtStart.x) * forward.x + (p.z - hipsAtStart.z) * forward.z;
    };
    bool wasAttacking = false;
    float lastTowards = 0.0f;
    const QMP::Vector3 rest = fight->GetObjectPosition(crate);
    for (int i = 0; i < 400 && routine; ++i) {
        tavtest::StepWatching(run.game.Driver(), *run.tumbo, watch, 1);
        const QMP::Vector3 now = fight->GetObjectPosition(crate);
        out.crateMoved = std::max(out.crateMoved, (now - rest).magnitude());
        out.lowestHips = std::min(out.lowestHips, hips().y);
        const bool attacking = routine->GetAttackResult() == 0;
        if (out.moves.empty()) {
            const float towards = towardsCrate(hips());
            if (run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, FIGHTING_IDLE))
                out.stanceSteps += towards - lastTowards;
            lastTowards = towards;
            out.walked = out.walked || run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, WALKING) ||
                         run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, LOCOMOTION);
        }
        if (attacking && !wasAttacking) {
            if (out.moves.empty())
                out.approach = towardsCrate(hips());
            out.moves.push_back(routine->GetCurrentMove());
        }
        wasAttacking = attacking;
    }
    // Let the last attack close.
    for (int i = 0; i < 60 && routine && routine->GetAttackResult() == 0; ++i)
        tavtest::StepWatching(run.game.Driver(), *run.tumbo, watch, 1);
    out.attackEnds = g_attackEnds;
    out.targets = g_hitObjectTargets;
    out.sawAction = watch.Played(kPunch);

    GameListeners::Install();
    DynamicObject::Delete(crate);
    // The table leaves the scene before it is freed: the frames after let
    // the contact lists drop its touches with the Tumbo.
    PhysXUtils::GetScene()->removeActor(*stand);
    run.game.Driver().Step(4);
    stand->release();
    run.game.App().Terminate();
    return out;
}

void ExpectTheCrateKnockedOff(const CrateFight& fight)
{
    EXPECT_EQ(fight.targets, 1);
    EXPECT_TRUE(fight.sawAction);
    ASSERT_GE(fight.moves.size(), 1u);
    EXPECT_EQ(fight.attackEnds.size(), fight.moves.size());
    ASSERT_FALSE(fight.attackEnds.empty());
    EXPECT_TRUE(fight.attackEnds[0]) << "the first punch missed the crate";
    EXPECT_GT(fight.crateMoved, 0.5f) << "the crate was not knocked off the table";
    EXPECT_GT(fight.lowestHips, 0.3f) << "the Tumbo fell during the fight";
}

} // namespace

// A second game in the same process loads the punch-bag table again, into
// the storage the first game's table had: the fight strikes with the moves
// of the table loaded now, their names those the table holds, not strings
// left from the first game.
TEST(TumboMindGameTest, ASecondGameInTheProcessFightsWithTheMovesOfItsOwnTable)
{
    {
        RunningGame first;
        ASSERT_TRUE(first.Start());
        FightingWorld* fight = PlayerFightingWorld();
        ASSERT_NE(fight, nullptr);
        ASSERT_GT(fight->GetMoveCount(), 0);
        first.game.App().Terminate();
    }
    RunningGame second;
    ASSERT_TRUE(second.Start());
    FightingWorld* fight = PlayerFightingWorld();
    ASSERT_NE(fight, nullptr);
    ASSERT_EQ(fight->GetMoveCount(), static_cast<int32_t>(PunchBag::GetMoveCount()));
    for (int32_t i = 0; i < fight->GetMoveCount(); ++i) {
        const PunchBagMove* table = PunchBag::GetMove(static_cast<uint32_t>(i));
        EXPECT_STREQ(fight->GetMove(i)->name, table->name.CStr()) << "move " << i;
        EXPECT_STREQ(fight->GetMove(i)->unlockName, table->unlockableItemName.CStr()) << "move " << i;
    }
    second.game.App().Terminate();
}

// A crate on a table within the Tumbo's reach, handed to the hit-object
// routine: the Tumbo takes its stance and punches; the fist lands on the
// crate and knocks it off the table (the attack ends as a hit), and every
// attack ends with exactly one attack-ended event.
TEST(TumboMindGameTest, TheTumbosPunchKnocksACrateWithinReachAwayAndEveryAttackEndsOnce)
{
    const CrateFight fight = FightCrateOnTable(0.42f);
    ExpectTheCrateKnockedOff(fight);
}

// The crate out of reach: in its fighting stance the Tumbo shuffles up to it
// (it never walks) before the first punch, which knocks it off the table.
TEST(TumboMindGameTest, TheTumboStepsUpToACrateOutOfReachAndKnocksItAway)
{
    const CrateFight fight = FightCrateOnTable(1.3f);
    ExpectTheCrateKnockedOff(fight);
    EXPECT_GT(fight.approach, 0.5f) << "the Tumbo punched without coming closer";
    // The steps were the stance's shuffle, not the walk.
    EXPECT_GT(fight.stanceSteps, 0.5f) << "the approach was not made in the fighting stance";
    EXPECT_FALSE(fight.walked) << "the Tumbo walked up to the crate";
}

namespace {

int g_footstepMarks = 0;

void CountFootstep(MarkupEventCallbackData&, const AnimSampledEvent&)
{
    ++g_footstepMarks;
}

// What the world asks of the Tumbo reaches the Tumbo itself: an object
// thrown hard at it angers it (its face shows the anger) and, at full anger,
// sends it to hit the object; a push over time moves its body; a ball flying
// at it is watched and kept out of its senses until the ball goes.

QMP::Vector3 Hip(const Tumbo& tumbo)
{
    return tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition();
}

// The Tumbo's facing on the ground.
QMP::Vector3 Facing(const Tumbo& tumbo)
{
    const QMP::Vector3 f = tumbo.GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    const float length = std::hypot(f.x, f.z);
    return length > 0.0f ? QMP::Vector3(f.x / length, 0.0f, f.z / length, 0.0f) : QMP::Vector3(0, 0, 1, 0);
}

pp::RigidDynamic* Body(DynamicObject* object)
{
    pp::RigidActor* actor = object && object->GetPhysics() ? object->GetPhysics()->GetRootActor() : nullptr;
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
}

// Throws the object from `from` at the Tumbo's hips at `speed`.
void ThrowAtHips(RunningGame& run, DynamicObject* object, const QMP::Vector3& from, float speed)
{
    pp::RigidDynamic* body = Body(object);
    ASSERT_NE(body, nullptr);
    const QMP::Vector3 hip = Hip(*run.tumbo);
    const float dx = hip.x - from.x, dy = hip.y + 0.1f - from.y, dz = hip.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    body->setGlobalPose(pp::Transform{pp::Vec3{from.x, from.y, from.z}}, true);
    body->setLinearVelocity(pp::Vec3{dx / length * speed, dy / length * speed, dz / length * speed}, true);
}

// Throws the object from `from` in an arc that falls through `to`, at
// `horizontal` m/s across the ground.
void Lob(DynamicObject* object, const QMP::Vector3& from, const QMP::Vector3& to, float horizontal)
{
    pp::RigidDynamic* body = Body(object);
    ASSERT_NE(body, nullptr);
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float distance = std::hypot(dx, dz);
    const float t = distance / horizontal;
    const float g = PhysXUtils::GetGravityY();
    const float vy = (to.y - from.y - 0.5f * g * t * t) / t;
    body->setGlobalPose(pp::Transform{pp::Vec3{from.x, from.y, from.z}}, true);
    body->setLinearVelocity(pp::Vec3{dx / distance * horizontal, vy, dz / distance * horizontal}, true);
}

// The first shape of the object's root actor.
const pp::Shape* FirstShape(DynamicObject* object)
{
    pp::RigidDynamic* body = Body(object);
    pp::Shape* shape = nullptr;
    return body && body->getShapes(std::span<pp::Shape*>(&shape, 1)) == 1u ? shape : nullptr;
}

TEST(TumboMindGameTest, ACrateThrownHardAtTheTumboAngersItsFaceAndAtFullAngerItGoesToHitTheCrate)
{
    // A walk-on, which its measures were taken from: the one that ends just
    // right of the middle. On the walk-on from the side (kWalkOnStart) the
    // test begins once the walk's last turn is over, and the second crate
    // then never sets the Tumbo going for it.
    RunningGame run(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    EmotionManager_Tumbo& emotions = run.tumbo->GetEmotions();
    ASSERT_EQ(emotions.GetEmotionLevel(kEmotionAnger), 0.0f);
    const QMP::Vector3 hip = Hip(*run.tumbo);
    const QMP::Vector3 side(hip.x + 2.0f, hip.y + 0.2f, hip.z);
    const float at[3] = {side.x, side.y, side.z};
    DynamicObject* crate = DynamicObject::CreateFromSpecification("Media/Objects/Crate/Crate.spec", at, nullptr);
    ASSERT_NE(crate, nullptr);
    ThrowAtHips(run, crate, side, 8.0f);
    float angriest = 0.0f;
    bool faceAngry = false;
    for (int i = 0; i < 45; ++i) {
        run.game.Driver().Step(1);
        angriest = std::max(angriest, emotions.GetEmotionLevel(kEmotionAnger));
        faceAngry = faceAngry || emotions.GetCurrentEmotion() == kEmotionAnger;
    }
    // One blow: angered by its share, and the face shows anger.
    EXPECT_GE(angriest, 0.2f);
    EXPECT_LE(angriest, 1.0f);
    EXPECT_TRUE(faceAngry);
    // Not yet full: it does not go for the crate.
    EXPECT_NE(run.director->GetCurrentRoutineKind(), RoutineKind::kHitDynamicObject);

    // A crate angers the Tumbo when it strikes it: thrown again, less hard,
    // at the angry Tumbo once it stands idle again (the first blow may have
    // knocked it down), it goes to hit it. The crate is lobbed to strike the
    // hips in flight: thrown straight at them from two metres it falls short
    // and slides in slowly along the floor, and whether it bumps a foot
    // hard enough then hangs on how the get-up left the feet.
    // It is lobbed once the Tumbo stands still in its idle, both feet down:
    // met while still rising or on the step that settles its feet after the
    // get-up, the crate knocks it over, and the landing's experience may
    // bring a level's screen that stops the world before it goes for the
    // crate; which of these a run meets hangs on a few frames of the get-up.
    run.game.Driver().Step(90);
    // Half a second in its idle, upright, its navigator idle (no step under
    // way) and its root neither moving nor turning.
    int still = 0;
    QMP::Vector3 was = run.tumbo->GetRootPosition();
    QMP::Vector3 wasFacing = run.tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    for (int i = 0; i < 3600 && still < 30; ++i) {
        run.game.Driver().Step(1);
        const QMP::Vector3 at = run.tumbo->GetRootPosition();
        const QMP::Vector3 facing =
            run.tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        const bool moved = std::hypot(at.x - was.x, at.z - was.z) >= 0.002f ||
                           std::fabs(std::remainder(std::atan2(facing.x, facing.z) - std::atan2(wasFacing.x, wasFacing.z),
                                                     6.2831853f)) >= 0.0035f;
        const bool idle = run.director->GetCurrentRoutineKind() == RoutineKind::kIdle &&
                          (!navigator || navigator->GetState() == CharacterNavigator::kIdle);
        still = idle && !moved && tavtest::StandsUpright(*run.tumbo) ? still + 1 : 0;
        was = at;
        wasFacing = facing;
    }
    ASSERT_GE(still, 30) << "the Tumbo never stood still in its idle again";
    const QMP::Vector3 again = Hip(*run.tumbo);
    const QMP::Vector3 from(again.x - 2.0f, again.y + 0.2f, again.z);
    EmotionStimulus rage;
    rage.amount = 1.0f;
    emotions.ApplyStimulus(kEmotionAnger, rage);
    Lob(crate, from, QMP::Vector3(again.x, again.y + 0.1f, again.z), 5.0f);
    bool hitting = false;
    for (int i = 0; i < 900 && !hitting; ++i) {
        run.game.Driver().Step(1);
        hitting = run.director->GetCurrentRoutineKind() == RoutineKind::kHitDynamicObject;
    }
    ASSERT_TRUE(hitting);
    const AIRoutine* routine = run.director->GetRoutine(RoutineKind::kHitDynamicObject);
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(routine->GetTargetObject(), crate);
    run.director->RequestStopCurrentRoutine();
    run.game.Driver().Step(5);
    DynamicObject::Delete(crate);
    run.game.Driver().Step(2);
    run.game.App().Terminate();
}

// A crate against the frozen Tumbo, as the world's contacts report it: thrown
// hard at its hips (4 m/s) it knocks the statue over, the body coming down
// whole (its watched joints and hips keeping their distances from each
// other) and lying frozen; tossed softly at it from near by, it leaves the
// statue standing.
TEST(TumboMindGameTest, ACrateThrownHardAtTheFrozenTumboTopplesItWholeAndOneTossedSoftlyDoesNot)
{
    constexpr float kHeld = 0.05f; // metres two joints' distance may change as the statue falls
    struct Case {
        float away;  // m from the hips, level, where it is thrown from
        float speed; // m/s
        bool topples;
    };
    for (const Case& c : {Case{1.0f, 4.0f, true}, Case{0.55f, 0.4f, false}}) {
        SCOPED_TRACE(testing::Message() << "a crate at " << c.speed << " m/s");
        RunningGame run;
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo));
        ASSERT_TRUE(Freeze(run)) << "the freeze never took the Tumbo";
        run.game.Driver().Step(30);
        ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo)) << "the frozen Tumbo fell over by itself";
        auto shape = [&]() {
            std::vector<QMP::Vector3> at = FromTheHips(*run.tumbo);
            at.emplace_back(0.0f, 0.0f, 0.0f);
            std::vector<float> out;
            for (size_t a = 0; a < at.size(); ++a)
                for (size_t b = a + 1; b < at.size(); ++b)
                    out.push_back(Distance(at[a], at[b]));
            return out;
        };
        const std::vector<float> pose = shape();
        const QMP::Vector3 hip = Hip(*run.tumbo);
        const QMP::Vector3 side(hip.x + c.away, hip.y + 0.2f, hip.z);
        const float from[3] = {side.x, side.y, side.z};
        DynamicObject* crate = DynamicObject::CreateFromSpecification("Media/Objects/Crate/Crate.spec", from, nullptr);
        ASSERT_NE(crate, nullptr);
        ThrowAtHips(run, crate, side, c.speed);
        float worst = 0.0f;
        float tilt = 0.0f;
        for (int i = 0; i < 180; ++i) {
            run.game.Driver().Step(1);
            const std::vector<float> now = shape();
            for (size_t j = 0; j < now.size(); ++j)
                worst = std::max(worst, std::fabs(now[j] - pose[j]));
            tilt = std::max(tilt, tavtest::TiltDegrees(*run.tumbo));
        }
        const Tumbo::StatuePush push = run.tumbo->GetLastStatuePush();
        std::printf("a crate at %.1f m/s: push %.2f N s (tips at %.2f N s); the hips at %.2f m, leaning %.0f degrees "
                    "(most %.0f), the joints' distances off by %.3f m at most\n",
                    double(c.speed), double(push.impulse), double(push.tipping), double(tavtest::HipHeight(*run.tumbo)),
                    double(tavtest::TiltDegrees(*run.tumbo)), double(tilt), double(worst));
        EXPECT_TRUE(tavtest::Plays(*run.tumbo, kFrozen)) << "the crate thawed the Tumbo";
        EXPECT_LT(worst, kHeld) << "the statue bent";
        if (c.topples) {
            EXPECT_LT(tavtest::HipHeight(*run.tumbo), 0.25f) << "the statue did not come down";
            EXPECT_GT(tavtest::TiltDegrees(*run.tumbo), 60.0f) << "the statue does not lie";
        } else {
            EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo)) << "a soft toss toppled the statue";
            EXPECT_LT(tilt, 10.0f);
        }
        DynamicObject::Delete(crate);
        run.game.Driver().Step(2);
        run.game.App().Terminate();
    }
}

TEST(TumboMindGameTest, APushOverTimeMovesTheTumbosBodyAlongItAndABrokenPushIsRefused)
{
    RunningGame run;
    ASSERT_TRUE(run.Start());
    ProjectileTarget* target = ProjectileComponent::GetWorldTarget();
    ASSERT_NE(target, nullptr);
    const uint32_t queued = run.tumbo->GetQueuedImpulseCount();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    target->ApplyImpulseOverTime(QMP::Vector3(nan, 0.0f, 0.0f), 3.0f, 3.0f, -1);
    target->ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), nan, 3.0f, -1);
    EXPECT_EQ(run.tumbo->GetQueuedImpulseCount(), queued);
    // Sideways to the way it faces.
    const QMP::Vector3 facing = Facing(*run.tumbo);
    const QMP::Vector3 across(facing.z, 0.0f, -facing.x, 0.0f);
    const QMP::Vector3 before = Hip(*run.tumbo);
    target->ApplyImpulseOverTime(across, 3.0f, 3.0f, -1);
    EXPECT_EQ(run.tumbo->GetQueuedImpulseCount(), queued + 1);
    float along = 0.0f;
    for (int i = 0; i < 40; ++i) {
        run.game.Driver().Step(1);
        const QMP::Vector3 now = Hip(*run.tumbo);
        along = std::max(along, (now.x - before.x) * across.x + (now.z - before.z) * across.z);
    }
    // Pushed a good way along the push; the push has run its course.
    EXPECT_GT(along, 0.3f);
    run.game.Driver().Step(40);
    EXPECT_EQ(run.tumbo->GetQueuedImpulseCount(), queued);
    run.game.App().Terminate();
}

TEST(TumboMindGameTest, ABallFlyingAtTheTumboIsWatchedAndKeptOutOfItsSensesUntilItGoes)
{
    RunningGame run;
    ASSERT_TRUE(run.Start());
    InterestDirector_Tumbo& interests = run.tumbo->GetInterests();
    const int32_t standing = interests.GetCount();
    const QMP::Vector3 hip = Hip(*run.tumbo);
    const QMP::Vector3 facing = Facing(*run.tumbo);
    // Lobbed from 3.5 m in front of it: the walk-on leaves the Tumbo facing
    // the camera a few metres from the courtyard's front, and a ball set
    // down beyond that starts in the front wall and is pushed out of it.
    const QMP::Vector3 from(hip.x + facing.x * 3.5f, hip.y + 0.6f, hip.z + facing.z * 3.5f);
    const float at[3] = {from.x, from.y, from.z};
    DynamicObject* ball =
        DynamicObject::CreateFromSpecification("Media/Objects/Fluff/Ball/TennisBall/TennisBall.spec", at, nullptr);
    ASSERT_NE(ball, nullptr);
    const pp::Shape* shape = FirstShape(ball);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->queryFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    const QMP::Vector3 root = run.tumbo->GetRootPosition();
    Lob(ball, from, QMP::Vector3(root.x, root.y + 1.0f, root.z), 5.0f);
    auto* component = new ProjectileComponent(ball, nullptr, QMP::Vector3(0.0f, 1.0f, 0.0f));
    // Its interest is the Tumbo's; the radar ignores it and it cannot be
    // grabbed while it flies.
    EXPECT_EQ(interests.GetCount(), standing + 1);
    EXPECT_NE(shape->queryFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    EXPECT_NE(shape->simulationFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    bool watched = false;
    for (int i = 0; i < 60 && !watched; ++i) {
        run.game.Driver().Step(1);
        const Interest* current = interests.GetCurrentInterest();
        watched = current && current->GetType() == kInterestProjectile && current->GetSubject() == component;
    }
    EXPECT_TRUE(watched) << "the Tumbo never looked at the ball";
    // Its head turned to the ball: the head target lies toward it.
    const QMP::Vector3 head = interests.GetHeadTarget();
    const QMP::Vector3 now = Hip(*run.tumbo);
    EXPECT_GT((head.x - now.x) * facing.x + (head.z - now.z) * facing.z, 0.0f);
    delete component;
    EXPECT_EQ(interests.GetCount(), standing);
    EXPECT_EQ(shape->queryFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    EXPECT_EQ(shape->simulationFilterData().word0 & TumboRadar::kContactIgnoreBit, 0u);
    DynamicObject::Delete(ball);
    run.game.Driver().Step(2);
    run.game.App().Terminate();
}

// A ball in flight lies beside the Tumbo's hips: its radar leaves it out of
// the things near the body, so the body is not stiffened for it; once the
// ball's flight is over (its component goes), the same ball asks for the
// stiffened drive.
TEST(TumboMindGameTest, ABallInFlightBesideTheTumboIsLeftOutOfItsSensesUntilItsFlightEnds)
{
    RunningGame run;
    ASSERT_TRUE(run.Start());
    kinetratesting::NetworkWatch watch;
    const QMP::Vector3 hip = Hip(*run.tumbo);
    const float at[3] = {hip.x + 0.6f, hip.y + 0.2f, hip.z};
    DynamicObject* ball =
        DynamicObject::CreateFromSpecification("Media/Objects/Fluff/Ball/TennisBall/TennisBall.spec", at, nullptr);
    ASSERT_NE(ball, nullptr);
    auto* component = new ProjectileComponent(ball, nullptr, QMP::Vector3(0.0f, 1.0f, 0.0f));
    tavtest::StepWatching(run.game.Driver(), *run.tumbo, watch, 60);
    EXPECT_FALSE(watch.Played(kSoftKeyframed));
    delete component;
    tavtest::StepWatching(run.game.Driver(), *run.tumbo, watch, 60);
    EXPECT_TRUE(watch.Played(kSoftKeyframed));
    DynamicObject::Delete(ball);
    run.game.Driver().Step(2);
    run.game.App().Terminate();
}

} // namespace

// The walk's footstep marks reach the Tumbo's entity as it walks across the
// courtyard, and the footstep sounds.
TEST(TumboMindGameTest, TheWalkingTumbosFootstepsSound)
{
    RunningGame run;
    ASSERT_TRUE(run.Start());
    AnimNetworkInstance* network = run.tumbo->GetNetworkInstance();
    ASSERT_NE(network, nullptr);
    AnimEventFilter filter;
    filter.Set(TumboAudio::kMarkupEventType, 201);
    g_footstepMarks = 0;
    MarkupEventCallbackData* counter = network->GetMarkupCallbacks().Add(filter, CountFootstep, nullptr);
    ASSERT_NE(counter, nullptr);
    ObjectAudio* sounds = &CharacterEntity::GetWorldEntity()->GetAudio();
    const QMP::Vector3 start = run.tumbo->GetRootPosition();
    const QMP::Vector3 destination(start.x - 1.8f, 0.0f, start.z - 0.3f, 0.0f);
    const float across = std::hypot(1.8f, 0.3f);
    run.director->RequestMoveTo(destination, QMP::Vector3(-1.8f / across, 0.0f, -0.3f / across, 0.0f), false, 0.0f,
                                0.0f);
    bool walked = false;
    bool sounded = false;
    for (int frame = 0; frame < 600; ++frame) {
        run.game.Driver().Step(1);
        walked = walked || network->HasFlag(AnimNetworkInstance::kMainFlags, LOCOMOTION);
        sounded = sounded || ObjectAudio::HasActiveEvent(sounds, TavHashId("Footstep"));
        if (walked && network->HasFlag(AnimNetworkInstance::kMainFlags, IDLE))
            break;
    }
    EXPECT_TRUE(walked);
    // Two steps a walk cycle over nearly two metres.
    EXPECT_GE(g_footstepMarks, 3);
    EXPECT_TRUE(sounded);
    MarkupEventCallbackList::Remove(counter);
    run.game.App().Terminate();
}

// The standee the angry Tumbo punches when only the animals are about is one
// of the world's objects: its object file is listed, and it stands as a
// hittable board.
TEST(TumboMindGameTest, TheAngryTumbosStandeeIsAHittableBoard)
{
    RunningGame run;
    ASSERT_TRUE(run.Start());
    const char* path = "Media/Objects/Fluff/Standee/Tumbo/StandeeTumbo.spec";
    ASSERT_NE(DynamicObjectSpecification::GetSpecification(path), nullptr);
    const QMP::Vector3 root = run.tumbo->GetRootPosition();
    const float at[3] = {root.x + 1.5f, 0.6f, root.z + 1.0f};
    DynamicObject* standee = DynamicObject::CreateFromSpecification(path, at, nullptr);
    ASSERT_NE(standee, nullptr);
    ASSERT_NE(standee->GetHittableObject(), nullptr);
    run.game.Driver().Step(30);
    // It lands on the courtyard's floor, standing on its edge or lying flat.
    const QMP::Vector3 rest = PlayerFightingWorld()->GetObjectPosition(standee);
    EXPECT_LT(rest.y, 0.6f);
    EXPECT_GT(rest.y, 0.0f);
    DynamicObject::Delete(standee);
    run.game.Driver().Step(4);
    run.game.App().Terminate();
}
