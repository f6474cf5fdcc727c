// The trampoline in the running program, headless, from a returning
// player's data folder, its own trampoline placed from the inventory and
// touched as a player touches it: a tap sends the Tumbo bouncing; a whole
// training ends with the move it unlocks and the Tumbo standing again; the
// Tumbo lifted off the bed and dropped onto it, over its middle or either
// half, is on its feet again within the get-up's time, the camera keeping
// it in view; dropped from a still finger over any part of the bed, it
// bounces lower each time, comes to rest and is up again within seven and a
// half seconds. Each checked by the body's pose (hips, ankles, knees) and
// where it shows on the screen.

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "PlacedTrampoline.h"
#include "ShopScreen.h"
#include "TumboStanding.h"

#include "Character/Tumbo/Tumbo.h"
#include "Currency/CurrencyManager.h"
#include "DynamicObject/DynamicObject.h"
#include "GameTumboWiring.h"
#include "GameFingerHolds.h"
#include "TrampolineRoutineView.h"
#include "Routines/PlayerRoutines.h"
#include "Trampoline/Trampoline.h"
#include "UICanvas.h"
#include "Progression.h"
#include "FlowManager.h"
#include "UnlockManager.h"
#include "Character/Tumbo/TumboRadar.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace trampolinegame {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

float Horizontal(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

QMP::Vector3 Tracker(const Tumbo& tumbo, int tracker)
{
    return tumbo.GetJointTracker(tracker).GetPosition();
}

// Whether the Tumbo's hips show on the screen, inside its edges.
bool InView(const Tumbo& tumbo)
{
    platform::shell::Point at;
    return tavtest::ScreenPixel(Tracker(tumbo, Tumbo::kTrackerHip), kWidth, kHeight, &at) && at.x >= 0.0f &&
           at.x < float(kWidth) && at.y >= 0.0f && at.y < float(kHeight);
}

// Whether the Tumbo's hips are inside the trampoline: over its footprint
// and under the top of its bed.
bool InsideTheFrame(const Tumbo& tumbo, const DynamicObject& trampoline)
{
    float low[3];
    float high[3];
    if (!Trampoline::GetMainActorBounds(&trampoline, low, high))
        return false;
    const QMP::Vector3 hip = Tracker(tumbo, Tumbo::kTrackerHip);
    return hip.x > low[0] && hip.x < high[0] && hip.z > low[2] && hip.z < high[2] && hip.y < high[1];
}

// The hips' height over the bed at which the Tumbo is in the air (a
// standing Tumbo's hips are some 0.4 m over what it stands on, and a bounce
// at full height lifts them 1.5 m more), and back on the bed.
constexpr float kInTheAir = 1.2f;
constexpr float kOnTheBed = 0.75f;
// The hips' height over the floor of a body lying on it (a standing Tumbo's
// are some 0.4 m up).
constexpr float kLyingOnTheGround = 0.2f;

// The shape of the body through one flight off the bed: how wide the
// ankles went apart, how high the knees came up to the hips and how far the
// head went down under them (a body turned over in the air).
struct Flight {
    float highest = -1.0e9f;   // m, the hips over the bed
    float widest = 0.0f;       // m, ankle to ankle
    float kneesUp = -1.0e9f;   // m, the higher knee over the hips
    float headDown = -1.0e9f;  // m, the top of the head under the hips
};

// Watches the Tumbo on a trampoline's bed, frame by frame: each time its
// hips rise into the air and come down to the bed again is a flight.
class BedWatch {
public:
    explicit BedWatch(const DynamicObject& trampoline) : m_trampoline(trampoline) {}

    void Sample(const Tumbo& tumbo)
    {
        const QMP::Vector3 hip = Tracker(tumbo, Tumbo::kTrackerHip);
        const QMP::Vector3 bed = m_trampoline.GetPosition();
        const float over = hip.y - bed.y;
        const bool onIt = Horizontal(hip, bed) < 0.9f;
        if (!m_inAir && onIt && over > kInTheAir) {
            m_inAir = true;
            m_flight = Flight();
        }
        if (m_inAir) {
            const QMP::Vector3 left = Tracker(tumbo, Tumbo::kTrackerLeftAnkle);
            const QMP::Vector3 right = Tracker(tumbo, Tumbo::kTrackerRightAnkle);
            const float knees =
                std::max(Tracker(tumbo, Tumbo::kTrackerLeftKnee).y, Tracker(tumbo, Tumbo::kTrackerRightKnee).y);
            m_flight.highest = std::max(m_flight.highest, over);
            m_flight.widest = std::max(m_flight.widest, std::hypot(left.x - right.x, left.y - right.y, left.z - right.z));
            m_flight.kneesUp = std::max(m_flight.kneesUp, knees - hip.y);
            m_flight.headDown = std::max(m_flight.headDown, hip.y - Tracker(tumbo, Tumbo::kTrackerHeadTop).y);
            if (over < kOnTheBed) {
                m_inAir = false;
                if (onIt)
                    m_flights.push_back(m_flight);
            }
        }
    }

    // The flights that came back down onto the bed.
    const std::vector<Flight>& Flights() const { return m_flights; }

private:
    const DynamicObject& m_trampoline;
    bool m_inAir = false;
    Flight m_flight;
    std::vector<Flight> m_flights;
};

// A returning player's game, headless on the 1024 x 768 screen, with its own
// trampoline taken out of the shop and placed, and its Tumbo.
struct Court {
    // By default the quickest start (kQuickStart); a test whose places were
    // measured with the Tumbo standing just right of the middle takes the
    // walk-on that ends there (kWalkOnToTheMiddleStart).
    explicit Court(int chanceSecond = tavtest::kQuickStart)
        : game(tavtest::HeadlessGameSettings{.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = chanceSecond})
    {
    }
    tavtest::CanvasGame game;
    DynamicObject* placed = nullptr;
    Tumbo* tumbo = nullptr;

    // False when the trampoline could not be placed or there is no Tumbo.
    bool Open()
    {
        game.Start();
        placed = tavtest::PlaceOwnedTrampoline(game);
        tumbo = GameTumboWiring::GetTumbo();
        return placed && tumbo;
    }
};

// A placed trampoline tapped where the screen shows it, the view first
// dragged over to it when it is off the screen; false when it never comes
// into view. With `onItsMat`, where it shows nearest the mat's middle, as a
// player taps it, rather than nearest the screen's middle: for a trampoline
// low on the screen that is its near rail at the bottom edge, and a tap
// there in the bottom's middle started nothing (the tap gesture came, and
// neither the minigame nor the routine).
bool TapTheMat(tavtest::CanvasGame& game, const DynamicObject& trampoline, bool onItsMat = false)
{
    platform::shell::Point at;
    const QMP::Vector3 bed = trampoline.GetPosition();
    const QMP::Vector3 mat(bed.x, bed.y + 0.2f, bed.z);
    if (!(onItsMat ? tavtest::DragObjectIntoView(game.Driver(), trampoline, kWidth, kHeight, &at, 0, &mat)
                   : tavtest::DragObjectIntoView(game.Driver(), trampoline, kWidth, kHeight, &at)))
        return false;
    game.Tap(at.x, at.y);
    return true;
}

std::string Describe(const std::vector<Flight>& flights)
{
    std::string text;
    for (const Flight& f : flights) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "  up %.2f m, ankles %.2f m apart, knees %.2f m over the hips, head %.2f m under them\n",
                      double(f.highest), double(f.widest), double(f.kneesUp), double(f.headDown));
        text += line;
    }
    return text;
}

// The screens a training's end brings up (a new move's, a new level's),
// each put away by its OK as a player does; false when they stay up.
bool PutAwayTheTrainingsScreens(tavtest::CanvasGame& game)
{
    for (int screens = 0; screens < 4 && game.Has("_root.scr_levelup"); ++screens) {
        game.StepUntilInputOpen();
        game.Tap(632 + 88, 570 + 32);
        for (int i = 0; i < 120 && game.Has("_root.scr_levelup") && UICanvas::GetInputDisableTime() <= 0; ++i)
            game.Driver().Step(1);
        for (int i = 0; i < 120 && !game.Has("_root.scr_levelup") && FlowManager::GetCurrentEventName() &&
                        *FlowManager::GetCurrentEventName();
             ++i)
            game.Driver().Step(1);
    }
    return !game.Has("_root.scr_levelup");
}

