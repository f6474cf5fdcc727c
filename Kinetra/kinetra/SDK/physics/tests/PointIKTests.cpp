#include "QMRU/PointIK.h"

#include "QMRU/DebugDraw.h"
#include "QMRU/IKRecords.h"
#include "TestMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using QMP::Quat;
using QMP::Vector3;
using QMRU::IKJointParams;
using QMRU::GeomUtils::PosQuat;
using tavtest::kPi;
namespace PI = QMRU::PointIK;

Quat axisAnglePointIK(const Vector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

float angleOfPointIK(const Quat& q)
{
    return 2.0f * std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), std::fabs(q.w));
}

// Three joints along x, one unit apart, the root at the origin.
struct Rig
{
    PosQuat joints[3];
    IKJointParams params[3];
    uint32_t chain[3] = {0, 1, 2};
    PI::Params solver;

    Rig(float w0, float w1, float w2)
    {
        joints[0] = {{}, Quat::identity()};
        joints[1] = {{1.0f, 0.0f, 0.0f}, Quat::identity()};
        joints[2] = {{1.0f, 0.0f, 0.0f}, Quat::identity()};
        const float weights[3] = {w0, w1, w2};
        for (int i = 0; i < 3; ++i)
        {
            params[i].setDefaults();
            params[i].hingeAxis = {1.0f, 0.0f, 0.0f};
            params[i].weight = weights[i];
        }
        solver.jointParams = params;
    }
    PosQuat world(uint32_t upTo) const
    {
        PosQuat w = joints[0];
        for (uint32_t i = 1; i <= upTo; ++i)
            w = QMRU::GeomUtils::compose(w, joints[i]);
        return w;
    }
};

// The distance from p to the forward line from `origin` along `direction`.
float distanceToLine(const Vector3& p, const Vector3& origin, const Vector3& direction)
{
    const Vector3 d = direction * (1.0f / direction.magnitude());
    const Vector3 m = p - origin;
    EXPECT_GT(m.dot(d), 0.0f) << "the target lies ahead";
    return (m - d * m.dot(d)).magnitude();
}

TEST(PointIK, SingleJointAimsThePointingLineThroughTheTarget)
{
    const Vector3 targets[] = {{0.5f, 2.0f, 0.3f}, {-1.0f, 1.5f, 1.0f}, {3.0f, -1.0f, 0.0f}};
    for (const Vector3& target : targets)
    {
        Rig rig(1.0f, 0.0f, 0.0f);
        rig.params[1].byteH = 0;
        rig.params[2].byteH = 0;
        rig.solver.pointingVector = {0.0f, 1.0f, 0.0f}; // a barrel across the end bone
        PI::solve(rig.solver, rig.joints, rig.chain, 3, target, nullptr, nullptr);
        const PosQuat end = rig.world(2);
        EXPECT_LT(distanceToLine(target, end.t, end.q.rotateVector(rig.solver.pointingVector)), 1e-4f);
        EXPECT_EQ(rig.joints[1].q.w, 1.0f);
    }
}

TEST(PointIK, WeightsSplitTheCorrection)
{
    // Zero pointing vector: the end joint's position is aimed. Target above
    // the root: the end must turn 90 degrees about z seen from the root.
    const Vector3 target{0.0f, 2.0f, 0.0f};
    Rig rig(0.5f, 0.5f, 0.5f);
    PI::solve(rig.solver, rig.joints, rig.chain, 3, target, nullptr, nullptr);
    // The root takes half (45 degrees about z) ...
    EXPECT_NEAR(angleOfPointIK(rig.joints[0].q), kPi / 4.0f, 1e-3f);
    EXPECT_NEAR(rig.joints[0].q.z, std::sin(kPi / 8.0f), 1e-3f);
    // ... the next joint the rest: the end lies on the line from it to the
    // target; the end joint itself is not moved.
    const Vector3 mid = rig.world(1).t;
    EXPECT_LT(distanceToLine(target, mid, rig.world(2).t - mid), 1e-4f);
    EXPECT_EQ(rig.joints[2].q.w, 1.0f);

    // Weights (0.5, 0, 0): half forward, the rest on the way back, all at
    // the root.
    Rig rootOnly(0.5f, 0.0f, 0.0f);
    PI::solve(rootOnly.solver, rootOnly.joints, rootOnly.chain, 3, target, nullptr, nullptr);
    EXPECT_NEAR(angleOfPointIK(rootOnly.joints[0].q), kPi / 2.0f, 1e-3f);
    EXPECT_EQ(rootOnly.joints[1].q.w, 1.0f);
    EXPECT_LT(distanceToLine(target, {}, rootOnly.world(2).t), 1e-4f);
}

TEST(PointIK, JointsWithByteHClearAreSkipped)
{
    const Vector3 target{0.0f, 2.0f, 0.0f};
    Rig rig(1.0f, 1.0f, 1.0f);
    rig.params[0].byteH = 0;
    PI::solve(rig.solver, rig.joints, rig.chain, 3, target, nullptr, nullptr);
    EXPECT_EQ(rig.joints[0].q.w, 1.0f);
    EXPECT_EQ(rig.joints[0].q.z, 0.0f);
    const Vector3 mid = rig.world(1).t;
    EXPECT_LT(distanceToLine(target, mid, rig.world(2).t - mid), 1e-4f);
}

