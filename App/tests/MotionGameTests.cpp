// The Tumbo's own motion in the running game, headless: a returning player's
// Tumbo taps the screen with the tap's own clip (not the reach it used to
// borrow), and its left hand goes out toward the glass and back; at the
// courtyard's dummy it takes its own guard, on the side the fight gives it;
// tapped, the dummy stays on its feet and the Tumbo turns to it and strikes
// with the move's own clip, its head on the dummy, whose navigation obstacle
// is lifted for the fight; dropped during the fight, it gets up with the fast
// get-up's own clip, quicker than the ordinary one; asked to investigate, it
// has its own close look at an animal; asked for its yoga, it balances on one
// foot with its palms together.

#include "AIDirector.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkCache.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Tumbo.h"
#include "Dummy/Dummy.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/NavigationComponent.h"
#include "GameTumboWiring.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "InventoryManager.h"
#include "MinigameType.h"
#include "Minigames/MinigameManager.h"
#include "ProfileManager.h"
#include "Routines/FightingRoutines.h"
#include "Routines/FightingWorld.h"
#include "Routines/Routine_Fighting.h"
#include "TrainingProgressionData.h"
#include "TumboBody.h"
#include "TumboStanding.h"

#include "KR/Network.h"
#include "KR/NetworkDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr const char* kScreenTapNode = "AnimationStates|Idle|TapScreen|_16002_ScreenTap_WithStepBack";
// The tap's clip: a step up, two taps, a step back.
constexpr float kScreenTapSeconds = 1.9f;

// How far a point is in front of the Tumbo's root along the way it faces, and
// above it.
struct HandOffset {
    float ahead;
    float up;
};

HandOffset HandFromRoot(Tumbo& tumbo, const QMP::Vector3& point)
{
    const QMP::Vector3 root = tumbo.GetRootPosition();
    const QMP::Vector3 facing = tumbo.GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    const float dx = point.x - root.x;
    const float dz = point.z - root.z;
    return {dx * facing.x + dz * facing.z, point.y - root.y};
}

// The launched game's Tumbo a second after play starts, with its mind and
// its network.
struct PlayingTumbo {
    Tumbo* tumbo = nullptr;
    AIDirector* director = nullptr;
    AnimNetworkInstance* instance = nullptr;
    const KR::NetworkDef* def = nullptr;
};

void StartPlaying(tavtest::HeadlessGame& game, PlayingTumbo* out)
{
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 5000));
    game.Driver().Step(60);
    out->tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(out->tumbo, nullptr);
    out->director = AIDirector::Of(out->tumbo);
    ASSERT_NE(out->director, nullptr);
    out->instance = out->tumbo->GetNetworkInstance();
    ASSERT_NE(out->instance, nullptr);
    out->def = out->instance->GetDefinition()->GetNetworkDef();
}

// Steps the game until the network node plays, at most `most` refreshes;
// how many it took.
int32_t StepUntilActive(tavtest::HeadlessGame& game, AnimNetworkInstance& instance, uint16_t node, int32_t most)
{
    int32_t frames = 0;
    while (frames < most && !instance.IsNodeActive(node)) {
        game.Driver().Step(1);
        ++frames;
    }
    return frames;
}

// The Tumbo asked to tap the screen walks up to the camera and plays the
// tap's clip there: the network's tap node is active with the tap's own
// length, and the body does what the clip shows: the left hand, by the side
// while the Tumbo stands in its idle, goes out in front of it and up toward
// the glass, and comes back by its side when the tap is over, the Tumbo on
// its feet throughout.
TEST(MotionGameTest, TheTapOnTheScreenPlaysItsOwnClipAndTheHandGoesOutToTheGlass)
{
    tavtest::HeadlessGame game;
    PlayingTumbo started;
    StartPlaying(game, &started);
    ASSERT_FALSE(HasFatalFailure());
    Tumbo* tumbo = started.tumbo;
    AIDirector* director = started.director;
    AnimNetworkInstance* instance = started.instance;
    const KR::NetworkDef* def = started.def;
    const uint16_t tap = def->getNodeIDFromNodeName(kScreenTapNode);
    ASSERT_NE(tap, KR::kInvalidNodeID);
    EXPECT_NEAR(instance->GetDefinition()->GetCache()->GetNodeClipDuration(tap), kScreenTapSeconds, 0.02f);

    const HandOffset resting = HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 0));
    EXPECT_LT(resting.ahead, 0.12f);
    ASSERT_NE(director->RequestTapScreen(), nullptr);
    const int32_t frames = StepUntilActive(game, *instance, tap, 3600);
    ASSERT_TRUE(instance->IsNodeActive(tap)) << "no tap within " << frames << " frames";

    // While the tap plays: the hand out in front and up, farther than the
    // idle ever holds it.
    HandOffset farthest{-1.0f, -1.0f};
    float through = 0.0f;
    int32_t played = 0;
    while (played < 600 && instance->IsNodeActive(tap)) {
        through = std::max(through, instance->GetNodeFractionalTime(tap));
        const HandOffset hand = HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 0));
        if (hand.ahead > farthest.ahead)
            farthest = hand;
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo))
            << "frame " << played << ": hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
            << tavtest::TiltDegrees(*tumbo);
        game.Driver().Step(1);
        ++played;
    }
    // It plays through to its end, then ends.
    EXPECT_GT(through, 0.9f);
    EXPECT_FALSE(instance->IsNodeActive(tap));
    EXPECT_GT(farthest.ahead, resting.ahead + 0.22f) << "hand at most " << farthest.ahead << " m ahead";
    EXPECT_GT(farthest.up, resting.up + 0.15f) << "hand at " << farthest.up << " m, idle " << resting.up << " m";

    // Back in its idle the hand is by its side again.
    game.Driver().Step(60);
    EXPECT_LT(HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 0)).ahead, resting.ahead + 0.08f);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo));
    game.App().Terminate();
}