// A whole training on the trampoline, as a player gets one: the placed
// trampoline tapped, the Tumbo bounces until the training is done (the
// returning player has never trained on it, so the training ends with the
// first move it unlocks, the star jump). Its ordinary bounces keep the legs
// together; the star jump flings the ankles wide apart at the top. Then
// the Tumbo comes off (limp as it drops from the move), stands on the
// ground again and keeps standing, its hips no higher than a standing
// Tumbo's and its feet on the floor: the trampoline has let it go. (The
// returning player's trampoline wears out with this training and spins
// away, the Tumbo still on it getting up: it drops to the floor.) The
// camera keeps it in view.
TEST(TrampolineGameTest, AWholeTrainingEndsWithTheStarJumpItUnlocksAndTheTumboStandingAfter)
{
    Court court(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    DynamicObject* placed = court.placed;
    Tumbo* tumbo = court.tumbo;
    const TavStringT group(Trampoline::GetMovesUnlockableGroupName());
    ASSERT_FALSE(UnlockManager::IsUnlocked(group, TavStringT("StarJump")));
    ASSERT_TRUE(TapTheMat(game, *placed));
    BedWatch watch(*placed);
    // Two minutes at most for the walk over and the training.
    int frames = 0;
    int outOfView = 0;
    for (; frames < 120 * 60 && !UnlockManager::IsUnlocked(group, TavStringT("StarJump")); ++frames) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
        outOfView += InView(*tumbo) ? 0 : 1;
    }
    // The flight that ends the training comes down after the unlock.
    for (int i = 0; i < 3 * 60; ++i) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
    }
    const std::vector<Flight>& flights = watch.Flights();
    std::printf("%d frames (%d with the hips out of view), %zu flights:\n%s", frames, outOfView, flights.size(),
                Describe(flights).c_str());
    EXPECT_EQ(outOfView, 0) << "the camera lost the bouncing Tumbo";
    EXPECT_TRUE(UnlockManager::IsUnlocked(group, TavStringT("StarJump"))) << "the training never ended";
    ASSERT_GE(flights.size(), 6u) << Describe(flights);
    // The bounces before the last keep the ankles together.
    for (size_t i = 0; i + 1 < flights.size(); ++i)
        EXPECT_LT(flights[i].widest, 0.35f) << "flight " << i << "\n" << Describe(flights);
    EXPECT_GT(flights.back().widest, 0.45f) << "no star jump at the end\n" << Describe(flights);
    EXPECT_LT(flights.back().kneesUp, -0.1f) << "the star jump's knees stay below the hips";

    // The new move's screen, and any other it brings (the experience the
    // training gave may fill a level), each put away by its OK.
    ASSERT_TRUE(game.StepUntilHas("_root.scr_levelup")) << "no new move shown";
    EXPECT_EQ(game.Text("_root.scr_levelup.panel.title.text"), "New star move!");
    // The trampoline's first move: one star, drawn as a star.
    game.Driver().Step(2);
    EXPECT_TRUE(game.Has("_root.scr_levelup.panel.stars.s0.icon.image"));
    EXPECT_FALSE(game.Has("_root.scr_levelup.panel.stars.s1"));
    ASSERT_TRUE(PutAwayTheTrainingsScreens(game)) << "the screens after the training stay up";

    // Off the trampoline and on its feet again within ten seconds, and
    // standing for five seconds after. On its feet means upright with the
    // hips at a standing height for half a second on end: a limp body
    // falling off the bed passes that height upright for a frame or two.
    constexpr int kOnItsFeet = 30;
    int stood = -1;
    for (int i = 0, upright = 0; i < 10 * 60 && stood < 0; ++i) {
        game.Driver().Step(1);
        upright = tavtest::StandsUpright(*tumbo) && tavtest::HipHeight(*tumbo) < 0.7f ? upright + 1 : 0;
        if (upright >= kOnItsFeet)
            stood = i;
    }
    ASSERT_GE(stood, 0) << "it never stood on the ground again (hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                        << tavtest::TiltDegrees(*tumbo) << " deg)";
    int down = 0;
    float lowest = 1.0e9f;
    float highest = 0.0f;
    // The lower foot's height: on the floor a standing or walking Tumbo
    // keeps one ankle under the 0.1 m its clips keep a planted foot under.
    float feet = 0.0f;
    for (int i = 0; i < 5 * 60; ++i) {
        game.Driver().Step(1);
        down += tavtest::StandsUpright(*tumbo) ? 0 : 1;
        lowest = std::min(lowest, tavtest::HipHeight(*tumbo));
        highest = std::max(highest, tavtest::HipHeight(*tumbo));
        feet = std::max(feet, std::min(Tracker(*tumbo, Tumbo::kTrackerLeftAnkle).y,
                                       Tracker(*tumbo, Tumbo::kTrackerRightAnkle).y));
    }
    std::printf("stood %.1f s after the new move's screen; hips after from %.2f to %.2f m, the lower ankle up to "
                "%.2f m\n",
                double(stood + 1 - kOnItsFeet) / 60.0, double(lowest), double(highest), double(feet));
    EXPECT_EQ(down, 0) << "it went down after the training (lowest hips " << lowest << " m)";
    EXPECT_LT(highest, 0.6f) << "it is still bouncing: the trampoline never let it go";
    EXPECT_LT(feet, 0.1f) << "it stands off the floor, where the trampoline was";
}

// The Tumbo's heading about +y (radians, + to its left): its hips' forward
// axis.
float Heading(const Tumbo& tumbo)
{
    const QMP::Vector3 forward = tumbo.GetJointTracker(Tumbo::kTrackerHip)
                                     .GetOrientation()
                                     .rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    return std::atan2(forward.x, forward.z);
}

// The placed trampoline, first slid over the ground by a finger on its mat
// (pixels across and down the screen, 6 a frame, or through places relative
// to where the Tumbo stands) or left where it was placed, then tapped: the
// Tumbo walks up to the bed's side nearest it, facing the middle, and climbs
// on; the way on turns it on the way by the angle it arrived at, so that it
// stands on the bed facing the bed's front, whichever side it came from.
// Read from its hips as the climb starts and as the first bounce does. As
// placed it comes up at some 25 degrees to the right of the front, the mat
// slid to 1.9 m right of the Tumbo some 82, far left 31 to the left, right
// and up 90 to the right; slid round the Tumbo to just behind it and a
// little to its left, some 165 to the left: it ends within 7 degrees of the
// front (straight, the way on kept the angle it came at).
struct ApproachCase {
    const char* name;
    float right; // px the mat is slid to the right first
    float down;  // px the mat is slid down first
    // Or, when `around` is set, the mat slid through these places relative
    // to where the Tumbo stands (m across and towards the player), clear of
    // it all the way: a mat slid through the Tumbo's own spot shoves it
    // aside or leaves it standing on the frame, however the start left it.
    bool around = false;
    float through[3][2] = {};
};

void PrintTo(const ApproachCase& approach, std::ostream* out)
{
    *out << approach.name;
}

class WalkedUpToAtAnAngle : public ::testing::TestWithParam<ApproachCase> {};

