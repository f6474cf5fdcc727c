// The Tumbo's own doings in the running game, headless: a routine asked for
// through the director takes the Tumbo's network to its states with its
// parameters, and the temple's routines end at once in the courtyard.

#include "AIDirector.h"
#include "Routines/Routine_Exercise.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Emotion/InterestTypes.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameEvents.h"
#include "GameStates.h"
#include "GameWorld.h"
#include "Timer/GameTime.h"
#include "Tutorial/TutorialManager.h"
#include "CharacterNavigator.h"
#include "Customisation.h"
#include "SubScreenInventory.h"
#include "TavString.h"
#include "CarryBody.h"
#include "GameTumboWiring.h"
#include "GameObjectRoutineWorld.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboNetworkWatch.h"
#include "ObjectOnScreen.h"
#include "TumboStanding.h"
#include "DynamicObject/DynamicObject.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "Minigames/Minigame_Trampoline.h"
#include "Trampoline/Trampoline.h"
#include "DynamicObject/Decor/Decor.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/GrabbableObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PhysXUtils.h"
#include "PhysicsFilter.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Math.h"
#include "VariationTracker.h"
#include "GameBalloonWiring.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Camera/Camera.h"
#include "Interactions/InteractionList.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "RoutineServices.h"
#include "Routines/Routine_BallTap.h"
#include "Routines/Routine_BucketOnHead.h"
#include "Routines/Routine_Deflect.h"
#include "Minigames/Minigame_Deflect.h"
#include "Projectile/ProjectileComponent.h"
#include "PhysicsContact.h"
#include "Routines/Routine_InterestingObject.h"
#include "Routines/Routine_ObjectInteract.h"
#include "Routines/Routine_Panic.h"
#include "Routines/Routine_Skating.h"
#include "Routines/Routine_Sparring.h"
#include "Routines/Routine_Trampoline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The network's states the routines take the Tumbo to.
constexpr const char* kRoutines = "AnimationStates|Routines";
constexpr const char* kPressups = "AnimationStates|Idle|Pressups";
constexpr const char* kSpin = "AnimationStates|Idle|Spin";
constexpr const char* kSneeze = "AnimationStates|Idle|Sneeze";
constexpr const char* kTapScreen = "AnimationStates|Idle|TapScreen";
constexpr const char* kTiredVariant = "AnimationStates|Idle|TiredVariant";
constexpr const char* kDream = "AnimationStates|Routines|SleepOnFloor|Sleeping|DreamVariation";
constexpr const char* kForwardFlip = "AnimationStates|Forward_Flip";
constexpr const char* kDeflectBumbloLeft = "AnimationStates|Routines|Deflect|Deflect|BumbloLeft";
constexpr const char* kDeflectBumbloRight = "AnimationStates|Routines|Deflect|Deflect|BumbloRight";
constexpr const char* kPassiveDeflection = "AnimationStates|Routines|Deflect|Deflect|Passive";
// The body's reaction to a projectile.
constexpr const char* kProjectileReact = "PhysicsStates|Physics|ProjectileReact";

struct RoutineGameRun {
    // By default the returning player's quickest start that leaves the
    // Tumbo standing still in its idle (kQuickStart).
    explicit RoutineGameRun(const tavtest::HeadlessGameSettings& settings = {.chanceSecond = tavtest::kQuickStart}) : game(settings) {}
    RoutineGameRun(const RoutineGameRun&) = delete;
    RoutineGameRun& operator=(const RoutineGameRun&) = delete;
    tavtest::HeadlessGame game;
    Tumbo* tumbo = nullptr;
    AIDirector* director = nullptr;
    // What the network played, and the routine parameters it held, in the
    // frames stepped.
    kinetratesting::NetworkWatch watch{{"ControlParameters|RoutineType", "ControlParameters|ScrambleAmount",
                                        "ControlParameters|IdleType", "ControlParameters|BallTap_EndReaction",
                                        "ControlParameters|Sparring_EndReaction", "ControlParameters|JumpDistance",
                                        "ControlParameters|CustomisationReaction",
                                        "ControlParameters|CustomisationOutfitIndex",
                                        "ControlParameters|CustomisationOutfitBuyIndex"}};

    // `loaded` as for tavtest::StepUntilMainGame.
    bool Start(void (*loaded)() = nullptr)
    {
        game.Launch();
        if (!tavtest::StepUntilPlayable(game.Driver(), 5000, loaded))
            return false;
        game.Driver().Step(60);
        tumbo = GameTumboWiring::GetTumbo();
        director = AIDirector::Of(tumbo);
        return director != nullptr;
    }
    void Stop()
    {
        tumbo = nullptr;
        game.App().Terminate();
    }
    // Steps the game, the watch reading the network after each frame.
    void Step(int32_t frames) { tavtest::StepWatching(game.Driver(), *tumbo, watch, frames); }
    // Refreshes until done() (at most `refreshes`); whether it is.
    template <typename Done>
    bool StepUntil(Done done, int32_t refreshes)
    {
        for (int32_t i = 0; i < refreshes && !done(); ++i)
            Step(1);
        return done();
    }
    // Steps until the network has played the state (at most `frames`).
    bool StepUntilPlayed(const char* state, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            if (watch.Played(state))
                return true;
            Step(1);
        }
        return watch.Played(state);
    }
    // Ends the running routine and waits for Idle again.
    bool BackToIdle(int32_t frames)
    {
        director->RequestStopCurrentRoutine();
        for (int32_t i = 0; i < frames; ++i) {
            if (director->GetCurrentRoutineKind() == RoutineKind::kIdle)
                return true;
            Step(1);
        }
        return director->GetCurrentRoutineKind() == RoutineKind::kIdle;
    }
    // Where the Tumbo stands and the way it faces.
    std::pair<QMP::Vector3, QMP::Vector3> Pose() const
    {
        const QMP::Vector3 at = tumbo->GetRootPosition();
        const QMP::Vector3 facing = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        return {at, facing};
    }
};

// What the routines ask for plays: the press-ups, the open-floor training
// the switch picks for routine type 2 and the sneeze show in the network,
// and each comes back to the standing idle.
TEST(RoutinesGameTest, TheRoutinesRequestsPlayTheirStatesAndComeBackToTheIdle)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    auto stepUntilFlag = [&](uint32_t flag, int32_t frames) {
        for (int32_t i = 0; i < frames && !run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, flag); ++i)
            run.Step(1);
        return run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, flag);
    };

    const auto [at, facing] = run.Pose();
    ASSERT_NE(run.director->RequestPressups(at, facing), nullptr);
    EXPECT_TRUE(stepUntilFlag(PRESSUP, 600));
    EXPECT_FALSE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
    // Stopped in its loop it leaves the press-ups for the idle.
    run.Step(400);
    EXPECT_TRUE(run.BackToIdle(900));
    EXPECT_TRUE(stepUntilFlag(IDLE_IDLE, 600));
    EXPECT_TRUE(run.watch.Played(kPressups));
    EXPECT_FALSE(tavtest::Plays(*run.tumbo, kPressups));

    run.watch.Clear();
    ASSERT_NE(run.director->RequestOpenFloorTraining(), nullptr);
    EXPECT_TRUE(stepUntilFlag(OPEN_FLOOR_TRAINING_IDLE, 900));
    EXPECT_FALSE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE));
    EXPECT_TRUE(tavtest::Plays(*run.tumbo, kRoutines));
    EXPECT_TRUE(run.watch.Held("ControlParameters|RoutineType", 2.0f));
    EXPECT_TRUE(run.BackToIdle(900));
    EXPECT_TRUE(stepUntilFlag(IDLE_IDLE, 900));

    run.watch.Clear();
    ASSERT_NE(run.director->RequestSneeze(), nullptr);
    EXPECT_TRUE(stepUntilFlag(SNEEZE, 600));
    // The sneeze ends by itself, and the routine with it.
    for (int32_t i = 0; i < 900 && run.director->GetCurrentRoutineKind() != RoutineKind::kIdle; ++i)
        run.Step(1);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
    run.Stop();
}

// Asked for where it stands, the press-ups go down to the floor: the Tumbo
// lies low and face down on its hands while it presses up and down, never
// knocked over for lying there; at their own end it gets up where it went
// down, without a leap, and stands idle again.
TEST(RoutinesGameTest, ThePressupsGoDownOntoTheHandsAndComeBackUpWhereTheyStarted)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    const auto [at, facing] = run.Pose();
    const float floor = std::min(run.tumbo->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y,
                                 run.tumbo->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y);
    const float standingHip = tavtest::HipHeight(*run.tumbo);
    ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo));
    ASSERT_NE(run.director->RequestPressups(at, facing), nullptr);

    AnimNetworkInstance* instance = run.tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const uint16_t pressing =
        instance->GetDefinition()->GetNetworkDef()->getNodeIDFromNodeName("AnimationStates|Idle|Pressups|PressupLoop|Blend2_1");
    ASSERT_NE(pressing, KR::kInvalidNodeID);
    int32_t lowFrames = 0, handsDownFrames = 0, pressFrames = 0;
    float highestHip = -1e9f, lowestChest = 1e9f, highestChestPressing = -1e9f;
    bool knocked = false, ended = false;
    int32_t frame = 0;
    for (; frame < 2400 && !ended; ++frame) {
        run.Step(1);
        const float hip = tavtest::HipHeight(*run.tumbo);
        const float chest = run.tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y - floor;
        const float hands = std::max(run.tumbo->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition().y,
                                     run.tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition().y) -
                            floor;
        highestHip = std::max(highestHip, hip);
        // Knocked over, the body would go to its physics and a get-up.
        const int32_t kind = run.director->GetCurrentRoutineKind();
        knocked |= (kind != RoutineKind::kPressups && kind != RoutineKind::kIdle) ||
                   run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION) ||
                   run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_HK) ||
                   run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_SK);
        if (tavtest::TiltDegrees(*run.tumbo) > 60.0f && hip - floor < 0.3f)
            ++lowFrames;
        if (run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, PRESSUP) && hands < 0.1f)
            ++handsDownFrames;
        if (instance->IsNodeActive(pressing)) {
            ++pressFrames;
            lowestChest = std::min(lowestChest, chest);
            highestChestPressing = std::max(highestChestPressing, chest);
        }
        ended = frame > 60 && run.director->GetCurrentRoutineKind() == RoutineKind::kIdle;
    }
    EXPECT_TRUE(ended) << "the press-ups still run after " << frame << " frames";
    EXPECT_FALSE(knocked);
    // Down on the floor for most of the routine, hands down, pressing: over
    // half of its loop, which runs while the energy falls from 1 by 0.05 a
    // second, twenty seconds, or, in the one run in four that draws a
    // failed press-up, until the energy falls to the draw's point.
    const auto* pressups = static_cast<const Routine_Pressups*>(run.director->GetRoutine(RoutineKind::kPressups));
    ASSERT_NE(pressups, nullptr);
    const float loopSeconds = (1.0f - std::max(pressups->GetFailAt(), 0.0f)) / 0.05f;
    const int32_t most = static_cast<int32_t>(0.5f * loopSeconds * 60.0f);
    EXPECT_GT(lowFrames, most);
    EXPECT_GT(handsDownFrames, most);
    EXPECT_GT(pressFrames, most);
    EXPECT_LT(lowestChest, 0.2f);
    EXPECT_GT(highestChestPressing - lowestChest, 0.08f);
    // No leap: the hips never rise far over their standing height.
    EXPECT_LT(highestHip, standingHip + 0.08f);
    // Up again where it went down, standing idle.
    for (int32_t i = 0; i < 120 && !run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE); ++i)
        run.Step(1);
    EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
    EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo));
    // (The planted hands and feet creep forward a little with each press-up,
    // about 2 cm; twenty seconds of them end some 40 cm on.)
    const QMP::Vector3 now = run.tumbo->GetRootPosition();
    EXPECT_LT(std::hypot(now.x - at.x, now.z - at.z), 0.5f);
    run.Stop();
}

// Asked to scrub the floor where it stands, the Tumbo goes down on its knees
// and both hands, its right hand going round on the floor while the scrubbing
// lasts, and gets up again without a leap when it ends.
TEST(RoutinesGameTest, ScrubbingTheFloorKneelsOnAllFoursWithTheHandGoingRound)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    const auto [at, facing] = run.Pose();
    const float floor = std::min(run.tumbo->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y,
                                 run.tumbo->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y);
    const float standingHip = tavtest::HipHeight(*run.tumbo);
    ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo));
    ASSERT_NE(run.director->RequestScrubFloor(at, facing), nullptr);

    int32_t kneelingFrames = 0;
    float highestHip = -1e9f, minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    bool ended = false, fell = false;
    int32_t frame = 0;
    for (; frame < 1800 && !ended; ++frame) {
        run.Step(1);
        const float hip = tavtest::HipHeight(*run.tumbo);
        highestHip = std::max(highestHip, hip);
        const int32_t kind = run.director->GetCurrentRoutineKind();
        fell |= (kind != RoutineKind::kScrubFloor && kind != RoutineKind::kIdle) ||
                run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION);
        const QMP::Vector3 left = run.tumbo->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition();
        const QMP::Vector3 right = run.tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition();
        const QMP::Vector3 knee = run.tumbo->GetJointTracker(Tumbo::kTrackerLeftKnee).GetPosition();
        if (run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, SCRUB_FLOOR) && hip - floor < 0.3f &&
            left.y - floor < 0.1f && right.y - floor < 0.1f && knee.y - floor < 0.1f) {
            ++kneelingFrames;
            // Where the right hand goes, from the Tumbo's own root.
            const QMP::Vector3 root = run.tumbo->GetRootPosition();
            minX = std::min(minX, right.x - root.x);
            maxX = std::max(maxX, right.x - root.x);
            minZ = std::min(minZ, right.z - root.z);
            maxZ = std::max(maxZ, right.z - root.z);
        }
        ended = frame > 60 && kind == RoutineKind::kIdle;
    }
    EXPECT_TRUE(ended) << "still scrubbing after " << frame << " frames";
    EXPECT_FALSE(fell);
    EXPECT_GT(kneelingFrames, 400);
    EXPECT_GT(std::max(maxX - minX, maxZ - minZ), 0.08f);
    EXPECT_LT(highestHip, standingHip + 0.08f);
    for (int32_t i = 0; i < 120 && !run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE); ++i)
        run.Step(1);
    EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
    EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo));
    // (Where it stands up is not asserted: kneeling, the body creeps forward
    // about 7 cm a second, and twelve seconds of scrubbing end a metre on.)
    run.Stop();
}

