#include "Nodes/RetargetTrajectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KR::RetargetOffset;
using QMP::Quat;
using QMP::Vector3;

Quat aboutYRetargetTrajectory(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return {0.0f, std::sin(half), 0.0f, std::cos(half)};
}

struct Result
{
    Vector3 position;
    Quat rotation;
    bool filtered = true;
};

Result retarget(const Vector3& p, const Quat& q, const RetargetOffset& source, const RetargetOffset& target,
                float rigScale, float scale)
{
    Result r;
    KR::subTaskRetargetTrajectoryDeltaTransform(p, q, &r.position, &r.rotation, &r.filtered, source, target,
                                                rigScale, scale);
    return r;
}

// Identity offsets, equal rig scales and scale 1 leave the delta as it was;
// a uniform scale multiplies the position only.
TEST(RetargetTrajectory, IdentityOffsetsKeepTheDeltaAndScaleMultipliesPosition)
{
    const Vector3 p{0.3f, -0.1f, 1.2f, 0.0f};
    const Quat q = aboutYRetargetTrajectory(25.0f);
    for (const float scale : {1.0f, 1.5f, 2.0f})
    {
        const Result r = retarget(p, q, {}, {}, 1.0f, scale);
        EXPECT_NEAR(r.position.x, p.x * scale, 1e-6f) << scale;
        EXPECT_NEAR(r.position.y, p.y * scale, 1e-6f) << scale;
        EXPECT_NEAR(r.position.z, p.z * scale, 1e-6f) << scale;
        EXPECT_EQ(r.position.w, 0.0f);
        EXPECT_NEAR(r.rotation.y, q.y, 1e-6f) << scale;
        EXPECT_NEAR(r.rotation.w, q.w, 1e-6f) << scale;
        EXPECT_FALSE(r.filtered);
    }
}

// A source trajectory bone turned a quarter about Y sees a step along X as a
// step along Z in the target; a source rig twice as large halves it.
TEST(RetargetTrajectory, SourceOffsetTurnsAndRigScaleShrinksTheStep)
{
    RetargetOffset source;
    source.rotation = aboutYRetargetTrajectory(90.0f);
    const Result r = retarget({1.0f, 0.0f, 0.0f, 0.0f}, Quat::identity(), source, {}, 2.0f, 1.0f);
    EXPECT_NEAR(r.position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.position.z, 0.5f, 1e-6f);
    EXPECT_NEAR(r.rotation.w, 1.0f, 1e-6f);
}

// The same offset on both rigs cancels: the delta comes through unchanged.
TEST(RetargetTrajectory, EqualOffsetsOnBothRigsCancel)
{
    RetargetOffset offset;
    offset.rotation = aboutYRetargetTrajectory(40.0f);
    offset.position = {0.2f, 0.9f, -0.4f, 0.0f};
    const Vector3 p{0.5f, 0.0f, 0.25f, 0.0f};
    const Quat q = aboutYRetargetTrajectory(-30.0f);
    const Result r = retarget(p, q, offset, offset, 1.0f, 1.0f);
    EXPECT_NEAR(r.position.x, p.x, 1e-5f);
    EXPECT_NEAR(r.position.z, p.z, 1e-5f);
    EXPECT_NEAR(r.rotation.y, q.y, 1e-6f);
    EXPECT_NEAR(r.rotation.w, q.w, 1e-6f);
}

TEST(RetargetTrajectory, ZeroSourceRigScaleIsTakenAsOne)
{
    const Result r = retarget({1.0f, 2.0f, 3.0f, 0.0f}, Quat::identity(), {}, {}, 0.0f, 1.0f);
    EXPECT_EQ(r.position.y, 2.0f);
    EXPECT_TRUE(std::isfinite(r.position.x));
}

} // namespace
