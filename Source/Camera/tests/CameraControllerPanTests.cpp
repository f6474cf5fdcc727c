#include "Controllers/CameraControllerAccelerate.h"
#include "Controllers/CameraControllerBank.h"
#include "Controllers/CameraControllerBoundsClamp.h"
#include "Controllers/CameraControllerFramer.h"
#include "Controllers/CameraControllerPan.h"

#include "Camera/Camera.h"
#include "Camera/CameraMath.h"
#include "CameraManager.h"
#include "Interactions/CameraInteraction.h"
#include "MarginBounds.h"
#include "TavMatrix.h"
#include "TouchManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr Quaternion kHalfTurn(0.0f, 1.0f, 0.0f, 0.0f);

// A camera at (0, 0, 20) looking along -z with a 1 rad lens, aspect 1.5.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera.projection.Set(1.0f, 1.5f, 1.0f, 100.0f);
        camera.position = Vector4(0, 0, 20, 1);
        camera.orientation = kHalfTurn;
        camera.UpdateViewProjection();
    }
    void TearDown() override
    {
        camera.DestroyControllers();
        TouchManager::Deinitialise();
        if (levelLink.IsRegistered())
            CameraFrameTargetLink::Unregister(&levelLink);
    }
    void RegisterLevelBox(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        level.box.min = Vector4(x0, y0, z0, 0);
        level.box.max = Vector4(x1, y1, z1, 0);
        levelLink.target = &level;
        CameraFrameTargetLink::Register(&levelLink);
    }
    // A camera interaction for a finger that went down at `start` and is now
    // at `current` (screen fractions; pixels on a 480 x 320 screen).
    CameraInteraction* Finger(Vector4 start, Vector4 current)
    {
        ExtendedTouchEvent touch;
        touch.touchId = 1;
        touch.gestureState = ExtendedTouchEvent::kGestureHold;
        auto* interaction = new CameraInteraction(touch);
        interaction->startPosition = start;
        interaction->currentPosition = current;
        interaction->startPixelPosition = Vector4(start.x * 480, start.y * 320, 0, 0);
        interaction->currentPixelPosition = Vector4(current.x * 480, current.y * 320, 0, 0);
        TouchManager::AddExtendedTouchEvent(interaction);
        return interaction;
    }

    Camera camera{"Main Camera"};
    CameraFrameTarget level;
    CameraFrameTargetLink levelLink;
};

TEST_F(ControllerTest, AccelerateChangesTheSpeedAlongAFixedDirectionAndStopsAtZero)
{
    auto* accelerate = CameraControllerAccelerate::Create("Decelerate");
    camera.AddController(accelerate);
    accelerate->acceleration = -2.0f;
    camera.velocity = Vector4(0.6f, 0.0f, -0.8f, 0.0f);
    accelerate->Apply(0.25f);
    EXPECT_NEAR(camera.velocity.x, 0.3f, 1e-6f);
    EXPECT_NEAR(camera.velocity.z, -0.4f, 1e-6f);
    EXPECT_NEAR(camera.position.x, 0.3f * 0.25f, 1e-6f);
    EXPECT_EQ(camera.position.w, 1.0f);
    accelerate->Apply(0.5f);
    EXPECT_EQ(camera.velocity.x, 0.0f);
    EXPECT_EQ(camera.velocity.z, 0.0f);
    const Vector4 rest = camera.position;
    accelerate->Apply(0.5f);
    EXPECT_EQ(camera.position.x, rest.x);
}