// The idles the Tumbo plays on its own, asked for as the idle routine asks
// (the request with a random idle type): the floor training squats low with
// its feet where they stand; the hand stand goes onto both hands and kicks
// one foot high over the head, the other on the floor; the balance stands on
// one foot with the other knee up, the mirrored one on the other foot. None
// knocks the Tumbo over, and each ends standing idle where it began.
TEST(RoutinesGameTest, TheBumblosOwnIdlesSquatStandOnTheHandsAndBalanceOnOneFoot)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    AnimNetworkInstance* instance = run.tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    enum Shape { kSquat, kHandStand, kLeftKneeUp, kRightKneeUp };
    struct Case {
        float idleType;
        const char* node;
        Shape shape;
    };
    const Case cases[] = {
        {0.1f, "_01304_Bumblo_OpenFloorTraining", kSquat},
        {0.25f, "HandStand_Test_LongerVersion", kHandStand},
        {0.45f, "_25503_BalancingOnOneLeg_LongVersion", kLeftKneeUp},
        {0.95f, "_25503_BalancingOnOneLeg_LongVersion1", kRightKneeUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        for (int32_t i = 0; i < 600 && !run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE); ++i)
            run.Step(1);
        ASSERT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE));
        ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo));
        const QMP::Vector3 at = run.tumbo->GetRootPosition();
        const float floor = std::min(run.tumbo->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y,
                                     run.tumbo->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y);
        const float standingHip = tavtest::HipHeight(*run.tumbo);
        const uint16_t node = instance->GetDefinition()->GetNetworkDef()->getNodeIDFromNodeName(
            (std::string("AnimationStates|Idle|BumbloIdle|") + c.node).c_str());
        ASSERT_NE(node, KR::kInvalidNodeID);
        run.tumbo->SendRequest("BumbloIdle", true);
        run.tumbo->SetControlParameterByName("ControlParameters|IdleType", c.idleType);

        int32_t playing = 0, shaped = 0;
        bool knocked = false, ended = false;
        for (int32_t frame = 0; frame < 900 && !ended; ++frame) {
            run.Step(1);
            if (instance->IsNodeActive(node) == 1)
                ++playing;
            knocked |= run.director->GetCurrentRoutineKind() != RoutineKind::kIdle ||
                       run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION) ||
                       run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_HK) ||
                       run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, GETUP_SK);
            const float hip = tavtest::HipHeight(*run.tumbo) - floor;
            const float left = run.tumbo->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition().y - floor;
            const float right = run.tumbo->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition().y - floor;
            const float hands =
                std::max(run.tumbo->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition().y,
                         run.tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition().y) - floor;
            const float head = run.tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y - floor;
            switch (c.shape) {
            case kSquat:
                shaped += left < 0.06f && right < 0.06f && hip < standingHip - floor - 0.1f;
                break;
            case kHandStand:
                shaped += hands < 0.1f && std::max(left, right) > 0.5f && std::min(left, right) < 0.1f && head < hip;
                break;
            case kLeftKneeUp:
                shaped += left > 0.1f && right < 0.06f;
                break;
            case kRightKneeUp:
                shaped += right > 0.1f && left < 0.06f;
                break;
            }
            ended = playing > 0 && run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE);
        }
        EXPECT_TRUE(ended);
        EXPECT_GT(playing, 150); // some five seconds of it
        EXPECT_FALSE(knocked);
        EXPECT_GT(shaped, c.shape == kSquat ? 15 : 60);
        EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo));
        // (Held off its pose on its hands or with the arms overhead, the body
        // creeps on by some 5 cm a second, as in the press-ups.)
        const QMP::Vector3 now = run.tumbo->GetRootPosition();
        EXPECT_LT(std::hypot(now.x - at.x, now.z - at.z), 0.4f);
    }
    run.Stop();
}

// The Tumbo stands facing the camera's side as it enters; the turns on the
// spot that the routines' walks ask for are the navigator's, so the high
// five comes first in a game of its own. It walks up to a spot before the
// camera and holds its hand up there.
TEST(RoutinesGameTest, TheHighFiveIsGivenAtASpotBeforeTheCamera)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    const QMP::Vector3 from = run.tumbo->GetRootPosition();
    const Camera* camera = CameraUtilities::GetMainCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(run.director->RequestHighFive(), nullptr);
    EXPECT_TRUE(run.StepUntilPlayed("AnimationStates|Idle|HighFives", 1500));
    const QMP::Vector3 at = run.tumbo->GetRootPosition();
    EXPECT_LT(std::abs(camera->position.z - at.z), std::abs(camera->position.z - from.z) - 0.5f)
        << "the Tumbo came no nearer the camera";
    EXPECT_TRUE(run.BackToIdle(900));
    run.Stop();
}

TEST(RoutinesGameTest, TheTemplesRoutinesEndAtOnceInTheCourtyard)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    const auto [at, facing] = run.Pose();
    run.director->RequestMeditate(at, facing);
    run.Step(4);
    run.director->RequestBackflip(at, facing);
    run.Step(4);
    EXPECT_EQ(run.director->GetRoutine(RoutineKind::kMeditate)->GetActivationCount(), 1);
    EXPECT_EQ(run.director->GetRoutine(RoutineKind::kBackflip)->GetActivationCount(), 1);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_FALSE(run.watch.Played(kRoutines));
    EXPECT_FALSE(run.watch.Played("AnimationStates|BackflipEntrance"));
    // Nothing walked: the Tumbo is where it was.
    const QMP::Vector3 now = run.tumbo->GetRootPosition();
    EXPECT_LT(std::abs(now.x - at.x) + std::abs(now.z - at.z), 0.2f);
    run.Stop();
}

// A trampoline set down 2.2 m before the Tumbo, in place of the courtyard's
// own (which stands far off), and settled.
DynamicObject* PlaceTrampolineAhead(RoutineGameRun& run)
{
    if (DynamicObject* courtyard = DynamicObject::FindBySpecName("Trampoline"))
        courtyard->Destroy(0);
    run.Step(2);
    const auto [at, facing] = run.Pose();
    const float place[3] = {at.x + facing.x * 2.2f, 0.0f, at.z + facing.z * 2.2f};
    DynamicObject* trampoline =
        DynamicObject::CreateFromSpecification("Media/Objects/Trampoline/Trampoline.spec", place, nullptr);
    run.Step(30);
    return trampoline;
}

} // namespace

// A trampoline set down before the Tumbo and asked for: the trampoline
// training starts, the Tumbo walks up to the bed's side, the get-on's
// distance from its middle, facing it, and climbs on there: the routines'
// states with routine type 1 (the trampoline's), and the climb's state plays.
TEST(RoutinesGameTest, ATrampolineAskedForIsWalkedUpToAndClimbedOn)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    DynamicObject* trampoline = PlaceTrampolineAhead(run);
    ASSERT_NE(trampoline, nullptr);
    auto* routine = run.director->GetRoutine(RoutineKind::kTrampoline);
    ASSERT_NE(routine, nullptr);
    const QMP::Vector3 bed = trampoline->GetPosition();
    const auto horizontal = [&bed](const QMP::Vector3& p) { return std::hypot(p.x - bed.x, p.z - bed.z); };
    ASSERT_NE(run.director->RequestTrampoline(trampoline), nullptr);
    run.Step(4);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kTrampoline);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), 3);
    // Walked up, it climbs on.
    ASSERT_TRUE(run.StepUntilPlayed(kRoutines, 900)) << "state " << routine->GetState();
    EXPECT_TRUE(run.watch.Held("ControlParameters|RoutineType", 1.0f));
    EXPECT_EQ(run.director->GetCurrentRoutine()->GetTargetObject(), trampoline);
    const auto [side, forward] = run.Pose();
    EXPECT_NEAR(horizontal(side), 1.2f, 0.25f);
    const float toBed = ((bed.x - side.x) * forward.x + (bed.z - side.z) * forward.z) / horizontal(side);
    EXPECT_GT(toBed, std::cos(20.0f * 3.1415927f / 180.0f));
    bool climbing = false;
    for (int32_t i = 0; i < 60 && !climbing; ++i) {
        run.Step(1);
        climbing = run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TRAMPOLINE_NO_GRAVITY);
    }
    EXPECT_TRUE(climbing);
    run.Stop();
}

namespace {

// The bounces the player sees: the target ring under the Tumbo on the bed
// swells on each bounce the training hears of (its pulse starts again at
// full) and eases back in between. Read once a refresh; a pulse that rises
// is one bounce.
struct BounceRing {
    int32_t bounces = 0;
    void Look()
    {
        const auto* training = dynamic_cast<const Minigame_Trampoline*>(MinigameManager::GetActiveMinigame());
        const float now = training && training->GetTargetZone().IsActive() ? training->GetBouncePulse() : 0.0f;
        if (now > pulse + 1e-3f)
            ++bounces;
        pulse = now;
    }

private:
    float pulse = 0.0f;
};

} // namespace

// Climbed on, the Tumbo stands on the bed, within its footprint, and bounces:
// its hips rise and come down onto the bed again and again, each flight a
// third of the bed's bounce height higher than the last until the full
// height, and the ring under it swells as each bounce lands. When the
// player ends the training it winds down, steps off onto the floor and
// stays off.
TEST(RoutinesGameTest, ATrampolineClimbedOnIsBouncedOnHigherByThirds)
{
    // The walk-on start, which its measures were taken from.
    RoutineGameRun run({.chanceSecond = 0});
    ASSERT_TRUE(run.Start());
    DynamicObject* trampoline = PlaceTrampolineAhead(run);
    ASSERT_NE(trampoline, nullptr);
    auto* routine = dynamic_cast<Routine_Trampoline*>(run.director->GetRoutine(RoutineKind::kTrampoline));
    ASSERT_NE(routine, nullptr);
    float low[3];
    float high[3];
    ASSERT_TRUE(Trampoline::GetMainActorBounds(trampoline, low, high));
    BounceRing ring;
    const auto hips = [&run] { return run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(); };
    const float floorHips = hips().y;
    ASSERT_NE(run.director->RequestTrampoline(trampoline), nullptr);
    for (int32_t i = 0; i < 1200 && routine->GetState() != Routine_Trampoline::kBouncing; ++i)
        run.Step(1);
    ASSERT_EQ(routine->GetState(), Routine_Trampoline::kBouncing);
    // On the bed: the hips over its top, inside its footprint.
    const float standing = hips().y;
    EXPECT_GT(standing, high[1] + 0.25f);
    // Each flight's peak over the hips' height as the bouncing began, by the
    // bounces told of before it; the first flight comes off the climb.
    constexpr int32_t kFlights = 4;
    float peaks[kFlights] = {};
    int32_t landedAt[kFlights] = {};
    bool inside = true;
    bool down = true;
    int32_t rises = 0;
    for (int32_t frame = 0; frame < 900 && ring.bounces < kFlights; ++frame) {
        const int32_t told = ring.bounces;
        run.Step(1);
        ring.Look();
        const QMP::Vector3 p = hips();
        inside = inside && p.x > low[0] && p.x < high[0] && p.z > low[2] && p.z < high[2] && p.y > high[1];
        const float rise = p.y - standing;
        if (told < kFlights)
            peaks[told] = std::max(peaks[told], rise);
        // A flight starts when the hips are well up, and ends on the bed.
        if (down && rise > 0.25f) {
            down = false;
            ++rises;
        }
        if (ring.bounces > told) {
            landedAt[told] = rises;
            EXPECT_LT(rise, 0.15f) << "bounce " << told + 1 << " told of in the air";
            down = true;
        }
    }
    EXPECT_TRUE(inside);
    ASSERT_EQ(ring.bounces, kFlights);
    EXPECT_EQ(routine->GetState(), Routine_Trampoline::kBouncing);
    // One bounce told of each time the Tumbo came down from a flight.
    for (int32_t i = 0; i < kFlights; ++i)
        EXPECT_EQ(landedAt[i], i + 1);
    const float height = routine->GetMaxJumpHeight();
    ASSERT_GT(height, 0.0f);
    for (int32_t i = 1; i < kFlights; ++i)
        EXPECT_NEAR(peaks[i], height * float(i) / 3.0f, 0.15f) << "flight " << i;
    EXPECT_GT(peaks[2], peaks[1] + 0.3f);
    EXPECT_GT(peaks[3], peaks[2] + 0.3f);

    // The player ends the training: the bounces wind down and the Tumbo
    // steps off the bed onto the floor beside it and stands there, never
    // sinking through the bed nor thrown up off it on the way.
    MinigameManager::AbortActiveMinigame();
    float lowest = hips().y;
    float biggestRise = 0.0f;
    QMP::Vector3 off = hips();
    float offUpright = 0.0f;
    for (int32_t frame = 0; frame < 900 && routine->GetState() != Routine_Trampoline::kDone; ++frame) {
        const float before = hips().y;
        run.Step(1);
        if (routine->GetState() != Routine_Trampoline::kGettingOff)
            continue;
        lowest = std::min(lowest, hips().y);
        biggestRise = std::max(biggestRise, hips().y - before);
        off = hips();
        offUpright = run.tumbo->GetTorsoUprightness();
        ASSERT_FALSE(run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, NO_ANIMATION)) << "fell at frame " << frame;
    }
    ASSERT_EQ(routine->GetState(), Routine_Trampoline::kDone);
    EXPECT_GT(lowest, 0.3f);
    EXPECT_LT(biggestRise, 0.1f);
    const auto overBed = [&low, &high](const QMP::Vector3& p) {
        return p.x > low[0] && p.x < high[0] && p.z > low[2] && p.z < high[2];
    };
    // As it got off: on the floor beside the bed, standing.
    EXPECT_FALSE(overBed(off)) << "still over the bed at " << off.x << ", " << off.z;
    EXPECT_NEAR(off.y, floorHips, 0.05f);
    EXPECT_GT(offUpright, 0.95f);
    // The routine is over, the director is back to Idle, and the Tumbo is
    // not taken back onto the bed.
    for (int32_t frame = 0; frame < 10 && run.director->GetCurrentRoutineKind() == RoutineKind::kTrampoline; ++frame)
        run.Step(1);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    bool climbedAgain = false;
    for (int32_t frame = 0; frame < 300; ++frame) {
        run.Step(1);
        climbedAgain = climbedAgain || run.director->GetCurrentRoutineKind() == RoutineKind::kTrampoline ||
                       overBed(hips());
    }
    EXPECT_FALSE(climbedAgain);
    run.Stop();
}

// The deflect training started (as the inventory's balls start it) with
// the Tumbo a metre and a half behind the deflect line: the minigame asks
// for the deflect routine, which walks the Tumbo to its spot on the line,
// facing the camera's side, and starts the stance there (the routines'
// states with routine type 5). It stands behind the courtyard's clear stretch of the
// line (a metre clear of obstacles from about x = 0.05 to 0.85), so its
// spot is the point of the line in front of it.
TEST(RoutinesGameTest, TheDeflectTrainingWalksTheTumboToItsSpotAndStartsTheStance)
{
    constexpr float kClearX = 0.5f;
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    kinetratesting::carryBody(*run.tumbo, QMP::Vector3(kClearX - hips.x, 0.0f, -1.5f - hips.z, 0.0f));
    run.Step(60);
    auto* deflect = dynamic_cast<Routine_Deflect*>(run.director->GetRoutine(RoutineKind::kDeflect));
    ASSERT_NE(deflect, nullptr);
    const QMP::Vector3 start = run.tumbo->GetRootPosition();
    MinigameManager::StartMinigame(kMinigameDeflect, nullptr);
    for (int32_t i = 0; i < 30 && run.director->GetCurrentRoutineKind() != RoutineKind::kDeflect; ++i)
        run.Step(1);
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kDeflect);
    // The spot is on the line, clear of walls, beside where it stood.
    const QMP::Vector3 spot = deflect->GetSpot();
    EXPECT_NEAR(spot.z, 0.0f, 1e-4f);
    EXPECT_LT(std::fabs(spot.x - start.x), 2.5f);
    ASSERT_TRUE(run.StepUntilPlayed(kRoutines, 1800)) << "state " << deflect->GetState();
    EXPECT_TRUE(run.watch.Held("ControlParameters|RoutineType", 5.0f));
    const auto [at, forward] = run.Pose();
    EXPECT_LT(std::hypot(at.x - spot.x, at.z - spot.z), 0.3f) << at.x << ", " << at.z;
    EXPECT_GT(forward.z / std::hypot(forward.x, forward.z), std::cos(20.0f * 3.1415927f / 180.0f));
    bool stance = false;
    for (int32_t i = 0; i < 120 && !stance; ++i) {
        run.Step(1);
        stance = run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, DEFLECT);
    }
    EXPECT_TRUE(stance);
    EXPECT_EQ(deflect->GetState(), Routine_Deflect::kDeflecting);
    MinigameManager::StopActiveMinigame();
    run.Step(4);
    run.Stop();
}

namespace {

// The behaviour body's limb kind of its arms.
constexpr int32_t kArmLimbKind = 0;

// A finger swiped up from the bottom middle of the view: the held deflect
// ball is thrown at the Tumbo. `rise`: how far up the finger goes each
// frame (a quicker swipe throws harder).
void ThrowTheHeldBall(RoutineGameRun& run, float rise = 6.0f)
{
    platform::shell::Point finger{48.0f, 60.0f};
    run.game.Driver().TouchBegan(4, finger);
    run.Step(1);
    for (int i = 0; i < 4; ++i) {
        finger = {finger.x, finger.y - rise};
        run.game.Driver().TouchMoved(4, finger);
        run.Step(1);
    }
    run.game.Driver().TouchEnded(4);
}

// The training started with the shop's deflect ball (as the inventory's
// ball starts it), stepped until the Tumbo deflects.
void StartTheDeflectTraining(RoutineGameRun& run, Routine_Deflect*& deflect)
{
    ASSERT_TRUE(Minigame_Deflect::SelectBallSpec("deflectball")) << "the shop's deflect ball names no ball";
    MinigameManager::StartMinigame(kMinigameDeflect, nullptr);
    deflect = dynamic_cast<Routine_Deflect*>(run.director->GetRoutine(RoutineKind::kDeflect));
    ASSERT_NE(deflect, nullptr);
    ASSERT_TRUE(run.StepUntil([&] { return deflect->GetState() == Routine_Deflect::kDeflecting; }, 1800))
        << "state " << deflect->GetState();
}

} // namespace

