/*
 * Checks how terrain positions and rotations are smoothed from one update to the next under
 * optional speed and acceleration limits. The limiters turn a wanted move into a velocity, and the
 * smoothers blend the target with the previous output and hand back both a new pose and the
 * velocity that goes with it. Each limit is a flag followed by its value, so a test can switch on
 * one at a time. Expected numbers are worked out from the time step, and the last test covers a
 * step of zero, where nothing may be divided by it.
 */
#include "KR/TerrainSmoothing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMP::Quat;
using QMP::Vector3;

const Vector3 kTerrainSmoothingUp(0.0f, 1.0f, 0.0f);

// Components are in the order x, y, z, w and hold the sine and cosine of half the angle, which is
// why the tests read an angle back as 2 * atan2(y, w).
Quat yRotationTerrainSmoothing(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }

// False for NaN as well as for infinity, the two results a division by a zero time step would
// leave behind.
bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(TerrainSmoothingTest, PositionSmootherBlendsSixTenthsTargetWithoutVelocities)
{
    const float dt = 1.0f / 30.0f;
    const Vector3 prevOutput(1.0f, 2.0f, 3.0f);
    const Vector3 target(2.0f, 0.5f, -1.0f);
    Vector3 position;
    Vector3 velocity;
    // With both limit flags off the zero limits are ignored and the blend alone decides: x becomes
    // 0.6 * 2 + 0.4 * 1 = 1.6.
    KR::smoothPositionWithLimits(dt, false, 0.0f, false, 0.0f, KR::kTerrainSmoothingBlend, kTerrainSmoothingUp, prevOutput,
                                 prevOutput, Vector3(), target, Vector3(), position, velocity);
    const Vector3 expected = target * 0.6f + prevOutput * 0.4f;
    EXPECT_NEAR(position.x, expected.x, 1e-5f);
    EXPECT_NEAR(position.y, expected.y, 1e-5f);
    EXPECT_NEAR(position.z, expected.z, 1e-5f);
    // The factor 2 comes from averaging the old and new velocity over the step: starting from
    // rest, covering d in dt needs a final velocity of 2d / dt. In x that is 0.6 * 60 = 36.
    const Vector3 expectedVelocity = (position - prevOutput) * (2.0f / dt);
    EXPECT_NEAR(velocity.x, expectedVelocity.x, 1e-3f);
    EXPECT_NEAR(velocity.y, expectedVelocity.y, 1e-3f);
    EXPECT_NEAR(velocity.z, expectedVelocity.z, 1e-3f);
    EXPECT_EQ(position.w, 0.0f);
    EXPECT_EQ(velocity.w, 0.0f);
}

TEST(TerrainSmoothingTest, AxialSpeedLimitClampsOnlyTheAxisExactlyAtTheLimit)
{
    const float dt = 0.1f;
    Vector3 out;
    // 5 m/s up and 3 m/s sideways against a 2 m/s limit.
    KR::limitAxialVelocity(dt, true, 2.0f, false, 0.0f, kTerrainSmoothingUp, Vector3(), Vector3(), Vector3(0.3f, 0.5f, 0.0f), out);
    // Scaling the whole vector down to length 2 would shrink the sideways part too; here the 3 m/s
    // across the axis must survive.
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_NEAR(out.x, 3.0f, 1e-5f);
    EXPECT_EQ(out.z, 0.0f);
    // Downward motion keeps its sign.
    KR::limitAxialVelocity(dt, true, 2.0f, false, 0.0f, kTerrainSmoothingUp, Vector3(), Vector3(), Vector3(0.0f, -0.5f, 0.0f), out);
    EXPECT_FLOAT_EQ(out.y, -2.0f);
}

TEST(TerrainSmoothingTest, AxialAccelerationLimitBoundsTheChangeOfSpeed)
{
    const float dt = 0.1f;
    Vector3 out;
    // From 1 m/s to 5 m/s in 0.1 s with at most 10 m/s^2: 1 + 10 * 0.1 = 2.
    KR::limitAxialVelocity(dt, false, 0.0f, true, 10.0f, kTerrainSmoothingUp, Vector3(), Vector3(0, 1, 0), Vector3(0, 0.5f, 0), out);
    EXPECT_NEAR(out.y, 2.0f, 1e-5f);
}