TEST_F(ControllerTest, BankKeepsTheHalfTurnAndThePitchWithoutBandsAndTurnsNearAnEnd)
{
    auto* bank = CameraControllerBank::Create();
    camera.AddController(bank);
    RegisterLevelBox(-10, 0, -10, 10, 10, 0);
    // Pitched down by 0.3 rad about x, heading a half turn.
    const float pitch = 0.3f;
    LevelCameraRecord record;
    bank->level = &record;
    const float pitches[] = {0.0f, pitch, -pitch};
    for (float p : pitches) {
        camera.orientation = Quaternion(0.0f, std::cos(p / 2), std::sin(p / 2), 0.0f);
        const float before = std::asin(2.0f * (camera.orientation.y * camera.orientation.z -
                                               camera.orientation.w * camera.orientation.x));
        for (float x : {-9.5f, 0.0f, 9.5f}) {
            camera.position.x = x;
            bank->LateUpdate(0.1f);
            const Quaternion& q = camera.orientation;
            EXPECT_NEAR(std::asin(2.0f * (q.y * q.z - q.w * q.x)), before, 1e-5f) << x;
            Vector4 forward;
            RotateForwardByQuaternion(q, &forward);
            EXPECT_NEAR(forward.x, 0.0f, 1e-5f) << x; // still looking along -z
        }
    }
    // A left band of a quarter of the width: at its inner edge the heading is
    // the half turn; at the box's end it turns by the focal angle less half the
    // field of view.
    camera.orientation = kHalfTurn;
    record.leftBankPercentage = 0.25f;
    record.leftFocalPoint = Vector4(-5.0f, 0.0f, 10.0f, 1.0f);
    camera.position.x = -10.0f + 5.0f;
    bank->LateUpdate(0.1f);
    Vector4 forward;
    RotateForwardByQuaternion(camera.orientation, &forward);
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
    // At the box's end: the full turn, a = atan((focal.x - min.x) / (focal.z
    // - p.z)) less half the field of view.
    camera.position.x = -10.0f;
    bank->LateUpdate(0.1f);
    RotateForwardByQuaternion(camera.orientation, &forward);
    const float yaw = std::numbers::pi_v<float> + (std::atan(5.0f / -10.0f) - 0.5f);
    EXPECT_NEAR(forward.x, std::sin(yaw), 1e-5f);
    EXPECT_NEAR(forward.z, std::cos(yaw), 1e-5f);
    // A focal point at the camera's depth still gives a finite heading.
    record.leftFocalPoint.z = camera.position.z;
    bank->LateUpdate(0.1f);
    RotateForwardByQuaternion(camera.orientation, &forward);
    EXPECT_TRUE(std::isfinite(forward.x) && std::isfinite(forward.z));
    EXPECT_NEAR(forward.x, std::sin(std::numbers::pi_v<float> + std::numbers::pi_v<float> / 2 - 0.5f), 1e-5f);
}

// A frame target that keeps the bank towards the ends: at the right end of
// the box, a camera near enough for the focal point to lie beyond its view
// turns right by the focal angle less half the field of view as ever; one so
// far back that the focal point is inside its view already keeps the half
// turn, where the plain bank turns it left, away from the end.
TEST_F(ControllerTest, BankTowardsTheEndsOnlyNeverTurnsAwayFromTheEndTheCameraIsAt)
{
    auto* bank = CameraControllerBank::Create();
    camera.AddController(bank);
    RegisterLevelBox(-3, 0, 8, 3, 3, 16);
    LevelCameraRecord record;
    record.rightBankPercentage = 0.35f;
    record.rightFocalPoint = Vector4(6.0f, 1.0f, 4.0f, 1.0f);
    bank->level = &record;
    camera.position.x = 3.0f;
    struct Case {
        float z;             // the camera's depth
        bool towardsOnly;    // the frame target keeps the bank towards the ends
        float expectedYaw;   // radians to the right of -z
    };
    const float nearTurn = std::atan(3.0f / 4.0f) - 0.5f;   // focal point 4 ahead: beyond the view
    const float farTurn = std::atan(3.0f / 12.0f) - 0.5f;   // 12 ahead: inside it
    ASSERT_GT(nearTurn, 0.0f);
    ASSERT_LT(farTurn, 0.0f);
    const Case cases[] = {
        {8.0f, false, nearTurn}, {8.0f, true, nearTurn}, {16.0f, false, farTurn}, {16.0f, true, 0.0f}};
    for (const Case& c : cases) {
        level.bankTowardsEndsOnly = c.towardsOnly ? 1 : 0;
        camera.position.z = c.z;
        camera.orientation = kHalfTurn;
        bank->LateUpdate(0.1f);
        Vector4 forward;
        RotateForwardByQuaternion(camera.orientation, &forward);
        EXPECT_NEAR(forward.x, std::sin(c.expectedYaw), 1e-5f) << c.z << (c.towardsOnly ? " towards only" : "");
        EXPECT_NEAR(forward.z, -std::cos(c.expectedYaw), 1e-5f) << c.z << (c.towardsOnly ? " towards only" : "");
    }
}