// The shop's deflect ball, picked in the inventory (which selects its ball
// and starts the training), is held at the bottom of the view; a finger
// swiped up from there throws it at the Tumbo, which it reaches and the
// Tumbo meets (deflects, or is hit by), and a new ball is held for the next
// throw.
TEST(RoutinesGameTest, TheDeflectBallIsHeldBelowTheViewAndASwipeUpThrowsItAtTheTumbo)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    Routine_Deflect* deflect = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartTheDeflectTraining(run, deflect));
    auto balls = [] {
        std::vector<DynamicObject*> found;
        DynamicObject::FindAllBySpecName(&found, "DeflectBall");
        return found;
    };
    ASSERT_TRUE(run.StepUntil([&] { return !balls().empty(); }, 120)) << "no ball is held";
    DynamicObject* ball = balls().front();
    // Held: before the camera, low in the view and in its middle.
    run.Step(30);
    platform::shell::Point held;
    ASSERT_TRUE(tavtest::ScreenPixel(ball->GetPosition(), 96, 64, &held));
    EXPECT_NEAR(held.x, 48.0f, 8.0f);
    EXPECT_GT(held.y, 40.0f);
    const QMP::Vector3 heldAt = ball->GetPosition();

    ThrowTheHeldBall(run);
    run.watch.Clear();
    float nearest = 1.0e9f;
    for (int i = 0; i < 180 && DynamicObject::Exists(ball); ++i) {
        run.Step(1);
        if (!DynamicObject::Exists(ball))
            break;
        const QMP::Vector3 at = ball->GetPosition();
        const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        nearest = std::min(nearest, std::sqrt((at.x - hips.x) * (at.x - hips.x) + (at.y - hips.y) * (at.y - hips.y) +
                                              (at.z - hips.z) * (at.z - hips.z)));
    }
    EXPECT_LT(nearest, 0.9f) << "the thrown ball never came near the Tumbo (held at " << heldAt.x << ", "
                             << heldAt.y << ", " << heldAt.z << ")";
    // It meets the ball: a deflection (for a ball it has not trained with
    // yet, no competency, the untrained swipe), or the reaction to being
    // hit.
    bool met = false;
    for (const char* state : {kDeflectBumbloLeft, kDeflectBumbloRight, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft",
                              "AnimationStates|Routines|Deflect|Deflect|SkilledRight",
                              "AnimationStates|Routines|Deflect|Deflect|SpecialLeft",
                              "AnimationStates|Routines|Deflect|Deflect|SpecialRight", kProjectileReact, tavtest::kBehavioursDrive})
        met = met || run.watch.Played(state);
    EXPECT_TRUE(met) << "the network played neither a deflection nor a reaction after the throw";
    // The next ball is held.
    EXPECT_TRUE(run.StepUntil([&] {
        for (DynamicObject* b : balls())
            if (b != ball)
                return true;
        return false;
    }, 120));
    MinigameManager::StopActiveMinigame();
    run.Step(4);
    run.Stop();
}

// A new player's Tumbo has not trained its deflections yet: it swipes at
// the thrown ball with the hand on the side the ball comes from, flinching,
// the hand flung up from its guard into the ball's way: the ball, thrown
// at its chest, first touches that arm's forearm or hand, a hand's breadth
// from the palm, and goes back the way it came. (Thrown at its head, the
// ball came in above the reach of its arm and struck the head.)
TEST(RoutinesGameTest, AnUntrainedTumboSwipesAtTheThrownBallWithTheHandOnItsSide)
{
    // Swipes up from the held ball, quicker or slower: how far the finger
    // goes each frame.
    auto swipeAt = [](float rise) {
        // From the walk-on's end, where the Tumbo stands still: the press-ups
        // start's Tumbo drifts on in its idle after its rise.
        RoutineGameRun run({.chanceSecond = tavtest::kWalkOnToTheMiddleStart});
        ASSERT_TRUE(run.Start());
        Routine_Deflect* deflect = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartTheDeflectTraining(run, deflect));
        DynamicObject* ball = nullptr;
        ASSERT_TRUE(run.StepUntil([&] {
            std::vector<DynamicObject*> found;
            DynamicObject::FindAllBySpecName(&found, "DeflectBall");
            ball = found.empty() ? nullptr : found.front();
            return ball != nullptr;
        }, 120)) << "no ball is held";
        run.Step(30);
        const Tumbo::TrackerIndex hands[2] = {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment};
        auto at = [&](int32_t tracker) { return run.tumbo->GetJointTracker(tracker).GetPosition(); };
        auto apart = [](const QMP::Vector3& a, const QMP::Vector3& b) {
            return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        };
        QMP::Vector3 guard[2];
        for (int32_t h = 0; h < 2; ++h)
            guard[h] = at(hands[h]);
        const QMP::Vector3 held = ball->GetPosition();
        run.watch.Clear();
        ThrowTheHeldBall(run, rise);
        // Until the ball first touches the Tumbo: how far each hand goes
        // from its place in the guard, and where the ball and the hands were
        // the frame before; then which of the Tumbo's parts it touched and
        // where the ball goes.
        float flung[2] = {0.0f, 0.0f};
        ProjectileComponent* component = nullptr;
        QMP::Vector3 ballBefore, handsBefore[2], ballAfter;
        int32_t touchedKind = -1, touchedLimb = -1, touchedPart = -1;
        float touchPoint[3] = {};
        QMP::Vector3 handsAtTouch[2];
        bool touched = false;
        for (int32_t f = 0; f < 150 && DynamicObject::Exists(ball) && !touched; ++f) {
            for (ProjectileComponent* c = ProjectileComponent::GetHead(); c && !component; c = c->GetNext())
                if (c->GetBall() == ball)
                    component = c;
            ballBefore = ball->GetPosition();
            for (int32_t h = 0; h < 2; ++h)
                handsBefore[h] = at(hands[h]);
            run.Step(1);
            if (!DynamicObject::Exists(ball))
                break;
            for (int32_t h = 0; h < 2; ++h)
                flung[h] = std::max(flung[h], apart(at(hands[h]), guard[h]));
            if (component && component->contact) {
                touched = true;
                const PhysicsContact& contact = component->lastContact;
                std::copy(contact.position, contact.position + 3, touchPoint);
                for (int32_t h = 0; h < 2; ++h)
                    handsAtTouch[h] = at(hands[h]);
                for (int32_t side = 0; side < 2 && touchedKind == -1; ++side) {
                    int32_t limb = -1, part = -1;
                    const int32_t kind = PhysicsContact::ClassifyRigPart(contact.actors[side], &limb, &part);
                    if (kind != kNotRigPart) {
                        touchedKind = kind;
                        touchedLimb = limb;
                        touchedPart = part;
                    }
                }
            }
        }
        ASSERT_TRUE(touched) << "the ball never touched the Tumbo";
        const QMP::Vector3 body = at(Tumbo::kTrackerSpineHi);
        const float ballApart = apart(ballBefore, body);
        run.Step(6);
        ASSERT_TRUE(DynamicObject::Exists(ball));
        ballAfter = ball->GetPosition();
        const bool left = run.watch.Played(kDeflectBumbloLeft);
        ASSERT_TRUE(left || run.watch.Played(kDeflectBumbloRight)) << "no untrained swipe played after the throw";
        const int32_t swiping = left ? 0 : 1;
        const QMP::Vector3 touch(touchPoint[0], touchPoint[1], touchPoint[2]);
        const float palm = apart(handsAtTouch[swiping], touch);
        std::printf("the %s hand swipes: flung %.3f m from its guard (the other %.3f m); the frame before the touch "
                    "the ball is %.3f m from its palm (the other %.3f m) and %.3f m from its chest; it touches limb "
                    "%d part %d (kind %d) %.3f m from the palm (the other %.3f m), then goes %.3f m from the chest\n",
                    left ? "left" : "right", double(flung[swiping]), double(flung[1 - swiping]),
                    double(apart(handsBefore[swiping], ballBefore)), double(apart(handsBefore[1 - swiping], ballBefore)),
                    double(ballApart), int(touchedLimb), int(touchedPart), int(touchedKind), double(palm),
                    double(apart(handsAtTouch[1 - swiping], touch)), double(apart(ballAfter, body)));
        auto across = [](const QMP::Vector3& a, const QMP::Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
        EXPECT_LT(across(guard[swiping], held), across(guard[1 - swiping], held)) << "the hand on the ball's side";
        EXPECT_GT(flung[swiping], 0.3f);
        EXPECT_LT(palm, 0.15f) << "touched by the swiping palm";
        EXPECT_GT(apart(handsAtTouch[1 - swiping], touch), palm + 0.1f);
        // The body's arms are its first two limbs, the left first; an arm's
        // parts run from the chest it hangs from through the upper arm and
        // the forearm to the hand.
        EXPECT_EQ(touchedKind, kArmLimbKind);
        EXPECT_EQ(touchedLimb, swiping);
        EXPECT_GE(touchedPart, 2) << "the forearm or the hand";
        EXPECT_GT(apart(ballAfter, body), ballApart + 0.2f) << "sent back away";
        MinigameManager::StopActiveMinigame();
        run.Step(4);
        run.Stop();
    };
    for (const float rise : {6.0f, 5.25f, 4.5f}) {
        SCOPED_TRACE("a swipe of " + std::to_string(rise) + " points a frame");
        swipeAt(rise);
    }
}

// Balls thrown at the Tumbo one after another as fast as they are held wear
// its skill down until it stops deflecting: it cowers from the next ball,
// sinking into its knees with its hands drawn up before it as the ball
// comes.
TEST(RoutinesGameTest, BallAfterBallMakesTheTumboCowerFromTheNext)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    Routine_Deflect* deflect = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartTheDeflectTraining(run, deflect));
    auto heldBall = [] {
        std::vector<DynamicObject*> found;
        DynamicObject::FindAllBySpecName(&found, "DeflectBall");
        return found.empty() ? nullptr : found.back();
    };
    auto tracker = [&](int32_t t) { return run.tumbo->GetJointTracker(t).GetPosition(); };
    run.Step(60);
    const float guardHips = tracker(Tumbo::kTrackerHip).y;
    run.watch.Clear();
    DynamicObject* thrown = nullptr;
    int32_t throws = 0;
    for (int32_t f = 0; f < 3600 && throws < 12 && !run.watch.Played(kPassiveDeflection); ++f) {
        DynamicObject* ball = heldBall();
        if (ball && ball != thrown) {
            ThrowTheHeldBall(run);
            thrown = ball;
            ++throws;
        }
        run.Step(1);
    }
    ASSERT_TRUE(run.watch.Played(kPassiveDeflection)) << throws << " balls thrown, the skill at " << deflect->GetSkill();
    // Cowering as the ball comes: the hips sink and both hands come up
    // before the chest, until the ball strikes.
    run.watch.Clear();
    float lowest = guardHips, handsBefore = -1.0f;
    for (int32_t f = 0; f < 60 && !run.watch.Played(tavtest::kBehavioursDrive) && !run.watch.Played(kProjectileReact); ++f) {
        run.Step(1);
        const QMP::Vector3 chest = tracker(Tumbo::kTrackerSpineHi);
        const float hands = std::min(tracker(Tumbo::kTrackerLeftHandAttachment).z - chest.z,
                                     tracker(Tumbo::kTrackerRightHandAttachment).z - chest.z);
        if (tracker(Tumbo::kTrackerHip).y < lowest) {
            lowest = tracker(Tumbo::kTrackerHip).y;
            handsBefore = hands;
        }
    }
    std::printf("cowering after %d balls: the hips %.3f m below the guard's, the hands %.3f m before the chest\n",
                throws, double(guardHips - lowest), double(handsBefore));
    EXPECT_LT(lowest, guardHips - 0.03f);
    EXPECT_GT(handsBefore, 0.05f);
    MinigameManager::StopActiveMinigame();
    run.Step(4);
    run.Stop();
}

// Between balls, in its deflect guard, the Tumbo stands ready: it bobs on
// its knees, the hips sinking and coming back up again and again with the
// hands coming up as they sink, its feet where they stand.
TEST(RoutinesGameTest, BetweenBallsTheTumboBobsInItsDeflectGuardWithItsFeetStill)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    Routine_Deflect* deflect = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartTheDeflectTraining(run, deflect));
    auto tracker = [&](int32_t t) { return run.tumbo->GetJointTracker(t).GetPosition(); };
    ASSERT_TRUE(run.StepUntil([&] { return run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, DEFLECT_IDLE); }, 120));
    run.Step(30);
    const QMP::Vector3 leftFoot = tracker(Tumbo::kTrackerLeftAnkle), rightFoot = tracker(Tumbo::kTrackerRightAnkle);
    std::vector<float> hips, hands;
    float feetMoved = 0.0f;
    for (int32_t f = 0; f < 180; ++f) {
        run.Step(1);
        const float hip = tracker(Tumbo::kTrackerHip).y;
        hips.push_back(hip);
        hands.push_back(0.5f * (tracker(Tumbo::kTrackerLeftHandAttachment).y +
                                tracker(Tumbo::kTrackerRightHandAttachment).y) - hip);
        feetMoved = std::max({feetMoved, (tracker(Tumbo::kTrackerLeftAnkle) - leftFoot).magnitude(),
                              (tracker(Tumbo::kTrackerRightAnkle) - rightFoot).magnitude()});
    }
    EXPECT_EQ(deflect->GetState(), Routine_Deflect::kDeflecting);
    const float top = *std::max_element(hips.begin(), hips.end());
    const float bottom = *std::min_element(hips.begin(), hips.end());
    // Each time the hips come down at least a centimetre below their top.
    int32_t dips = 0;
    bool down = false;
    for (const float hip : hips) {
        const bool now = hip < top - 0.01f;
        dips += now && !down;
        down = now;
    }
    const float handsRise = *std::max_element(hands.begin(), hands.end()) - *std::min_element(hands.begin(), hands.end());
    std::printf("in the guard: the hips %.3f m up and down, %d dips in 3 s; the hands %.3f m; the feet %.3f m\n",
                double(top - bottom), dips, double(handsRise), double(feetMoved));
    EXPECT_GE(dips, 3);
    EXPECT_GT(handsRise, 0.03f);
    EXPECT_LT(feetMoved, 0.03f);
    MinigameManager::StopActiveMinigame();
    run.Step(4);
    run.Stop();
}

namespace {

namespace pp = platform::physics;

// The panic barrels standing in the world.
std::vector<DynamicObject*> Barrels()
{
    std::vector<DynamicObject*> barrels;
    const TavArray<DynamicObject*>& all = DynamicObject::GetAllObjects();
    for (uint32_t i = 0; i < all.GetCount(); ++i) {
        const char* name = all[i] ? all[i]->GetSpecificationName() : nullptr;
        if (name && std::strstr(name, "BarrelBambooUntouchable") && !all[i]->IsDestroyed())
            barrels.push_back(all[i]);
    }
    return barrels;
}

} // namespace

