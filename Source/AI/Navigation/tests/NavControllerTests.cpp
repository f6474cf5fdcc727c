#include "FakeNavCharacter.h"
#include "NavLocomotionController.h"
#include "NavPath.h"
#include "NavResourceContainer.h"
#include "NavShuffleController.h"
#include "NavStrafeController.h"

#include "AI/NavPathQueryResult.h"

#include "AnimationStateFlag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace navigation_tests {

using QMP::Vector3;
using Request = NavCharacter::Request;
using P = NavCharacter::Param;

class Controllers : public testing::Test {
protected:
    void SetUp() override { container.CreateControllers(nullptr); }
    // A direct path from the character through the points.
    void Path(std::initializer_list<Vector3> through, uint32_t flags = 0, Vector3 facing = {0, 0, 1, 0})
    {
        path.BuildDirect(character.position, std::span<const Vector3>(through.begin(), through.size()), facing, flags,
                         0);
        path.nextPoint = 1;
    }
    NavController& Start(int32_t kind)
    {
        NavController& controller = *container.GetController(kind);
        controller.Init(path);
        controller.Start();
        return controller;
    }

    FakeNavCharacter character;
    NavResourceContainer container{&character};
    NavPath path;
};

TEST_F(Controllers, TheContainerMakesOneOfEachKind)
{
    for (int32_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(container.GetController(kind)->GetKind(), kind);
    EXPECT_EQ(container.GetController(3), nullptr);
    container.ReleaseControllers();
    EXPECT_EQ(container.GetController(0), nullptr);
}

TEST_F(Controllers, ShuffleTurnsOnTheSpotOnlyPastTheExpertsThreshold)
{
    // Facing 40 degrees off the wanted facing, barely moving.
    character.Face(std::sin(0.6981317f), std::cos(0.6981317f));
    character.Flag(NavCharacter::kMain, FIGHTING_IDLE);
    for (const float expertise : {0.0f, 1.0f}) {
        character.requests.clear();
        character.SetParameter(P::Expertise, expertise);
        character.SetParameter(P::ShuffleAmount, 0.1f);
        Path({{0.0f, 0.0f, 0.05f}});
        Start(NavController::kShuffle).Update(0.02f);
        EXPECT_EQ(character.Requested(Request::Turn), expertise == 0.0f) << expertise;
    }
    EXPECT_NEAR(std::fabs(character.ParamValue(P::AngleIn)), 40.0f, 0.01f);
}

TEST_F(Controllers, ShuffleLungesAtATargetBehindWithinReach)
{
    character.Flag(NavCharacter::kMain, FIGHTING_IDLE);
    character.SetParameter(P::Expertise, 1.0f);
    const struct {
        float amount;
        float distanceBehind;
        bool lunge;
    } cases[] = {
        {0.3f, 1.0f, true},
        {0.45f, 1.0f, false}, // moving too fast already
        {0.3f, 0.5f, false},  // too near
        {0.3f, 2.5f, false},  // too far
    };
    for (const auto& c : cases) {
        character.requests.clear();
        character.SetParameter(P::ShuffleAmount, c.amount);
        // The path leads behind; the wanted facing stays ahead.
        Path({{0.0f, 0.0f, -c.distanceBehind}});
        Start(NavController::kShuffle).Update(0.02f);
        EXPECT_EQ(character.Requested(Request::Lunge), c.lunge) << c.amount << " " << c.distanceBehind;
        if (c.lunge)
        {
            EXPECT_NEAR(std::fabs(character.ParamValue(P::LungeHeading)), 180.0f, 0.01f);
        }
    }
}

TEST_F(Controllers, ShuffleAmountRisesByFivePerCentAndFallsByTenOrTwenty)
{
    character.Flag(NavCharacter::kMain, FIGHTING_IDLE);
    character.SetParameter(P::Expertise, 1.0f);
    const struct {
        float amount;
        float distance;
        uint32_t flags;
        float target;
        float rate;
    } cases[] = {
        {0.2f, 3.0f, 0u, 1.0f, 0.05f},
        {1.0f, 1.0f, 0u, 0.4f, 0.1f},
        {1.0f, 1.0f, NavShuffleController::kShuffleVariant, 0.4f, 0.2f},
    };
    for (const auto& c : cases) {
        character.SetParameter(P::ShuffleAmount, c.amount);
        character.SetParameter(P::ShuffleDirection, 0.0f);
        Path({{0.0f, 0.0f, c.distance}}, c.flags);
        Start(NavController::kShuffle).Update(0.02f);
        EXPECT_NEAR(character.ParamValue(P::ShuffleAmount), c.amount + (c.target - c.amount) * c.rate, 1e-4f)
            << c.amount << " " << c.flags;
    }
}

TEST_F(Controllers, TheLocomotionGaitFollowsTheFlagsAndThePathsLength)
{
    const struct {
        float distance;
        uint32_t flags;
        bool jogging;
        int32_t gait;
    } cases[] = {
        {5.0f, 0u, false, NavLocomotionController::kWalk},
        {5.0f, NavLocomotionController::kRun, false, NavLocomotionController::kRunning},
        {5.0f, NavLocomotionController::kHide | NavLocomotionController::kFixedWalk, false,
         NavLocomotionController::kRunning},
        {5.0f, NavLocomotionController::kFixedWalk | NavLocomotionController::kRun, true,
         NavLocomotionController::kWalk},
        {150.0f, 0u, false, NavLocomotionController::kRunning},
        {5.0f, 0u, true, NavLocomotionController::kRunning},
    };
    for (const auto& c : cases) {
        character.ClearFlags();
        if (c.jogging)
            character.Flag(NavCharacter::kMain, JOGGING);
        Path({{0.0f, 0.0f, c.distance}}, c.flags);
        auto& controller = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
        EXPECT_EQ(controller.GetGait(), c.gait) << c.distance << " " << c.flags;
    }
}

TEST_F(Controllers, LocomotionSpeedEasesWithTheDistanceLeft)
{
    character.Flag(NavCharacter::kMain, LOCOMOTION);
    character.Flag(NavCharacter::kMain, WALKING);
    const struct {
        float distance;
        uint32_t flags;
        float from;
        float expected;
    } cases[] = {
        {20.0f, 0u, 0.0f, 0.2f},                                 // towards 1.0
        {20.0f, NavLocomotionController::kFixedWalk, 0.7f, 0.0f}, // held at 0
        {1.5f, 0u, 0.5f, 0.4f},                                  // within 2 m: towards 0
        {5.0f, 0u, 0.0f, 0.05f},                                 // 0.25 of the way
    };
    for (const auto& c : cases) {
        character.SetParameter(P::LocomotionSpeed, c.from);
        // A bend keeps the stop test away: the end lies beyond a corner.
        Path({{0.0f, 0.0f, 0.5f * c.distance}, {0.0f, 0.0f, c.distance}}, c.flags);
        auto& controller = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
        controller.Update(0.02f);
        EXPECT_EQ(controller.GetPhase(), 1);
        EXPECT_NEAR(character.ParamValue(P::LocomotionSpeed), c.expected, 1e-4f) << c.distance;
    }
}

TEST_F(Controllers, TheWalksStopIsHeldUntilTheCharacterIsBackInItsIdle)
{
    character.Flag(NavCharacter::kMain, LOCOMOTION);
    character.Flag(NavCharacter::kMain, WALKING);
    Path({{0.0f, 0.0f, 1.0f}});
    auto& controller = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
    // On the end: the stop is asked for.
    character.position = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    controller.Update(0.02f);
    ASSERT_EQ(controller.GetPhase(), 2);
    EXPECT_TRUE(character.Requested(Request::Stop));
    // Facing the way it walks, the stop's correction does not turn it.
    ASSERT_EQ(character.rootMotions.size(), 1u);
    EXPECT_EQ(character.rootMotions.back().yaw, 0.0f);
    EXPECT_EQ(character.rootMotions.back().duration, 0.4f);
    // In the network's stop it is asked for again each update, not after.
    for (const bool stopping : {true, true, false}) {
        character.ClearFlags();
        character.requests.clear();
        character.Flag(NavCharacter::kMain, stopping ? TO_IDLE : IDLE);
        controller.Update(0.02f);
        EXPECT_EQ(character.Requested(Request::Stop), stopping);
        EXPECT_EQ(controller.GetPhase(), stopping ? 2 : 3);
    }
}

// The walk's stop is chosen for the foot the walk is on as it is asked for,
// the one its placement read from the walk's sync position (0.1 to 1.1 the
// left foot's plant); the jog's stop is not the walk's to choose.
TEST_F(Controllers, TheWalksStopIsChosenForTheFootTheWalkIsOn)
{
    const struct {
        bool running;
        float sync;
        std::vector<int32_t> chosen;
    } cases[] = {
        {false, 0.5f, {0}}, {false, 1.05f, {0}}, {false, 1.5f, {1}}, {false, 0.05f, {1}}, {true, 0.5f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.running ? "jog " : "walk ") << c.sync);
        character.ClearFlags();
        character.walkStops.clear();
        character.requests.clear();
        character.Flag(NavCharacter::kMain, LOCOMOTION);
        character.Flag(NavCharacter::kMain, c.running ? JOGGING : WALKING);
        character.walkSync = c.sync;
        character.jogSync = c.sync;
        character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        Path({{0.0f, 0.0f, 1.0f}}, c.running ? NavLocomotionController::kRun : 0u);
        auto& controller = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
        character.position = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        controller.Update(0.02f);
        ASSERT_EQ(controller.GetPhase(), 2);
        EXPECT_TRUE(character.Requested(Request::Stop));
        EXPECT_EQ(character.walkStops, c.chosen);
        // Held in the stop, it is chosen no more.
        character.ClearFlags();
        character.Flag(NavCharacter::kMain, TO_IDLE);
        controller.Update(0.02f);
        EXPECT_EQ(character.walkStops, c.chosen);
    }
}