// At an end of the box the framer can slide the camera no further out, so
// the heading turns as far as the framer's primary target needs to lie
// inside the framer's view (its lens scaled by 0.95): further than the focal
// point alone asks for when the target stands beyond the line from the
// camera through the focal point, and never less. The box spans x -3 to 3
// from z 8, the focal points are (-6, 4) and (6, 4), the bands 0.35 of the
// width (2.1), the lens 1 rad across.
TEST_F(ControllerTest, BankAtAnEndTurnsFurtherToKeepTheFramersPrimaryTargetInItsView)
{
    auto* framer = CameraControllerFramer::Create();
    camera.AddController(framer);
    framer->fieldOfViewFraction = 0.95f;
    auto* bank = CameraControllerBank::Create();
    camera.AddController(bank);
    RegisterLevelBox(-3, 0, 8, 3, 3, 16);
    LevelCameraRecord record;
    record.leftBankPercentage = 0.35f;
    record.leftFocalPoint = Vector4(-6.0f, 1.0f, 4.0f, 1.0f);
    record.rightBankPercentage = 0.35f;
    record.rightFocalPoint = Vector4(6.0f, 1.0f, 4.0f, 1.0f);
    bank->level = &record;
    bank->framer = framer;
    MarginBounds target;
    CameraFrameTargetRecord framed;
    CameraControllerFramer::AddFrameTarget(framer, &framed, &target, 1);

    const float half = 0.95f * 0.5f;
    const float focalTurn = std::atan(3.0f / 4.0f) - 0.5f;     // from z 8 at either end
    const float farFocalTurn = std::atan(3.0f / 12.0f) - 0.5f; // from z 16: away from the end
    const float cornerTurn = std::atan2(4.6f, 4.4f) - half;    // corner 4.6 out and 4.4 ahead
    ASSERT_GT(cornerTurn, focalTurn + 0.1f);
    struct Case {
        const char* name;
        float x, z;       // the camera
        Vector4 min, max; // the primary target's box
        bool framing;     // the framer is enabled
        float expectedYaw; // radians to the right of -z
    };
    const Vector4 frontRightMin(7.0f, 0.0f, 3.0f, 0), frontRightMax(7.6f, 1.0f, 3.6f, 0);
    const Vector4 frontLeftMin(-7.6f, 0.0f, 3.0f, 0), frontLeftMax(-7.0f, 1.0f, 3.6f, 0);
    const Vector4 insideMin(2.8f, 0.0f, 4.6f, 0), insideMax(3.4f, 1.0f, 5.2f, 0);
    const Case cases[] = {
        {"front right corner, right end", 3.0f, 8.0f, frontRightMin, frontRightMax, true, cornerTurn},
        {"front left corner, left end", -3.0f, 8.0f, frontLeftMin, frontLeftMax, true, -cornerTurn},
        {"inside the focal point's view", 3.0f, 8.0f, insideMin, insideMax, true, focalTurn},
        {"framer off", 3.0f, 8.0f, frontRightMin, frontRightMax, false, focalTurn},
        {"middle of the box", 0.0f, 8.0f, frontRightMin, frontRightMax, true, 0.0f},
        {"halfway into the band", 1.95f, 8.0f, frontRightMin, frontRightMax, true,
         0.5f * (std::atan2(7.6f - 1.95f, 4.4f) - half)},
        {"far back, target inside", 3.0f, 16.0f, insideMin, insideMax, true, farFocalTurn},
    };
    for (const Case& c : cases) {
        target.bounds.min = c.min;
        target.bounds.max = c.max;
        if (c.framing)
            framer->Enable();
        else
            framer->Disable();
        camera.position = Vector4(c.x, 1.0f, c.z, 1.0f);
        camera.orientation = kHalfTurn;
        bank->LateUpdate(0.1f);
        Vector4 forward;
        RotateForwardByQuaternion(camera.orientation, &forward);
        EXPECT_NEAR(forward.x, std::sin(c.expectedYaw), 1e-5f) << c.name;
        EXPECT_NEAR(forward.z, -std::cos(c.expectedYaw), 1e-5f) << c.name;
    }
    CameraControllerFramer::RemoveFrameTarget(framer, &framed);
}

TEST(CameraControllerBankTest, FocalAngleIsTheArcTangentOfTheRatioAndFiniteAtZeroDepth)
{
    struct Case {
        float n, d, angle;
    } cases[] = {
        {1.0f, 2.0f, std::atan(0.5f)},
        {1.0f, -2.0f, std::atan(-0.5f)}, // focal point ahead: no half-turn flip
        {-1.0f, -2.0f, std::atan(0.5f)},
        {3.0f, 0.0f, std::numbers::pi_v<float> / 2},
        {-3.0f, 0.0f, -std::numbers::pi_v<float> / 2},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CameraControllerBank::FocalAngle(c.n, c.d), c.angle, 1e-6f) << c.n << "/" << c.d;
}