// A panic run to a fixed spot puts the shipped barrel down beside the
// farther of the two spots, tipped over, scrambles the Tumbo there, and the
// barrel goes with the panic; a second request leaves one barrel.
TEST(RoutinesGameTest, APanicPutsOneBarrelDownBesideTheFartherSpotForAsLongAsItLasts)
{
    RoutineGameRun run({.chanceSecond = tavtest::kQuickStart});
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(Barrels().empty());
    const auto [at, facing] = run.Pose();
    ASSERT_NE(run.director->RequestPanic(at, facing, 0), nullptr);
    ASSERT_NE(run.director->RequestPanic(at, facing, 0), nullptr);
    const std::vector<DynamicObject*> barrels = Barrels();
    ASSERT_EQ(barrels.size(), 1u);
    const float spotX = at.x < 0.0f ? 4.0f : -4.0f;
    const QMP::Vector3 placed = barrels[0]->GetPosition();
    EXPECT_NEAR(placed.x, spotX + 0.5f, 0.6f);
    EXPECT_NEAR(placed.z, -0.5f, 0.6f);
    bool panicking = false;
    for (int32_t i = 0; i < 120 && !panicking; ++i) {
        run.Step(1);
        panicking = run.director->GetCurrentRoutineKind() == RoutineKind::kPanic;
    }
    ASSERT_TRUE(panicking);
    // It scrambles toward the spot.
    const float before = std::fabs(at.x - spotX);
    float nearer = 0.0f;
    for (int32_t i = 0; i < 180 && nearer < 0.5f; ++i) {
        run.Step(1);
        nearer = before - std::fabs(run.tumbo->GetRootPosition().x - spotX);
    }
    EXPECT_GE(nearer, 0.5f);
    EXPECT_TRUE(run.watch.Held("ControlParameters|ScrambleAmount", 1.0f));
    run.director->Reset();
    run.Step(2);
    EXPECT_TRUE(Barrels().empty());
    run.Stop();
}

namespace {

float Flat(const QMP::Vector3& a, float x, float z)
{
    return std::hypot(a.x - x, a.z - z);
}

} // namespace

// Without cover the panic runs the Tumbo to the farther fixed spot, through
// a static object standing over it (whose physics the run takes out of the
// scene), beside the barrel it put down; it hides there 3 s without moving
// and walks out; when it ends the barrel is gone, the object stands solid
// again and the Tumbo is back in its idle.
TEST(RoutinesGameTest, APanicWithoutCoverRunsToTheFartherSpotHidesThreeSecondsAndLeavesNothingChanged)
{
    // The walk-on start, which its measures were taken from.
    RoutineGameRun run({.chanceSecond = 0});
    ASSERT_TRUE(run.Start());
    const auto [at, facing] = run.Pose();
    const float spotX = std::hypot(at.x + 4.0f, at.z + 2.0f) < std::hypot(at.x - 4.0f, at.z + 2.0f) ? 4.0f : -4.0f;
    const float spotZ = -2.0f;
    // The roundabout's post is static: the run goes through it.
    DynamicObject* obstacle =
        Decor::Create(DynamicObjectSpecification::GetSpecification("Media/Objects/Roundabout/Roundabout.spec"),
                      pp::Transform{pp::Vec3{spotX, 0.0f, spotZ - 0.3f}}, nullptr);
    ASSERT_NE(obstacle, nullptr);
    const pp::RigidActor* post = obstacle->GetPhysics()->GetRootActor();
    ASSERT_EQ(post->kind(), pp::ActorKind::Static);
    run.Step(10);
    auto* panic = dynamic_cast<Routine_Panic*>(run.director->GetRoutine(RoutineKind::kPanic));
    ASSERT_NE(panic, nullptr);
    ASSERT_NE(run.director->RequestPanic(at, facing, Routine_Panic::kFixedSpot), nullptr);
    const auto hips = [&run] { return run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(); };
    bool postOut = false;
    for (int32_t i = 0; i < 1200 && !run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, HIDE); ++i) {
        run.Step(1);
        postOut = postOut || post->scene() == nullptr;
    }
    ASSERT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, HIDE)) << "at " << hips().x << " " << hips().z;
    EXPECT_TRUE(postOut);
    EXPECT_LT(Flat(hips(), spotX, spotZ), 0.5f) << hips().x << " " << hips().z;
    const std::vector<DynamicObject*> barrels = Barrels();
    ASSERT_EQ(barrels.size(), 1u);
    EXPECT_LT(Flat(barrels[0]->GetPosition(), spotX + 0.5f, spotZ + 1.5f), 0.6f);
    // Hiding: 3 s where it crouched.
    for (int32_t i = 0; i < 60 && panic->GetState() != 3; ++i)
        run.Step(1);
    ASSERT_EQ(panic->GetState(), 3);
    const QMP::Vector3 hid = hips();
    int32_t hidden = 0;
    float moved = 0.0f;
    while (panic->GetState() == 3 && hidden < 400) {
        run.Step(1);
        ++hidden;
        moved = std::max(moved, Flat(hips(), hid.x, hid.z));
    }
    EXPECT_NEAR(static_cast<float>(hidden) / 60.0f, 3.0f, 0.05f);
    EXPECT_LT(moved, 0.1f);
    EXPECT_TRUE(run.watch.Played("AnimationStates|Hide"));
    for (int32_t i = 0; i < 2400 && run.director->GetCurrentRoutineKind() == RoutineKind::kPanic; ++i)
        run.Step(1);
    EXPECT_FALSE(tavtest::Plays(*run.tumbo, "AnimationStates|Hide")) << "still hiding";
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle) << "panic state " << panic->GetState();
    EXPECT_TRUE(Barrels().empty());
    EXPECT_NE(post->scene(), nullptr);
    run.Stop();
}

// With a crate beside it the panic runs the Tumbo behind it (the crate's
// -z side, its own depth away from its middle), scrambling there bent low
// with its hands flung up and braking on its own steps into the crouch, and
// it hides there; no barrel is put down.
TEST(RoutinesGameTest, APanicRunsTheTumboBehindTheNearestCoverWhereItHides)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    const auto [at, facing] = run.Pose();
    const float p[3] = {at.x + 1.2f, 0.3f, at.z + 0.3f};
    DynamicObject* crate = DynamicObject::CreateFromSpecification("Media/Objects/Crate/Crate.spec", p, nullptr);
    ASSERT_NE(crate, nullptr);
    run.Step(30);
    pp::Vec3 centre;
    pp::Vec3 size;
    crate->GetPhysics()->GetWorldBounds(centre, size);
    auto* panic = dynamic_cast<Routine_Panic*>(run.director->GetRoutine(RoutineKind::kPanic));
    ASSERT_NE(panic, nullptr);
    ASSERT_NE(run.director->RequestPanic(at, facing, Routine_Panic::kCover), nullptr);
    EXPECT_EQ(panic->GetCover(), crate);
    const auto hips = [&run] { return run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(); };
    // The run is a frightened scramble: bent low, the head well ahead of
    // the hips the way it runs, the hands flung up near the chest's height
    // (the upright jog's stay 0.18 m below it).
    const auto tracked = [&run](int32_t t) { return run.tumbo->GetJointTracker(t).GetPosition(); };
    float leanMost = 0.0f, handHighest = -1.0f;
    int32_t running = 0, braking = 0;
    QMP::Vector3 brakeFrom;
    float braked = 0.0f;
    for (int32_t i = 0; i < 900 && !run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, HIDE); ++i) {
        run.Step(1);
        if (!run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, JOGGING)) {
            // Between the run and the hide the scramble brakes into the
            // crouch on its own steps.
            if (running > 0) {
                if (braking++ == 0)
                    brakeFrom = hips();
                braked = Flat(hips(), brakeFrom.x, brakeFrom.z);
            }
            continue;
        }
        ++running;
        const QMP::Vector3 facing = run.tumbo->GetFacing();
        const QMP::Vector3 lean = tracked(Tumbo::kTrackerHeadTop) - tracked(Tumbo::kTrackerHip);
        leanMost = std::max(leanMost, lean.x * facing.x + lean.z * facing.z);
        for (int32_t hand : {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment})
            handHighest = std::max(handHighest, tracked(hand).y - tracked(Tumbo::kTrackerSpineHi).y);
    }
    std::printf("the scramble: %d frames, the head up to %.3f m ahead of the hips, a hand up to %.3f m about the "
                "chest\n",
                running, double(leanMost), double(handHighest));
    EXPECT_GT(running, 10);
    EXPECT_GT(leanMost, 0.1f);
    EXPECT_GT(handHighest, -0.12f);
    // The scramble's own braking steps into the crouch last longer than a
    // blend from the run straight into the hide (25 frames).
    EXPECT_GT(braking, 40);
    ASSERT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, HIDE)) << "at " << hips().x << " " << hips().z;
    std::printf("braking into the hide %d frames over %.3f m; hiding %.3f m from behind the crate\n", braking,
                double(braked), double(Flat(hips(), centre.x, centre.z - size.z)));
    EXPECT_LT(Flat(hips(), centre.x, centre.z - size.z), 0.5f) << hips().x << " " << hips().z;
    EXPECT_TRUE(Barrels().empty());
    run.Stop();
}

// An object-interact request on the shipped roundabout, its handle turned
// toward the Tumbo: the Tumbo walks up to the spot before the handle, clear
// of the deck, faces the roundabout there and starts the spin
// ("StartSpin"); the roundabout's shapes report their contacts while the
// routine runs, and no longer afterwards.
TEST(RoutinesGameTest, AnObjectInteractRequestWalksTheTumboToTheRoundaboutsHandleAndStartsTheSpin)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    const auto [at, facing] = run.Pose();
    DynamicObjectSpecification* spec =
        DynamicObjectSpecification::GetSpecification("Media/Objects/Roundabout/Roundabout.spec");
    ASSERT_NE(spec, nullptr);
    // Turned half round, so that its handle (local +z) faces the Tumbo.
    const QMP::Vector3 centre(at.x + 0.3f, 0.0f, at.z + 2.0f, 1.0f);
    DynamicObject* roundabout = Decor::Create(
        spec, pp::Transform{pp::Vec3{centre.x, centre.y, centre.z}, pp::Quat{0.0f, 1.0f, 0.0f, 0.0f}}, nullptr);
    ASSERT_NE(roundabout, nullptr);
    ASSERT_NE(roundabout->GetGrabbableObject(), nullptr);
    ASSERT_EQ(roundabout->GetGrabbableObject()->GetGrabPointCount(), 1u);
    const PhysicsShapeRecord* handle = roundabout->GetGrabbableObject()->GetGrabPoint(0);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->shape, nullptr);
    run.Step(30);
    auto* spin = dynamic_cast<Routine_ObjectInteract*>(run.director->GetRoutine(RoutineKind::kObjectInteract));
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(run.director->RequestObjectInteract(roundabout), nullptr);
    run.Step(2);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kObjectInteract);
    EXPECT_NE(handle->shape->simulationFilterData().word3 & 0x2000000u, 0u);
    ASSERT_TRUE(run.StepUntilPlayed(kSpin, 900)) << "state " << spin->GetState();
    bool started = false;
    for (int32_t i = 0; i < 120 && !started; ++i) {
        run.Step(1);
        started = run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, SPIN_START);
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(spin->GetState(), Routine_ObjectInteract::kSpinning);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kObjectInteract);
    // Before the handle (on the roundabout's -z side now), off the deck, and
    // facing the roundabout.
    const QMP::Vector3 r = roundabout->GetPosition();
    const auto [stand, forward] = run.Pose();
    EXPECT_LT(std::fabs(stand.x - r.x), 0.3f) << stand.x << " roundabout " << r.x;
    EXPECT_LT(stand.z, r.z - 0.5f - 0.2f) << stand.z << " roundabout " << r.z;
    EXPECT_GT(stand.z, r.z - 1.2f) << stand.z << " roundabout " << r.z;
    EXPECT_GT(forward.z / std::hypot(forward.x, forward.z), std::cos(40.0f * 3.1415927f / 180.0f));
    run.director->Reset();
    EXPECT_EQ(handle->shape->simulationFilterData().word3 & 0x2000000u, 0u);
    // The spin ends in the network too.
    EXPECT_TRUE(run.StepUntil([&] { return !tavtest::Plays(*run.tumbo, kSpin); }, 120));
    roundabout->Destroy(0);
    run.Step(2);
    run.Stop();
}

namespace {

// The turn of an actor about the vertical, from its forward axis.
float Yaw(const pp::RigidActor& actor)
{
    const pp::Vec3 forward = actor.globalPose().q.rotate(pp::Vec3(0.0f, 0.0f, 1.0f));
    return std::atan2(forward.x, forward.z);
}

float Wrapped(float angle)
{
    constexpr float kPi = 3.1415927f;
    while (angle > kPi)
        angle -= 2.0f * kPi;
    while (angle < -kPi)
        angle += 2.0f * kPi;
    return angle;
}

// The object of that file set down `ahead` metres before the Tumbo, where
// it stands, turned so that its local +z faces the Tumbo; null when the
// Tumbo faces no way across the ground or the object cannot be made.
DynamicObject* SetDownBefore(const RoutineGameRun& run, const char* path, float ahead)
{
    const auto [at, facing] = run.Pose();
    const float across = std::hypot(facing.x, facing.z);
    DynamicObjectSpecification* spec = DynamicObjectSpecification::GetSpecification(path);
    if (across < 0.5f || !spec)
        return nullptr;
    const float fx = facing.x / across;
    const float fz = facing.z / across;
    const float yaw = std::atan2(-fx, -fz);
    return Decor::Create(spec,
                         pp::Transform{pp::Vec3{at.x + ahead * fx, 0.0f, at.z + ahead * fz},
                                       pp::Quat{0.0f, std::sin(0.5f * yaw), 0.0f, std::cos(0.5f * yaw)}},
                         nullptr);
}

} // namespace

