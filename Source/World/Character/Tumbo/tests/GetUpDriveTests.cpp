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

// A standing clip stood onto a body on its feet: the clip's hips come over
// the body's hips along the ground at the clip's own height over the floor,
// and face as the body's do, turned about the vertical only (a body leaning
// forward or aside leaves the root level). The body's hips are the clip's
// turned by `turn` about the vertical, then leaned by `lean` about x.
TEST(GetUpDriveStandClip, TheClipsHipsStandOverTheBodysAndFaceAsTheyDo)
{
    QMP::Quat clipTurn;
    clipTurn.setYRotation(0.4f);
    const QMP::Quat clipLean(std::sin(0.05f), 0.0f, 0.0f, std::cos(0.05f));
    const QMP::Matrix34 clipHips = QMP::Matrix34::createFromQuat(clipTurn * clipLean, QMP::Vector3(0.03f, 0.42f, -0.05f));
    struct Case {
        float turn;       // rad about the vertical, body from clip
        float lean;       // rad about x, after the turn
        QMP::Vector3 at;  // the body's hips
        float floor;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {0.0f, 0.42f, 0.0f}, 0.0f},
        {1.5707963f, 0.0f, {2.0f, 0.40f, -1.0f}, 0.0f},
        {-2.5f, 0.0f, {-1.0f, 1.43f, 0.5f}, 1.0f},
        {0.8f, 0.3f, {0.5f, 0.38f, 0.5f}, 0.0f},
    };
    for (const Case& c : cases) {
        QMP::Quat turn;
        turn.setYRotation(c.turn);
        const QMP::Quat lean(std::sin(0.5f * c.lean), 0.0f, 0.0f, std::cos(0.5f * c.lean));
        const QMP::Matrix34 body = QMP::Matrix34::createFromQuat(turn * clipTurn * clipLean * lean, c.at);
        const QMP::Matrix34 root = GetUpDrive::StandClip(clipHips, body, c.floor);
        QMP::Vector3 hips = clipHips.translation;
        root.transformVector(hips);
        EXPECT_NEAR(hips.x, c.at.x, 1e-4f) << c.turn;
        EXPECT_NEAR(hips.z, c.at.z, 1e-4f) << c.turn;
        EXPECT_NEAR(hips.y, c.floor + clipHips.translation.y, 1e-4f) << c.turn;
        EXPECT_NEAR(root.yAxis.y, 1.0f, 1e-5f) << c.turn;
        // Unleaned, the laid clip's hips face exactly as the body's.
        if (c.lean == 0.0f) {
            const QMP::Quat laid = root.toQuat() * clipHips.toQuat();
            const QMP::Quat want = body.toQuat();
            const float dot = std::fabs(laid.x * want.x + laid.y * want.y + laid.z * want.z + laid.w * want.w);
            EXPECT_NEAR(dot, 1.0f, 1e-4f) << c.turn;
        }
    }
}

} // namespace