// The three close looks and how long each one's own clip lasts (the
// standing idle they used to borrow lasts 3 s); the chicken's plays through
// the network's mirror when it is met from the other side.
struct InvestigationNode {
    const char* path;
    float seconds;
    bool squats; // the squirrel's and the ball gun's: down on the haunches
};
constexpr InvestigationNode kInvestigations[] = {
    {"AnimationStates|Routines|Investigate|_25011_Squirrel_investigation", 4.0f, true},
    {"AnimationStates|Routines|Investigate|_25010_Chicken_investigation", 4.0f, false},
    {"AnimationStates|Routines|Investigate|_25010_Chicken_investigation1", 4.0f, false},
    {"AnimationStates|Routines|Investigate|_25009_BallGun_Investigation", 3.8f, true},
};

// Asked to investigate, a returning player's Tumbo goes up to one of the
// courtyard's animals and has its own close look at it, on the spot where
// it stopped: at the squirrel it squats, its hips well down from their
// standing height and its right hand out in front of it, low; at the chicken
// it bends over, its head well down and its hips up. Then it stands up in
// its idle again. (An animal busy with something of its own refuses to be
// looked at; the Tumbo is asked again.)
TEST(MotionGameTest, AskedToInvestigateTheTumboHasItsOwnCloseLookAtAnAnimal)
{
    // Run repeatably (the program's --seed): the clock starts where the saved
    // run's did, so the player is back while the animals are still awake.
    tavtest::HeadlessGame game({.seed = 0});
    PlayingTumbo started;
    StartPlaying(game, &started);
    ASSERT_FALSE(HasFatalFailure());
    Tumbo* tumbo = started.tumbo;
    AIDirector* director = started.director;
    AnimNetworkInstance* instance = started.instance;
    const KR::NetworkDef* def = started.def;
    uint16_t nodes[std::size(kInvestigations)] = {};
    for (size_t i = 0; i < std::size(kInvestigations); ++i) {
        nodes[i] = def->getNodeIDFromNodeName(kInvestigations[i].path);
        ASSERT_NE(nodes[i], KR::kInvalidNodeID) << kInvestigations[i].path;
        EXPECT_NEAR(instance->GetDefinition()->GetCache()->GetNodeClipDuration(nodes[i]), kInvestigations[i].seconds,
                    0.02f)
            << kInvestigations[i].path;
    }
    const float standingHips = tavtest::HipHeight(*tumbo);
    const float standingHead = tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y;
    const HandOffset resting = HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 1));

    int32_t playing = -1;
    int32_t attempts = 0;
    for (; attempts < 30 && playing < 0; ++attempts) {
        ASSERT_NE(director->RequestInvestigate(), nullptr);
        for (int32_t i = 0; i < 2400 && playing < 0; ++i) {
            game.Driver().Step(1);
            for (size_t n = 0; n < std::size(nodes); ++n)
                if (instance->IsNodeActive(nodes[n]))
                    playing = static_cast<int32_t>(n);
            if (playing < 0 && i > 30 && director->GetCurrentRoutineKind() != RoutineKind::kInvestigate) {
                // Refused: the animals go about their own business a while.
                game.Driver().Step(240);
                break;
            }
        }
    }
    ASSERT_GE(playing, 0) << "no investigation played in " << attempts << " requests";
    const InvestigationNode& look = kInvestigations[playing];
    SCOPED_TRACE(look.path);

    const QMP::Vector3 start = tumbo->GetRootPosition();
    float lowestHips = 10.0f;
    float highestHipsBentOver = 10.0f;
    float lowestHead = 10.0f;
    HandOffset handDown{-1.0f, 0.0f};
    float travelled = 0.0f;
    int32_t played = 0;
    while (played < 600 && instance->IsNodeActive(nodes[playing])) {
        const float hips = tavtest::HipHeight(*tumbo);
        const float head = tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y;
        lowestHips = std::min(lowestHips, hips);
        // The right hand while the Tumbo is down on its haunches: as far out
        // in front of it as it goes.
        const HandOffset hand = HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 1));
        if (hips < 0.8f * standingHips && hand.ahead > handDown.ahead)
            handDown = hand;
        if (head < lowestHead) {
            lowestHead = head;
            highestHipsBentOver = hips;
        }
        const QMP::Vector3 root = tumbo->GetRootPosition();
        travelled = std::max(travelled, std::hypot(root.x - start.x, root.z - start.z));
        game.Driver().Step(1);
        ++played;
    }
    EXPECT_GT(played, static_cast<int32_t>(0.9f * look.seconds * 60.0f));
    EXPECT_LT(travelled, 0.1f);
    if (look.squats) {
        EXPECT_LT(lowestHips, 0.8f * standingHips) << "standing " << standingHips << " m";
        EXPECT_GT(handDown.ahead, resting.ahead + 0.08f) << "hand " << handDown.ahead << " m ahead";
        EXPECT_LT(handDown.up, resting.up) << "hand " << handDown.up << " m up";
    } else {
        EXPECT_LT(lowestHead, standingHead - 0.08f) << "standing " << standingHead << " m";
        EXPECT_GT(highestHipsBentOver, 0.85f * standingHips);
    }
    game.Driver().Step(90);
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo)) << "hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                                                << tavtest::TiltDegrees(*tumbo);
    game.App().Terminate();
}

constexpr const char* kGuardNode = "AnimationStates|Fighting|Fighting|Idle|_15246_Punchbag_Newbie_Idle";
constexpr const char* kMirroredGuardNode = "AnimationStates|Fighting|Fighting|Idle|_01001_StandingIdle_heavy2";
// The guard blends into the shuffles from this much shuffle on.
constexpr const char* kShuffleAmount = "ControlParameters|ShuffleAmount";
constexpr float kGuardAlone = 0.05f;
constexpr const char* kStrikeEndNode = "AnimationStates|Fighting|Fighting|Action_To_Idle";
// The guard's clip: one bob of the knees.
constexpr float kGuardSeconds = 1.2f;