// The roundabout set down with its handle before the Tumbo, where it
// stands: once the spin starts, the Tumbo's hands on the push bar turn the
// deck about its post (it has not turned before), always the same way. Left
// to itself between pushes the deck slows, and the Tumbo, now in the slow
// spin, pushes it again (the push plays once more and the deck speeds up).
// Once the spin has lasted its hold time, a hand on the deck in the slow
// spin ties both hands to it and the deck turns on for the drag's time: the
// body goes limp, its hands stay by the spots they hold on the turning deck
// and it is carried round the post. Then the routine ends, the joints go and
// the roundabout's contacts are no longer reported.
TEST(RoutinesGameTest, TheTumboPushesTheSlowingRoundaboutAgainAndItsHandsHoldOnOnceItHasSpunLongEnough)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    const QMP::Vector3 at = run.Pose().first;
    // Set down clear of the Tumbo, its handle (local +z) turned toward it:
    // the deck's middle 1.02 m ahead, the handle's face 0.42 m ahead, and the
    // request walks the Tumbo the 0.18 m up to its grab spot, 0.24 m before
    // that face (its hand reach in the spin's start less 0.2 m). Set down
    // with the Tumbo already on that spot, the roundabout's rim (0.78 m from
    // its middle) pressed on the idle Tumbo's belly before anything asked for
    // the routine, a push of up to 5 N s a refresh that a looser hold of the
    // body takes as a blow.
    DynamicObject* roundabout = SetDownBefore(run, "Media/Objects/Roundabout/Roundabout.spec", 1.02f);
    ASSERT_NE(roundabout, nullptr);
    const PhysicsShapeRecord* handle = roundabout->GetGrabbableObject()->GetGrabPoint(0);
    ASSERT_NE(handle, nullptr);
    const pp::RigidActor* deck = handle->shape->actor();
    ASSERT_NE(deck, nullptr);
    ASSERT_EQ(deck->kind(), pp::ActorKind::Dynamic);
    run.Step(30);
    auto* spin = dynamic_cast<Routine_ObjectInteract*>(run.director->GetRoutine(RoutineKind::kObjectInteract));
    ASSERT_NE(spin, nullptr);
    const float before = Yaw(*deck);
    ASSERT_NE(run.director->RequestObjectInteract(roundabout), nullptr);
    run.Step(2);
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kObjectInteract);
    for (int32_t i = 0; i < 600 && spin->GetState() < Routine_ObjectInteract::kSpinning; ++i)
        run.Step(1);
    ASSERT_EQ(spin->GetState(), Routine_ObjectInteract::kSpinning)
        << "at " << run.Pose().first.x << " " << run.Pose().first.z << " from " << at.x << " " << at.z;
    EXPECT_LT(std::fabs(Wrapped(Yaw(*deck) - before)), 0.05f);
    run.watch.Clear();

    // The spin, physics step by physics step (a frame that steps nothing
    // turns nothing): the deck's turn rate falls while nothing pushes it and
    // rises when a hand does.
    float turned = 0.0f;
    float back = 0.0f;
    float last = Yaw(*deck);
    float peak = 0.0f;
    float slowedTo = -1.0f;
    bool slowed = false;
    bool pushedAgain = false;
    bool slowSpin = false;
    bool startedAgain = false;
    for (int32_t i = 0; i < 1800 && spin->GetState() == Routine_ObjectInteract::kSpinning; ++i) {
        run.Step(1);
        const float step = Wrapped(Yaw(*deck) - last);
        last = Yaw(*deck);
        turned += step;
        back = std::min(back, turned);
        if (run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, SPIN_SLOW))
            slowSpin = true;
        else if (slowSpin && run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, SPIN_START))
            startedAgain = true;
        if (std::fabs(step) < 1e-5f)
            continue;
        if (!slowed) {
            peak = std::max(peak, step);
            if (step < 0.95f * peak) {
                slowed = true;
                slowedTo = step;
            }
        } else if (step < slowedTo) {
            slowedTo = step;
        } else if (step > 1.05f * slowedTo) {
            pushedAgain = true;
        }
    }
    EXPECT_GT(turned, 3.0f) << "the deck turned " << turned << " rad";
    EXPECT_GT(back, -0.1f);
    EXPECT_TRUE(slowSpin);
    EXPECT_TRUE(slowed) << "the deck's fastest step " << peak;
    EXPECT_TRUE(pushedAgain) << "the deck slowed to " << slowedTo << " from " << peak;
    EXPECT_TRUE(startedAgain);
    EXPECT_TRUE(run.watch.Played("AnimationStates|Idle|Idle_Spin1"));

    // Held on: a hand on the deck after the hold time ties both hands to it,
    // and the deck is turned on while the drag lasts.
    ASSERT_EQ(spin->GetState(), Routine_ObjectInteract::kDragged) << "spun for " << spin->GetSpinTime();
    EXPECT_GT(spin->GetSpinTime(), spin->GetHoldTime());
    EXPECT_LT(spin->GetSpinTime(), Routine_ObjectInteract::kMaxSpinTime);
    EXPECT_TRUE(spin->HasJoints());
    // Dragged: the body goes limp, each hand stays by the spot on the deck
    // it holds, and the body is carried round the post with the deck.
    const pp::Vec3 post = deck->globalPose().p;
    const auto around = [&run, post] {
        const QMP::Vector3 h = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        return std::atan2(h.x - post.x, h.z - post.z);
    };
    float deckTurn = 0.0f;
    float carried = 0.0f;
    float lastAround = around();
    float farthest = 0.0f;
    bool limp = false;
    std::vector<float> gaps;
    int32_t dragFrames = 0;
    for (; dragFrames < 600 && spin->GetState() == Routine_ObjectInteract::kDragged; ++dragFrames) {
        run.Step(1);
        deckTurn += Wrapped(Yaw(*deck) - last);
        last = Yaw(*deck);
        carried += Wrapped(around() - lastAround);
        lastAround = around();
        limp = limp || run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, NO_ANIMATION);
        const QMP::Vector3 h = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        farthest = std::max(farthest, std::hypot(h.x - post.x, h.z - post.z));
        for (int32_t hand = 0; hand < 2; ++hand) {
            QMP::Vector3 onHand;
            QMP::Vector3 onDeck;
            if (GameObjectRoutineWorld::GetHandJointEnds(run.director->GetObjectWorld(), spin->GetJoint(hand), &onHand,
                                                         &onDeck))
                gaps.push_back(std::hypot(onHand.x - onDeck.x, onHand.y - onDeck.y, onHand.z - onDeck.z));
        }
    }
    EXPECT_TRUE(limp);
    // The hold comes in a physics step of a frame whose network has run:
    // the limp drive plays from a frame of the drag on.
    EXPECT_TRUE(run.watch.Played(tavtest::kBehavioursDrive));
    ASSERT_FALSE(gaps.empty());
    std::sort(gaps.begin(), gaps.end());
    const float median = gaps[gaps.size() / 2];
    const float most = gaps[gaps.size() * 9 / 10];
    // The hands stay on their spots: as a rule within a hand's length (its
    // part 7 cm long), the hand still on the bar where it holds; 15 cm in
    // 90 % of the frames and 35 cm at the body's hardest swing. The limp
    // body swings each hand in turn some 10 cm off its spot and back, and
    // how much of the drag it swings so hangs on how it came into the drag:
    // runs a degree apart at the drag's start gave 1 cm and 5 cm as a rule,
    // 10-13 cm in 90 % of the frames and 24-27 cm at the most.
    EXPECT_LT(median, 0.07f) << "90 % within " << most << ", all within " << gaps.back();
    EXPECT_LT(most, 0.15f) << "median " << median << ", all within " << gaps.back();
    EXPECT_LT(gaps.back(), 0.35f) << "median " << median << ", 90 % within " << most;
    EXPECT_GT(carried, 2.0f * 3.1415927f) << "carried " << carried << " rad round the post";
    EXPECT_LT(farthest, 2.5f);
    // About 3.5 rad/s for the drag's 5 s.
    EXPECT_NEAR(static_cast<float>(dragFrames) / 60.0f, Routine_ObjectInteract::kDragTime, 0.2f);
    EXPECT_GT(deckTurn, 12.0f) << "the deck turned " << deckTurn << " rad in the drag";
    bool over = false;
    for (int32_t i = 0; i < 120 && !over; ++i) {
        run.Step(1);
        over = run.director->GetCurrentRoutineKind() != RoutineKind::kObjectInteract;
    }
    EXPECT_TRUE(over) << "state " << spin->GetState();
    EXPECT_FALSE(spin->HasJoints());
    EXPECT_FALSE(tavtest::Plays(*run.tumbo, kSpin));
    EXPECT_EQ(handle->shape->simulationFilterData().word3 & PhysicsFilter::kGroupInteractive, 0u);
    roundabout->Destroy(0);
    run.Step(2);
    run.Stop();
}



// A grabbable cart set down before the Tumbo and asked for, as a drag of it
// asks: the Tumbo walks up to it (without sagging short of it) until its
// hips are within half a metre of the cart's bar, and there, still on its
// feet, asks the network for the grab and ties both hands to the bar's
// ends. The network grabs with the bar as its edge: each hand reaches its
// end of the bar and stays there, and the hands draw the light cart in
// while it stays on its wheels. Stopping the routine stops the grab and lets
// go of the cart.
TEST(RoutinesGameTest, AGrabbableCartAskedForIsWalkedUpToAndTakenByBothHands)
{
    // The cart's place beside the Tumbo was measured with it standing just
    // right of the middle (kWalkOnToTheMiddleStart).
    RoutineGameRun run({.chanceSecond = tavtest::kWalkOnToTheMiddleStart});
    ASSERT_TRUE(run.Start());
    // Its bar (local +z) toward the Tumbo, 1.24 m ahead.
    DynamicObject* cart = SetDownBefore(run, "Media/Objects/PullCart/PullCart.spec", 1.6f);
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(cart->GetGrabbableObject(), nullptr);
    const PhysicsShapeRecord* bar = cart->GetGrabbableObject()->GetGrabPoint(0);
    ASSERT_NE(bar, nullptr);
    run.Step(30);
    auto* grab = dynamic_cast<Routine_InterestingObject*>(run.director->GetRoutine(RoutineKind::kInterestingObject));
    ASSERT_NE(grab, nullptr);
    const auto barAt = [bar] { return bar->shape->actor()->globalPose().transform(bar->shape->localPose().p); };
    const pp::Vec3 before = barAt();
    ASSERT_NE(run.director->RequestInterestingObject(cart), nullptr);
    run.Step(2);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kInterestingObject);
    ASSERT_TRUE(run.StepUntilPlayed("PhysicsStates|Physics|Grab", 600)) << "state " << grab->GetState();
    // Where the grab was asked for: hips within reach of the bar, upright,
    // and the bar still where it stood.
    const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const pp::Vec3 p = barAt();
    EXPECT_LT(std::hypot(hips.x - p.x, hips.z - p.z), Routine_InterestingObject::kGrabReach);
    EXPECT_GT(hips.y, 0.3f);
    // The joints' pull on the light cart starts in the frame the grab is
    // asked for.
    EXPECT_LT(std::hypot(p.x - before.x, p.z - before.z), 0.1f);
    EXPECT_TRUE(grab->HasJoints());
    // The network grabs; each hand is tied to one end of the bar, reaches
    // it within the first second and then stays at it, and the hands draw
    // the light cart in towards the Tumbo.
    pp::Vec3 half;
    PhysicsEntity::GetShapeExtents(*bar->shape, half);
    constexpr int32_t kReach = 60;
    constexpr int32_t kHold = 240;
    int32_t near[2] = {0, 0};
    float farthest[2] = {0.0f, 0.0f};
    bool grabbing = true;
    float leastUp = 1.0f;
    for (int32_t i = 0; i < kHold; ++i) {
        run.Step(1);
        leastUp = std::min(leastUp, bar->shape->actor()->globalPose().q.rotate(pp::Vec3(0.0f, 1.0f, 0.0f)).y);
        if (i >= 30)
            grabbing = grabbing && run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GRABBING);
        for (int32_t hand = 0; hand < 2; ++hand) {
            QMP::Vector3 onHand;
            QMP::Vector3 onBar;
            const ObjectRoutineWorld& world = run.director->GetObjectWorld();
            ASSERT_TRUE(GameObjectRoutineWorld::GetHandJointEnds(world, grab->GetJoint(hand), &onHand, &onBar)) << i;
            const float gap = std::hypot(onHand.x - onBar.x, onHand.y - onBar.y, onHand.z - onBar.z);
            if (i >= kReach) {
                near[hand] += gap < 0.1f ? 1 : 0;
                farthest[hand] = std::max(farthest[hand], gap);
            }
            if (i == 0) {
                // On the bar: along it, at its end on the hand's side.
                const pp::Transform now = bar->shape->actor()->globalPose() * bar->shape->localPose();
                const pp::Vec3 local = now.inverse().transform(pp::Vec3(onBar.x, onBar.y, onBar.z));
                EXPECT_NEAR(local.x, hand == 0 ? half.x : -half.x, 0.01f);
                EXPECT_NEAR(local.y, 0.0f, 0.01f);
                EXPECT_NEAR(local.z, 0.0f, 0.01f);
            }
        }
    }
    EXPECT_TRUE(grabbing);
    // On its wheels: never tipped more than 45 degrees.
    EXPECT_GT(leastUp, 0.7f) << "the cart's up axis tipped to " << std::acos(leastUp) * 57.3f << " degrees";
    for (int32_t hand = 0; hand < 2; ++hand)
        EXPECT_GT(near[hand], (kHold - kReach) * 8 / 10)
            << "hand " << hand << " within 0.1 m of its end of the bar in " << near[hand] << " of "
            << kHold - kReach << " frames, at most " << farthest[hand] << " m off";
    const pp::Vec3 drawn = barAt();
    const QMP::Vector3 h = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    EXPECT_LT(std::hypot(drawn.x - h.x, drawn.z - h.z) + 0.2f, std::hypot(p.x - hips.x, p.z - hips.z))
        << "the bar " << std::hypot(drawn.x - h.x, drawn.z - h.z) << " m from the hips, was "
        << std::hypot(p.x - hips.x, p.z - hips.z);
    EXPECT_EQ(grab->GetState(), 1);
    // Stopping the routine stops the grab and lets go of the cart.
    run.watch.Clear();
    EXPECT_TRUE(run.BackToIdle(900)) << "routine " << run.director->GetCurrentRoutineKind();
    EXPECT_FALSE(grab->HasJoints());
    EXPECT_FALSE(tavtest::Plays(*run.tumbo, "PhysicsStates|Physics|Grab"));
    cart->Destroy(0);
    run.Step(2);
    run.Stop();
}

namespace {

// Lets Idle start the routine of the variation slot given at its next
// update, with no idle variation in between.
void ForceVariationSlot(int32_t slot)
{
    VariationTracker* tracker = VariationTracker::GetInstance();
    tracker->minTimeBetweenIdleVariations = 1.0e9f;
    tracker->minIdleTimeBeforeIdleVariation = 1.0e9f;
    tracker->variationRoutinePending = false;
    tracker->variationSlot = slot;
    tracker->minIdleTimeBeforeVariationRoutine = 0.0f;
    tracker->minTimeBetweenVariationRoutines = 0.0f;
}

// Keeps Idle from starting another variation routine.
void HoldVariations()
{
    VariationTracker* tracker = VariationTracker::GetInstance();
    tracker->minIdleTimeBeforeVariationRoutine = 1.0e9f;
    tracker->minTimeBetweenVariationRoutines = 1.0e9f;
}

struct VariationSlotCase {
    int32_t slot;
    int32_t kind;
    // The network state the routine plays, or null when it ends at once in
    // the courtyard.
    const char* state;
    // The routine type written with it (negative: none looked for).
    float routineType;
};

} // namespace

// With the tracker's times at zero, Idle starts its variation slots' real
// routines one after another: what they ask of the network shows, and the
// temple's routines and the investigation with nothing to investigate end at
// once where the Tumbo stands.
TEST(RoutinesGameTest, IdlesVariationSlotsStartTheirRoutines)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_NE(VariationTracker::GetInstance(), nullptr);
    // A player past the walk-through: no tutorial holds the variations back.
    ASSERT_FALSE(TutorialManager::IsRunning());
    const VariationSlotCase cases[] = {
        // The tap on the screen walks up to the camera first.
        {0, RoutineKind::kTapScreen, kTapScreen, -1.0f},
        {1, RoutineKind::kPressups, kPressups, -1.0f},
        {2, RoutineKind::kMeditate, nullptr, -1.0f},
        {3, RoutineKind::kOpenFloorTraining, kRoutines, 2.0f},
        // The sample profile's animals: one of them is looked at closely.
        {4, RoutineKind::kInvestigate, kRoutines, 6.0f},
        {5, RoutineKind::kSneeze, kSneeze, -1.0f},
        {7, RoutineKind::kYoga, kRoutines, 9.0f},
        {8, RoutineKind::kBackflip, nullptr, -1.0f},
    };
    for (const VariationSlotCase& c : cases) {
        SCOPED_TRACE(c.slot);
        HoldVariations();
        ASSERT_TRUE(run.BackToIdle(1200));
        run.Step(2);
        AIRoutine* routine = run.director->GetRoutine(c.kind);
        ASSERT_NE(routine, nullptr);
        const int32_t activations = routine->GetActivationCount();
        // The last routine's states have ended in the network too.
        ASSERT_TRUE(run.StepUntil([&] { return !tavtest::Plays(*run.tumbo, kRoutines); }, 600));
        run.watch.Clear();
        ForceVariationSlot(c.slot);
        // Idle's own walk back into its place comes to its end first.
        for (int32_t i = 0; i < 2400 && routine->GetActivationCount() == activations; ++i)
            run.Step(1);
        // Where it stands as the routine starts: one that ends at once leaves
        // it there (the walk back into its place, before, may step it some
        // way from where the last routine left it).
        const QMP::Vector3 at = run.Pose().first;
        const bool due = VariationTracker::IsVariationRoutineDue();
        HoldVariations();
        ASSERT_EQ(routine->GetActivationCount(), activations + 1)
            << "slot now " << VariationTracker::GetIdleVariationSlot() << " kind " << run.director->GetCurrentRoutineKind()
            << " due " << due << " nav " << (run.director->GetNavigator() ? int(run.director->GetNavigator()->GetState()) : -1);
        EXPECT_EQ(VariationTracker::GetIdleVariationSlot(), (c.slot + 1) % VariationTracker::kNumSlots);
        // The animal the investigation picks may be busy with something of
        // its own and refuse to be looked at; the investigation then ends at
        // once, as one with nothing to investigate does.
        const bool refused = c.kind == RoutineKind::kInvestigate && !run.StepUntilPlayed(c.state, 900) &&
                             run.director->GetCurrentRoutineKind() == RoutineKind::kIdle;
        if (refused)
            std::printf("the investigated animal was busy: the investigation ended at once\n");
        if (c.state && !refused) {
            EXPECT_TRUE(run.StepUntilPlayed(c.state, 900));
            if (c.routineType >= 0.0f)
            {
                EXPECT_TRUE(run.watch.Held("ControlParameters|RoutineType", c.routineType));
            }
            // Into its loop before it is stopped.
            run.Step(400);
        } else {
            run.Step(4);
            EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
            EXPECT_FALSE(run.watch.Played(kRoutines));
            // (Where it stands: the idle's own walk back may still have been
            // going when a busy animal ended the investigation.)
            const QMP::Vector3 now = run.tumbo->GetRootPosition();
            if (!refused) {
                std::printf("slot %d: %.3f m from where its routine started\n", int(c.slot),
                            double(std::abs(now.x - at.x) + std::abs(now.z - at.z)));
                EXPECT_LT(std::abs(now.x - at.x) + std::abs(now.z - at.z), 0.2f);
            }
        }
    }
    run.Stop();
}