// The scramble into hiding is one clip whatever AngleIn says and does not
// turn: its correction turns the character to the facing, the way the signed
// angles go (negative towards its +X side), over the correction's 0.4 s.
TEST_F(Controllers, TheScrambleIntoHidingIsTurnedToTheFacingByItsCorrection)
{
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        character.ClearFlags();
        character.Flag(NavCharacter::kMain, LOCOMOTION);
        character.Flag(NavCharacter::kMain, JOGGING);
        character.rootMotions.clear();
        character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        Path({{0.0f, 0.0f, 1.0f}}, NavLocomotionController::kHide, Vector3(side, 0.0f, 0.0f, 0.0f));
        auto& controller = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
        character.position = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        controller.Update(0.02f);
        ASSERT_EQ(controller.GetPhase(), 2);
        EXPECT_TRUE(character.Requested(Request::Hide));
        ASSERT_EQ(character.rootMotions.size(), 1u);
        EXPECT_NEAR(character.rootMotions.back().yaw, -side * 1.5707964f, 1e-4f);
        EXPECT_EQ(character.rootMotions.back().duration, 0.4f);
    }
}

// The starts turn by their own steps, blended about AngleOut, and so do
// the walk's and the jog's stops about AngleIn: the navigator asks for the
// angle and turns the character by root motion no more.
TEST_F(Controllers, TheStartsAndStopsTurnByTheirOwnSteps)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "jog" : "walk");
        const uint32_t flags = running ? NavLocomotionController::kRun : 0u;
        // Setting off for a point behind it.
        character.ClearFlags();
        character.rootMotions.clear();
        character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        character.Flag(NavCharacter::kMain, IDLE_IDLE);
        Path({{0.0f, 0.0f, -5.0f}}, flags);
        auto& starting = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
        starting.Update(0.02f);
        EXPECT_TRUE(character.Requested(running ? Request::Run : Request::Walk));
        EXPECT_NEAR(std::fabs(character.ParamValue(P::AngleOut)), 180.0f, 1.0f);
        EXPECT_TRUE(character.rootMotions.empty());
        // Stopping on a point facing its side.
        character.ClearFlags();
        character.rootMotions.clear();
        character.position = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        character.Flag(NavCharacter::kMain, LOCOMOTION);
        character.Flag(NavCharacter::kMain, running ? JOGGING : WALKING);
        Path({{0.0f, 0.0f, 1.0f}}, flags, Vector3(1.0f, 0.0f, 0.0f, 0.0f));
        auto& stopping = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
        character.position = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        stopping.Update(0.02f);
        ASSERT_EQ(stopping.GetPhase(), 2);
        EXPECT_NEAR(character.ParamValue(P::AngleIn), -90.0f, 1e-3f);
        ASSERT_EQ(character.rootMotions.size(), 1u);
        EXPECT_EQ(character.rootMotions.back().yaw, 0.0f);
    }
}

