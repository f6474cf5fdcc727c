#include "ShopCatalogueHooks.h"

#include "CameraManager.h"

#include <gtest/gtest.h>

namespace {

// The main camera at (0, 1.6, 5) looking down -z (half a turn about y); the
// view spans half the depth to each side and up and down.
TEST(ShopCatalogueHooks, APositionIsOnScreenInsideTheViewAndInFrontOfTheCamera)
{
    float savedPosition[3];
    float savedOrientation[4];
    CameraManager::GetViewTransform(savedPosition, savedOrientation);
    const float position[3] = {0.0f, 1.6f, 5.0f};
    const float halfTurn[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    CameraManager::SetViewTransform(position, halfTurn);
    struct Case {
        float point[3];
        bool onScreen;
    } const cases[] = {
        {{0.0f, 1.6f, 0.0f}, true},  {{2.0f, 1.6f, 0.0f}, true},   {{-2.0f, 3.5f, 0.0f}, true},
        {{3.0f, 1.6f, 0.0f}, false}, {{0.0f, 4.6f, 0.0f}, false},  {{0.0f, 1.6f, 10.0f}, false},
        {{0.0f, 1.6f, 5.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShopCatalogueHooks::IsPositionOnScreen(c.point), c.onScreen)
            << c.point[0] << "," << c.point[1] << "," << c.point[2];
    CameraManager::SetViewTransform(savedPosition, savedOrientation);
}

} // namespace