// Asked to fight the courtyard's dummy, the Tumbo walks up to it and takes
// its guard: the network plays the guard's own clip, or its mirror when the
// fight puts the Tumbo on its other side, and the body shows it while the
// guard plays alone (no shuffle blended in): both fists up out in front of
// it, where the idle holds its hands by its sides. The fight reads the
// network's nodes through its world: the guard answers how far through its
// clip it is, a strike's way back to the guard only while one plays.
TEST(MotionGameTest, AtTheDummyTheTumboTakesItsOwnGuardOnTheSideTheFightGivesIt)
{
    tavtest::HeadlessGame game;
    PlayingTumbo started;
    StartPlaying(game, &started);
    ASSERT_FALSE(HasFatalFailure());
    Tumbo* tumbo = started.tumbo;
    AIDirector* director = started.director;
    AnimNetworkInstance* instance = started.instance;
    const KR::NetworkDef* def = started.def;
    auto* dummy = dynamic_cast<Dummy*>(DynamicObject::FindBySpecName("Dummy"));
    ASSERT_NE(dummy, nullptr);
    const uint16_t guards[2] = {def->getNodeIDFromNodeName(kGuardNode), def->getNodeIDFromNodeName(kMirroredGuardNode)};
    const uint16_t shuffle = def->getNodeIDFromNodeName(kShuffleAmount);
    const uint16_t strikeEnd = def->getNodeIDFromNodeName(kStrikeEndNode);
    for (uint16_t node : guards)
        EXPECT_NEAR(instance->GetDefinition()->GetCache()->GetNodeClipDuration(node), kGuardSeconds, 0.02f);
    // The fighting routines' world, as the director hands it to them.
    const auto* fighting = dynamic_cast<const Routine_Fighting*>(director->GetRoutine(RoutineKind::kDummy));
    ASSERT_NE(fighting, nullptr);
    const FightingWorld* world = fighting->GetWorld();
    ASSERT_NE(world, nullptr);
    float fraction = -1.0f;
    EXPECT_FALSE(world->GetNodeTime(kGuardNode, &fraction));
    const HandOffset resting[2] = {HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 0)),
                                   HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, 1))};

    ASSERT_NE(director->RequestDummy(dummy), nullptr);
    int32_t side = -1;
    for (int32_t i = 0; i < 3600 && side < 0; ++i) {
        game.Driver().Step(1);
        for (int32_t s = 0; s < 2; ++s)
            if (instance->IsNodeActive(guards[s]))
                side = s;
    }
    ASSERT_GE(side, 0) << "no guard taken";
    const char* guardName = side ? kMirroredGuardNode : kGuardNode;

    int32_t alone = 0;
    for (int32_t i = 0; i < 1200 && alone < 10; ++i) {
        game.Driver().Step(1);
        const bool guarding = instance->IsNodeActive(guards[side]) == 1;
        // What the fight reads of the network is what plays.
        fraction = -1.0f;
        EXPECT_EQ(world->GetNodeTime(guardName, &fraction), guarding) << "frame " << i;
        if (guarding) {
            EXPECT_GE(fraction, 0.0f);
            EXPECT_LE(fraction, 1.0f);
        }
        EXPECT_EQ(world->GetNodeTime(kStrikeEndNode, &fraction), instance->IsNodeActive(strikeEnd) == 1) << i;
        // Measured a few frames into a guard played alone.
        if (!guarding || instance->GetControlParameterFloat(shuffle) > kGuardAlone || ++alone < 5)
            continue;
        for (int32_t hand = 0; hand < 2; ++hand) {
            const HandOffset fist = HandFromRoot(*tumbo, tavtest::LimbEnd(*tumbo, hand));
            EXPECT_GT(fist.ahead, resting[hand].ahead + 0.08f) << "hand " << hand << " " << fist.ahead << " m ahead";
            EXPECT_GT(fist.up, resting[hand].up) << "hand " << hand << " " << fist.up << " m up";
        }
    }
    EXPECT_GE(alone, 10) << "the guard never played alone";
    director->RequestStopCurrentRoutine();
    game.App().Terminate();
}

namespace {

// A returning player's courtyard, playable, at 480 x 320 points: its Tumbo,
// the Tumbo's director and the courtyard's dummy. Its tests read no pixel and
// only tap the world, and print the same at a pixel a point: the screen is
// drawn at a quarter of a pixel a point.
struct DummyCourt {
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;
    tavtest::HeadlessGame game{{.pixelWidth = kWidth, .pixelHeight = kHeight, .scale = tavtest::kUnreadScreenScale}};
    Tumbo* tumbo = nullptr;
    AIDirector* director = nullptr;
    Dummy* dummy = nullptr;

    void Start()
    {
        game.Launch();
        ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 5000));
        game.Driver().Step(60);
        tumbo = GameTumboWiring::GetTumbo();
        ASSERT_NE(tumbo, nullptr);
        director = AIDirector::Of(tumbo);
        ASSERT_NE(director, nullptr);
        dummy = dynamic_cast<Dummy*>(DynamicObject::FindBySpecName("Dummy"));
        ASSERT_NE(dummy, nullptr);
    }
    // A finger's tap on the dummy where the screen shows it: the fight at it
    // starts.
    void TapTheDummy()
    {
        platform::shell::Point at;
        ASSERT_TRUE(tavtest::ScreenPixel(dummy->GetPosition(), kWidth, kHeight, &at));
        game.Driver().TouchBegan(1, at);
        game.Driver().Step(2);
        game.Driver().TouchEnded(1);
        game.Driver().Step(2);
        ASSERT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kDummy);
    }
};

} // namespace