// A walk whose path is replanned from where the character stands (a
// routine moving its spot replans every update) is one short segment onto
// the end: the stop is still asked for where its travel carries the
// character onto the end, along the way it comes, not once it is there.
TEST_F(Controllers, AReplannedShortWalkStopsWhereItsStopCarriesItOntoTheEnd)
{
    SampleCache cache;
    character.cache = &cache;
    // Every walk stop travels 0.13 m ahead.
    for (uint32_t entry = 41; entry <= 60; ++entry)
        cache.Set(entry, 0.0f, 0.13f);
    character.Flag(NavCharacter::kMain, LOCOMOTION);
    character.Flag(NavCharacter::kMain, WALKING);
    struct Case {
        float at;   // along the way, the end 0.4 m on
        bool stops; // the stop asked for
    };
    const Case cases[] = {{0.1f, false}, {0.25f, true}, {0.3f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        character.requests.clear();
        character.rootMotions.clear();
        character.position = Vector3(0.0f, 0.0f, c.at, 0.0f);
        // Planned from here: the path's first point is where it stands.
        Path({{0.0f, 0.0f, 0.4f}});
        auto& controller = static_cast<NavLocomotionController&>(Start(NavController::kLocomotion));
        controller.Update(0.02f);
        EXPECT_EQ(character.Requested(Request::Stop), c.stops);
        EXPECT_EQ(controller.GetPhase(), c.stops ? 2 : 1);
        if (c.stops) {
            // The correction only takes up what the stop leaves: it ends on the end.
            ASSERT_EQ(character.rootMotions.size(), 1u);
            EXPECT_NEAR(c.at + 0.13f + character.rootMotions.back().offset.z, 0.4f, 1e-4f);
        }
    }
}

TEST_F(Controllers, ACornerIsCutWhenItsLineTouchesTheTurningCircle)
{
    character.Flag(NavCharacter::kMain, LOCOMOTION);
    character.Flag(NavCharacter::kMain, WALKING);
    for (const float radius : {2.0f, 1.5f}) {
        character.turning.walkRadius = radius;
        Path({{0.0f, 0.0f, 2.0f}, {4.0f, 0.0f, 2.0f}});
        Start(NavController::kLocomotion).Update(0.02f);
        EXPECT_EQ(path.nextPoint, radius >= 2.0f ? 2 : 1) << radius;
    }
}

TEST_F(Controllers, TheHeadingTurnsByAtMostTheTurnRateTimesDt)
{
    character.Flag(NavCharacter::kMain, LOCOMOTION);
    character.Flag(NavCharacter::kMain, WALKING);
    // A long way off towards +X: the steering lies 90 degrees to the side.
    Path({{10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 10.0f}});
    auto& controller = Start(NavController::kLocomotion);
    float heading = character.Heading();
    for (int i = 0; i < 5; ++i) {
        controller.Update(0.02f);
        const float next = character.Heading();
        EXPECT_NEAR(next - heading, character.turning.walkRate * 0.02f, 1e-4f) << i;
        heading = next;
    }
    EXPECT_EQ(character.orientationsSet, 5);
}

TEST_F(Controllers, TheStrafeStepsAndIsDoneOnlyBackInIdle)
{
    SampleCache cache;
    character.cache = &cache;
    character.Flag(NavCharacter::kMain, IDLE);
    Path({{0.0f, 0.0f, 0.5f}});
    auto& strafe = static_cast<NavStrafeController&>(Start(NavController::kStrafe));
    strafe.Update(0.02f);
    EXPECT_TRUE(character.Requested(Request::Strafe));
    EXPECT_EQ(character.ParamValue(P::StrafeAngle), 0.0f);
    EXPECT_EQ(character.ParamValue(P::AngleIn), 0.0f);
    EXPECT_EQ(strafe.GetPhase(), 0);
    // The step clip covers nothing here: the correction carries the whole
    // half metre once the step's event comes.
    character.events.push_back({41, 41});
    strafe.Update(0.02f);
    ASSERT_FALSE(character.rootMotions.empty());
    EXPECT_NEAR(character.rootMotions.back().offset.z, 0.5f, 1e-5f);
    EXPECT_EQ(character.rootMotions.back().yaw, 0.0f);
    EXPECT_EQ(character.rootMotions.back().duration, 0.25f);
    character.ClearFlags();
    character.Flag(NavCharacter::kMain, SHUFFLING);
    strafe.Update(0.02f);
    EXPECT_EQ(strafe.GetPhase(), 1);
    character.Flag(NavCharacter::kDestination, IDLE);
    strafe.Update(0.02f);
    EXPECT_EQ(strafe.GetPhase(), 2);
    EXPECT_FALSE(strafe.IsFinished());
    character.Flag(NavCharacter::kMain, IDLE);
    strafe.Update(0.02f);
    EXPECT_TRUE(strafe.IsFinished());
    // In fighting stance it keeps asking to stop.
    character.ClearFlags();
    character.requests.clear();
    character.Flag(NavCharacter::kMain, FIGHTING);
    auto& again = Start(NavController::kStrafe);
    again.Update(0.02f);
    again.Update(0.02f);
    EXPECT_FALSE(character.Requested(Request::Strafe));
    EXPECT_EQ(character.requests.size(), 2u);
}

// A step on the spot to a facing a quarter turn to the side: the step turns
// through the angle the network is sent, so nothing is left for a correction.
TEST_F(Controllers, TheStrafeOnTheSpotLeavesTheTurnToTheStep)
{
    SampleCache cache;
    character.cache = &cache;
    character.Flag(NavCharacter::kMain, IDLE);
    Path({{0.0f, 0.0f, 0.0f}}, 0, Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
    auto& strafe = static_cast<NavStrafeController&>(Start(NavController::kStrafe));
    strafe.Update(0.02f);
    EXPECT_TRUE(character.Requested(Request::Strafe));
    EXPECT_NEAR(character.ParamValue(P::AngleIn), 90.0f, 1e-3f);
    character.events.push_back({41, 41});
    strafe.Update(0.02f);
    EXPECT_TRUE(character.rootMotions.empty());
}

TEST(NavPath, ALongQueryKeepsThirtyTwoPointsEndsAtTheLastAndIsIncomplete)
{
    NavPathQueryResult result;
    result.pointCount = 40;
    for (int i = 0; i < 40; ++i) {
        result.points[i][0] = static_cast<float>(i);
        result.pointFlags[i] = 0;
        result.polygonFlags[i] = static_cast<uint16_t>(i);
    }
    result.pointFlags[39] = NavPath::kPointEnd;
    result.end[0] = 39.0f;
    result.status = 0x40000000u; // success, complete
    NavPath path;
    EXPECT_FALSE(path.CopyFromQuery(result, 0x3, 2));
    EXPECT_EQ(path.pointCount, NavPath::kMaxPoints);
    EXPECT_EQ(path.complete, 0);
    EXPECT_FLOAT_EQ(path.end.x, 31.0f);
    EXPECT_FLOAT_EQ(path.points[31].x, 31.0f);
    EXPECT_EQ(path.pointFlags[31], NavPath::kPointEnd);
    EXPECT_EQ(path.polygonFlags[31], 31);
    EXPECT_FLOAT_EQ(path.points[5].w, 0.0f);
    EXPECT_EQ(path.moveFlags, 0x3u);

    result.pointCount = 3;
    result.status = 0x40000000u | 0x40u; // success, partial
    EXPECT_TRUE(path.CopyFromQuery(result, 0x3, 2));
    EXPECT_EQ(path.pointCount, 3);
    EXPECT_EQ(path.complete, 0);
    result.status = 0x40000000u;
    EXPECT_TRUE(path.CopyFromQuery(result, 0x3, 2));
    EXPECT_EQ(path.complete, 1);
    EXPECT_FLOAT_EQ(path.end.x, 39.0f);
}

TEST(NavPath, BuildDirectWithOnePointGivesTwoPointsAndTheirHorizontalLength)
{
    NavPath path;
    const Vector3 point(3.0f, 7.0f, 4.0f);
    path.BuildDirect(Vector3(0, 0, 0), std::span<const Vector3>(&point, 1), Vector3(0, 0, 1), NavPath::kHideMove, 2u);
    EXPECT_EQ(path.pointCount, 2);
    EXPECT_FLOAT_EQ(path.length, 5.0f);
    EXPECT_FLOAT_EQ(path.squaredLength, 25.0f);
    EXPECT_EQ(path.pointFlags[0], NavPath::kPointStart);
    EXPECT_EQ(path.pointFlags[1], NavPath::kPointEnd);
    EXPECT_EQ(path.polygonFlags[1], 0xFFFF);
    EXPECT_EQ(path.complete, 1);
    EXPECT_TRUE(path.IsHideMove());
    EXPECT_FLOAT_EQ(path.end.z, 4.0f);

    path.BuildDirect(Vector3(1, 2, 3), std::span<const Vector3>(), Vector3(0, 0, 1), 0u, 0u);
    EXPECT_EQ(path.pointCount, 0);
    EXPECT_FLOAT_EQ(path.length, 0.0f);
    EXPECT_FLOAT_EQ(path.end.y, 2.0f);
    EXPECT_FALSE(path.IsHideMove());
}

TEST(NavPath, AdvancePastStartOnlyBelowFiveCentimetres)
{
    NavPath path;
    const Vector3 points[2] = {Vector3(1, 0, 0), Vector3(2, 0, 0)};
    path.BuildDirect(Vector3(0, 0, 0), std::span<const Vector3>(points, 2), Vector3(), 0u, 0u);
    path.AdvancePastStart(Vector3(0.05f, 0, 0));
    EXPECT_EQ(path.nextPoint, 0);
    path.AdvancePastStart(Vector3(0.049f, 9.0f, 0));
    EXPECT_EQ(path.nextPoint, 1);
    path.UpdateSquaredLength(Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(path.squaredLength, 1.0f);
}

} // namespace navigation_tests
