/*
 * Follows one touch through CameraManager::CreateInteraction: a tap is passed to the active camera
 * and yields no interaction, while a hold yields one only after the finger has moved far enough.
 * The same event object is altered step by step, so the order of the checks matters.
 */
#include "CameraManager.h"

#include "Camera/Camera.h"
#include "Interactions/CameraInteraction.h"
#include "TouchManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the x of each tap it receives, so a test can tell both how many arrived and where.
class TapCamera : public Camera {
public:
    TapCamera() : Camera("Main Camera") {}
    void OnTap(const Vector4& position) override { taps.push_back(position.x); }
    std::vector<float> taps;
};

class CameraInteractionFactoryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The registry outlives each test, and its activeCamera was set to a camera local to the
        // test body, which is gone by now.
        CameraManager::GetRegistry() = CameraManager::Registry();
        TouchManager::Deinitialise();
    }
};

TEST_F(CameraInteractionFactoryTest, HoldsBeyondThePanThresholdBecomeCameraInteractionsAndTapsGoToTheActiveCamera)
{
    ExtendedTouchEvent touch;
    touch.touchId = 3;
    touch.gestureState = ExtendedTouchEvent::kGestureTap;
    touch.currentPixelPosition = Vector4(42.0f, 7.0f, 0, 0);
    // No active camera: nothing happens.
    EXPECT_EQ(CameraManager::CreateInteraction(&touch), nullptr);
    TapCamera camera;
    CameraManager::GetRegistry().activeCamera = &camera;
    EXPECT_EQ(CameraManager::CreateInteraction(&touch), nullptr);
    EXPECT_EQ(camera.taps, (std::vector<float>{42.0f}));

    touch.gestureState = ExtendedTouchEvent::kGestureHold;
    // From 32 to 42 is exactly 10 pixels, which does not yet count as beyond the threshold; 42.01
    // does.
    touch.startPixelPosition = Vector4(32.0f, 7.0f, 0, 0);
    EXPECT_FALSE(CameraManager::HasMovedBeyondPanThreshold(touch));
    EXPECT_EQ(CameraManager::CreateInteraction(&touch), nullptr);
    touch.currentPixelPosition.x = 42.01f;
    EXPECT_TRUE(CameraManager::HasMovedBeyondPanThreshold(touch));
    Interaction* interaction = CameraManager::CreateInteraction(&touch);
    ASSERT_NE(interaction, nullptr);
    EXPECT_EQ(CameraInteraction::GetList().GetCount(), 1u);
    TouchManager::AddExtendedTouchEvent(interaction);
    EXPECT_EQ(TouchManager::Find(3), interaction);
    touch.gestureState = ExtendedTouchEvent::kGestureUndecided;
    EXPECT_EQ(CameraManager::CreateInteraction(&touch), nullptr);
    EXPECT_EQ(camera.taps.size(), 1u);
}

} // namespace