// A tap on the courtyard's dummy starts the fight at it, as a player starts
// it; the tap's prod only rocks the dummy. The dummy stands off to the Tumbo's left: the Tumbo turns to it on the
// spot, shuffles up and throws its own attack, the move's own clip playing
// and the striking hand going out toward the dummy, ahead of where the guard
// holds it, facing the dummy as it strikes.
TEST(MotionGameTest, ATapOnTheDummyStartsAFightInWhichTheTumboTurnsToItAndStrikesWithItsOwnMove)
{
    DummyCourt court;
    ASSERT_NO_FATAL_FAILURE(court.Start());
    tavtest::HeadlessGame& game = court.game;
    Tumbo* tumbo = court.tumbo;
    AIDirector* director = court.director;
    Dummy* dummy = court.dummy;
    AnimNetworkInstance* instance = tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
    // The moves the fight can throw at the dummy, each its own clip node:
    // the jab and the cross from the guard, and their mirrors from the
    // mirrored guard, which strike with the other hand.
    const char* const attacks[] = {"AnimationStates|Fighting|Fighting|Action|_15003_PunchBag_Punch_Jab_Left",
                                   "AnimationStates|Fighting|Fighting|Action|_15006_PunchBag_Punch_Hard_Right",
                                   "AnimationStates|Fighting|Fighting|Action|_15247_Punchbag_Newbie_Jab",
                                   "AnimationStates|Fighting|Fighting|Action|_15248_Punchbag_Newbie_Cross"};
    constexpr int32_t kAttacks = 4;
    const int32_t striking[kAttacks] = {0, 1, 1, 0};
    uint16_t attackNodes[kAttacks];
    for (int32_t a = 0; a < kAttacks; ++a) {
        attackNodes[a] = def->getNodeIDFromNodeName(attacks[a]);
        ASSERT_NE(attackNodes[a], KR::kInvalidNodeID) << attacks[a];
    }
    const uint16_t guards[2] = {def->getNodeIDFromNodeName(kGuardNode), def->getNodeIDFromNodeName(kMirroredGuardNode)};

    auto ahead = [tumbo](const QMP::Vector3& point) { return HandFromRoot(*tumbo, point).ahead; };
    auto towardDummy = [&] {
        const QMP::Vector3 root = tumbo->GetRootPosition();
        const QMP::Vector3 d = dummy->GetPosition();
        const float dx = d.x - root.x;
        const float dz = d.z - root.z;
        const float length = std::hypot(dx, dz);
        const QMP::Vector3 facing = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        return length > 0.0f ? (dx * facing.x + dz * facing.z) / length : 1.0f;
    };
    // The Tumbo starts facing well away from the dummy.
    ASSERT_LT(towardDummy(), 0.5f);

    const QMP::Vector3 standing = dummy->GetPosition();
    ASSERT_NO_FATAL_FAILURE(court.TapTheDummy());
    // The tap's prod rocks the dummy where it stands; it neither falls nor
    // slides off out of the fight's reach.
    game.Driver().Step(60);
    const QMP::Vector3 rocked = dummy->GetPosition();
    EXPECT_LT(std::hypot(rocked.x - standing.x, rocked.z - standing.z), 0.3f);
    EXPECT_GT(rocked.y, standing.y - 0.05f);

    // The first attack: which move, how far its hand goes out, where the
    // guard held that hand just before, and how squarely the Tumbo faced the
    // dummy as it began.
    int32_t thrown = -1;
    float guardReach[2] = {0.0f, 0.0f};
    float reach = -1e9f;
    float facing = -1.0f;
    for (int32_t i = 0; i < 3600; ++i) {
        game.Driver().Step(1);
        if (thrown < 0) {
            if (instance->IsNodeActive(guards[0]) == 1 || instance->IsNodeActive(guards[1]) == 1)
                for (int32_t hand = 0; hand < 2; ++hand)
                    guardReach[hand] = ahead(tavtest::LimbEnd(*tumbo, hand));
            for (int32_t a = 0; a < kAttacks && thrown < 0; ++a)
                if (instance->IsNodeActive(attackNodes[a]) == 1) {
                    thrown = a;
                    facing = towardDummy();
                }
            continue;
        }
        if (instance->IsNodeActive(attackNodes[thrown]) != 1)
            break;
        reach = std::max(reach, ahead(tavtest::LimbEnd(*tumbo, striking[thrown])));
    }
    ASSERT_GE(thrown, 0) << "no attack thrown at the dummy";
    EXPECT_EQ(director->GetCurrentRoutineKind(), RoutineKind::kDummy);
    EXPECT_GT(facing, 0.7f) << "struck facing " << std::acos(std::clamp(facing, -1.0f, 1.0f)) << " rad off the dummy";
    // The jab's lead hand or the cross's rear hand (limb 0 the left arm, 1
    // the right) goes out well past where the guard held it.
    EXPECT_GT(reach, guardReach[striking[thrown]] + 0.15f)
        << "the striking hand went out to " << reach << " m ahead, the guard held it at "
        << guardReach[striking[thrown]];
    director->RequestStopCurrentRoutine();
    game.App().Terminate();
}