TEST_P(WalkedUpToAtAnAngle, TheTumboClimbsOnTurnedToTheBedsFront)
{
    const ApproachCase& approach = GetParam();
    constexpr float kDegrees = 180.0f / 3.14159265f;
    // The slides across the screen were measured from the Tumbo risen from
    // its press-ups (kPressUpsStart).
    Court court(tavtest::kPressUpsStart);
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    Tumbo* tumbo = court.tumbo;
    if (approach.around) {
        const QMP::Vector3 start = court.placed->GetPosition();
        const QMP::Vector3 stands = Tracker(*tumbo, Tumbo::kTrackerHip);
        const QMP::Vector3 middle(start.x, start.y + 0.2f, start.z);
        platform::shell::Point finger;
        ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *court.placed, kWidth, kHeight, &finger, 1, &middle));
        game.Driver().TouchBegan(4, finger);
        game.Driver().Step(2);
        for (const auto& place : approach.through) {
            const QMP::Vector3 to(stands.x + place[0], start.y, stands.z + place[1]);
            // The finger goes the way the screen shows the mat still has to
            // go to the place (the view may move as the mat goes, and the
            // carried mat rides above the ground, off the finger's ground
            // point), 6 px a step, until the mat is there.
            for (int i = 0; i < 400 && Horizontal(court.placed->GetPosition(), to) > 0.1f; ++i) {
                platform::shell::Point aim, mat;
                const QMP::Vector3 now = court.placed->GetPosition();
                if (tavtest::ScreenPixel(QMP::Vector3(to.x, to.y + 0.2f, to.z), kWidth, kHeight, &aim) &&
                    tavtest::ScreenPixel(QMP::Vector3(now.x, to.y + 0.2f, now.z), kWidth, kHeight, &mat)) {
                    const float dx = aim.x - mat.x;
                    const float dy = aim.y - mat.y;
                    const float length = std::hypot(dx, dy);
                    const float move = length > 6.0f ? 6.0f / length : 1.0f;
                    finger = {finger.x + dx * move, finger.y + dy * move};
                }
                game.Driver().TouchMoved(4, finger);
                game.Driver().Step(2);
            }
            const QMP::Vector3 at = court.placed->GetPosition();
            ASSERT_LT(Horizontal(at, to), 0.3f) << "the mat stopped at (" << at.x - stands.x << ", " << at.z - stands.z
                                                << ") m from the Tumbo on its way to (" << place[0] << ", "
                                                << place[1] << ")";
        }
        game.Driver().Step(20);
        game.Driver().TouchEnded(4);
        game.Driver().Step(60);
        ASSERT_GT(Horizontal(court.placed->GetPosition(), start), 0.5f) << "the trampoline stayed where it was";
    }
    else if (approach.right != 0.0f || approach.down != 0.0f) {
        const QMP::Vector3 start = court.placed->GetPosition();
        const QMP::Vector3 middle(start.x, start.y + 0.2f, start.z);
        platform::shell::Point finger;
        ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *court.placed, kWidth, kHeight, &finger, 1, &middle));
        game.Driver().TouchBegan(4, finger);
        game.Driver().Step(2);
        const int steps = int(std::max(std::abs(approach.right), std::abs(approach.down)) / 6.0f);
        for (int i = 0; i < steps; ++i) {
            finger = {finger.x + approach.right / float(steps), finger.y + approach.down / float(steps)};
            game.Driver().TouchMoved(4, finger);
            game.Driver().Step(2);
        }
        game.Driver().Step(20);
        game.Driver().TouchEnded(4);
        game.Driver().Step(60);
        ASSERT_GT(Horizontal(court.placed->GetPosition(), start), 0.5f) << "the trampoline stayed where it was";
    }
    ASSERT_TRUE(TapTheMat(game, *court.placed, true));
    int frames = 0;
    for (; frames < 60 * 60 && !tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TRAMPOLINE_NO_GRAVITY); ++frames)
        game.Driver().Step(1);
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TRAMPOLINE_NO_GRAVITY)) << "it never climbed on";
    const float arrived = Heading(*tumbo) * kDegrees;
    const float fromTheMiddle = Horizontal(Tracker(*tumbo, Tumbo::kTrackerHip), court.placed->GetPosition());
    for (int i = 0; i < 5 * 60 && !tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TRAMPOLINE_JUMP_IDLE); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TRAMPOLINE_JUMP_IDLE)) << "it never bounced";
    const float onTheBed = Heading(*tumbo) * kDegrees;
    std::printf("climbing on after %d frames %.2f m from the middle, heading %.0f deg; on the bed heading %.0f deg, "
                "%.2f m from the middle\n",
                frames, double(fromTheMiddle), double(arrived), double(onTheBed),
                double(Horizontal(Tracker(*tumbo, Tumbo::kTrackerHip), court.placed->GetPosition())));
    // It came up at an angle to the bed's front.
    EXPECT_GT(std::abs(arrived), 20.0f);
    EXPECT_LT(std::abs(onTheBed), 25.0f) << "it stands on the bed facing the way it came";
}

INSTANTIATE_TEST_SUITE_P(TrampolineGameTest, WalkedUpToAtAnAngle,
                         ::testing::Values(ApproachCase{"AsPlaced", 0.0f, 0.0f}, ApproachCase{"SlidRight", 0.0f, 0.0f, true, {{1.9f, 1.8f}, {1.9f, 0.9f}, {1.9f, 0.3f}}},
                                           ApproachCase{"SlidFarLeft", -480.0f, 0.0f},
                                           ApproachCase{"SlidRoundBehindIt",
                                                        0.0f,
                                                        0.0f,
                                                        true,
                                                        {{-1.7f, 1.6f}, {-1.7f, -1.9f}, {-0.45f, -1.9f}}},
                                           ApproachCase{"SlidRightAndUp", 240.0f, -100.0f}),
                         [](const ::testing::TestParamInfo<ApproachCase>& info) { return std::string(info.param.name); });

// Whether the character's radar leaves the trampoline out of its senses:
// each of its shapes' contacts felt as no knock (the contact-ignore bit in
// both filters) and none of them a handhold for the Tumbo's grab (out of
// the grabbable set). *mixed: some shapes are left out and others not.
bool RadarLeavesAlone(const DynamicObject& trampoline, bool* mixed)
{
    *mixed = false;
    const PhysicsEntity* physics = trampoline.GetPhysics();
    if (!physics)
        return false;
    uint32_t count = 0;
    uint32_t left = 0;
    for (const auto& actor : physics->GetActorRecords()) {
        for (const auto& shape : actor->shapes) {
            const uint32_t query = shape->shape->queryFilterData().word0;
            const uint32_t simulation = shape->shape->simulationFilterData().word0;
            ++count;
            left += (query & simulation & TumboRadar::kContactIgnoreBit) != 0 && !shape->IsGrabbable() ? 1u : 0u;
        }
    }
    *mixed = left != 0 && left != count;
    return count > 0 && left == count;
}

// The placed trampoline tapped: standing idle it is an object like any
// other to the Tumbo's senses; from the tap on, as the Tumbo walks up to it
// (before it stands on it, which the radar marks for its own reasons), the
// radar leaves the trampoline out, so that its frame is neither felt as a
// knock nor taken for something to grab as the Tumbo climbs on.
TEST(TrampolineGameTest, OnceTappedTheRadarLeavesTheTrampolineOutAsTheTumboWalksUp)
{
    Court court;
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    DynamicObject* placed = court.placed;
    Tumbo* tumbo = court.tumbo;
    bool mixed = false;
    EXPECT_FALSE(RadarLeavesAlone(*placed, &mixed)) << "left out before the training";
    EXPECT_FALSE(mixed);
    ASSERT_TRUE(TapTheMat(game, *placed));
    game.Driver().Step(2);
    BedWatch watch(*placed);
    int walking = 0;
    int leftOut = 0;
    for (int i = 0; i < 60 * 60 && watch.Flights().empty(); ++i) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
        if (Horizontal(Tracker(*tumbo, Tumbo::kTrackerHip), placed->GetPosition()) < 1.3f)
            continue;
        ++walking;
        leftOut += RadarLeavesAlone(*placed, &mixed) ? 1 : 0;
        EXPECT_FALSE(mixed) << "some of its shapes left out, others not";
    }
    ASSERT_FALSE(watch.Flights().empty()) << "it never bounced";
    ASSERT_GT(walking, 30) << "no walk up to the trampoline";
    EXPECT_EQ(leftOut, walking) << "the radar kept the trampoline in its senses on the walk up";
}