TEST(TerrainSmoothingTest, TinyAccelerationLimitSkipsBrakingAndClamps)
{
    const float dt = 0.1f;
    Vector3 position;
    Vector3 velocity;
    // Am below 0.00001: the axial acceleration is clamped to Am, so the axial
    // speed barely moves from the previous output velocity of 0.
    KR::smoothPositionWithLimits(dt, false, 0.0f, true, 0.000005f, 0.4f, kTerrainSmoothingUp, Vector3(), Vector3(), Vector3(),
                                 Vector3(0.0f, 1e-6f, 0.0f), Vector3(), position, velocity);
    EXPECT_NEAR(velocity.y, 0.000005f * dt, 1e-11f);
    // Half of a * dt^2, because the old velocity of 0 and the new one are averaged over the step.
    // The value is about 2.5e-8, hence the very small tolerance.
    EXPECT_NEAR(position.y, 0.5f * 0.000005f * dt * dt, 1e-12f);
}

TEST(TerrainSmoothingTest, PositionBrakesWhenItWouldOvershootTheLimitedTarget)
{
    const float dt = 0.1f;
    Vector3 position;
    Vector3 velocity;
    // Moving up at 5 m/s toward a target that stands still: braking at the
    // largest rate (10 m/s^2) from now on still overshoots, so it brakes.
    KR::smoothPositionWithLimits(dt, false, 0.0f, true, 10.0f, 0.4f, kTerrainSmoothingUp, Vector3(0, 0.2f, 0), Vector3(),
                                 Vector3(0, 5.0f, 0), Vector3(0, 0.2f, 0), Vector3(), position, velocity);
    // Stopping from 5 m/s at 10 m/s^2 takes 25 / 20 = 1.25 m, far more than the 0.2 m left, so one
    // step of full braking leaves 5 - 1 = 4 m/s.
    EXPECT_NEAR(velocity.y, 5.0f - 10.0f * dt, 1e-4f);
}

TEST(TerrainSmoothingTest, AngularLimiterGivesZeroForTheNegatedSameRotation)
{
    const Quat q0 = yRotationTerrainSmoothing(0.7f);
    // Starts non-zero, so the zero expected below has to be written by the limiter.
    Vector3 out(9.0f, 9.0f, 9.0f);
    // q and -q describe the same rotation. A difference taken without choosing the shorter arc
    // would come out as a full turn in one step, about 377 rad/s at this rate.
    KR::limitAngularVelocity(1.0f / 60.0f, false, 0.0f, false, 0.0f, q0, Vector3(), -q0, out);
    EXPECT_NEAR(out.magnitude(), 0.0f, 1e-5f);
}

TEST(TerrainSmoothingTest, AngularLimiterClampsSpeedAndAcceleration)
{
    const float dt = 0.1f;
    Vector3 out;
    // 0.5 rad in 0.1 s = 5 rad/s about y.
    KR::limitAngularVelocity(dt, false, 0.0f, false, 0.0f, Quat::identity(), Vector3(), yRotationTerrainSmoothing(0.5f), out);
    EXPECT_NEAR(out.y, 5.0f, 1e-3f);
    KR::limitAngularVelocity(dt, true, 2.0f, false, 0.0f, Quat::identity(), Vector3(), yRotationTerrainSmoothing(0.5f), out);
    EXPECT_NEAR(out.magnitude(), 2.0f, 1e-4f);
    KR::limitAngularVelocity(dt, false, 0.0f, true, 10.0f, Quat::identity(), Vector3(), yRotationTerrainSmoothing(0.5f), out);
    // From rest the speed may grow by 10 * 0.1 = 1 rad/s in this step, well below the 5 rad/s
    // asked for.
    EXPECT_NEAR(out.y, 1.0f, 1e-4f);
}