// A returning player taps the courtyard's dummy and watches the fight: the
// Tumbo's blows land on it, and the dummy, weighted in its base, rocks where
// it stands and swings back upright; neither a blow nor the Tumbo shouldering
// into it as it shuffles up knocks it over or skids it off out of the fight.
TEST(MotionGameTest, TheDummyTakesTheFightsBlowsOnItsFeetWhereItStands)
{
    DummyCourt court;
    ASSERT_NO_FATAL_FAILURE(court.Start());
    const Dummy& dummy = *court.dummy;
    const QMP::Vector3 standing = dummy.GetPosition();
    ASSERT_NO_FATAL_FAILURE(court.TapTheDummy());
    const auto* fight = dynamic_cast<const Routine_Fighting*>(court.director->GetRoutine(RoutineKind::kDummy));
    ASSERT_NE(fight, nullptr);

    int32_t landed = 0;
    int32_t missed = 0;
    int32_t result = fight->GetAttackResult();
    float lowestUp = 1.0f;
    float furthest = 0.0f;
    // Fifty seconds of the fight, or until it is over.
    for (int32_t i = 0; i < 3000 && court.director->GetCurrentRoutineKind() == RoutineKind::kDummy; ++i) {
        court.game.Driver().Step(1);
        if (fight->GetAttackResult() != result) {
            landed += fight->GetAttackResult() == 1 ? 1 : 0;
            missed += fight->GetAttackResult() == 2 ? 1 : 0;
        }
        result = fight->GetAttackResult();
        lowestUp = std::min(lowestUp, dummy.GetUpAxis().y);
        const QMP::Vector3 at = dummy.GetPosition();
        furthest = std::max(furthest, std::hypot(at.x - standing.x, at.z - standing.z));
    }
    const float tipped = std::acos(std::clamp(lowestUp, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    std::printf("%d blows landed and %d missed at level %.2f; the dummy rocked %.1f degrees at most and was shifted "
                "%.2f m\n",
                landed, missed, double(fight->GetLevel()), double(tipped), double(furthest));
    EXPECT_GE(landed, 3) << "blows landed on the dummy";
    // Rocked by at most about 25 degrees, and upright again at the end.
    EXPECT_LT(tipped, 25.0f) << "the dummy tipped " << tipped << " degrees";
    EXPECT_GT(dummy.GetUpAxis().y, 0.99f);
    // Each blow may nudge its base a few centimetres along the floor; over
    // the fight it stays well inside the fight's zone, which reaches 1.5 m
    // past it.
    EXPECT_LT(furthest, 0.6f) << "the dummy was shifted " << furthest << " m from where it stood";
    court.director->RequestStopCurrentRoutine();
    court.game.App().Terminate();
}

// The courtyard's dummy came with the world, not from the shop: a returning
// player who never bought one has no record of it to train. Tapped, the
// Tumbo still trains on it for as many blows as a first training takes (20),
// then lowers its guard and goes back to its idle, and stays there: it does
// not go back to the dummy. Nothing is counted for a dummy the player has no
// record of (no training, no wear): it still stands in the courtyard, and
// the player's trainings on it stay at none.
TEST(MotionGameTest, ATrainingOnTheCourtyardsOwnDummyEndsAfterItsBlowsAndTheTumboGoesBackToItsIdle)
{
    DummyCourt court;
    ASSERT_NO_FATAL_FAILURE(court.Start());
    tavtest::HeadlessGame& game = court.game;
    AIDirector* director = court.director;
    Dummy* dummy = court.dummy;
    const InventoryManager* inventory = ProfileManager::GetProfile()->inventory;
    ASSERT_NE(inventory, nullptr);
    ASSERT_EQ(inventory->GetItem(TavStringT("punchdummy_wooden")), nullptr) << "the player owns a dummy";
    ASSERT_NO_FATAL_FAILURE(court.TapTheDummy());
    const auto* fight = dynamic_cast<const Routine_Fighting*>(director->GetRoutine(RoutineKind::kDummy));
    ASSERT_NE(fight, nullptr);

    // Four minutes at most; the fight is on while the Tumbo fights or is
    // sent back to the dummy (a knock-down's get-up comes between).
    int32_t landed = 0;
    int32_t result = fight->GetAttackResult();
    int32_t frames = 0;
    for (; frames < 4 * 60 * 60 && (director->GetCurrentRoutineKind() == RoutineKind::kDummy ||
                                    MinigameManager::GetActiveMinigameType() == kMinigameDummy);
         ++frames) {
        game.Driver().Step(1);
        if (fight->GetAttackResult() != result && fight->GetAttackResult() == 1)
            ++landed;
        result = fight->GetAttackResult();
    }
    std::printf("the fight ended after %.1f s and %d blows landed\n", double(frames) / 60.0, landed);
    ASSERT_LT(frames, 4 * 60 * 60) << "the fight never ended (" << landed << " blows landed)";
    EXPECT_EQ(landed, 20);

    // Back in its idle within five seconds, standing, and there for ten
    // seconds more.
    int32_t idle = -1;
    for (int32_t i = 0; i < 5 * 60 && idle < 0; ++i) {
        game.Driver().Step(1);
        if (director->GetCurrentRoutineKind() == RoutineKind::kIdle)
            idle = i;
    }
    ASSERT_GE(idle, 0) << "the Tumbo is in routine " << director->GetCurrentRoutineKind() << ", not its idle";
    int32_t away = 0;
    for (int32_t i = 0; i < 10 * 60; ++i) {
        game.Driver().Step(1);
        away += director->GetCurrentRoutineKind() == RoutineKind::kIdle ? 0 : 1;
        EXPECT_NE(director->GetCurrentRoutineKind(), RoutineKind::kDummy) << "it went back to the dummy";
        if (director->GetCurrentRoutineKind() == RoutineKind::kDummy)
            break;
    }
    EXPECT_EQ(away, 0) << "frames out of its idle after the fight";
    EXPECT_TRUE(tavtest::StandsUpright(*court.tumbo));
    EXPECT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone);

    // The dummy is still the courtyard's, standing; nothing was counted.
    ASSERT_EQ(DynamicObject::FindBySpecName("Dummy"), dummy);
    EXPECT_FALSE(dummy->IsDestroyed());
    EXPECT_GT(dummy->GetUpAxis().y, 0.99f);
    EXPECT_EQ(TrainingProgressionData::GetSessionCount("punchdummy_wooden"), 0u);
    EXPECT_EQ(inventory->GetItem(TavStringT("punchdummy_wooden")), nullptr);
    game.App().Terminate();
}

// How squarely, on the ground's plane, the Tumbo's head faces the point: the
// cosine between the head top bone's forward and the way from the head to
// the point (1 straight at it).
float HeadToward(const Tumbo& tumbo, const QMP::Vector3& point)
{
    const QMP::Vector3 forward = tumbo.GetHeadDirection();
    const QMP::Vector3 head = tumbo.GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    const float dx = point.x - head.x;
    const float dz = point.z - head.z;
    const float way = std::hypot(dx, dz);
    const float flat = std::hypot(forward.x, forward.z);
    return way > 0.0f && flat > 0.0f ? (dx * forward.x + dz * forward.z) / (way * flat) : -1.0f;
}

// A returning player taps the courtyard's dummy: while the Tumbo fights it,
// its head turns to look at the dummy and the dummy's navigation obstacle is
// lifted, so that the Tumbo's path may lead right up to it; once the fight
// is over the obstacle stands again.
TEST(MotionGameTest, TheDummyATapSetsTheTumboFightingIsLookedAtAndLetThroughUntilTheFightEnds)
{
    DummyCourt court;
    ASSERT_NO_FATAL_FAILURE(court.Start());
    tavtest::HeadlessGame& game = court.game;
    Tumbo* tumbo = court.tumbo;
    AIDirector* director = court.director;
    Dummy* dummy = court.dummy;
    const NavigationComponent* obstacle = dummy->GetNavigation();
    ASSERT_NE(obstacle, nullptr);
    // Before the tap the dummy stands in the Tumbo's way, and the Tumbo
    // looks elsewhere.
    EXPECT_FALSE(obstacle->IsSuspended());
    const float before = HeadToward(*tumbo, dummy->GetPosition());
    ASSERT_LT(before, 0.5f);

    ASSERT_NO_FATAL_FAILURE(court.TapTheDummy());

    float looking = -1.0f;
    bool suspendedThroughout = true;
    int32_t frames = 0;
    float lead = -2.0f;
    int32_t facingFrames = 0;
    // The fight lasts while the Tumbo fights or its training sends it back
    // to the dummy (a knock-down's get-up comes between: not counted).
    for (int32_t step = 0; step < 20000 && (director->GetCurrentRoutineKind() == RoutineKind::kDummy ||
                                            MinigameManager::GetActiveMinigameType() == kMinigameDummy);
         ++step) {
        game.Driver().Step(1);
        if (director->GetCurrentRoutineKind() != RoutineKind::kDummy)
            continue;
        ++frames;
        suspendedThroughout = suspendedThroughout && obstacle->IsSuspended();
        const float head = HeadToward(*tumbo, dummy->GetPosition());
        looking = std::max(looking, head);
        const QMP::Vector3 root = tumbo->GetRootPosition();
        const QMP::Vector3 d = dummy->GetPosition();
        const QMP::Vector3 facing = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        const float body = (d.x - root.x) * facing.x + (d.z - root.z) * facing.z;
        const float len = std::hypot(d.x - root.x, d.z - root.z);
        const float bodyToward = len > 0.0f ? body / len : 1.0f;
        lead = std::max(lead, head - bodyToward);
        if (head > 0.9f)
            ++facingFrames;
    }
    EXPECT_TRUE(suspendedThroughout);
    EXPECT_GT(looking, 0.95f) << "the head faced " << std::acos(std::clamp(looking, -1.0f, 1.0f))
                              << " rad off the dummy at best (before the tap: " << before << ")";
    // The head keeps to the dummy (within 25 degrees) for most of the fight,
    // and turns to it ahead of the body while the body shuffles round.
    EXPECT_GT(facingFrames * 2, frames) << facingFrames << " of " << frames << " frames";
    EXPECT_GT(lead, 0.2f);
    ASSERT_NE(director->GetCurrentRoutineKind(), RoutineKind::kDummy) << "the fight never ended";
    ASSERT_EQ(MinigameManager::GetActiveMinigameType(), kMinigameNone) << "the fight never ended";
    EXPECT_FALSE(obstacle->IsSuspended());
    game.App().Terminate();
}


// The finger of touch `id`, down on the Tumbo at `finger`, drawn 100 px up
// the screen over 20 frames, as a player lifts it: the highest the hips
// rose meanwhile.
float DrawTheFingerUp(tavtest::HeadlessGame& game, const Tumbo& tumbo, int32_t id, platform::shell::Point finger)
{
    float highest = 0.0f;
    for (int32_t i = 0; i < 20; ++i) {
        finger = {finger.x, std::max(0.0f, finger.y - 5.0f)};
        game.Driver().TouchMoved(id, finger);
        game.Driver().Step(1);
        highest = std::max(highest, tavtest::HipHeight(tumbo));
    }
    return highest;
}

// The get-up the courtyard's dummy fight asks for is the fast one. A
// returning player taps the dummy, and while the Tumbo fights it lifts the
// Tumbo by its chest and lets it fall; lying on the floor, it gets up with
// the fast get-up's own clip, its hips rising from the floor to standing
// height in well under the time the ordinary get-up takes after the same
// drop with no fight on, which plays the ordinary clip.
TEST(MotionGameTest, KnockedDownInTheDummysFightTheTumboSpringsUpFasterThanItsOrdinaryGetUp)
{
    struct Case {
        const char* name;
        bool fighting;
    };
    constexpr const char* kClips = "PhysicsStates|Physics|GetUp|GetUpAnimations|";
    const char* const fastClips[] = {"_14516_Punchbag_FastGetupOnFront_v2", "_14515_Punchbag_FastGetupOnBack_v2"};
    // The ordinary get-up rises straight or turning by the body's angle:
    // any of the get-ups from the front or the back.
    const char* const ordinaryClips[] = {
        "_14501_GetUp_OnFrontToStandingIdle_L0_v2",   "_14502_GetUp_OnFrontToStandingIdle_L45_v2",
        "_14503_GetUp_OnFrontToStandingIdle_L90_v2",  "_14504_GetUp_OnFrontToStandingIdle_L135_v2",
        "_14505_GetUp_OnFrontToStandingIdle_L180_v2", "_14502_GetUp_OnFrontToStandingIdle_L45_v3",
        "_14503_GetUp_OnFrontToStandingIdle_L90_v3",  "_14504_GetUp_OnFrontToStandingIdle_L135_v3",
        "_14505_GetUp_OnFrontToStandingIdle_L180_v3", "_14506_GetUp_OnBackToStandingIdle_L0_v2",
        "_14507_GetUp_OnBackToStandingIdle_L45_v2",   "_14508_GetUp_OnBackToStandingIdle_L90_v2",
        "_14509_GetUp_OnBackToStandingIdle_L135_v2",  "_14510_GetUp_OnBackToStandingIdle_L180_v2",
        "_14507_GetUp_OnBackToStandingIdle_L45_v3",   "_14508_GetUp_OnBackToStandingIdle_L90_v3",
        "_14509_GetUp_OnBackToStandingIdle_L135_v3",  "_14510_GetUp_OnBackToStandingIdle_L180_v3"};
    constexpr size_t kOrdinary = sizeof(ordinaryClips) / sizeof(ordinaryClips[0]);
    float rise[2] = {0.0f, 0.0f};
    int32_t c = 0;
    for (const Case& test : {Case{"in the dummy's fight", true}, Case{"with no fight on", false}}) {
        SCOPED_TRACE(test.name);
        DummyCourt court;
        ASSERT_NO_FATAL_FAILURE(court.Start());
        tavtest::HeadlessGame& game = court.game;
        Tumbo* tumbo = court.tumbo;
        AnimNetworkInstance* instance = tumbo->GetNetworkInstance();
        ASSERT_NE(instance, nullptr);
        const KR::NetworkDef* def = instance->GetDefinition()->GetNetworkDef();
        uint16_t fast[2];
        uint16_t ordinary[kOrdinary];
        for (int32_t i = 0; i < 2; ++i) {
            fast[i] = def->getNodeIDFromNodeName((std::string(kClips) + fastClips[i]).c_str());
            ASSERT_NE(fast[i], KR::kInvalidNodeID);
        }
        for (size_t i = 0; i < kOrdinary; ++i) {
            ordinary[i] = def->getNodeIDFromNodeName((std::string(kClips) + ordinaryClips[i]).c_str());
            ASSERT_NE(ordinary[i], KR::kInvalidNodeID) << ordinaryClips[i];
        }
        if (test.fighting) {
            ASSERT_NO_FATAL_FAILURE(court.TapTheDummy());
            game.Driver().Step(90);
        }
        // Lifted by the chest a third of the screen up, and let go.
        platform::shell::Point finger;
        ASSERT_TRUE(tavtest::ScreenPixel(tumbo->GetJointTracker(Tumbo::kTrackerSpineHi).GetPosition(),
                                         DummyCourt::kWidth, DummyCourt::kHeight, &finger));
        game.Driver().TouchBegan(2, finger);
        game.Driver().Step(30);
        const float highest = DrawTheFingerUp(game, *tumbo, 2, finger);
        game.Driver().TouchEnded(2);
        // Lifted off the ground by the finger.
        EXPECT_GT(highest, tavtest::kStandingHipHeight + 0.3f);
        // From the frame the hard phase of the get-up begins, with the hips
        // still low, to the frame it stands upright at standing height.
        int32_t hard = -1;
        int32_t up = -1;
        float lowest = 1.0e9f;
        bool playedFast = false;
        bool playedOrdinary = false;
        int32_t minigame = -1;
        for (int32_t i = 0; i < 15 * 60 && up < 0; ++i) {
            game.Driver().Step(1);
            for (int32_t k = 0; k < 2; ++k)
                playedFast = playedFast || instance->IsNodeActive(fast[k]) == 1;
            for (uint16_t node : ordinary)
                playedOrdinary = playedOrdinary || instance->IsNodeActive(node) == 1;
            if (hard < 0 && tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK)) {
                hard = i;
                minigame = MinigameManager::GetActiveMinigameType();
            }
            if (hard >= 0) {
                lowest = std::min(lowest, tavtest::HipHeight(*tumbo));
                if (tavtest::StandsUpright(*tumbo))
                    up = i;
            }
        }
        ASSERT_GE(hard, 0) << "it never got up from the floor";
        ASSERT_GE(up, 0) << "it never stood again";
        EXPECT_LT(lowest, 0.26f) << "it got up from its feet, not from the floor";
        EXPECT_EQ(playedFast, test.fighting);
        EXPECT_EQ(playedOrdinary, !test.fighting);
        if (test.fighting) {
            EXPECT_EQ(minigame, 2) << "the dummy's fight was over by the get-up";
        }
        rise[c++] = static_cast<float>(up - hard) / 60.0f;
        std::printf("%-22s hips up %.2f s after the get-up's hard phase began (lowest %.2f m)\n", test.name,
                    double(rise[c - 1]), double(lowest));
        court.director->RequestStopCurrentRoutine();
        game.App().Terminate();
    }
    EXPECT_LT(rise[0], 0.7f * rise[1]) << "fast " << rise[0] << " s, ordinary " << rise[1] << " s";
}