// Tumbo juice, bought in the shop and drunk just before a training: for its
// minute every bounce at full height shows a move (the Tumbo shows any move
// it knows or another item's, the training's own unlock aside), where
// without it the ordinary bounces keep the legs together until the
// training's last. Watched over the first flights: a move flings the ankles
// apart (the star jump), brings the knees up to the hips (the tuck), or
// turns the body over backwards, the head going down under the hips (the
// back flip); each of the three shows in the juice's minute, each in its own
// shape, and no other flight turns the body over. Whatever a move's landing
// does, the body is never seen inside the trampoline (its hips under the
// bed's top, over the frame).
TEST(TrampolineGameTest, TumboJuiceDrunkBeforeATrainingShowsMovesOnTheBouncesBeforeItsLast)
{
    // The quickest start (kQuickStart). From the press-ups start just left
    // of the middle the training's first move carries the body off the back
    // of the bed, and where it comes down, on the ground behind or on the
    // frame, turns on when the walk up reached the bed: 65 refreshes later
    // (a walk set off from standing by two steps gathering speed), it lay in
    // the trampoline for the rest of the juice. From the quickest start, as
    // from the press-ups start, it bounces on.
    Court court;
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    DynamicObject* placed = court.placed;
    Tumbo* tumbo = court.tumbo;
    ASSERT_TRUE(tavtest::BuyPotion(game, 4, "Tumbo juice"));
    ASSERT_GT(tumbo->GetConsumableTimeLeft(Tumbo::kConsumableTumboJuice), 50.0f) << "the juice was not drunk";
    const TavStringT group(Trampoline::GetMovesUnlockableGroupName());
    ASSERT_FALSE(UnlockManager::IsUnlocked(group, TavStringT("StarJump")));
    ASSERT_TRUE(TapTheMat(game, *placed));
    BedWatch watch(*placed);
    // Within the juice's minute, until the training's end.
    const auto star = [](const Flight& f) { return f.widest > 0.45f; };
    const auto turnedOver = [](const Flight& f) { return f.headDown > 0.3f; };
    const auto tuck = [&](const Flight& f) { return f.kneesUp > -0.1f && !turnedOver(f); };
    const auto shows = [&](const Flight& f) { return star(f) || tuck(f) || turnedOver(f); };
    int frames = 0;
    int inside = 0;
    for (; frames < 50 * 60 && !UnlockManager::IsUnlocked(group, TavStringT("StarJump")); ++frames) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
        inside += InsideTheFrame(*tumbo, *placed) ? 1 : 0;
    }
    const std::vector<Flight>& flights = watch.Flights();
    std::printf("%d frames (%d with the hips inside the trampoline), %zu flights:\n%s", frames, inside,
                flights.size(), Describe(flights).c_str());
    EXPECT_EQ(inside, 0) << "the Tumbo was inside the trampoline";
    ASSERT_GE(flights.size(), 6u) << Describe(flights);
    const long moves = std::count_if(flights.begin(), flights.end(), shows);
    EXPECT_GE(moves, 3) << "the juiced Tumbo bounced plainly\n" << Describe(flights);
    EXPECT_GE(std::count_if(flights.begin(), flights.end(), star), 1) << "no star jump\n" << Describe(flights);
    EXPECT_GE(std::count_if(flights.begin(), flights.end(), tuck), 1) << "no tuck\n" << Describe(flights);
    for (const Flight& f : flights) {
        if (!turnedOver(f))
            continue;
        // A back flip: the body over and back, legs together, knees tucked.
        EXPECT_LT(f.widest, 0.35f) << Describe(flights);
        EXPECT_GT(f.kneesUp, 0.0f) << Describe(flights);
    }
    EXPECT_GE(std::count_if(flights.begin(), flights.end(), turnedOver), 1) << "no back flip\n" << Describe(flights);
    // The plain bounces keep the body upright, the head over the hips.
    for (const Flight& f : flights)
        if (!shows(f)) {
            EXPECT_LT(f.headDown, -0.3f) << Describe(flights);
        }
}

// The Tumbo bouncing on the placed trampoline, taken by one part of its
// body (a finger on that part) as it comes down to the bed, lifted some
// 1.5 m over the bed, carried over one part of the bed or another, held
// still until it hangs quietly from the finger, and let go. *highest: how
// high the hips went over the trampoline's foot; *letGo: where the hips
// were at the let-go. How the finger is held over the spot: following the
// hips, nudged a pixel a refresh to keep them over it, or held still where
// the carry left it, the body swinging under it as it will.
enum class Hold { kFollowingTheHips, kStill };

void LiftOffTheBedAndLetGo(Court& court, int grip, float across, float* highest, QMP::Vector3* letGo,
                           Hold hold = Hold::kFollowingTheHips)
{
    tavtest::CanvasGame& game = court.game;
    DynamicObject* placed = court.placed;
    Tumbo* tumbo = court.tumbo;
    ASSERT_TRUE(TapTheMat(game, *placed));
    BedWatch watch(*placed);
    for (int i = 0; i < 60 * 60 && watch.Flights().size() < 2; ++i) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
    }
    ASSERT_GE(watch.Flights().size(), 2u) << "it never bounced";
    // On the bed again.
    const QMP::Vector3 bed = placed->GetPosition();
    const auto over = [&] { return tavtest::HipHeight(*tumbo) - bed.y; };
    for (int i = 0; i < 3 * 60 && over() > kOnTheBed; ++i)
        game.Driver().Step(1);
    platform::shell::Point finger;
    ASSERT_TRUE(tavtest::ScreenPixel(Tracker(*tumbo, grip), kWidth, kHeight, &finger));
    game.Driver().TouchBegan(7, finger);
    game.Driver().Step(30);
    *highest = over();
    for (int i = 0; i < 40; ++i) {
        finger = {finger.x, std::max(0.0f, finger.y - 4.0f)};
        game.Driver().TouchMoved(7, finger);
        game.Driver().Step(1);
        *highest = std::max(*highest, over());
    }
    // Carried sideways until the hips hang over the chosen part of the bed,
    // then held still until it hangs quietly from the finger.
    platform::shell::Point middle;
    platform::shell::Point aside;
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(bed.x, bed.y + 0.2f, bed.z), kWidth, kHeight, &middle));
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(bed.x + 1.0f, bed.y + 0.2f, bed.z), kWidth, kHeight, &aside));
    const float pixelsPerMetre = std::hypot(aside.x - middle.x, aside.y - middle.y);
    for (int i = 0; i < 120; ++i) {
        platform::shell::Point hips;
        if (tavtest::ScreenPixel(Tracker(*tumbo, Tumbo::kTrackerHip), kWidth, kHeight, &hips)) {
            const float want = middle.x + across * pixelsPerMetre - hips.x;
            finger = {finger.x + std::clamp(want, -3.0f, 3.0f), finger.y};
        }
        game.Driver().TouchMoved(7, finger);
        game.Driver().Step(1);
    }
    // The hanging body swings under the finger: the player keeps the finger
    // over the spot and lets go once the body hangs there barely moving, after a
    // second at least and five at most.
    // Barely moving is judged over a tenth of a second: the body moves on
    // physics steps, not on every refresh, so from one refresh to the next
    // a swinging body can show no motion at all.
    const QMP::Vector3 spot(bed.x + across, bed.y, bed.z);
    constexpr int kWindow = 6;
    QMP::Vector3 recent[kWindow];
    for (QMP::Vector3& at : recent)
        at = Tracker(*tumbo, Tumbo::kTrackerHip);
    for (int i = 0; i < 5 * 60; ++i) {
        const QMP::Vector3 was = recent[i % kWindow];
        platform::shell::Point hips;
        if (hold == Hold::kFollowingTheHips &&
            tavtest::ScreenPixel(Tracker(*tumbo, Tumbo::kTrackerHip), kWidth, kHeight, &hips)) {
            const float want = middle.x + across * pixelsPerMetre - hips.x;
            finger = {finger.x + std::clamp(want, -1.0f, 1.0f), finger.y};
        }
        game.Driver().TouchMoved(7, finger);
        game.Driver().Step(1);
        const QMP::Vector3 now = Tracker(*tumbo, Tumbo::kTrackerHip);
        recent[i % kWindow] = now;
        if (i >= 60 && Horizontal(now, was) < 0.01f * kWindow &&
            (hold == Hold::kStill || Horizontal(now, spot) < 0.15f))
            break;
    }
    const QMP::Vector3 held = Tracker(*tumbo, grip);
    game.Driver().TouchEnded(7);
    *letGo = Tracker(*tumbo, Tumbo::kTrackerHip);
    std::printf("lifted to %.2f m over the bed, let go with the finger's hold (%.2f, %.2f) and the hips (%.2f, "
                "%.2f) m from its middle\n",
                double(*highest), double(held.x - bed.x), double(held.z - bed.z), double(letGo->x - bed.x),
                double(letGo->z - bed.z));
    ASSERT_GT(*highest, 1.2f) << "the finger did not lift it";
    // Let go over the trampoline: the hips, which fall from where they
    // swing under the finger's hold, within its footprint along x and z,
    // the footprint the game's own landing prediction takes for the bed.
    float low[3];
    float high[3];
    ASSERT_TRUE(Trampoline::GetMainActorBounds(placed, low, high));
    ASSERT_TRUE(letGo->x > low[0] && letGo->x < high[0] && letGo->z > low[2] && letGo->z < high[2])
        << "not let go over the bed: the hips at (" << letGo->x - bed.x << ", " << letGo->z - bed.z
        << ") m from its middle, its footprint from " << low[0] - bed.x << " to " << high[0] - bed.x << " and "
        << low[2] - bed.z << " to " << high[2] - bed.z;
}

