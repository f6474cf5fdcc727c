#include "GetUpDrive.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The clip lies on its back along +z, hips 0.07 m over its root, head
// 0.5 m further along.
const QMP::Vector3 kClipHips(0.0f, 0.07f, 0.0f);
const QMP::Vector3 kClipHead(0.0f, 0.12f, 0.5f);

// Laid onto a body, the clip's hips come onto the body's hips along the
// ground, its head's direction along the ground onto the body's, its root
// on the floor; a body with nothing along the ground keeps the clip
// unturned.
TEST(GetUpDriveLayClip, TheClipsHipsAndHeadGoWhereTheBodysLie)
{
    struct Case {
        QMP::Vector3 hips;
        QMP::Vector3 head;
        float floor;
        QMP::Vector3 headward; // where the laid clip's head points along the ground
    };
    const Case cases[] = {
        {{2.0f, 0.12f, 3.0f}, {2.0f, 0.15f, 3.6f}, 0.0f, {0.0f, 0.0f, 1.0f}},
        {{2.0f, 0.12f, 3.0f}, {2.6f, 0.15f, 3.0f}, 0.0f, {1.0f, 0.0f, 0.0f}},
        {{-1.0f, 1.1f, 0.5f}, {-1.0f, 1.1f, -0.1f}, 1.0f, {0.0f, 0.0f, -1.0f}},
        {{0.5f, 0.1f, 0.5f}, {0.1f, 0.2f, 0.1f}, 0.0f, {-0.70710678f, 0.0f, -0.70710678f}},
        {{0.5f, 0.1f, 0.5f}, {0.5f, 0.6f, 0.5f}, 0.0f, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const QMP::Matrix34 root = GetUpDrive::LayClip(kClipHips, kClipHead, c.hips, c.head, c.floor);
        QMP::Vector3 hips = kClipHips;
        root.transformVector(hips);
        QMP::Vector3 head = kClipHead;
        root.transformVector(head);
        EXPECT_NEAR(hips.x, c.hips.x, 1e-5f) << c.head.x;
        EXPECT_NEAR(hips.z, c.hips.z, 1e-5f) << c.head.x;
        EXPECT_NEAR(root.translation.y, c.floor, 1e-6f);
        EXPECT_NEAR(hips.y, c.floor + kClipHips.y, 1e-5f);
        const QMP::Vector3 along = QMP::Vector3(head.x - hips.x, 0.0f, head.z - hips.z) * (1.0f / 0.5f);
        EXPECT_NEAR(along.x, c.headward.x, 1e-4f) << c.head.x << " " << c.head.z;
        EXPECT_NEAR(along.z, c.headward.z, 1e-4f) << c.head.x << " " << c.head.z;
        // The root stays level.
        EXPECT_NEAR(root.yAxis.y, 1.0f, 1e-5f);
    }
}

} // namespace
