// Tickling, stroking, the deflect swipe and the ground tap, without a Tumbo
// (the numbers they send are read from what they kept) in the interaction
// fixture's world.

#include "InteractionFixture.h"

#include "Interactions/StrokeInteraction.h"
#include "Interactions/SwipeInteractions.h"
#include "Interactions/TickleInteraction.h"

#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <cmath>

using inputtest::Answers;
using inputtest::Heard;

namespace {

// A swipe's rays come from an eye at z = 10 through the pixel's point on the
// plane z = 0: pixel (px, py) shows (px / 100 - 5, 5 - py / 100, 0).
class EyeCamera final : public QuietInteractionCamera {
public:
    // Pixel (600, 500) gives (1, 0, -10), which is then scaled to length 1. The plane lies 10 in
    // front of the eye, hence the fixed z.
    bool ScreenToWorldRay(float x, float y, Vector4* o, Vector4* d) override
    {
        const float px = x / 100.0f - 5.0f, py = 5.0f - y / 100.0f, pz = -10.0f;
        const float length = std::sqrt(px * px + py * py + pz * pz);
        *o = Vector4(0.0f, 0.0f, 10.0f, 1.0f);
        *d = Vector4(px / length, py / length, pz / length, 0.0f);
        return true;
    }
};

EyeCamera& TheEyeCamera()
{
    // Answers().camera keeps this address, so the camera has to outlive the test that set it.
    static EyeCamera camera;
    return camera;
}

// Shots are kept apart from Heard(), so a test can count them without sorting out other events.
std::vector<std::string>& Fired()
{
    static std::vector<std::string> fired;
    return fired;
}

// The fixture's answers with the hooks these interactions call.
inputtest::FixtureGame& MoreGame()
{
    class Game final : public inputtest::FixtureGame {
    public:
        void FireDeflectProjectile(float angle, float power) override
        {
            // Three decimals give the angle a fixed form: a straight shot begins with "fire
            // 0.000", which the deflect test compares as a prefix.
            char text[64];
            std::snprintf(text, sizeof text, "fire %.3f %.3f", static_cast<double>(angle),
                          static_cast<double>(power));
            Fired().push_back(text);
        }
        // The hooks ignore their arguments and record only that they were called, and in which
        // order.
        void SetSkatingTarget(const Vector4&) override { Heard().push_back("skatingTarget"); }
        void AwardInvestigatory(const float*, bool, uint32_t) override { Heard().push_back("investigatory"); }
    };
    static Game game;
    return game;
}

class TouchInteractionTest : public inputtest::InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        // The list is static and survives from test to test, so shots from an earlier test would
        // spoil the counts.
        Fired().clear();
    }
};

// --- Tickling.

class TickleTest : public TouchInteractionTest {
protected:
    void SetUp() override
    {
        TouchInteractionTest::SetUp();
        Answers().camera = &TheEyeCamera();
        // With the spine along y and the side along x, the torso's square lies in the plane z = 0
        // that the swipe pixels map to, so world x and y can be read as its two axes.
        torso.centre = QMP::Vector3(0.0f, 0.0f, 0.0f);
        torso.spine = QMP::Vector3(0.0f, 1.0f, 0.0f);
        torso.side = QMP::Vector3(1.0f, 0.0f, 0.0f);
    }
    // A swipe across the body centre from world x -1 to 1 at height 0.
    void Swipe(TickleController& tickle, float dt)
    {
        // Step compares the new touch with the previous one, so the start of the swipe is planted
        // here. Step then stores the new touch itself, and repeating the same position counts as
        // no movement.
        tickle.previousTouch[0] = 400.0f;
        tickle.previousTouch[1] = 500.0f;
        tickle.Step(dt, &torso, Vector4(600.0f, 500.0f, 0.0f, 0.0f));
    }
    TickleController::Torso torso;
};