// Held by its right hand it hangs head down, and falls onto the bed so: no
// landing the trampoline takes (a body falling head first, or tipping over
// on the way down, is no bouncer), so it tips over where it falls, its hips
// never flung along the ground, and within six seconds it is on its feet
// again (standing, or bouncing once more) and stays so for a second; all
// the while the camera keeps it in view.
struct DropCase {
    const char* name;
    float across; // m along the screen's horizontal from the bed's middle
};

void PrintTo(const DropCase& drop, std::ostream* out)
{
    *out << drop.name;
}

class LiftedOffTheBedAndDroppedOntoIt : public ::testing::TestWithParam<DropCase> {};

TEST_P(LiftedOffTheBedAndDroppedOntoIt, ItIsUpAgainInView)
{
    const DropCase& drop = GetParam();
    Court court(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    DynamicObject* placed = court.placed;
    Tumbo* tumbo = court.tumbo;
    float highest = 0.0f;
    QMP::Vector3 letGo;
    LiftOffTheBedAndLetGo(court, Tumbo::kTrackerRightHandAttachment, drop.across, &highest, &letGo);
    if (HasFatalFailure())
        return;
    const QMP::Vector3 bed = placed->GetPosition();
    int outOfView = 0;
    int upright = 0;
    int upAt = -1;
    // The hips' speed along the ground over each tenth of a second (the
    // body moves on physics steps, not on every refresh).
    float fastest = 0.0f;
    constexpr int kWindow = 6;
    QMP::Vector3 recent[kWindow];
    for (QMP::Vector3& at : recent)
        at = Tracker(*tumbo, Tumbo::kTrackerHip);
    for (int i = 0; i < 10 * 60 && upright < 60; ++i) {
        game.Driver().Step(1);
        const QMP::Vector3 now = Tracker(*tumbo, Tumbo::kTrackerHip);
        if (i < 2 * 60)
            fastest = std::max(fastest, Horizontal(now, recent[i % kWindow]) * 60.0f / float(kWindow));
        recent[i % kWindow] = now;
        outOfView += InView(*tumbo) ? 0 : 1;
        upright = tavtest::StandsUpright(*tumbo) ? upright + 1 : 0;
        if (upright == 1)
            upAt = i;
    }
    const QMP::Vector3 up = Tracker(*tumbo, Tumbo::kTrackerHip);
    std::printf("on its feet from %.1f s after the let-go, %.2f m from the bed's middle; out of view %d refreshes; "
                "the hips at most %.1f m/s sideways over the landing\n",
                double(upAt) / 60.0, double(Horizontal(up, bed)), outOfView, double(fastest));
    EXPECT_GE(upright, 60) << "not up again (hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                           << tavtest::TiltDegrees(*tumbo) << " deg)";
    EXPECT_LE(upAt, 6 * 60);
    EXPECT_EQ(outOfView, 0);
    // Falling and tipping over on the bed, not flung off it: a body lying
    // over from 1.6 m comes down at well under 3 m/s along the ground.
    EXPECT_LT(fastest, 3.0f) << "flung off the bed";
}