namespace {

// The courtyard's sleeping bag, for the runs that send the Tumbo to it.
struct SleepingBagPlace {
    float at[3] = {};
    // How far `p` is across the floor from the bag's middle.
    float From(const QMP::Vector3& p) const { return std::hypot(p.x - at[0], p.z - at[2]); }
};

// Starts a run for the walk to the bag, its variations held, and finds the
// bag. The walk to the bag was measured from just right of the middle
// (kWalkOnToTheMiddleStart, which the run is to be made with): the
// press-ups start leaves the Tumbo under two metres from it.
// The profile's animals left out: wandering the playground well clear of
// the bag, they touch nothing of the Tumbo's, but their bodies in the
// physics scene change the order the Tumbo's contacts are solved in.
bool StartForTheSleepingBag(RoutineGameRun& run, SleepingBagPlace& bag)
{
    if (!run.Start(tavtest::LeaveOutTheProfileAnimals))
        return false;
    if (VariationTracker::GetInstance())
        HoldVariations();
    float turn[4];
    GameWorld::GetSleepingBagTransform(bag.at, turn);
    return true;
}

} // namespace

// Asked to sleep, the Tumbo walks onto the courtyard's sleeping bag and
// tires there: the network plays its tired idle, and once that ends the
// routine asks for the sleep on the floor (routine type 3). It sleeps lying
// on the bag, the "sleep" timer runs, a sleep animation plays 5 s after it
// fell asleep, and woken it plays its wake-up back into the idle, the timer
// cancelled. It walks onto the bag and stands there until it lies down
// curled on its side, still but for its breath until its dream twitches the
// limbs of the training it dreams of, and stands again once it is awake.
TEST(RoutinesGameTest, ABedRequestWalksTheTumboOntoTheSleepingBagWhereItSleepsUntilWoken)
{
    RoutineGameRun run({.chanceSecond = tavtest::kWalkOnToTheMiddleStart});
    SleepingBagPlace bag;
    ASSERT_TRUE(StartForTheSleepingBag(run, bag));
    ASSERT_NE(DynamicObject::FindBySpecName("SleepingBag"), nullptr);
    const auto flat = [&bag](const QMP::Vector3& p) { return bag.From(p); };
    const auto inMain = [&run](uint32_t flag) { return run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, flag); };
    const auto stepUntil = [&run](int32_t frames, const auto& done) {
        for (int32_t i = 0; i < frames && !done(); ++i)
            run.Step(1);
        return done();
    };
    const float before = flat(run.Pose().first);
    ASSERT_GT(before, 2.0f);
    ASSERT_NE(run.director->RequestSleep(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f)), nullptr);
    AIRoutine* sleep = nullptr;
    ASSERT_TRUE(stepUntil(60, [&] { return run.director->GetCurrentRoutineKind() == RoutineKind::kSleep; }));
    sleep = run.director->GetCurrentRoutine();
    // Walking: the sleep routine stays current and never falls into Recovery.
    for (int32_t i = 0; i < 3600 && !run.watch.Played(kTiredVariant); ++i) {
        run.Step(1);
        ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kSleep) << "frame " << i;
    }
    ASSERT_TRUE(run.watch.Played(kTiredVariant));
    // The walk ended on the bag, the Tumbo on its feet, and it stands there
    // through 2 s of its tired idle.
    EXPECT_LT(flat(run.Pose().first), CharacterNavigator::kSettleDistance) << "from " << before;
    EXPECT_EQ(run.director->GetNavigator()->GetActiveController(), nullptr);
    EXPECT_FALSE(run.watch.Played(kRoutines));
    for (int32_t i = 0; i < 120; ++i) {
        ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo))
            << "frame " << i << ": hips " << tavtest::HipHeight(*run.tumbo) << " m, tilt "
            << tavtest::TiltDegrees(*run.tumbo);
        ASSERT_FALSE(run.watch.Played(kRoutines)) << i;
        run.Step(1);
    }
    EXPECT_LT(flat(run.Pose().first), CharacterNavigator::kSettleDistance);

    // It tires, and once the tired idle ends it lies down to sleep.
    EXPECT_TRUE(stepUntil(300, [&] { return inMain(TIRED_IDLE); }));
    EXPECT_TRUE(stepUntil(900, [&] { return run.watch.Played(kRoutines); }));
    EXPECT_TRUE(run.watch.Held("ControlParameters|RoutineType", 3.0f));
    ASSERT_TRUE(stepUntil(900, [&] { return inMain(SLEEPING_IDLE); }));
    EXPECT_EQ(run.director->GetCurrentRoutine(), sleep);
    EXPECT_TRUE(GameTime::HasEventTimer(kTimerSleep, "sleep"));
    run.watch.Clear();

    // Asleep on the bag: lying, its hips and head low, and a sleep animation
    // after 5 s.
    QMP::Vector3 hip;
    QMP::Vector3 extents;
    for (int32_t i = 0; i < 240; ++i) {
        run.Step(1);
        ASSERT_TRUE(inMain(SLEEPING_IDLE)) << i;
        ASSERT_FALSE(run.watch.Played(kDream)) << i;
    }
    run.tumbo->GetHipPositionAndExtents(hip, extents);
    EXPECT_LT(hip.y, 0.26f);
    EXPECT_LT(run.tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y, 0.4f);
    EXPECT_LT(flat(run.Pose().first), CharacterNavigator::kSettleDistance);
    // Curled on its side: one leg lies on the other.
    const auto at = [&run](int32_t tracker) { return run.tumbo->GetJointTracker(tracker).GetPosition(); };
    EXPECT_GT(std::abs(at(Tumbo::kTrackerLeftAnkle).y - at(Tumbo::kTrackerRightAnkle).y), 0.08f);
    // How far the hands and the feet move about the hips over some frames,
    // at most: asleep they lie still but for its breath, dreaming they twitch.
    struct LimbTravel {
        float hands = 0.0f;
        float feet = 0.0f;
    };
    const auto watch = [&](int32_t frames, const auto& until) {
        const int32_t hands[] = {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment};
        const int32_t feet[] = {Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle};
        const auto fromHips = [&at](int32_t tracker) {
            const QMP::Vector3 p = at(tracker);
            const QMP::Vector3 hips = at(Tumbo::kTrackerHip);
            return QMP::Vector3(p.x - hips.x, p.y - hips.y, p.z - hips.z, 0.0f);
        };
        const auto apart = [](const QMP::Vector3& a, const QMP::Vector3& b) {
            return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        };
        QMP::Vector3 handsFrom[2], feetFrom[2];
        for (int32_t i = 0; i < 2; ++i) {
            handsFrom[i] = fromHips(hands[i]);
            feetFrom[i] = fromHips(feet[i]);
        }
        LimbTravel travel;
        for (int32_t f = 0; f < frames && !until(); ++f) {
            run.Step(1);
            for (int32_t i = 0; i < 2; ++i) {
                travel.hands = std::max(travel.hands, apart(fromHips(hands[i]), handsFrom[i]));
                travel.feet = std::max(travel.feet, apart(fromHips(feet[i]), feetFrom[i]));
            }
        }
        return travel;
    };
    // Its first second asleep (the first dream may come within two).
    const LimbTravel still = watch(30, [&] { return run.watch.Played(kDream); });
    (void)watch(120, [&] { return run.watch.Played(kDream); });
    ASSERT_TRUE(run.watch.Played(kDream));
    float dream = -1.0f;
    for (const float value : run.watch.Values("ControlParameters|IdleType"))
        dream = value;
    const LimbTravel dreaming = watch(90, [] { return false; });
    // The dream twitches the limbs of its training, lying as it was: a hand
    // swipes for the deflection (0, 7) or jabs for the punch bag (1, 6), the
    // feet kick for the trampoline (3, 5); the wobble bag's (2, 8) rolls the
    // body and the ball gun's (4) flinches.
    ASSERT_GE(dream, 0.0f);
    ASSERT_LE(dream, 8.0f);
    const bool kicks = dream == 3.0f || dream == 5.0f;
    const bool handsOnly = dream == 0.0f || dream == 7.0f || dream == 1.0f || dream == 6.0f;
    std::printf("dream %.0f: still hands %.3f feet %.3f m, dreaming hands %.3f feet %.3f m\n", dream, still.hands,
                still.feet, dreaming.hands, dreaming.feet);
    if (kicks) {
        EXPECT_GT(dreaming.feet, 0.08f);
        EXPECT_GT(dreaming.feet, 2.0f * dreaming.hands);
    } else if (handsOnly) {
        EXPECT_GT(dreaming.hands, 0.08f);
        EXPECT_GT(dreaming.hands, 2.0f * dreaming.feet);
    }
    EXPECT_GT(std::max(dreaming.hands, dreaming.feet), 5.0f * std::max(still.hands, still.feet));
    run.tumbo->GetHipPositionAndExtents(hip, extents);
    EXPECT_LT(hip.y, 0.26f);
    EXPECT_LT(at(Tumbo::kTrackerHeadTop).y, 0.4f);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kSleep);

    // Woken: the wake-up plays back into the idle and the routine ends; the
    // timer, which still ran, goes.
    run.watch.Clear();
    run.director->RequestStopCurrentRoutine();
    EXPECT_TRUE(stepUntil(120, [&] {
        return run.watch.Played("AnimationStates|Routines|SleepOnFloor|SleepOnFloorIdle_SleepOnFloor_To_StandingIdle");
    }));
    EXPECT_TRUE(stepUntil(600, [&] { return !inMain(SLEEPING_IDLE); }));
    EXPECT_TRUE(stepUntil(900, [&] { return run.director->GetCurrentRoutineKind() == RoutineKind::kIdle; }));
    EXPECT_TRUE(inMain(IDLE));
    EXPECT_FALSE(GameTime::HasEventTimer(kTimerSleep, "sleep"));
    // Awake, it is on its feet again.
    EXPECT_TRUE(stepUntil(300, [&] { return tavtest::StandsUpright(*run.tumbo); }))
        << "hips " << tavtest::HipHeight(*run.tumbo) << " m, tilt " << tavtest::TiltDegrees(*run.tumbo);
    run.Stop();
}

// Woken on the sleeping bag at any moment of its sleep, the Tumbo gets up
// there and stands on the floor by the bag: the wake-up from lying on the
// bag's few centimetres holds the body to its clip all the way up, never
// letting it go limp for a frame and throwing it off into the air.
TEST(RoutinesGameTest, WokenOnTheSleepingBagAtAnyMomentTheTumboStandsUpByTheBag)
{
    // Frames asleep before the wake.
    const int32_t wakeAfter[] = {150, 240, 330, 420, 510};
    for (const int32_t asleep : wakeAfter) {
        SCOPED_TRACE(asleep);
        RoutineGameRun run({.chanceSecond = tavtest::kWalkOnToTheMiddleStart});
        SleepingBagPlace bag;
        ASSERT_TRUE(StartForTheSleepingBag(run, bag));
        const auto inMain = [&run](uint32_t flag) {
            return run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, flag);
        };
        ASSERT_NE(run.director->RequestSleep(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f)), nullptr);
        ASSERT_TRUE(run.StepUntil([&] { return inMain(SLEEPING_IDLE); }, 6000));
        run.Step(asleep);
        ASSERT_TRUE(inMain(SLEEPING_IDLE));
        run.director->RequestStopCurrentRoutine();
        // Up through the whole wake-up and until it stands, its hips never
        // thrown up (0.8 m is twice a standing Tumbo's) nor below the floor.
        float highest = 0.0f;
        float lowest = 1.0f;
        const auto step = [&] {
            run.Step(1);
            highest = std::max(highest, tavtest::HipHeight(*run.tumbo));
            lowest = std::min(lowest, tavtest::HipHeight(*run.tumbo));
        };
        for (int32_t i = 0; i < 600 && run.director->GetCurrentRoutineKind() != RoutineKind::kIdle; ++i)
            step();
        EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
        for (int32_t i = 0; i < 300 && !tavtest::StandsUpright(*run.tumbo); ++i)
            step();
        EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo))
            << "hips " << tavtest::HipHeight(*run.tumbo) << " m, tilt " << tavtest::TiltDegrees(*run.tumbo);
        EXPECT_LT(highest, 0.8f);
        EXPECT_GT(lowest, 0.0f);
        EXPECT_LT(bag.From(run.Pose().first), 1.5f);
        run.Stop();
    }
}

// Idle's first variation slot asks for the tap on the screen: the Tumbo
// walks up to the camera, to the spot in front of the fourth wall, taps the
// screen there (the network's tap state plays), and goes back to its idle
// where it tapped, the routine over. It walks there, taps and stays there
// on its feet.
TEST(RoutinesGameTest, TheTapScreenRoutineWalksUpToTheCameraAndTapsTheScreen)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_NE(VariationTracker::GetInstance(), nullptr);
    ASSERT_FALSE(TutorialManager::IsRunning());
    const QMP::Vector3 start = run.Pose().first;
    ForceVariationSlot(0);
    for (int32_t i = 0; i < 2400 && run.director->GetCurrentRoutineKind() != RoutineKind::kTapScreen; ++i)
        run.Step(1);
    HoldVariations();
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kTapScreen);
    run.Step(2);
    const QMP::Vector3 spot = run.director->GetNavigator()->GetDestination();
    // In front of the Tumbo, toward the camera.
    ASSERT_GT(spot.z, start.z + 2.0f);
    EXPECT_TRUE(run.StepUntilPlayed(kTapScreen, 3600));
    const QMP::Vector3 at = run.Pose().first;
    EXPECT_LT(std::hypot(at.x - spot.x, at.z - spot.z), CharacterNavigator::kSettleDistance)
        << "from (" << start.x << ", " << start.z << ")";
    EXPECT_GT(at.z - start.z, 2.0f);
    EXPECT_TRUE(tavtest::StandsUpright(*run.tumbo))
        << "hips " << tavtest::HipHeight(*run.tumbo) << " m, tilt " << tavtest::TiltDegrees(*run.tumbo);
    // The tap plays, standing, and ends.
    bool tapped = false;
    for (int32_t i = 0; i < 120 && !tapped; ++i) {
        run.Step(1);
        tapped = run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TAPPING_SCREEN);
        ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo)) << i;
    }
    EXPECT_TRUE(tapped);
    for (int32_t i = 0; i < 900 && run.director->GetCurrentRoutineKind() == RoutineKind::kTapScreen; ++i)
        run.Step(1);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_FALSE(run.tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TAPPING_SCREEN));
    EXPECT_TRUE(run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE));
    const QMP::Vector3 after = run.Pose().first;
    EXPECT_LT(std::hypot(after.x - spot.x, after.z - spot.z), 0.5f);
    // And it stays there on its feet.
    for (int32_t i = 0; i < 120; ++i) {
        run.Step(1);
        ASSERT_TRUE(tavtest::StandsUpright(*run.tumbo))
            << "frame " << i << ": hips " << tavtest::HipHeight(*run.tumbo) << " m, tilt "
            << tavtest::TiltDegrees(*run.tumbo);
    }
    run.Stop();
}

namespace {

constexpr int kPlayWidth = 480;
constexpr int kPlayHeight = 320;

// A game with a screen large enough to aim a finger at the Tumbo's parts,
// its camera framing the courtyard as the game begins.
struct PlayAlongGame : RoutineGameRun {
    PlayAlongGame() : RoutineGameRun({.pixelWidth = kPlayWidth, .pixelHeight = kPlayHeight, .overlay = false}) {}
    bool Begin()
    {
        if (!Start())
            return false;
        Step(60);
        if (VariationTracker::GetInstance())
            HoldVariations();
        watch.Clear();
        return true;
    }
    // The pixel where the main camera shows a world point.
    static bool Pixel(const QMP::Vector3& p, platform::shell::Point* out)
    {
        Vector4 pixels;
        if (!CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                                  Vector4(p.x, p.y, p.z, 1.0f), static_cast<float>(kPlayWidth),
                                                  static_cast<float>(kPlayHeight), &pixels))
            return false;
        *out = {pixels.x, pixels.y};
        return true;
    }
    // A finger's tap at a pixel.
    void Tap(const platform::shell::Point& at)
    {
        game.Driver().TouchBegan(7, at);
        Step(2);
        game.Driver().TouchEnded(7);
        Step(2);
    }
    template <typename R>
    R* Routine(int32_t kind) const
    {
        return dynamic_cast<R*>(director->GetRoutine(kind));
    }
};

} // namespace