// A finger held on the fighting Tumbo while one of its moves plays picks it
// up as a hold at the fight's idle does: by the chest (the Tumbo turned to
// the dummy, its back to the screen) or by either hand, the fight gives way
// to the hold while the move still plays, and the finger then drawn up the
// screen lifts the hips well off the floor, all within 50 frames of the
// finger coming down.
TEST(MotionGameTest, HeldMidMoveInTheDummysFightTheTumboIsLiftedOffItsFeet)
{
    struct Case {
        const char* name;
        Tumbo::TrackerIndex held;
    };
    for (const Case& test : {Case{"by the chest", Tumbo::kTrackerSpineHi},
                             Case{"by the left hand", Tumbo::kTrackerLeftHandAttachment},
                             Case{"by the right hand", Tumbo::kTrackerRightHandAttachment}}) {
        SCOPED_TRACE(test.name);
        DummyCourt court;
        ASSERT_NO_FATAL_FAILURE(court.Start());
        tavtest::HeadlessGame& game = court.game;
        Tumbo* tumbo = court.tumbo;
        ASSERT_NO_FATAL_FAILURE(court.TapTheDummy());
        auto moving = [tumbo] {
            return tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FIGHTING_PUNCH) ||
                   tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FIGHTING_MISS);
        };
        // The first move the fight throws, a quarter of a second into it.
        int32_t frames = 0;
        while (!moving() && frames < 20 * 60) {
            game.Driver().Step(1);
            ++frames;
        }
        ASSERT_TRUE(moving()) << "no move within " << frames << " frames of the tap";
        game.Driver().Step(16);
        ASSERT_TRUE(moving()) << "the move was over in 16 frames";
        ASSERT_EQ(court.director->GetCurrentRoutineKind(), RoutineKind::kDummy);
        platform::shell::Point finger;
        ASSERT_TRUE(tavtest::ScreenPixel(tumbo->GetJointTracker(test.held).GetPosition(), DummyCourt::kWidth,
                                         DummyCourt::kHeight, &finger));
        const float facingZ =
            tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f)).z;
        game.Driver().TouchBegan(2, finger);
        // The frame the fight gives the body up, and whether its move still
        // played the frame before.
        int32_t givenUp = -1;
        bool moveStillPlayed = false;
        for (int32_t i = 0; i < 30; ++i) {
            const bool before = moving();
            game.Driver().Step(1);
            if (givenUp < 0 && court.director->GetCurrentRoutineKind() != RoutineKind::kDummy) {
                givenUp = i;
                moveStillPlayed = before;
            }
        }
        ASSERT_GE(givenUp, 0) << "the fight went on half a second into the hold";
        EXPECT_TRUE(moveStillPlayed) << "the move was over before the hold took the body";
        const float highest = DrawTheFingerUp(game, *tumbo, 2, finger);
        EXPECT_GT(highest, tavtest::kStandingHipHeight + 0.3f)
            << "hips at " << tavtest::HipHeight(*tumbo) << " m 50 frames into the hold, routine "
            << court.director->GetCurrentRoutineKind();
        std::printf("%-18s (facing z %+.2f) fight given up %d frames into the hold, highest hips %.2f m\n",
                    test.name, double(facingZ), givenUp, double(highest));
        game.Driver().TouchEnded(2);
        game.Driver().Step(2);
        court.director->RequestStopCurrentRoutine();
        game.App().Terminate();
    }
}