INSTANTIATE_TEST_SUITE_P(TrampolineGameTest, LiftedOffTheBedAndDroppedOntoIt,
                         ::testing::Values(DropCase{"OverTheMiddle", 0.0f}, DropCase{"OverTheLeftHalf", -0.4f},
                                           DropCase{"OverTheRightHalf", 0.45f}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// Held by its right hand over one part of the bed or another, the finger
// held still where it carried the body (a player's finger that does not
// chase the swing) and let go once the body hangs quietly: the body falls
// onto the bed lying, and the bed, which nothing but the body's weight
// presses, throws it up lower each time until it lies still on the mat
// (no rise of its hips over the bed as high as the one before, none as high
// as where it was let go), from where it is rolled off and gets up: it lies
// on the ground beside the bed within six seconds of the let-go, and from
// there it is up within the get-up's time, upright for a second on end, its
// head over its hips, the camera keeping it in view all along. Let go over
// the middle it was thrown higher on every bounce and stood only after
// eight seconds. (How long the roll takes depends on where on the mat the
// bounces leave the body: from beside the middle it is rolled 1.5 m, over
// the frame's edge, in 2.5 s; from near the edge in under one.)
class DroppedFromAStillFingerOntoTheBed : public ::testing::TestWithParam<DropCase> {};

TEST_P(DroppedFromAStillFingerOntoTheBed, ItComesToRestAndIsUpAgain)
{
    const DropCase& drop = GetParam();
    Court court(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(court.Open());
    float lifted = 0.0f;
    QMP::Vector3 released;
    LiftOffTheBedAndLetGo(court, Tumbo::kTrackerRightHandAttachment, drop.across, &lifted, &released, Hold::kStill);
    if (HasFatalFailure())
        return;
    const QMP::Vector3 bed = court.placed->GetPosition();
    const float bedRadius = Trampoline::GetBedRadius(court.placed);
    const Tumbo* tumbo = court.tumbo;
    // The highest point of each rise of the hips over the bed: the lowest
    // point since the last turn and the highest since, a turn once the hips
    // have gone two centimetres back the other way (they move on physics
    // steps, not on every refresh).
    std::vector<float> rises;
    bool rising = false;
    float lowest = released.y - bed.y;
    float highest = lowest;
    int upright = 0;
    int upAt = -1;
    // When the body first lay on the ground off the bed: its hips down by
    // the floor beyond the mat's edge.
    int groundAt = -1;
    int outOfView = 0;
    constexpr int kOnItsFeet = 60;
    for (int i = 0; i < 12 * 60 && upright < kOnItsFeet; ++i) {
        court.game.Driver().Step(1);
        const QMP::Vector3 hip = Tracker(*tumbo, Tumbo::kTrackerHip);
        const float over = hip.y - bed.y;
        if (groundAt < 0 && over < kLyingOnTheGround && Horizontal(hip, bed) > bedRadius)
            groundAt = i;
        if (rising) {
            highest = std::max(highest, over);
            if (over < highest - 0.02f) {
                if (highest > lowest + 0.05f && Horizontal(hip, bed) < bedRadius)
                    rises.push_back(highest);
                rising = false;
                lowest = over;
            }
        } else {
            lowest = std::min(lowest, over);
            if (over > lowest + 0.02f) {
                rising = true;
                highest = over;
            }
        }
        outOfView += InView(*tumbo) ? 0 : 1;
        const float headOver = Tracker(*tumbo, Tumbo::kTrackerHeadTop).y - hip.y;
        upright = tavtest::StandsUpright(*tumbo) && headOver > 0.3f ? upright + 1 : 0;
        if (upright == 1)
            upAt = i;
    }
    std::string shown;
    for (const float rise : rises)
        shown += " " + std::to_string(rise);
    std::printf("let go %.2f m over the bed (%.2f, %.2f) m from its middle; the hips rose to%s m; on the ground "
                "beside the bed from %.2f s, upright from %.2f s\n",
                double(released.y - bed.y), double(released.x - bed.x), double(released.z - bed.z), shown.c_str(),
                double(groundAt) / 60.0, double(upAt) / 60.0);
    for (size_t i = 0; i < rises.size(); ++i) {
        EXPECT_LT(rises[i], released.y - bed.y) << "rise " << i << ":" << shown;
        if (i > 0) {
            EXPECT_LT(rises[i], rises[i - 1]) << "rise " << i << ":" << shown;
        }
    }
    ASSERT_GE(upright, kOnItsFeet) << "not up again (hips " << tavtest::HipHeight(*tumbo) << " m, tilt "
                                   << tavtest::TiltDegrees(*tumbo) << " deg)";
    // Rolled off the bed (or on its feet on it) within six seconds: the
    // bounces die down within two and a half, and the roll from beside the
    // middle takes two and a half more; a body left lying on the mat is not.
    constexpr int kOffTheBed = 6 * 60;
    // Up within four seconds of lying on the ground: the recovery waits for
    // the body to lie quiet on flat ground, and its get-up takes some two
    // seconds more (2.4 to 3.3 s in all at every spot here, the longest for
    // a body that comes down by the frame still rolling); a Tumbo left
    // lying beside the bed is what this catches.
    constexpr int kGetUp = 4 * 60;
    const int down = groundAt >= 0 ? groundAt : upAt;
    EXPECT_LE(down, kOffTheBed) << "it lay on the bed " << double(down) / 60.0 << " s after the let-go";
    EXPECT_LE(upAt - down, kGetUp) << "it was up only " << double(upAt - down) / 60.0
                                   << " s after it lay beside the bed";
    EXPECT_EQ(outOfView, 0);
}

INSTANTIATE_TEST_SUITE_P(TrampolineGameTest, DroppedFromAStillFingerOntoTheBed,
                         ::testing::Values(DropCase{"FarLeft", -0.6f}, DropCase{"OverTheLeftHalf", -0.3f},
                                           DropCase{"OverTheMiddle", 0.0f}, DropCase{"OverTheRightHalf", 0.3f},
                                           DropCase{"RightOfTheRightHalf", 0.4f}, DropCase{"NearTheRightEdge", 0.45f},
                                           DropCase{"AtTheRightEdge", 0.5f}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// Held by the top of its head it hangs upright, and let go over the bed it
// comes down feet first: the trampoline takes the landing, and the Tumbo
// bounces on from it (its hips rise into the air over the bed and come
// down onto it again, twice within four seconds of the let-go), its hips
// never under the bed's top nor off the bed's bouncing part (its inner
// radius, 0.75 m), in view all along.
TEST(TrampolineGameTest, HeldByTheHeadAndDroppedOntoTheBedItBouncesOnFromTheLanding)
{
    Court court(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    DynamicObject* placed = court.placed;
    Tumbo* tumbo = court.tumbo;
    float highest = 0.0f;
    QMP::Vector3 letGo;
    LiftOffTheBedAndLetGo(court, Tumbo::kTrackerHeadTop, 0.0f, &highest, &letGo);
    if (HasFatalFailure())
        return;
    const QMP::Vector3 bed = placed->GetPosition();
    int inside = 0;
    int outOfView = 0;
    int frame = 0;
    // Down onto the bed from the let-go.
    for (; frame < 2 * 60 && tavtest::HipHeight(*tumbo) - bed.y > kOnTheBed; ++frame) {
        game.Driver().Step(1);
        inside += InsideTheFrame(*tumbo, *placed) ? 1 : 0;
        outOfView += InView(*tumbo) ? 0 : 1;
    }
    ASSERT_LT(frame, 2 * 60) << "it never came down onto the bed";
    BedWatch watch(*placed);
    float lowest = 1.0e9f;
    float farthest = 0.0f;
    for (; frame < 4 * 60; ++frame) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
        lowest = std::min(lowest, tavtest::HipHeight(*tumbo) - bed.y);
        farthest = std::max(farthest, Horizontal(Tracker(*tumbo, Tumbo::kTrackerHip), bed));
        inside += InsideTheFrame(*tumbo, *placed) ? 1 : 0;
        outOfView += InView(*tumbo) ? 0 : 1;
    }
    std::printf("after the landing %zu flights, the hips down to %.2f m over the trampoline's foot and at most "
                "%.2f m from its middle:\n%s",
                watch.Flights().size(), double(lowest), double(farthest), Describe(watch.Flights()).c_str());
    EXPECT_GE(watch.Flights().size(), 2u) << "it did not bounce on from the landing";
    EXPECT_LT(farthest, 0.75f) << "the bounce carried it off the bed";
    EXPECT_EQ(inside, 0) << "the Tumbo was inside the trampoline";
    EXPECT_EQ(outOfView, 0);
}

// The first training on the placed trampoline played to its end (its star
// jump) and its screens put away. False, with the reason recorded, when it
// never ends or its screens stay up.
bool TrainToTheStarJump(tavtest::CanvasGame& game, const DynamicObject& placed)
{
    const TavStringT group(Trampoline::GetMovesUnlockableGroupName());
    if (!TapTheMat(game, placed)) {
        ADD_FAILURE() << "the mat is out of view";
        return false;
    }
    for (int frames = 0; frames < 120 * 60 && !UnlockManager::IsUnlocked(group, TavStringT("StarJump")); ++frames)
        game.Driver().Step(1);
    if (!UnlockManager::IsUnlocked(group, TavStringT("StarJump"))) {
        ADD_FAILURE() << "the first training never ended";
        return false;
    }
    game.Driver().Step(3 * 60);
    if (!game.StepUntilHas("_root.scr_levelup")) {
        ADD_FAILURE() << "no new move shown";
        return false;
    }
    if (!PutAwayTheTrainingsScreens(game)) {
        ADD_FAILURE() << "the screens after the first training stay up";
        return false;
    }
    return true;
}

// A whole training wears the bought trampoline out, as a player sees it:
// after the first training (to its star jump) the trampoline breaks and is
// taken out of the world, one trampoline fewer standing, and the Tumbo is
// left on its feet on the ground. The player owns no other: the shop sells
// the next one for its coins (given here, as a player would save them up)
// and it is placed and shows in the view.
TEST(TrampolineGameTest, AWholeTrainingWearsTheTrampolineOutAndTheShopSellsTheNext)
{
    Court court(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    const DynamicObject* first = court.placed;
    const size_t standingBefore = tavtest::StandingTrampolines().size();
    ASSERT_TRUE(TrainToTheStarJump(game, *first));
    for (int frames = 0; frames < 20 * 60 && tavtest::InTheWorld(first); ++frames)
        game.Driver().Step(1);
    ASSERT_FALSE(tavtest::InTheWorld(first)) << "the used-up trampoline is still in the world";
    EXPECT_EQ(tavtest::StandingTrampolines().size() + 1, standingBefore) << "trampolines standing";
    game.Driver().Step(3 * 60);
    EXPECT_TRUE(tavtest::StandsUpright(*court.tumbo)) << "the Tumbo is not standing after the trampoline broke";
    EXPECT_LT(tavtest::HipHeight(*court.tumbo), 0.6f) << "the Tumbo is not on the ground";

    CurrencyManager::AddCoins(250, CurrencyManager::kSourceUncounted);
    const DynamicObject* next = tavtest::BuyAndPlaceTrampoline(game);
    ASSERT_NE(next, nullptr) << "no new trampoline placed";
    EXPECT_EQ(tavtest::StandingTrampolines().size(), standingBefore);
    platform::shell::Point mat;
    EXPECT_TRUE(tavtest::MatMiddle(next->GetPosition(), &mat) && mat.x >= 0.0f && mat.x < kWidth && mat.y >= 0.0f &&
                mat.y < kHeight)
        << "the new trampoline is out of view";
}

// The next trampoline bought for the coins a player saves up (given here)
// and placed, once the view has come round to its mat; nullptr, with the
// reason recorded, when it cannot be.
DynamicObject* BuyAndPlaceTheNext(tavtest::CanvasGame& game)
{
    CurrencyManager::AddCoins(250, CurrencyManager::kSourceUncounted);
    DynamicObject* placed = tavtest::BuyAndPlaceTrampoline(game);
    if (!placed) {
        ADD_FAILURE() << "no new trampoline placed";
        return nullptr;
    }
    platform::shell::Point mat;
    const auto matInView = [&] {
        return tavtest::MatMiddle(placed->GetPosition(), &mat) && mat.y < 760.0f && mat.x >= 0.0f && mat.x < kWidth;
    };
    for (int i = 0; i < 10 * 60 && !matInView(); ++i)
        game.Driver().Step(1);
    if (!matInView()) {
        ADD_FAILURE() << "the new trampoline is out of view";
        return nullptr;
    }
    return placed;
}

// A second training in a row, as a player gets one: the first trampoline
// trained to its star jump and broken, a new one bought and placed (as
// above), its mat tapped. The second training takes fewer moves than the
// first (its 15 less an eighth of the 9 down to a practised trampoline's 6
// per training done: 13), pays the trampoline's whole experience (20) over
// them and ends with the move a second training unlocks, the tuck, the knees
// drawn up to the hips; its bounces before the last show no tuck. (The shop
// sets the new trampoline down with an edge over the sleeping bag, so it
// rests tilted some 2 degrees, its origin 3 cm up: it is climbed all the
// same.)
TEST(TrampolineGameTest, ASecondTrainingOnANewTrampolineEndsWithTheTuckItUnlocks)
{
    Court court;
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    Tumbo* tumbo = court.tumbo;
    const TavStringT group(Trampoline::GetMovesUnlockableGroupName());
    const DynamicObject* first = court.placed;
    ASSERT_TRUE(TrainToTheStarJump(game, *first));
    for (int frames = 0; frames < 20 * 60 && tavtest::InTheWorld(first); ++frames)
        game.Driver().Step(1);
    ASSERT_FALSE(tavtest::InTheWorld(first)) << "the used-up trampoline is still in the world";
    game.Driver().Step(3 * 60);
    ASSERT_FALSE(UnlockManager::IsUnlocked(group, TavStringT("Tuck")));

    DynamicObject* placed = BuyAndPlaceTheNext(game);
    ASSERT_NE(placed, nullptr);
    // The player taps the new mat.
    const int32_t xpBefore = Progression::GetXp();
    const int32_t levelBefore = Progression::GetLevel();
    // The tap goes to the middle of the mat: the view may still be coming
    // round as the Tumbo goes about its business, and a finger on the mat's
    // rim would find the ground beside it by the time the tap is taken.
    {
        const QMP::Vector3 bed = placed->GetPosition();
        const QMP::Vector3 middle(bed.x, bed.y + 0.2f, bed.z);
        platform::shell::Point at;
        ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *placed, kWidth, kHeight, &at, 0, &middle));
        game.Tap(at.x, at.y);
    }
    BedWatch watch(*placed);
    int frames = 0;
    for (; frames < 120 * 60 && !UnlockManager::IsUnlocked(group, TavStringT("Tuck")); ++frames) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
    }
    for (int i = 0; i < 3 * 60; ++i) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
    }
    const std::vector<Flight>& flights = watch.Flights();
    const QMP::Vector3 hip = Tracker(*tumbo, Tumbo::kTrackerHip);
    const QMP::Vector3 bed = placed->GetPosition();
    std::printf("second training: %d frames, experience %d -> %d, the hips %.2f m from the new mat's middle, %zu "
                "flights:\n%s",
                frames, xpBefore, Progression::GetXp(), double(Horizontal(hip, bed)), flights.size(),
                Describe(flights).c_str());
    EXPECT_TRUE(UnlockManager::IsUnlocked(group, TavStringT("Tuck"))) << "the second training never ended";
    ASSERT_GE(flights.size(), 13u) << Describe(flights);
    for (size_t i = 0; i + 1 < flights.size(); ++i)
        EXPECT_LT(flights[i].kneesUp, -0.1f) << "a tuck before the last, flight " << i << "\n" << Describe(flights);
    EXPECT_GT(flights.back().kneesUp, -0.1f) << "no tuck at the end\n" << Describe(flights);
    if (Progression::GetLevel() == levelBefore) {
        EXPECT_EQ(Progression::GetXp() - xpBefore, 20) << "the training's experience";
    }
}

} // namespace trampolinegame

namespace trampolinegame {

// Steps until the bouncing Tumbo's hips are on their way up from the bed,
// past the height of a standing Tumbo; false when they never are.
bool StepUntilRisingOffTheBed(tavtest::CanvasGame& game, const Tumbo& tumbo, const DynamicObject& trampoline,
                              BedWatch& watch)
{
    float last = 1.0e9f;
    for (int i = 0; i < 5 * 60; ++i) {
        const float over = Tracker(tumbo, Tumbo::kTrackerHip).y - trampoline.GetPosition().y;
        if (over > 0.8f && over > last)
            return true;
        last = over;
        game.Driver().Step(1);
        watch.Sample(tumbo);
    }
    return false;
}

// The Tumbo bouncing on the placed trampoline; the player holds the front
// of the trampoline while the Tumbo is in the air (a hold while it stands
// on the bed pulls its ground away, and it reacts) and drags it 0.4 m
// along the screen, then holds it there. The trampoline goes with the
// finger; the Tumbo, left some 0.4 m off the middle, is pulled back to
// the middle bounce by bounce while the finger is on the trampoline (each
// bounce's drift points back to the middle and carries its body through
// the air), and it bounces on over the bed all the while.
TEST(TrampolineGameTest, TheTrampolineDraggedUnderTheBouncingTumboPullsItBackToTheMiddle)
{
    // The walk-on that ends just right of the middle, where the drag was
    // measured on a Tumbo standing there from the first refresh.
    Court court(tavtest::kWalkOnToTheMiddleStart);
    ASSERT_TRUE(court.Open());
    tavtest::CanvasGame& game = court.game;
    DynamicObject* placed = court.placed;
    Tumbo* tumbo = court.tumbo;
    ASSERT_TRUE(TapTheMat(game, *placed));
    BedWatch watch(*placed);
    for (int i = 0; i < 60 * 60 && watch.Flights().size() < 3; ++i) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
    }
    ASSERT_GE(watch.Flights().size(), 3u) << "it never bounced";
    ASSERT_TRUE(StepUntilRisingOffTheBed(game, *tumbo, *placed, watch));

    const QMP::Vector3 start = placed->GetPosition();
    const QMP::Vector3 hipsBefore = Tracker(*tumbo, Tumbo::kTrackerHip);
    // The bed's front edge, and the point 0.4 m along the screen from it.
    constexpr float kDrag = 0.4f;
    platform::shell::Point front;
    platform::shell::Point aside;
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(start.x, start.y + 0.2f, start.z + 0.8f), kWidth, kHeight, &front));
    ASSERT_TRUE(
        tavtest::ScreenPixel(QMP::Vector3(start.x + kDrag, start.y + 0.2f, start.z + 0.8f), kWidth, kHeight, &aside));
    game.Driver().TouchBegan(7, front);
    // Held until the touch is a hold, then carried aside over half a second.
    for (int i = 0; i < 25; ++i) {
        game.Driver().Step(1);
        watch.Sample(*tumbo);
    }
    constexpr int kCarry = 30;
    platform::shell::Point finger = front;
    for (int i = 1; i <= kCarry; ++i) {
        const float t = float(i) / float(kCarry);
        finger = {front.x + (aside.x - front.x) * t, front.y + (aside.y - front.y) * t};
        game.Driver().TouchMoved(7, finger);
        game.Driver().Step(1);
        watch.Sample(*tumbo);
    }
    const QMP::Vector3 moved = placed->GetPosition();
    const float leftOff = Horizontal(Tracker(*tumbo, Tumbo::kTrackerHip), moved);
    // Held there: each landing's distance from the bed's middle.
    const size_t flightsBefore = watch.Flights().size();
    std::vector<float> landings;
    bool wasInAir = false;
    for (int i = 0; i < 6 * 60; ++i) {
        // The finger stays over the same point of the ground as the view
        // follows the Tumbo.
        platform::shell::Point at;
        if (tavtest::ScreenPixel(QMP::Vector3(start.x + kDrag, start.y + 0.2f, start.z + 0.8f), kWidth, kHeight, &at))
            finger = at;
        game.Driver().TouchMoved(7, finger);
        game.Driver().Step(1);
        watch.Sample(*tumbo);
        const QMP::Vector3 hip = Tracker(*tumbo, Tumbo::kTrackerHip);
        const QMP::Vector3 bed = placed->GetPosition();
        const bool inAir = hip.y - bed.y > kOnTheBed;
        if (wasInAir && !inAir)
            landings.push_back(Horizontal(hip, bed));
        wasInAir = inAir;
    }
    game.Driver().TouchEnded(7);
    const QMP::Vector3 end = placed->GetPosition();
    const QMP::Vector3 hipsAfter = Tracker(*tumbo, Tumbo::kTrackerHip);
    std::string seen;
    for (float d : landings) {
        char line[40];
        std::snprintf(line, sizeof line, " %.2f", double(d));
        seen += line;
    }
    std::printf("the trampoline dragged %.2f m aside (%.2f m by the end), the hips left %.2f m off its middle and "
                "%.2f m aside by the end; %zu flights while held, landing this far from the middle:%s\n",
                double(Horizontal(moved, start)), double(Horizontal(end, start)), double(leftOff),
                double(Horizontal(hipsAfter, hipsBefore)), watch.Flights().size() - flightsBefore, seen.c_str());
    EXPECT_GT(moved.x - start.x, 0.3f) << "the trampoline did not follow the finger";
    EXPECT_LT(Horizontal(end, moved), 0.2f) << "the held trampoline did not stay where the finger left it";
    EXPECT_GT(leftOff, 0.3f) << "the drag did not leave the Tumbo off the middle";
    EXPECT_GE(watch.Flights().size() - flightsBefore, 4u) << "it stopped bouncing on the held trampoline";
    ASSERT_GE(landings.size(), 4u) << "it stopped bouncing on the held trampoline";
    for (float d : landings)
        EXPECT_LT(d, std::min(0.35f, leftOff - 0.1f)) << "not pulled back to the middle:" << seen;
    EXPECT_GT(hipsAfter.x - hipsBefore.x, 0.25f) << "the Tumbo did not follow its trampoline";
}

