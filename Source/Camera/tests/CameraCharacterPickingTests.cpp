#include "CameraUtilities.h"

#include "BipedWorld.h"
#include "Camera/Camera.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The shipped sample biped standing at the origin, and a camera 4 m in front
// of it at hip height looking at it along -z on a 480 x 320 view.
class CameraCharacterPickingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(world.create(error)) << error;
        for (int i = 0; i < 10; ++i)
            world.step();
        camera.viewportWidth = 480.0f;
        camera.viewportHeight = 320.0f;
        camera.projection.Set(1.0f, 1.5f, 0.1f, 100.0f);
        camera.position = Vector4(0.0f, 0.4f, 4.0f, 1.0f);
        camera.orientation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
        camera.UpdateViewProjection();
    }

    kinetratesting::BipedWorld world;
    Camera camera{"Main Camera"};
};

TEST_F(CameraCharacterPickingTest, TheBodysBoundsHoldTheBipedAndATouchOnItFindsALimb)
{
    Aabb box;
    ASSERT_TRUE(CameraUtilities::GetCharacterBounds(*world.character, &box));
    const QMP::Vector3 hip = world.bonePosition(1);
    EXPECT_LT(box.min.x, hip.x);
    EXPECT_GT(box.max.x, hip.x);
    EXPECT_LT(box.min.y, hip.y);
    EXPECT_GT(box.max.y, hip.y + 0.1f);
    EXPECT_GT(box.min.y, -0.2f); // standing on the ground
    EXPECT_LT(box.max.y - box.min.y, 3.0f);
    EXPECT_TRUE(CameraUtilities::IsBoxFullyInView(&camera, box));
    // Turned away, it is not in view.
    Camera away("Away");
    away.viewportWidth = 480.0f;
    away.viewportHeight = 320.0f;
    away.projection = camera.projection;
    away.position = camera.position;
    away.UpdateViewProjection();
    EXPECT_FALSE(CameraUtilities::IsBoxFullyInView(&away, box));

    // A touch on the box's centre lands on a part; beside the body, none.
    Vector4 centre, pixels;
    box.GetCentre(&centre);
    centre.w = 1.0f;
    ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(&camera, centre, 480.0f, 320.0f, &pixels));
    CameraUtilities::TouchedLimb touched;
    EXPECT_TRUE(CameraUtilities::GetTouchedLimb(&camera, *world.character, pixels.x, pixels.y, &touched));
    EXPECT_GE(touched.limbIndex, 0);
    EXPECT_GE(touched.partIndex, 1);
    EXPECT_LT(touched.distance, 5.0f);
    EXPECT_FALSE(CameraUtilities::GetTouchedLimb(&camera, *world.character, 2.0f, 2.0f, &touched));
    EXPECT_EQ(touched.limbIndex, -1);
}

} // namespace