TEST_F(TickleTest, AHitRaisesTheIntensityToTheHitLevelPlusTheRampThenItDecays)
{
    const float dt = 1.0f / 30.0f;
    TickleController tickle(nullptr, TheEyeCamera());
    // Below the hit level of 0.2, so the hit first lifts it to 0.2 and the ramp then adds dt:
    // 0.2333 is sent.
    tickle.intensity = 0.1f;
    Swipe(tickle, dt);
    EXPECT_NEAR(tickle.sentIntensity, 0.2f + dt, 1e-6f);
    // The decay follows the sending: 0.2 x dt comes off, leaving 0.2 + 0.8 / 30, about 0.2267.
    EXPECT_NEAR(tickle.intensity, 0.2f + 0.8f / 30.0f, 1e-6f);
    // The swipe crossed the middle of the torso.
    EXPECT_NEAR(tickle.ticklePosition.x, 0.5f, 1e-5f);
    EXPECT_NEAR(tickle.ticklePosition.y, 0.5f, 1e-5f);

    TickleController strong(nullptr, TheEyeCamera());
    // 0.98 plus the ramp would be 1.013, so the sent value is capped at 1. The decay starts from
    // the capped value.
    strong.intensity = 0.98f;
    Swipe(strong, dt);
    EXPECT_FLOAT_EQ(strong.sentIntensity, 1.0f);
    EXPECT_NEAR(strong.intensity, 1.0f - 0.2f * dt, 1e-6f);
}

TEST_F(TickleTest, TheStaggerComesFromTheIntensityBeforeTheHitAndIsSentOnce)
{
    TickleController tickle(nullptr, TheEyeCamera());
    tickle.intensity = 0.5f;
    Swipe(tickle, 1.0f / 30.0f);
    // The trailing 0.5 is the intensity from before the swipe. Using the value raised by the hit
    // would give a larger stagger and miss the tolerance.
    EXPECT_NEAR(tickle.sentStagger.y, -0.0497519f * 0.5f, 1e-6f);
    EXPECT_NEAR(tickle.sentStagger.z, -0.497519f * 0.5f, 1e-6f);
    // The next update without a swipe sends none.
    tickle.Step(1.0f / 30.0f, &torso, Vector4(600.0f, 500.0f, 0.0f, 0.0f));
    EXPECT_EQ(tickle.sentStagger.z, 0.0f);
}

TEST_F(TickleTest, AStillFingerDecaysTheIntensityByAFifthASecondDownToTheFloor)
{
    TickleController tickle(nullptr, TheEyeCamera());
    tickle.intensity = 0.5f;
    const Vector4 still(600.0f, 500.0f, 0.0f, 0.0f);
    // Half a second at 0.2 a second takes off 0.1. The ten further steps would take off 1.0 more,
    // so they are stopped by the floor at 0.1.
    tickle.Step(0.5f, &torso, still);
    EXPECT_NEAR(tickle.intensity, 0.4f, 1e-6f);
    for (int i = 0; i < 10; ++i)
        tickle.Step(0.5f, &torso, still);
    EXPECT_FLOAT_EQ(tickle.intensity, 0.1f);
}