// The courtyard's own trampoline, at the right end of the courtyard where
// the view turns towards the courtyard's corner, tapped on its bed from a
// returning player's start on the program's own screen (1136 x 640): the
// training starts (its bar shows), the Tumbo climbs on and, all through its
// bouncing, the view keeps the
// bed's middle and the bouncing Tumbo's hips well inside the picture, a
// twentieth of the screen or more from every edge, and the floor under
// everything: the picture's bottom rows show no sky.
namespace {

constexpr int kScreenWidth = 1136;
constexpr int kScreenHeight = 640;

// Whether a point of the world shows on the 1136 x 640 screen a twentieth
// of its width and height or more inside every edge; its pixel in `at`.
bool WellInside(const QMP::Vector3& p, platform::shell::Point* at)
{
    constexpr float kMarginX = kScreenWidth / 20.0f;
    constexpr float kMarginY = kScreenHeight / 20.0f;
    return tavtest::ScreenPixel(p, kScreenWidth, kScreenHeight, at) && at->x >= kMarginX &&
           at->x <= kScreenWidth - kMarginX && at->y >= kMarginY && at->y <= kScreenHeight - kMarginY;
}

// The sky's colour (a light blue, blue well over red), as against the
// courtyard's floor and its slab's front (cream and sand, red over blue).
bool SkyColoured(uint32_t abgr)
{
    const int r = int(abgr & 0xFF), g = int((abgr >> 8) & 0xFF), b = int((abgr >> 16) & 0xFF);
    return b >= 170 && b > r + 40 && b >= g;
}

} // namespace

