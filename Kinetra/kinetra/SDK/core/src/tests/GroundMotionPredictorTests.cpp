/*
 * Checks how one frame's root movement is extrapolated to a later time. Each test passes the up
 * axis to setFrame, then a time step, delta and turn to setMotion, and reads the result of
 * predict. The expected position is relative to the start of the motion, and the time given to
 * predict is in the same unit as the step.
 */
#include "KR/GroundMotionPredictor.h"
#include "TestMaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMP::Quat;
using QMP::Vector3;
using tavtest::kPi;

Quat yRotation(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }

TEST(GroundMotionPredictorTest, StraightDeltaPredictsALineInTheGroundPlane)
{
    KR::GroundMotionPredictor p;
    p.setFrame(Vector3(0.0f, 1.0f, 0.0f));
    // Dividing by the step gives 1 along x and 2 along z, so predicting 2.0 ahead gives (2, 0, 4).
    // The 0.05 along up is dropped.
    p.setMotion(0.1f, Vector3(0.1f, 0.05f, 0.2f), Quat::identity());
    EXPECT_EQ(p.m_turning, 0);
    Vector3 pos;
    Quat att;
    p.predict(2.0f, pos, att);
    EXPECT_NEAR(pos.x, 2.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 0.0f, 1e-6f);
    EXPECT_NEAR(pos.z, 4.0f, 1e-5f);
    EXPECT_NEAR(att.w, 1.0f, 1e-6f);
}

TEST(GroundMotionPredictorTest, TurningDeltaRepeatsItselfAndClosesTheCircle)
{
    // One frame of an arc of radius 2 about a centre at (-2, 0, 0): the root
    // starts at the origin heading +z and turns by phi.
    const float phi = 0.2f;
    const float dt = 0.1f;
    const Quat turn = yRotation(phi);
    const Vector3 centre(-2.0f, 0.0f, 0.0f);
    const Vector3 delta = centre + turn.rotateVector(Vector3(0.0f, 0.0f, 0.0f) - centre);
    KR::GroundMotionPredictor p;
    p.setFrame(Vector3(0.0f, 1.0f, 0.0f));
    p.setMotion(dt, delta, turn);
    ASSERT_EQ(p.m_turning, 1);
    Vector3 pos;
    Quat att;
    p.predict(dt, pos, att);
    EXPECT_NEAR(pos.x, delta.x, 1e-3f);
    EXPECT_NEAR(pos.z, delta.z, 1e-3f);
    // A quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::fabs(att.dot(turn)), 1.0f, 1e-3f);
    // Turning 0.2 in a step of 0.1 is a rate of 2, so the circle closes after about 3.14.
    const float fullTurn = 2.0f * kPi / p.m_angularVelocity.y;
    p.predict(fullTurn, pos, att);
    EXPECT_NEAR(pos.magnitude(), 0.0f, 2e-3f);
}

TEST(GroundMotionPredictorTest, TiltedFrameTurnsPredictionAndAttitudeIntoTheWorld)
{
    // Up along +x: the ground plane is (y, z); "turning about up" is about x.
    KR::GroundMotionPredictor p;
    p.setFrame(Vector3(1.0f, 0.0f, 0.0f));
    p.setMotion(1.0f, Vector3(0.0f, 0.0f, 1.0f), Quat::identity());
    Vector3 pos;
    Quat att;
    p.predict(3.0f, pos, att);
    EXPECT_NEAR(pos.x, 0.0f, 1e-5f);
    EXPECT_NEAR(pos.z, 3.0f, 1e-5f);

    const Quat aboutX(std::sin(0.1f), 0.0f, 0.0f, std::cos(0.1f));
    p.setMotion(1.0f, Vector3(), aboutX);
    p.predict(1.0f, pos, att);
    EXPECT_NEAR(std::fabs(att.dot(aboutX)), 1.0f, 1e-4f);
}

TEST(GroundMotionPredictorTest, NonPositiveTimeStepPredictsNoMotion)
{
    KR::GroundMotionPredictor p;
    p.setFrame(Vector3(0.0f, 1.0f, 0.0f));
    // No rate can be derived from a zero step, so both the delta and the turn must be ignored.
    p.setMotion(0.0f, Vector3(1.0f, 0.0f, 0.0f), yRotation(0.3f));
    Vector3 pos;
    Quat att;
    p.predict(1.0f, pos, att);
    EXPECT_EQ(pos.magnitudeSquared(), 0.0f);
    EXPECT_NEAR(att.w, 1.0f, 1e-6f);
}

} // namespace