TEST_F(TickleTest, ASwipeBesideTheBodyOrAlongOneRayHitsNothing)
{
    TickleController tickle(nullptr, TheEyeCamera());
    // This is the floor, so decay cannot lower it, while a hit would send at least 0.2. An
    // unchanged 0.1 therefore proves that nothing was hit.
    tickle.intensity = 0.1f;
    // Across the screen a metre above the torso's sphere.
    tickle.previousTouch[0] = 400.0f;
    tickle.previousTouch[1] = 400.0f;
    tickle.Step(1.0f / 30.0f, &torso, Vector4(600.0f, 400.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(tickle.sentIntensity, 0.1f);
    // Too small a movement is no swipe.
    tickle.previousTouch[0] = 500.0f;
    tickle.previousTouch[1] = 500.0f;
    // A hundredth of a pixel is 0.0001 in the world, so the two rays are practically one and span
    // no surface to test.
    tickle.Step(1.0f / 30.0f, &torso, Vector4(500.01f, 500.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(tickle.sentIntensity, 0.1f);
    // No torso, no hit.
    tickle.previousTouch[0] = 400.0f;
    // The same path as Swipe, which does hit when a torso is given; the y of 500 is left over from
    // the step before.
    tickle.Step(1.0f / 30.0f, nullptr, Vector4(600.0f, 500.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(tickle.sentIntensity, 0.1f);
}

TEST_F(TickleTest, TheTorsoSquaresEdgesHit)
{
    // u and w are offsets along side and spine in body radii. The tickle position maps them from
    // -1..1 to 0..1, so u = 1 gives x = 1 and w = 0 gives y = 0.5. The edge itself counts; 1.01 is
    // outside.
    struct Case {
        float u, w;
        bool hit;
        float x, y;
    };
    const Case cases[] = {
        {1.0f, 0.0f, true, 1.0f, 0.5f},  {-1.0f, 0.0f, true, 0.0f, 0.5f}, {0.0f, 1.0f, true, 0.5f, 1.0f},
        {0.0f, -1.0f, true, 0.5f, 0.0f}, {1.01f, 0.0f, false, 0, 0},      {0.0f, -1.01f, false, 0, 0},
    };
    for (const Case& c : cases) {
        TickleController tickle(nullptr, TheEyeCamera());
        const QMP::Vector3 q(c.u * tickle.bodyRadius, c.w * tickle.bodyRadius, 0.0f);
        EXPECT_EQ(tickle.TestTorsoHit(torso, q), c.hit) << c.u << "," << c.w;
        if (c.hit) {
            EXPECT_NEAR(tickle.ticklePosition.x, c.x, 1e-6f) << c.u;
            EXPECT_NEAR(tickle.ticklePosition.y, c.y, 1e-6f) << c.w;
            EXPECT_NEAR(tickle.reachTarget.z, 1.0f, 1e-6f);
        }
    }
}

TEST_F(TickleTest, AToolAndAFingerTicklingAtOnceCountTwoUntilBothEnd)
{
    // The count is shared by all controllers, so one left alive earlier would shift each number
    // below.
    ASSERT_EQ(TickleController::GetLiveCount(), 0);
    DynamicObject* tool = AddObject("Tool");
    auto* drag = TAV_NEW(Interaction::GetMemoryId()) ToolDragInteraction(touch, tool, RecordOn(tool), MoreGame());
    ASSERT_NE(drag->tickle, nullptr);
    RayInteraction parent(touch, InteractionRay());
    auto* finger = TAV_NEW(Interaction::GetMemoryId()) TickleInteraction(parent, MoreGame());
    EXPECT_EQ(TickleController::GetLiveCount(), 2);
    // The finger's sphere is kinematic and goes to the view ray's origin
    // (here the eye at the origin of x and y), kept above the floor.
    ASSERT_NE(finger->dragActor, nullptr);
    // The first update is what moves the sphere to the ray's origin; the height is raised from 0
    // to 0.1.
    finger->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(finger->dragActor->globalPose().p.x, 0.0f);
    EXPECT_FLOAT_EQ(finger->dragActor->globalPose().p.y, 0.1f);
    // The tool's shapes carry the dragged bit while held.
    auto shapeWord1 = [&] {
        // Reads the first shape afresh on each call, since the drag changes the filter word while
        // it holds the tool and restores it when it ends.
        platform::physics::Shape* shapes[1] = {};
        tool->GetPhysics()->GetRootActor()->getShapes(shapes);
        return shapes[0]->simulationFilterData().word1;
    };
    EXPECT_NE(shapeWord1() & 0x10u, 0u);
    // The tool goes first while the finger is still tickling, so the count must drop by one and
    // not to zero.
    TAV_DELETE(drag);
    EXPECT_EQ(shapeWord1() & 0x10u, 0u);
    EXPECT_EQ(TickleController::GetLiveCount(), 1);
    TAV_DELETE(finger);
    EXPECT_EQ(TickleController::GetLiveCount(), 0);
}

TEST_F(TickleTest, AToolTapMakesNothing)
{
    DynamicObject* tool = AddObject("Tool");
    EXPECT_EQ(dispatch.GetObjectInteraction(tool, RecordOn(tool, 0), &touch), nullptr);
    EXPECT_EQ(TickleController::GetLiveCount(), 0);
}

// --- Stroking.

using StrokeTest = TouchInteractionTest;

TEST_F(StrokeTest, TheStrengthFadesFromTheHeadsPointAndTheStrokeEndsBeyondIt)
{
    EXPECT_FLOAT_EQ(StrokeInteraction::StrengthFactor(0.1f), 1.0f);
    // Full strength reaches to 0.135 and then falls in a straight line over 0.065, so it is zero
    // from 0.2 on. At 0.15 that leaves 1 - 0.015 / 0.065, about 0.77.
    EXPECT_NEAR(StrokeInteraction::StrengthFactor(0.15f), 1.0f - 0.015f / 0.065f, 1e-5f);
    EXPECT_NEAR(StrokeInteraction::StrengthFactor(0.15f), 0.77f, 0.01f);
    EXPECT_FLOAT_EQ(StrokeInteraction::StrengthFactor(0.25f), 0.0f);
    // Without a Tumbo the head is at the origin: a finger 0.3 off keeps on,
    // one 0.5 off ends the stroke.
    for (const auto& [x, ends] : {std::pair{0.3f, false}, std::pair{0.5f, true}}) {
        // At 0.3 the strength is already zero, yet the stroke stays active: fading out and ending
        // are separate limits.
        FingerAt(x, 0.0f);
        StrokeInteraction stroke(touch, MoreGame());
        stroke.Update(1.0f / 30.0f);
        EXPECT_EQ(stroke.IsActive(), !ends) << x;
    }
}

TEST_F(StrokeTest, AStillFingerEarnsNothingRubbingEarnsTheRewardOnceAfterASecond)
{
    const float dt = 1.0f / 30.0f;
    StrokeInteraction still(touch, MoreGame());
    // Two seconds of updates at full factor but with no movement: the strength stays zero, and so
    // does the reward timer.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(still.Stroke(dt, 0.5f, 0.5f, 1.0f, Vector4()), 0.0f);
    EXPECT_EQ(still.rewardTimer.GetElapsed(), 0.0f);

    StrokeInteraction rubbing(touch, MoreGame());
    int rewardedAt = -1;
    for (int i = 0; i < 120; ++i) {
        // Back and forth: the movement's length changes every frame.
        rubbing.frameMovement = Vector4(i % 2 ? 0.05f : -0.01f, 0.0f, 0.0f, 0.0f);
        rubbing.Stroke(dt, 0.5f, 0.5f, 1.0f, Vector4());
        // Keeps the index of the first update that posted something. Indices start at 0, so the
        // thirtieth update is index 29.
        if (rewardedAt < 0 && !Heard().empty())
            rewardedAt = i;
    }
    // The rubbing lasts four seconds, long enough for a second reward if the first did not block
    // it.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"investigatory", "56,1"}));
    // A second of non-zero strength: never before 30 updates.
    EXPECT_GE(rewardedAt, 29);
}

// --- The deflect swipe.

class DeflectTest : public TouchInteractionTest {
protected:
    void SetUp() override
    {
        TouchInteractionTest::SetUp();
        // Has to be set before a swipe starts, since outside this minigame the swipe disarms.
        Answers().minigame = kMinigameDeflect;
    }
    // The touch manager's part: the finger moved by (dx, dy) this frame.
    static void Move(DeflectSwipeInteraction& swipe, float dx, float dy)
    {
        // The movement and the position are changed together, before the update, because the swipe
        // may read either of them.
        swipe.frameMovement = Vector4(dx, dy, 0.0f, 0.0f);
        swipe.currentPosition.x += dx;
        swipe.currentPosition.y += dy;
        swipe.Update(1.0f / 30.0f);
    }
    DeflectSwipeInteraction* Start(float x, float y)
    {
        // The interaction takes its start from the fixture's touch, and the start height decides
        // whether it is armed. Clearing the movement keeps an earlier swipe's last step out of
        // this one.
        touch.currentPosition = Vector4(x, y, 0.0f, 0.0f);
        touch.frameMovement = Vector4();
        return TAV_NEW(Interaction::GetMemoryId()) DeflectSwipeInteraction(touch, MoreGame());
    }
};

TEST_F(DeflectTest, ASwipeFromLowInTheMiddleFiresUpwardsOnceASwipeFromHigherNever)
{
    // Screen y grows downwards, so 0.9 is near the bottom and a negative dy moves up. The ten
    // moves run from 0.9 to 0.4 and fire once on the way; the deletion must not fire again.
    DeflectSwipeInteraction* low = Start(0.5f, 0.9f);
    EXPECT_TRUE(low->armed);
    for (int i = 0; i < 10; ++i)
        Move(*low, 0.0f, -0.05f);
    ASSERT_EQ(Fired().size(), 1u);
    EXPECT_EQ(Fired()[0].substr(0, 10), "fire 0.000");
    TAV_DELETE(low);
    EXPECT_EQ(Fired().size(), 1u);

    DeflectSwipeInteraction* high = Start(0.5f, 0.6f);
    EXPECT_FALSE(high->armed);
    // The same ten moves as before, so only the higher start can explain the missing shot.
    for (int i = 0; i < 10; ++i)
        Move(*high, 0.0f, -0.05f);
    TAV_DELETE(high);
    EXPECT_TRUE(Fired().size() == 1u);
}

TEST_F(DeflectTest, ADownwardSwipeEndsWithoutFiring)
{
    DeflectSwipeInteraction* swipe = Start(0.5f, 0.7f);
    // Runs from 0.7 down to 1.0. Disarming matters for the deletion that follows, since deleting
    // an armed swipe can still fire.
    for (int i = 0; i < 6; ++i)
        Move(*swipe, 0.0f, 0.05f);
    EXPECT_FALSE(swipe->armed);
    TAV_DELETE(swipe);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(DeflectTest, ALiftAfterOneFrameFiresNothingAfterTwoFromTheMeans)
{
    DeflectSwipeInteraction* one = Start(0.5f, 0.9f);
    // Deleting the interaction stands for lifting the finger. No move was made, so there is only
    // the frame of the start.
    TAV_DELETE(one);
    EXPECT_TRUE(Fired().empty());
    DeflectSwipeInteraction* two = Start(0.5f, 0.9f);
    // The start counts as the first frame and this as the second, which is enough for the deletion
    // to fire from the means.
    Move(*two, 0.0f, -0.02f);
    EXPECT_TRUE(Fired().empty());
    TAV_DELETE(two);
    EXPECT_EQ(Fired().size(), 1u);
}

TEST_F(DeflectTest, ThePowerRunsFromTheSlowToTheFastReference)
{
    EXPECT_FLOAT_EQ(DeflectSwipeInteraction::Power(0.004f), 0.0f);
    EXPECT_FLOAT_EQ(DeflectSwipeInteraction::Power(0.007f), 1.0f);
    EXPECT_FLOAT_EQ(DeflectSwipeInteraction::Power(0.001f), -1.0f);
    // Halfway between the references the linear share is 0.5 and the power is its square, 0.25.
    // The sign survives the squaring: 0.001 lies one full span below the slow reference and gives
    // -1.
    EXPECT_NEAR(DeflectSwipeInteraction::Power(0.0055f), 0.25f, 1e-5f);
}

TEST_F(DeflectTest, OutsideTheMinigameTheSwipeDisarms)
{
    DeflectSwipeInteraction* swipe = Start(0.5f, 0.9f);
    // The swipe was started inside the minigame; the next update sees the change and disarms it
    // before the long upward move can count.
    Answers().minigame = kMinigameNone;
    Move(*swipe, 0.0f, -0.3f);
    EXPECT_FALSE(swipe->armed);
    TAV_DELETE(swipe);
    EXPECT_TRUE(Fired().empty());
}

// --- The ground tap.

using GroundTapTest = TouchInteractionTest;

TEST_F(GroundTapTest, ATapOnTheGroundSendsTheTumboAndTellsThePixelWhileSkatingItGlides)
{
    Answers().groundHit = true;
    FingerAt(1.0f, 2.0f);
    {
        // The inner block ends the tap before the checks, so whatever it does on creation or
        // destruction has happened by then.
        GroundTapInteraction tap(touch, MoreGame());
    }
    EXPECT_EQ(Heard(), std::vector<std::string>{"51,2"});
    EXPECT_EQ(director->Requests(RoutineKind::kIdle), 1);

    Heard().clear();
    standins::Clear();
    director->Run(RoutineKind::kSkating);
    {
        GroundTapInteraction tap(touch, MoreGame());
    }
    EXPECT_EQ(Heard(), std::vector<std::string>{"skatingTarget"});
    // Still the one request from the first tap: while skating the tap only moves the glide target.
    EXPECT_EQ(director->Requests(RoutineKind::kIdle), 1);

    Heard().clear();
    Answers().groundHit = false;
    director->Run(RoutineKind::kRecovery);
    {
        GroundTapInteraction tap(touch, MoreGame());
    }
    EXPECT_TRUE(Heard().empty());
}

TEST(RayHitsSphere, ARayThroughOrBesideASphere)
{
    const InteractionRay ray{Vector4(0.0f, 0.0f, 10.0f, 1.0f), Vector4(0.0f, 0.0f, -1.0f, 0.0f)};
    // The ray runs along the z axis, so the sphere's x is its distance from the ray: 0.25 is
    // within the radius of 0.3 and 0.35 is not.
    EXPECT_TRUE(RayHitsSphere(ray, 0.25f, 0.0f, 0.0f, 0.3f));
    EXPECT_FALSE(RayHitsSphere(ray, 0.35f, 0.0f, 0.0f, 0.3f));
    // Behind the origin.
    EXPECT_FALSE(RayHitsSphere(ray, 0.0f, 0.0f, 11.0f, 0.3f));
    // Without a Tumbo there is no head to hit, unlike the stroke, which then takes the origin as
    // the head's place.
    EXPECT_FALSE(RayHitsTumboHead(nullptr, ray));
}

} // namespace