TEST(TerrainSmoothingTest, RotationSmootherBlendsWithoutLimitsAndStaysNormalised)
{
    const float dt = 1.0f / 60.0f;
    const Quat prev = yRotationTerrainSmoothing(0.0f);
    const Quat target = yRotationTerrainSmoothing(0.5f);
    Quat out;
    Vector3 w;
    KR::smoothRotationWithLimits(dt, false, 0.0f, false, 0.0f, 0.4f, prev, prev, Vector3(), target, Vector3(), out, w);
    // 0.6 of the way to the target: about 0.3 rad.
    EXPECT_NEAR(2.0f * std::atan2(out.y, out.w), 0.3f, 2e-3f);
    EXPECT_NEAR(out.magnitudeSquared(), 1.0f, 1e-5f);
    // Unlike the position smoother, the velocity here is the step divided by dt with no factor 2:
    // 0.3 * 60 = 18 rad/s.
    EXPECT_NEAR(w.y, 0.3f / dt, 0.2f);
    // With a speed limit the step is bounded.
    KR::smoothRotationWithLimits(dt, true, 3.0f, false, 0.0f, 0.4f, prev, prev, Vector3(), target, Vector3(), out, w);
    EXPECT_NEAR(w.magnitude(), 3.0f, 1e-3f);
    // The limit allows 3 / 60 = 0.05 rad, against 0.3 rad without it.
    EXPECT_NEAR(2.0f * std::atan2(out.y, out.w), 3.0f * dt, 1e-4f);
    // With an acceleration limit from rest the step is at most Bm dt^2.
    KR::smoothRotationWithLimits(dt, false, 0.0f, true, 20.0f, 0.4f, prev, prev, Vector3(), target, Vector3(), out,
                                 w);
    // No half in front of the product: the new speed of 20 * dt covers the whole step, giving 20 /
    // 3600, about 0.0056 rad.
    EXPECT_NEAR(2.0f * std::atan2(out.y, out.w), 20.0f * dt * dt, 1e-4f);
}

TEST(TerrainSmoothingTest, RotationVectorThresholds)
{
    // The comparisons are exact because a rotation this small has to snap to the identity, and its
    // vector to zero, rather than just come close.
    const Quat q = KR::terrainRotationFromVector(Vector3(1e-7f, 0.0f, 0.0f));
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    const Vector3 v = KR::terrainRotationVector(Quat(1e-7f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(v.x, 0.0f);
    const Vector3 r = KR::terrainRotationVector(KR::terrainRotationFromVector(Vector3(0.0f, 0.0f, 1.2f)));
    EXPECT_NEAR(r.z, 1.2f, 1e-3f);
}

TEST(TerrainSmoothingTest, AccelerationScaleFollowsTheUpdateRate)
{
    struct Case
    {
        float dt;
        float scale;
    };
    // Above 60 updates per second the expected scales fit 1 + (rate - 60) / 120, so 120 gives 1.5
    // and 300 gives 3. Slower rates, and a zero or negative step, give 1.
    const Case cases[] = {{1.0f / 30.0f, 1.0f}, {1.0f / 60.0f, 1.0f}, {1.0f / 120.0f, 1.5f},
                          {1.0f / 300.0f, 3.0f}, {0.0f, 1.0f},         {-0.1f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(KR::terrainAccelerationScale(c.dt), c.scale, 1e-4f) << c.dt;
}

TEST(TerrainSmoothingTest, ZeroTimeStepGivesTheTargetAndZeroVelocities)
{
    const Vector3 target(1.0f, 2.0f, 3.0f);
    Vector3 v(5, 5, 5);
    Vector3 p;
    KR::limitAxialVelocity(0.0f, true, 1.0f, true, 1.0f, kTerrainSmoothingUp, Vector3(), Vector3(0, 1, 0), target, v);
    EXPECT_EQ(v.magnitudeSquared(), 0.0f);
    // Both limits of 1 are on and the target is farther away than that, yet with no time passing
    // the output lands on the target instead of being held back.
    KR::smoothPositionWithLimits(0.0f, true, 1.0f, true, 1.0f, 0.4f, kTerrainSmoothingUp, Vector3(), Vector3(), Vector3(0, 3, 0),
                                 target, Vector3(0, 1, 0), p, v);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(v.magnitudeSquared(), 0.0f);
    Quat q;
    KR::limitAngularVelocity(0.0f, true, 1.0f, true, 1.0f, Quat::identity(), Vector3(0, 1, 0), yRotationTerrainSmoothing(1.0f), v);
    EXPECT_EQ(v.magnitudeSquared(), 0.0f);
    KR::smoothRotationWithLimits(0.0f, true, 1.0f, true, 1.0f, 0.4f, Quat::identity(), Quat::identity(),
                                 Vector3(0, 1, 0), yRotationTerrainSmoothing(1.0f), Vector3(0, 1, 0), q, v);
    EXPECT_TRUE(finite(q));
    EXPECT_NEAR(q.y, yRotationTerrainSmoothing(1.0f).y, 1e-6f);
    // The rotation has to equal the target, while the velocity is only required to be finite here.
    EXPECT_TRUE(finite(v));
}

} // namespace