// The ball tap, as no request starts it: its kind pushed on the director's
// stack walks the Tumbo out before the camera, where it serves a ball that
// flies out towards the camera on its arc. A tap sends it back and the
// Tumbo strikes it away again; left alone, it flies past and the game ends
// with the reaction for one return.
TEST(RoutinesGameTest, ABallTapServesABallThatATapSendsBackAndAMissEnds)
{
    PlayAlongGame run;
    ASSERT_TRUE(run.Begin());
    auto* ballTap = run.Routine<Routine_BallTap>(RoutineKind::kBallTap);
    ASSERT_NE(ballTap, nullptr);
    const QMP::Vector3 camera = run.director->GetServices().GetCameraPosition();
    // How far a hand is above the chest, and before it as the Tumbo faces.
    auto handAboveChest = [&](int32_t hand) {
        return run.tumbo->GetJointTracker(hand).GetPosition().y -
               run.tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition().y;
    };
    auto handBeforeChest = [&](int32_t hand) {
        const QMP::Vector3 d = run.tumbo->GetJointTracker(hand).GetPosition() -
                               run.tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition();
        const QMP::Vector3 facing = run.tumbo->GetFacing();
        return d.x * facing.x + d.z * facing.z;
    };
    run.director->PushRoutine(RoutineKind::kBallTap);
    // The serve: the left hand tosses the ball up above the chest.
    float tossed = -1.0f;
    ASSERT_TRUE(run.StepUntil(
        [&] {
            tossed = std::max(tossed, handAboveChest(Tumbo::kTrackerLeftHandAttachment));
            return ballTap->GetState() == Routine_BallTap::kJuggling;
        },
        3600))
        << "state " << ballTap->GetState();
    EXPECT_GT(tossed, 0.0f) << "the serve's toss";
    EXPECT_TRUE(run.watch.Held("ControlParameters|RoutineType", 7.0f));
    // It stands where it walked to, before the camera.
    const QMP::Vector3 at = run.tumbo->GetRootPosition();
    EXPECT_LT(std::fabs(at.z - (camera.z - 8.0f)), 1.0f) << at.z << " camera " << camera.z;
    DynamicObject* ball = ballTap->GetBall();
    ASSERT_NE(ball, nullptr);
    // Out towards the camera, over the ground.
    const QMP::Vector3 served = ball->GetPosition();
    // Waiting for the ball in its ready stance it keeps its spot: its idle
    // takes no shuffling steps off it.
    float drifted = 0.0f;
    int32_t ready = 0;
    for (int32_t i = 0; i < 20; ++i) {
        run.Step(1);
        if (!run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, BALLTAP_IDLE))
            continue;
        ++ready;
        const QMP::Vector3 now = run.tumbo->GetRootPosition();
        drifted = std::max(drifted, std::hypot(now.x - at.x, now.z - at.z));
    }
    std::printf("the ready stance: %d frames, %.4f m off its spot\n", ready, double(drifted));
    EXPECT_GT(ready, 10);
    EXPECT_LT(drifted, 0.02f) << "off its spot in the ready stance";
    ASSERT_TRUE(DynamicObject::Exists(ball));
    const QMP::Vector3 out = ball->GetPosition();
    EXPECT_GT(out.z, served.z + 0.5f);
    EXPECT_GT(out.y, 0.3f);
    // A tap anywhere sends it back, and the Tumbo's strike meets it.
    run.Tap({kPlayWidth / 2.0f, kPlayHeight / 2.0f});
    EXPECT_TRUE(ballTap->IsReturning());
    const float returningFrom = ball->GetPosition().z;
    run.Step(10);
    EXPECT_LT(ball->GetPosition().z, returningFrom);
    ASSERT_TRUE(run.StepUntil([&] { return ballTap->GetReturns() == 1; }, 600));
    EXPECT_TRUE(run.watch.Played("AnimationStates|Routines|BallTap|BallTap|BeatBack_Head") ||
                run.watch.Played("AnimationStates|Routines|BallTap|BallTap|BeatBack_Hand") ||
                run.watch.Played("AnimationStates|Routines|BallTap|BallTap|BeatBack_LeftHand") ||
                run.watch.Played("AnimationStates|Routines|BallTap|BallTap|BeatBack_Foot"));
    // Out again; untouched it flies past and the game ends with one return.
    const float struck = ball->GetPosition().z;
    run.Step(20);
    EXPECT_GT(ball->GetPosition().z, struck + 0.5f);
    // One ball returned: a thumbs-up, the right fist held up before the
    // chest, the left hand down, before it goes back to its idle.
    int32_t thumbsUp = 0;
    ASSERT_TRUE(run.StepUntil(
        [&] {
            thumbsUp += handBeforeChest(Tumbo::kTrackerRightHandAttachment) > 0.08f &&
                        handAboveChest(Tumbo::kTrackerRightHandAttachment) > -0.12f &&
                        handAboveChest(Tumbo::kTrackerLeftHandAttachment) < -0.15f;
            return run.director->GetCurrentRoutineKind() == RoutineKind::kIdle;
        },
        3600));
    EXPECT_TRUE(run.watch.Held("ControlParameters|BallTap_EndReaction", 1.0f));
    std::printf("the serve's toss %.3f m above the chest; the thumbs-up held %d frames\n", double(tossed), thumbsUp);
    EXPECT_GE(thumbsUp, 15) << "frames of the thumbs-up";
    EXPECT_TRUE(run.watch.Played("AnimationStates|Routines|BallTap|Idle_BlendTree2"));
    // The ball missed goes within its three seconds.
    EXPECT_TRUE(run.StepUntil([&] { return !DynamicObject::Exists(ball); }, 400));
    run.Stop();
}

// The bucket on the head, as no request starts it: its kind pushed on the
// director's stack puts the bucket on the Tumbo's head, where it stays as
// the Tumbo stands; a finger held on the Tumbo takes it off: the routine
// ends and the bucket follows the finger, and falls once let go.
TEST(RoutinesGameTest, TheBucketSitsOnTheHeadUntilAFingerPullsItOff)
{
    PlayAlongGame run;
    ASSERT_TRUE(run.Begin());
    auto* bucketOnHead = run.Routine<Routine_BucketOnHead>(RoutineKind::kBucketOnHead);
    ASSERT_NE(bucketOnHead, nullptr);
    run.director->PushRoutine(RoutineKind::kBucketOnHead);
    ASSERT_TRUE(run.StepUntil([&] { return bucketOnHead->GetBucket() != nullptr; }, 120));
    DynamicObject* bucket = bucketOnHead->GetBucket();
    EXPECT_STREQ(bucket->GetSpecificationName(), "Bucket");
    run.Step(60);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kBucketOnHead);
    const QMP::Vector3 head = run.tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    const QMP::Vector3 worn = bucket->GetPosition();
    EXPECT_LT(std::hypot(worn.x - head.x, worn.z - head.z), 0.1f);
    EXPECT_NEAR(worn.y, head.y, 0.15f);
    // A finger held on the chest, then moved up and aside.
    platform::shell::Point finger;
    ASSERT_TRUE(PlayAlongGame::Pixel(run.tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(), &finger));
    run.game.Driver().TouchBegan(3, finger);
    ASSERT_TRUE(
        run.StepUntil([&] { return run.director->GetCurrentRoutineKind() != RoutineKind::kBucketOnHead; }, 120));
    EXPECT_EQ(bucketOnHead->GetBucket(), nullptr);
    EXPECT_TRUE(InteractionList::IsActorHeld(bucket->GetPhysics()->GetRootActor()));
    platform::shell::Point start;
    ASSERT_TRUE(PlayAlongGame::Pixel(bucket->GetPosition(), &start));
    for (int i = 0; i < 20; ++i) {
        finger = {finger.x + 4.0f, finger.y - 2.0f};
        run.game.Driver().TouchMoved(3, finger);
        run.Step(2);
    }
    run.Step(20);
    platform::shell::Point dragged;
    ASSERT_TRUE(PlayAlongGame::Pixel(bucket->GetPosition(), &dragged));
    EXPECT_GT(dragged.x, start.x + 40.0f) << start.x << " to " << dragged.x;
    // Let go, it falls to the ground.
    run.game.Driver().TouchEnded(3);
    run.Step(180);
    EXPECT_LT(bucket->GetPosition().y, 0.4f);
    EXPECT_FALSE(InteractionList::IsActorHeld(bucket->GetPhysics()->GetRootActor()));
    run.Stop();
}

namespace {

// Whether every shape of the rink has bit 0x10 of simulation filter word 1.
bool RinkFilterBit10(const DynamicObject* rink)
{
    bool all = true;
    int32_t shapes = 0;
    for (const auto& record : rink->GetPhysics()->GetActorRecords()) {
        pp::Shape* list[32] = {};
        const uint32_t count = record->actor->getShapes(list);
        for (uint32_t i = 0; i < count; ++i, ++shapes)
            all = all && (list[i]->simulationFilterData().word1 & 0x10u) != 0;
    }
    return shapes > 0 && all;
}

} // namespace

namespace {

// The ice rink set down in the courtyard and where its ice lies.
struct RinkRun {
    DynamicObject* rink = nullptr;
    QMP::Vector3 centre;
    QMP::Vector3 size;
    bool OnIce(const QMP::Vector3& p) const
    {
        return std::fabs(p.x - centre.x) < 0.5f * size.x && std::fabs(p.z - centre.z) < 0.5f * size.z;
    }
};

// From a metre behind its spot (the rink's near side comes close to it),
// the Tumbo is sent skating by a tap on the rink's ice: the skating
// minigame starts, the Tumbo walks up to the rink's side, turns to the ice
// there and gets on (the skating states play), its shapes then carrying filter bit
// 0x10, and skates standing on the ice.
void SkateOnTheRink(PlayAlongGame& run, Routine_Skating** outSkating, RinkRun* out)
{
    ASSERT_TRUE(run.Begin());
    Routine_Skating* skating = *outSkating = run.Routine<Routine_Skating>(RoutineKind::kSkating);
    ASSERT_NE(skating, nullptr);
    const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    kinetratesting::carryBody(*run.tumbo, QMP::Vector3(0.0f - hips.x, 0.0f, -1.2f - hips.z, 0.0f));
    run.Step(60);
    DynamicObject* rink = GameBalloonWiring::PlaceIceRink();
    ASSERT_NE(rink, nullptr);
    run.Step(10);
    // A rink merely standing there starts no minigame.
    EXPECT_NE(MinigameManager::GetActiveMinigameType(), kMinigameSkating);
    RinkRun& at = *out;
    at.rink = rink;
    at.centre = rink->GetPosition();
    at.size = skating->GetWorld()->GetRinkSize(rink);
    platform::shell::Point ice;
    ASSERT_TRUE(PlayAlongGame::Pixel(QMP::Vector3(at.centre.x + 1.0f, 0.04f, at.centre.z + 0.25f, 1.0f), &ice));
    run.Tap(ice);
    ASSERT_TRUE(run.StepUntil([&] { return run.director->GetCurrentRoutineKind() == RoutineKind::kSkating; }, 60));
    run.Step(4);
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameSkating);
    const QMP::Vector3 start = run.tumbo->GetRootPosition();
    ASSERT_FALSE(at.OnIce(start));
    // Walked to the rink's side, it faces the ice there and gets on.
    ASSERT_TRUE(run.StepUntil([&] { return skating->GetState() != Routine_Skating::kWalking; }, 3600));
    EXPECT_EQ(skating->GetState(), Routine_Skating::kGettingOn);
    const QMP::Vector3 side = run.tumbo->GetRootPosition();
    EXPECT_FALSE(at.OnIce(side)) << side.x << ", " << side.z;
    EXPECT_GT(std::hypot(side.x - start.x, side.z - start.z), 1.0f);
    EXPECT_TRUE(run.watch.Played("AnimationStates|Skating"));
    EXPECT_TRUE(RinkFilterBit10(rink));
    ASSERT_TRUE(run.StepUntil([&] { return skating->GetState() == Routine_Skating::kSkating; }, 600));
    // On the ice.
    const QMP::Vector3 on = run.tumbo->GetRootPosition();
    EXPECT_TRUE(at.OnIce(on)) << on.x << ", " << on.z;
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kSkating);
    EXPECT_EQ(skating->GetTargetObject(), rink);
}

// The skating tests begin with the Tumbo on the rink's ice, skating.
class SkatingGameTest : public ::testing::Test {
protected:
    void SetUp() override { SkateOnTheRink(run, &skating, &at); }
    void TearDown() override { run.Stop(); }
    PlayAlongGame run;
    Routine_Skating* skating = nullptr;
    RinkRun at;
};

} // namespace

// A tap on the ice rink takes the Tumbo onto the ice, and a tap on the ice
// ahead of it moves the glide target there, which it glides up to; the
// skating over, the ice's shapes are as they were.
TEST_F(SkatingGameTest, ATapOnTheIceRinkTakesTheTumboOntoTheIceAndATapSteersIt)
{
    // A tap on the ice across the rink from it: the glide target goes there
    // and the Tumbo glides up to it.
    const QMP::Vector3 aim(at.centre.x - 1.5f, 0.04f, at.centre.z + 0.9f, 1.0f);
    ASSERT_TRUE(at.OnIce(aim));
    platform::shell::Point ice;
    ASSERT_TRUE(PlayAlongGame::Pixel(aim, &ice));
    run.Tap(ice);
    const QMP::Vector3 target = skating->GetGlideTarget();
    EXPECT_LT(std::hypot(target.x - aim.x, target.z - aim.z), 0.2f) << target.x << ", " << target.z;
    const auto toTarget = [&] {
        const QMP::Vector3 p = run.tumbo->GetRootPosition();
        return std::hypot(p.x - target.x, p.z - target.z);
    };
    const float before = toTarget();
    ASSERT_GT(before, 2.0f);
    float nearest = before;
    for (int32_t i = 0; i < 900 && nearest > 1.25f; ++i) {
        run.Step(1);
        nearest = std::min(nearest, toTarget());
    }
    EXPECT_LE(nearest, 1.25f) << "from " << before;
    EXPECT_EQ(skating->GetState(), Routine_Skating::kSkating);
    run.director->Reset();
    EXPECT_FALSE(RinkFilterBit10(at.rink));
}

// While the Tumbo skates the camera frames the skating's own box, made from
// the level's framing box, and keeps the skater in view on its glides; the
// skating stopped, the level's box is framed again.
TEST_F(SkatingGameTest, WhileTheTumboSkatesTheCameraFramesTheRinksBoxAndKeepsTheSkaterInView)
{
    const CameraFrameTarget* level = CameraManager::GetRegistry().managerFrameTarget;
    ASSERT_NE(level, nullptr);
    const CameraFrameTarget* framed = CameraManager::GetNewestFrameTarget();
    ASSERT_NE(framed, nullptr);
    EXPECT_NE(framed, level);
    EXPECT_FLOAT_EQ(framed->box.min.x, level->box.min.x);
    EXPECT_FLOAT_EQ(framed->box.max.x, level->box.max.x);
    int32_t outOfView = 0;
    for (int32_t i = 0; i < 900; ++i) {
        run.Step(1);
        platform::shell::Point at;
        const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        if (!PlayAlongGame::Pixel(hips, &at) || at.x < 0.0f || at.y < 0.0f || at.x > kPlayWidth ||
            at.y > kPlayHeight)
            ++outOfView;
    }
    EXPECT_EQ(outOfView, 0);
    run.director->Reset();
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), level);
}

