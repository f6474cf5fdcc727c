#include "GameParticles.h"

#include "TavMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Column-major matrix times a point (w = 1).
void Transform(const float m[16], const float p[3], float out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

TEST(GameParticlesTest, TheDefaultCameraSitsAtItsEyeAndLooksAtItsTarget)
{
    float view[16], projection[16];
    GameParticles::DefaultCamera(16.0f / 9.0f, view, projection);

    // The particle renderer finds the camera as the inverse view's
    // translation.
    TavMatrix m;
    std::memcpy(m.rows, view, sizeof view);
    const float determinant = TavMatrix::Determinant(m);
    ASSERT_NEAR(determinant, 1.0f, 1e-5f);
    TavMatrix inverse;
    TavMatrix::Inverse(&inverse, m);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(inverse.rows[3][c] / determinant, GameParticles::kEye[c], 1e-4f) << c;

    // The target lands in the middle of the screen, in front of the camera.
    float eyeSpace[4], clip[4];
    Transform(view, GameParticles::kTarget, eyeSpace);
    EXPECT_LT(eyeSpace[2], 0.0f);
    Transform(projection, eyeSpace, clip);
    ASSERT_GT(clip[3], 0.0f);
    EXPECT_NEAR(clip[0] / clip[3], 0.0f, 1e-5f);
    EXPECT_NEAR(clip[1] / clip[3], 0.0f, 1e-5f);
    const float depth = clip[2] / clip[3];
    EXPECT_GT(depth, -1.0f);
    EXPECT_LT(depth, 1.0f);

    // A point one unit up from the target is higher on the screen; the
    // aspect ratio widens the view, so a unit to the side moves less than
    // a unit up.
    const float above[3] = {GameParticles::kTarget[0], GameParticles::kTarget[1] + 1.0f, GameParticles::kTarget[2]};
    const float aside[3] = {GameParticles::kTarget[0] + 1.0f, GameParticles::kTarget[1], GameParticles::kTarget[2]};
    float a[4], b[4];
    Transform(view, above, eyeSpace);
    Transform(projection, eyeSpace, a);
    Transform(view, aside, eyeSpace);
    Transform(projection, eyeSpace, b);
    EXPECT_GT(a[1] / a[3], 0.0f);
    EXPECT_GT(b[0] / b[3], 0.0f);
    EXPECT_LT(b[0] / b[3], a[1] / a[3]);
}

TEST(GameParticlesTest, WithoutAGraphicsDeviceNothingStartsAndTheFrameCallsDoNothing)
{
    GameParticles particles;
    particles.Initialise();
    EXPECT_FALSE(particles.IsStarted());
    particles.Update(0.1f);
    particles.Render();
    particles.Shutdown();
    EXPECT_FALSE(particles.IsStarted());
}

} // namespace