TEST_F(ControllerTest, BoundsClampKeepsTheCameraInsideTheBoxWidenedToItsFormerHeight)
{
    auto* clamp = CameraControllerBoundsClamp::Create();
    camera.AddController(clamp);
    clamp->LateUpdate(0.1f); // no frame target: nothing
    RegisterLevelBox(-5, 0, -10, 5, 4, 30); // the camera is inside the depth
    camera.position = Vector4(0, 6, 20, 1);
    clamp->Update(0.1f);
    camera.position = Vector4(9, 8, 20, 1);
    clamp->LateUpdate(0.1f);
    EXPECT_EQ(camera.position.x, 5.0f);
    EXPECT_EQ(camera.position.y, 6.0f); // the box grew to the former height
    EXPECT_EQ(camera.position.z, 20.0f);
}

TEST_F(ControllerTest, PanStartsBeyondTenPixelsAndKeepsTheAnchorUnderTheFinger)
{
    auto* pan = CameraControllerPan::Create();
    camera.AddController(pan);
    // 10 pixels across (480 wide) is not a pan; 10.01 is.
    CameraInteraction* finger = Finger(Vector4(0.5f, 0.5f, 0, 0), Vector4(0.5f + 10.0f / 480, 0.5f, 0, 0));
    pan->PreUpdate(0.0f);
    EXPECT_FALSE(CameraControllerPan::IsPanning(pan));
    finger->currentPixelPosition.x = 240.0f + 10.01f;
    pan->PreUpdate(0.0f);
    ASSERT_TRUE(CameraControllerPan::IsPanning(pan));
    EXPECT_TRUE(CameraInteraction::GetList().IsEmpty());
    EXPECT_EQ(pan->axisMode, CameraControllerPan::kAxisHorizontal); // a sideways start
    const Vector4 anchor = pan->anchorWorld;
    EXPECT_NEAR(anchor.z, 9.0f, 1e-4f); // 11 in front of the camera

    // The finger moves on (and a little up: ignored by the horizontal lock).
    finger->currentPosition = Vector4(0.7f, 0.45f, 0, 0);
    const float dt = 1.0f / 30.0f;
    pan->Apply(dt);
    EXPECT_LT(camera.position.x, 0.0f); // the world follows the finger right
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_EQ(camera.position.z, 20.0f);
    // The anchor is under the finger, trailing by the world size of 0.01 of
    // the screen.
    TavMatrix m;
    Camera::ComputeViewProjection(camera.position, Quaternion(0, 1, 0, -4.371139e-8f), camera.projection, &m);
    const CameraRay ray = CameraMath::ScreenPointToRay(camera.position, m, 0.7f, 0.5f);
    const float t = (anchor.z - ray.origin.z) / ray.direction.z;
    const float underX = ray.origin.x + t * ray.direction.x;
    const float lagWorld = 0.01f * 2.0f * 11.0f * std::tan(0.5f);
    EXPECT_NEAR(std::fabs(underX - anchor.x), lagWorld, 1e-3f);
    EXPECT_NEAR(camera.velocity.x * dt, camera.position.x, 1e-5f);

    // The finger lifts: the pan source goes, the camera coasts; a new finger
    // resting still for more than 0.175 s stops it.
    finger->SetPhase(ExtendedTouchEvent::kPhaseEnded);
    TouchManager::Update(dt);
    EXPECT_FALSE(CameraControllerPan::IsPanning(pan));
    const Vector4 coasting = camera.velocity;
    ExtendedTouchEvent* still = new ExtendedTouchEvent();
    still->touchId = 2;
    TouchManager::AddExtendedTouchEvent(still);
    still->holdTime = 0.17f;
    pan->Apply(dt);
    EXPECT_EQ(camera.velocity.x, coasting.x);
    still->holdTime = 0.18f;
    pan->Apply(dt);
    EXPECT_EQ(camera.velocity.x, 0.0f);
}

TEST_F(ControllerTest, PanMovesNothingWhileItsAnchorIsNotFinite)
{
    auto* pan = CameraControllerPan::Create();
    camera.AddController(pan);
    Finger(Vector4(0.5f, 0.5f, 0, 0), Vector4(0.6f, 0.6f, 0, 0))->currentPixelPosition.x = 300.0f;
    pan->PreUpdate(0.0f);
    ASSERT_TRUE(CameraControllerPan::IsPanning(pan));
    EXPECT_EQ(pan->axisMode, CameraControllerPan::kAxisBoth);
    pan->anchorWorld = Vector4(NAN, NAN, NAN, NAN); // the ray missed the plane
    pan->Apply(1.0f / 30.0f);
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_TRUE(std::isfinite(camera.velocity.x));
}

} // namespace