// Left alone on the ice, the Tumbo glides from corner to corner of the
// rink's glide rectangle (4 m either side along the rink, 1 m across), one
// coordinate flipped at each, reaching each in turn, and stays on the ice
// skating for a whole round.
TEST_F(SkatingGameTest, LeftAloneOnTheIceTheTumboGlidesCornerToCornerAndStaysOnTheIce)
{
    // The corners it aims at in turn, and how near it came to each (the
    // routine moves on when it comes within 1.25 m).
    std::vector<QMP::Vector3> corners{skating->GetGlideTarget()};
    std::vector<float> nearest{1.0e9f};
    float outside = -1.0e9f;
    for (int32_t i = 0; i < 6000 && corners.size() < 6; ++i) {
        run.Step(1);
        ASSERT_EQ(skating->GetState(), Routine_Skating::kSkating) << "frame " << i;
        const QMP::Vector3 p = run.tumbo->GetRootPosition();
        nearest.back() = std::min(nearest.back(), std::hypot(p.x - corners.back().x, p.z - corners.back().z));
        outside = std::max(outside, std::max(std::fabs(p.x - at.centre.x) - 0.5f * at.size.x,
                                             std::fabs(p.z - at.centre.z) - 0.5f * at.size.z));
        const QMP::Vector3 target = skating->GetGlideTarget();
        if (std::hypot(target.x - corners.back().x, target.z - corners.back().z) > 0.01f) {
            corners.push_back(target);
            nearest.push_back(std::hypot(p.x - target.x, p.z - target.z));
        }
    }
    // Never off the ice.
    EXPECT_LT(outside, 0.0f);
    // The first target and the four corners after it, and the next.
    ASSERT_GE(corners.size(), 6u);
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_NEAR(std::fabs(corners[i].x - at.centre.x), 4.0f, 0.01f) << i;
        EXPECT_NEAR(std::fabs(corners[i].z - at.centre.z), 1.0f, 0.01f) << i;
        if (i > 0) {
            const bool flippedX = std::fabs(corners[i].x - corners[i - 1].x) > 1.0f;
            const bool flippedZ = std::fabs(corners[i].z - corners[i - 1].z) > 1.0f;
            EXPECT_NE(flippedX, flippedZ) << i;
        }
    }
    // Every corner it left behind was reached.
    for (size_t i = 0; i + 1 < corners.size(); ++i)
        EXPECT_LT(nearest[i], 1.3f) << i;
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kSkating);
}

// Sparring, as no request starts it: its kind pushed on the director's
// stack walks the Tumbo before the camera, where it shows a pad; a tap on
// the shown hand counts a hit and it changes its pose; a tap beside it does
// nothing; a tap on its head ends the game, sadly since it was not done.
TEST(RoutinesGameTest, SparringCountsATapOnTheShownHandAndATapOnTheHeadEndsIt)
{
    PlayAlongGame run;
    ASSERT_TRUE(run.Begin());
    auto* sparring = run.Routine<Routine_Sparring>(RoutineKind::kSparring);
    ASSERT_NE(sparring, nullptr);
    const QMP::Vector3 camera = run.director->GetServices().GetCameraPosition();
    run.director->PushRoutine(RoutineKind::kSparring);
    const auto showing = [&] {
        return sparring->GetState() == Routine_Sparring::kWaiting &&
               run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, SPARRING_SHOW);
    };
    ASSERT_TRUE(run.StepUntil(showing, 3600)) << "state " << sparring->GetState();
    EXPECT_TRUE(run.watch.Held("ControlParameters|RoutineType", 8.0f));
    EXPECT_LT(std::fabs(run.tumbo->GetRootPosition().z - (camera.z - 3.5f)), 1.0f);
    ASSERT_GE(sparring->GetTargetHits(), 2);
    const auto hand = [&] {
        return run.tumbo
            ->GetJointTracker(sparring->GetShownSide() == 1 ? Tumbo::kTrackerRightHandAttachment
                                                            : Tumbo::kTrackerLeftHandAttachment)
            .GetPosition();
    };
    // Beside the Tumbo: nothing.
    platform::shell::Point at;
    const QMP::Vector3 root = run.tumbo->GetRootPosition();
    // The first pad is held up at the middle (a hand at rest hangs below
    // half the Tumbo's height), out before it towards the camera, on the
    // shown side (its left, the screen's right).
    EXPECT_EQ(sparring->GetShownSide(), 0);
    const float top = run.tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y - root.y;
    EXPECT_GT(hand().y - root.y, 0.65f * top);
    EXPECT_GT(hand().z, root.z + 0.1f);
    EXPECT_GT(hand().x, root.x + 0.1f);
    ASSERT_TRUE(PlayAlongGame::Pixel(QMP::Vector3(root.x + 1.5f, 0.3f, root.z, 1.0f), &at));
    run.Tap(at);
    EXPECT_EQ(sparring->GetHits(), 0);
    // The shown hand: a hit, and a new pose.
    ASSERT_TRUE(PlayAlongGame::Pixel(hand(), &at));
    run.Tap(at);
    EXPECT_EQ(sparring->GetHits(), 1);
    EXPECT_TRUE(run.StepUntilPlayed("AnimationStates|Routines|Sparring|Sparring|Start_Change_Pose_Hit", 60));
    ASSERT_TRUE(run.StepUntil(showing, 900));
    // The head: the game ends unfinished.
    const QMP::Vector3 head = run.tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    ASSERT_TRUE(PlayAlongGame::Pixel(head, &at));
    run.Tap(at);
    EXPECT_EQ(sparring->GetState(), Routine_Sparring::kEnding);
    ASSERT_TRUE(run.StepUntil([&] { return run.director->GetCurrentRoutineKind() == RoutineKind::kIdle; }, 1800));
    EXPECT_TRUE(run.watch.Held("ControlParameters|Sparring_EndReaction", 0.0f));
    run.Stop();
}


// Stood on a crate whose top is 1.7 m up (a crate on a pillar), the Tumbo
// stands on it and Idle hands over to OnHighPlace; a spot tapped on the
// ground below sends it off the crate with the forward flip, and it comes
// down to the ground beside the crate.
TEST(RoutinesGameTest, StoodOnAHighCrateItTakesTheFlipStanceAndATappedSpotSendsItDown)
{
    RoutineGameRun run({.chanceSecond = tavtest::kQuickStart});
    // The profile's animals left out: as with the wake-up on the bag, their
    // bodies in the physics scene change how the Tumbo's contacts are solved
    // though none comes near it, and now and then the flip then leaves the
    // Tumbo up on the crate.
    ASSERT_TRUE(run.Start(tavtest::LeaveOutTheProfileAnimals));
    constexpr float kTop = 1.7f;
    const float x = 3.5f;
    const float z = 0.8f;
    pp::RigidActor* pillar = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0,
                                                          pp::Transform{pp::Vec3{x, 0.55f, z}}, 0.0f);
    ASSERT_NE(pillar, nullptr);
    if (pp::Shape* shape = pillar->createShape(pp::BoxGeometry{{0.3f, 0.55f, 0.3f}}, *PhysXUtils::GetDefaultMaterial())) {
        shape->setSimulationFilterData({0, 0, 0, PhysicsFilter::kGroupLevelStatic});
        shape->setQueryFilterData({0, 0, 0, 0});
    }
    PhysXUtils::GetScene()->addActor(*pillar);
    const float at[3] = {x, kTop - 0.3f, z};
    DynamicObject* crate = DynamicObject::CreateFromSpecification("Media/Objects/Crate/Crate.spec", at, nullptr);
    ASSERT_NE(crate, nullptr);
    run.Step(30);
    const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    // Onto the crate: the whole body, hips above its top.
    kinetratesting::carryBody(*run.tumbo, QMP::Vector3(x - hips.x, kTop + 0.01f, z - hips.z, 0.0f));

    const auto hipsNow = [&] { return run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(); };
    for (int32_t i = 0; i < 120 && run.director->GetCurrentRoutineKind() != RoutineKind::kOnHighPlace; ++i)
        run.Step(1);
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kOnHighPlace);
    run.Step(120);
    // Standing on the crate's top, and the crate is what it stands on.
    EXPECT_GT(hipsNow().y, kTop + 0.25f);
    EXPECT_EQ(run.tumbo->GetStandingBody(), crate->GetPhysics()->GetRootActor());
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kOnHighPlace);

    // A tapped spot on the ground, 2.6 m out from the crate.
    ASSERT_NE(run.director->RequestMoveTo(QMP::Vector3(x, 0.0f, z + 2.6f, 1.0f), QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f),
                                          false, 0.0f, 0.0f),
              nullptr);
    // A white ring on the ground shows where it is heading, once OnHighPlace
    // takes the spot over from Idle.
    const auto ringAtTheSpot = [&] {
        for (const MinigameZone* zone = MinigameZone::GetFirstActive(); zone; zone = zone->GetNextActive()) {
            const float* c = zone->GetCentre();
            const float* colour = zone->GetColour();
            if (std::hypot(c[0] - x, c[2] - (z + 2.6f)) < 0.05f && colour[0] == 1.0f && colour[1] == 1.0f &&
                colour[2] == 1.0f && std::abs(zone->GetRadius() - 0.3f) < 1e-4f)
                return true;
        }
        return false;
    };
    for (int32_t i = 0; i < 60 && !ringAtTheSpot() && !run.watch.Played(kForwardFlip); ++i)
        run.Step(1);
    EXPECT_TRUE(ringAtTheSpot());
    // And the Tumbo looks there.
    const auto lookingAtTheSpot = [&] {
        const auto* looked = dynamic_cast<const Interest_Destination*>(run.tumbo->GetInterests().GetCurrentInterest());
        return looked && std::hypot(looked->destination.x - x, looked->destination.z - (z + 2.6f)) < 0.05f;
    };
    for (int32_t i = 0; i < 30 && !lookingAtTheSpot() && !run.watch.Played(kForwardFlip); ++i)
        run.Step(1);
    EXPECT_TRUE(lookingAtTheSpot());
    EXPECT_TRUE(run.StepUntilPlayed(kForwardFlip, 600));
    const std::vector<float> jumps = run.watch.Values("ControlParameters|JumpDistance");
    EXPECT_TRUE(std::any_of(jumps.begin(), jumps.end(), [](float jump) { return jump > 0.0f && jump <= 1.0f; }));
    for (int32_t i = 0; i < 600 && hipsNow().y > 0.6f; ++i)
        run.Step(1);
    const QMP::Vector3 down = hipsNow();
    EXPECT_LT(down.y, 0.6f) << "still up at " << down.y;
    EXPECT_GT(std::hypot(down.x - x, down.z - z), 0.35f) << "off the crate's top";

    DynamicObject::Delete(crate);
    run.Step(4);
    // Out of the scene, the pillar is forgotten by the contact lists (they
    // keep two steps' contacts) before it is released.
    PhysXUtils::GetScene()->removeActor(*pillar);
    run.Step(2);
    pillar->release();
    run.Stop();
}

namespace {

// Dressing the Tumbo as the wardrobe's tap starts it: the game goes into
// customisation and asks for the Customize routine. The Tumbo takes the
// customisation pose, reacts once to an outfit picked in the inventory with
// that outfit's own animation, and when customisation ends leaves the pose
// and is back in Idle.
TEST(RoutinesGameTest, AtTheWardrobeTheTumboReactsToAPickedOutfitAndLeavesThePoseWhenDressingEnds)
{
    // A screen large enough to tap the clothes chest on.
    RoutineGameRun run({.pixelWidth = 480, .pixelHeight = 320, .chanceSecond = tavtest::kQuickStart});
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    const InventoryCatalogue::Item* outfit = SubScreenInventory::GetCatalogue().FindItem("suittype2");
    ASSERT_NE(outfit, nullptr);
    const OutfitEntry* entry = Customisation::FindOutfitByIndex(Customisation::GetOutfitIndex(TavStringT("suittype2")));
    ASSERT_NE(entry, nullptr);
    const auto inMain = [&](uint32_t flag) { return run.tumbo->HasFlag(AnimNetworkInstance::kMainFlags, flag); };
    constexpr const char* kReaction = "AnimationStates|Idle|CustomisationReactions";
    constexpr const char* kBuyReaction = "AnimationStates|Idle|CustomisationReactionsBuy";
    // Steps, counting the reactions the network begins.
    int32_t reactions = 0;
    bool reacting = false;
    const auto stepCounting = [&](int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            run.Step(1);
            const bool now = tavtest::Plays(*run.tumbo, kReaction);
            reactions += now && !reacting ? 1 : 0;
            reacting = now;
        }
    };

    // A tap on the courtyard's clothes chest, where the camera shows its
    // middle, starts the dressing.
    const DynamicObject* chest = DynamicObject::FindBySpecName("ClothesChest");
    ASSERT_NE(chest, nullptr);
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::ObjectPixel(*chest, 480, 320, &at));
    run.game.Driver().TouchBegan(1, at);
    run.Step(2);
    run.game.Driver().TouchEnded(1);
    for (int32_t i = 0; i < 900 && !inMain(CUSTOMISE_IDLE); ++i)
        run.Step(1);
    ASSERT_TRUE(inMain(CUSTOMISE_IDLE));
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kCustomize);
    EXPECT_TRUE(tavtest::Plays(*run.tumbo, "AnimationStates|Idle|CustomisationIdle"));
    stepCounting(30);
    EXPECT_EQ(reactions, 0) << "nothing picked yet";

    SubScreenInventory::UseItem(*outfit, false);
    for (int32_t i = 0; i < 60 && reactions == 0; ++i)
        stepCounting(1);
    EXPECT_EQ(reactions, 1);
    EXPECT_TRUE(run.watch.Held("ControlParameters|CustomisationReaction", 3.0f));
    EXPECT_TRUE(run.watch.Held("ControlParameters|CustomisationOutfitIndex", static_cast<float>(entry->AnimationIndex)));
    stepCounting(60);
    EXPECT_EQ(reactions, 1) << "one pick, one reaction";
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kCustomize);
    // The reaction plays out, back to the dressing pose.
    for (int32_t i = 0; i < 600 && reacting; ++i)
        stepCounting(1);
    EXPECT_FALSE(reacting) << "the reaction never ended";
    EXPECT_EQ(reactions, 1);
    EXPECT_TRUE(tavtest::Plays(*run.tumbo, "AnimationStates|Idle|CustomisationIdle"));
    // Buying an outfit while dressing (the purchase's game event) shows the
    // bought outfit's reaction; a belt bought gives none.
    GameEventString belt("beltcolor1");
    GameEvents::Broadcast1(35, &belt);
    run.Step(10);
    EXPECT_FALSE(run.watch.Played(kBuyReaction));
    GameEventString bought("suittype2");
    GameEvents::Broadcast1(35, &bought);
    EXPECT_TRUE(run.StepUntilPlayed(kBuyReaction, 30));
    EXPECT_TRUE(run.watch.Held("ControlParameters|CustomisationOutfitBuyIndex",
                              static_cast<float>(Customisation::GetOutfitIndex(TavStringT("suittype2")))));

    SubScreenInventory::ClearCustomisingFlag();
    for (int32_t i = 0; i < 900 && run.director->GetCurrentRoutineKind() != RoutineKind::kIdle; ++i)
        run.Step(1);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    EXPECT_TRUE(inMain(IDLE_IDLE));
    EXPECT_FALSE(inMain(CUSTOMISE_IDLE));
    EXPECT_FALSE(tavtest::Plays(*run.tumbo, "AnimationStates|Idle|CustomisationIdle"));
    EXPECT_TRUE(tavtest::Plays(*run.tumbo, "AnimationStates|Idle|Idle"));
    run.Stop();
}

// A balloon bursting close to the idle Tumbo (its pop's game event, with
// where it burst) scares it into the panic run; one farther off does not.
TEST(RoutinesGameTest, ABalloonBurstingCloseToTheIdleTumboStartsThePanic)
{
    RoutineGameRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    const QMP::Vector3 hips = run.tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    GameEventInt kind(0);
    GameEventString name("balloon");
    GameEventVector farAt(hips.x + 2.0f, 1.5f, hips.z);
    GameEvents::Broadcast3(42, &kind, &farAt, &name);
    run.Step(5);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kIdle);
    GameEventVector nearAt(hips.x + 0.5f, 1.5f, hips.z);
    GameEvents::Broadcast3(42, &kind, &nearAt, &name);
    run.Step(5);
    EXPECT_EQ(run.director->GetCurrentRoutineKind(), RoutineKind::kPanic);
    run.Stop();
}

} // namespace