TEST(PointIK, StepBookkeeping)
{
    Rig rig(0.25f, 0.0f, 0.0f);
    rig.params[1].byteH = 0;
    rig.params[1].weight = 0.6f;
    PI::StepContext context{&rig.solver, rig.joints, rig.chain, 3, {0.0f, 2.0f, 0.0f}, {}, {{}, Quat::identity()},
                            nullptr};
    PI::State state;
    EXPECT_EQ(PI::stepJoint(context, 0, state), 0);
    EXPECT_NEAR(state.remaining, 0.75f, 1e-4f);
    EXPECT_EQ(state.carry, 0.0f);
    // A skipped joint hands its weight on, shared over the other n - 1 joints.
    context.pivot = {{1.0f, 0.0f, 0.0f}, rig.joints[0].q};
    EXPECT_EQ(PI::stepJoint(context, 1, state), 0);
    EXPECT_NEAR(state.carry, 0.3f, 1e-6f);
    EXPECT_NEAR(state.remaining, 0.75f, 1e-4f);
    // A joint whose wanted rotation is its own achieves nothing.
    Rig done(1.0f, 1.0f, 1.0f);
    PI::StepContext aligned{&done.solver, done.joints, done.chain, 3, {5.0f, 0.0f, 0.0f}, {}, {{}, Quat::identity()},
                            nullptr};
    EXPECT_EQ(PI::rotateJoint(aligned, 0, 1.0f), 0.0f);
}

TEST(PointIK, LimitedJointEndsWithinItsLimits)
{
    Rig rig(1.0f, 0.0f, 0.0f);
    rig.params[0].limitsEnabled = 1;
    rig.params[0].limits.lowerTwist = -0.1f;
    rig.params[0].limits.upperTwist = 0.1f;
    rig.params[0].limits.swingLimit1 = 0.2f;
    rig.params[0].limits.swingLimit2 = 0.15f;
    rig.params[1].byteH = 0;
    rig.params[2].byteH = 0;
    const Vector3 target{-1.0f, 1.0f, 1.5f};
    PI::solve(rig.solver, rig.joints, rig.chain, 3, target, nullptr, nullptr);
    EXPECT_EQ(QMRU::isViolated(rig.params[0], rig.joints[0].q, 1.0f), 0u);
    EXPECT_GT(angleOfPointIK(rig.joints[0].q), 0.2f); // it did turn, up to the soft limit
    const float degree = QMRU::JointLimits::degreeOfViolationSimple(rig.params[0].limits, rig.joints[0].q, 0.1f);
    EXPECT_LE(degree, 1.0f);
    EXPECT_GT(degree, 0.9f);
}

TEST(PointIK, HingeTurnsOnlyAboutItsAxis)
{
    // Hinge about z: a target in the x-y plane is reached by the hinge alone.
    Rig rig(1.0f, 0.0f, 0.0f);
    rig.params[0].isHinge = 1;
    rig.params[0].hingeAxis = {0.0f, 0.0f, 1.0f};
    rig.params[1].byteH = 0;
    rig.params[2].byteH = 0;
    PI::solve(rig.solver, rig.joints, rig.chain, 3, {1.0f, 1.5f, 0.4f}, nullptr, nullptr);
    const Quat& q = rig.joints[0].q;
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_GT(std::fabs(q.z), 0.1f);

    // A wanted turn about an axis across the hinge: no movement.
    Rig across(1.0f, 0.0f, 0.0f);
    across.params[0].isHinge = 1;
    across.params[0].hingeAxis = {1.0f, 0.0f, 0.0f};
    across.params[1].byteH = 0;
    across.params[2].byteH = 0;
    PI::solve(across.solver, across.joints, across.chain, 3, {0.0f, 2.0f, 0.0f}, nullptr, nullptr);
    EXPECT_NEAR(angleOfPointIK(across.joints[0].q), 0.0f, 1e-5f);
}

TEST(PointIK, UpVectorFormAlsoHitsTheTarget)
{
    const Vector3 target{0.4f, 2.0f, 1.0f};
    Rig rig(1.0f, 0.0f, 0.0f);
    rig.params[1].byteH = 0;
    rig.params[2].byteH = 0;
    rig.solver.pointingVector = {1.0f, 0.0f, 0.0f};
    rig.solver.useUpVector = true;
    rig.solver.upVector = {0.0f, 0.0f, 1.0f};
    PI::solve(rig.solver, rig.joints, rig.chain, 3, target, nullptr, nullptr);
    const PosQuat end = rig.world(2);
    EXPECT_LT(distanceToLine(target, end.t, end.q.rotateVector({1.0f, 0.0f, 0.0f})), 1e-3f);
}

TEST(PointIK, RootParentFrameAndDebugLines)
{
    Rig rig(1.0f, 0.0f, 0.0f);
    rig.params[1].byteH = 0;
    rig.params[2].byteH = 0;
    rig.solver.pointingVector = {0.0f, 1.0f, 0.0f};
    const PosQuat parent{{5.0f, 0.0f, 0.0f}, axisAnglePointIK({0.0f, 0.0f, 1.0f}, 0.7f)};
    const Vector3 target{5.5f, 2.0f, 0.3f};
    auto draw = std::make_unique<QMRU::GeomUtils::DebugDraw>();
    draw->offset = {};
    draw->rotation = Quat::identity();
    PI::solve(rig.solver, rig.joints, rig.chain, 3, target, &parent, draw.get());
    const PosQuat end = QMRU::GeomUtils::compose(parent, rig.world(2));
    EXPECT_LT(distanceToLine(target, end.t, end.q.rotateVector(rig.solver.pointingVector)), 1e-4f);
    ASSERT_GE(draw->numLines, 4u);
    // The last three lines are the cross at the target.
    EXPECT_NEAR(draw->lineStarts[draw->numLines - 1].z, target.z - 0.05f, 1e-6f);
}

} // namespace