// Asked for its yoga, a returning player's Tumbo holds its own pose: on its
// left foot, the right knee drawn up in front of it with the right foot
// well off the floor, the palms together before its chest; it keeps its
// balance there, upright, the standing foot where it was. (With the standing
// idle the yoga borrowed, both feet stayed on the floor, the hands apart.)
TEST(MotionGameTest, AskedForItsYogaTheTumboBalancesOnOneFootWithItsPalmsTogether)
{
    tavtest::HeadlessGame game;
    PlayingTumbo started;
    StartPlaying(game, &started);
    ASSERT_FALSE(HasFatalFailure());
    Tumbo* tumbo = started.tumbo;
    const uint16_t pose = started.def->getNodeIDFromNodeName("AnimationStates|Routines|Yoga|Yoga|_25506_YogaIdle");
    ASSERT_NE(pose, KR::kInvalidNodeID);
    ASSERT_NE(started.director->RequestYoga(), nullptr);
    const int32_t frames = StepUntilActive(game, *started.instance, pose, 3600);
    ASSERT_TRUE(started.instance->IsNodeActive(pose)) << "no yoga within " << frames << " frames";
    game.Driver().Step(60);
    const QMP::Vector3 standing = tumbo->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition();
    int32_t raised = 0, together = 0, held = 0;
    float footUp = 0.0f, palmsApart = 1.0f, slid = 0.0f;
    for (int32_t i = 0; i < 180 && started.instance->IsNodeActive(pose); ++i, ++held) {
        game.Driver().Step(1);
        ASSERT_TRUE(tavtest::StandsUpright(*tumbo))
            << "frame " << i << ": hips " << tavtest::HipHeight(*tumbo) << " m, tilt " << tavtest::TiltDegrees(*tumbo);
        const QMP::Vector3 left = tumbo->GetJointTracker(Tumbo::kTrackerLeftAnkle).GetPosition();
        const QMP::Vector3 right = tumbo->GetJointTracker(Tumbo::kTrackerRightAnkle).GetPosition();
        const HandOffset knee = HandFromRoot(*tumbo, tumbo->GetJointTracker(Tumbo::kTrackerRightKnee).GetPosition());
        footUp = std::max(footUp, right.y - left.y);
        raised += right.y - left.y > 0.05f && knee.ahead > 0.08f;
        const float apart = (tumbo->GetJointTracker(Tumbo::kTrackerLeftHandAttachment).GetPosition() -
                             tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition())
                                .magnitude();
        palmsApart = std::min(palmsApart, apart);
        together += apart < 0.08f;
        slid = std::max(slid, (left - standing).magnitude());
    }
    std::printf("yoga: right foot up to %.3f m over the left (%d of %d frames), hands %.3f m apart at the closest "
                "(%d together), standing foot slid %.3f m\n",
                double(footUp), raised, held, double(palmsApart), together, double(slid));
    EXPECT_EQ(held, 180) << "the pose ended early";
    EXPECT_GE(raised, 160) << "the right foot at most " << footUp << " m over the left";
    EXPECT_GE(together, 160) << "the hands at least " << palmsApart << " m apart";
    EXPECT_LT(slid, 0.03f) << "the standing foot slid";
    game.App().Terminate();
}

} // namespace