TEST(TrampolineGameTest, TheCourtyardsTrampolineTrainingKeepsTheTrampolineAndTheTumboInViewOverTheFloor)
{
    tavtest::CanvasGame game(tavtest::HeadlessGameSettings{.pixelWidth = kScreenWidth, .pixelHeight = kScreenHeight});
    game.Start();
    const std::vector<const DynamicObject*> standing = tavtest::StandingTrampolines();
    ASSERT_EQ(standing.size(), 1u) << "the courtyard has its own trampoline, and only that one";
    const DynamicObject& trampoline = *standing.front();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    platform::shell::Point bed;
    ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), trampoline, kScreenWidth, kScreenHeight, &bed))
        << "the trampoline never came into view";
    game.Tap(bed.x, bed.y);
    for (int i = 0; i < 10 * 60 && !game.Visible("_root.xp_menu.damage"); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(game.Visible("_root.xp_menu.damage")) << "the tap on the bed started no training";
    // The Tumbo walks over from where it stood and climbs on.
    const auto onTheBed = [&] { return Horizontal(Tracker(*tumbo, Tumbo::kTrackerHip), trampoline.GetPosition()) < 0.9f; };
    for (int i = 0; i < 30 * 60 && !onTheBed(); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(onTheBed()) << "the Tumbo never got onto the trampoline";

    // Twenty seconds of the training on the bed.
    int samples = 0;
    int bedOut = 0;
    int hipsOut = 0;
    int skyRows = 0;
    std::string seen;
    for (int i = 1; i <= 20 * 60 && game.Visible("_root.xp_menu.damage"); ++i) {
        game.Driver().Step(1);
        if (i % 30 != 0)
            continue;
        ++samples;
        const QMP::Vector3 middle = trampoline.GetPosition() + QMP::Vector3(0.0f, 0.2f, 0.0f);
        platform::shell::Point bedAt{-1.0f, -1.0f};
        platform::shell::Point hipsAt{-1.0f, -1.0f};
        const bool bedIn = WellInside(middle, &bedAt);
        const bool hipsIn = WellInside(Tracker(*tumbo, Tumbo::kTrackerHip), &hipsAt);
        bedOut += bedIn ? 0 : 1;
        hipsOut += hipsIn ? 0 : 1;
        if (i % 300 == 0 || !bedIn || !hipsIn) {
            char line[120];
            std::snprintf(line, sizeof line, "  %4.1f s: the bed's middle at (%.0f, %.0f), the hips at (%.0f, %.0f)\n",
                          double(i) / 60.0, double(bedAt.x), double(bedAt.y), double(hipsAt.x), double(hipsAt.y));
            seen += line;
        }
        if (i % 300 != 0)
            continue;
        // The picture's bottom eight rows.
        platform::gl::PixelImage image;
        ASSERT_TRUE(tavtest::ReadPicture(image));
        ASSERT_EQ(image.width, kScreenWidth);
        ASSERT_EQ(image.height, kScreenHeight);
        int sky = 0;
        for (int y = kScreenHeight - 8; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                sky += SkyColoured(image.PixelAt(x, y)) ? 1 : 0;
        if (sky > 0) {
            ++skyRows;
            char line[80];
            std::snprintf(line, sizeof line, "  %4.1f s: %d sky pixels in the bottom rows\n", double(i) / 60.0, sky);
            seen += line;
        }
    }
    std::printf("%d samples over the training:\n%s", samples, seen.c_str());
    EXPECT_GE(samples, 20 * 2 - 1) << "the training ended early";
    EXPECT_EQ(bedOut, 0) << "the bed's middle at the edge of the picture or out of it\n" << seen;
    EXPECT_EQ(hipsOut, 0) << "the Tumbo at the edge of the picture or out of it\n" << seen;
    EXPECT_EQ(skyRows, 0) << "sky under the floor at the bottom of the picture\n" << seen;
}

// The training's first prompt, "Drag the trampoline from side to side!",
// points at the trampoline the Tumbo bounces on: the bubble keeps off the
// bouncing Tumbo, so the player sees what the prompt is about.
TEST(TrampolineGameTest, TheDragPromptShowsBesideTheBouncingTumboNotOverIt)
{
    tavtest::CanvasGame game(tavtest::HeadlessGameSettings{.pixelWidth = kScreenWidth, .pixelHeight = kScreenHeight});
    game.Start();
    const std::vector<const DynamicObject*> standing = tavtest::StandingTrampolines();
    ASSERT_EQ(standing.size(), 1u);
    const DynamicObject& trampoline = *standing.front();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    platform::shell::Point bed;
    ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), trampoline, kScreenWidth, kScreenHeight, &bed));
    game.Tap(bed.x, bed.y);
    const auto prompted = [&] {
        return game.Visible("_root.ftue_hint.bubble") &&
               game.Words("_root.ftue_hint.bubble.text.text") == "Drag the trampoline from side to side!";
    };
    for (int i = 0; i < 40 * 60 && !prompted(); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(prompted()) << "the drag prompt never showed";

    // The bubble (300 x 90 on the stage) in screen pixels.
    double left = 0, top = 0, right = 0, bottom = 0;
    game.Canvas()->ViewportToStage(0, 0, &left, &top);
    game.Canvas()->ViewportToStage(kScreenWidth, kScreenHeight, &right, &bottom);
    const double scale = kScreenWidth / (right - left);
    int samples = 0;
    int covered = 0;
    std::string seen;
    for (int i = 0; i < 8 * 60 && prompted(); i += 10) {
        game.Driver().Step(10);
        const double x = game.Get("_root.ftue_hint.bubble._x").GetNumber();
        const double y = game.Get("_root.ftue_hint.bubble._y").GetNumber();
        const double x0 = (x - left) * scale, y0 = (y - top) * scale;
        const double x1 = x0 + 300 * scale, y1 = y0 + 90 * scale;
        ++samples;
        for (const int tracker : {Tumbo::kTrackerHeadTop, Tumbo::kTrackerHip}) {
            platform::shell::Point at;
            if (!tavtest::ScreenPixel(Tracker(*tumbo, tracker), kScreenWidth, kScreenHeight, &at))
                continue;
            if (at.x >= x0 && at.x <= x1 && at.y >= y0 && at.y <= y1) {
                ++covered;
                char line[160];
                std::snprintf(line, sizeof line,
                              "  %.2f s: tracker %d at (%.0f, %.0f) under the bubble (%.0f, %.0f)-(%.0f, %.0f)\n",
                              double(i) / 60.0, tracker, double(at.x), double(at.y), x0, y0, x1, y1);
                seen += line;
            }
        }
    }
    EXPECT_GE(samples, 10) << "the prompt went too soon to be read";
    EXPECT_EQ(covered, 0) << seen;
}

} // namespace trampolinegame
