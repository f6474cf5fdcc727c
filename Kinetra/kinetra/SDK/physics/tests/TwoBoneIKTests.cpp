#include "QMRU/TwoBoneIK.h"

#include "QMRU/DebugDraw.h"
#include "TestMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using QMP::Quat;
using QMP::Vector3;
using QMRU::GeomUtils::PosQuat;
using tavtest::kPi;
namespace TB = QMRU::TwoBoneIK;

Quat axisAngleTwoBoneIK(const Vector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Root at the origin, unit upper and lower bones along x, bent by `bend`
// about z at the mid joint, no effector offset.
struct TwoBoneIKChain
{
    PosQuat e[4];
    explicit TwoBoneIKChain(float bend = 0.3f, Vector3 lower = {1.0f, 0.0f, 0.0f})
    {
        e[0] = {{}, Quat::identity()};
        e[1] = {{1.0f, 0.0f, 0.0f}, axisAngleTwoBoneIK({0.0f, 0.0f, 1.0f}, bend)};
        e[2] = {lower, Quat::identity()};
        e[3] = {{}, Quat::identity()};
    }
    Vector3 mid() const { return e[0].t + e[0].q.rotateVector(e[1].t); }
    Vector3 end() const { return mid() + (e[0].q * e[1].q).rotateVector(e[2].t); }
    Vector3 upperDirection() const { return e[0].q.rotateVector({1.0f, 0.0f, 0.0f}); }
    Vector3 lowerDirection() const { return (e[0].q * e[1].q).rotateVector({1.0f, 0.0f, 0.0f}); }
};

void expectNearTwoBoneIK(const Vector3& a, const Vector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

bool finite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

PosQuat at(const Vector3& t)
{
    return {t, Quat::identity()};
}

TEST(TwoBoneIK, ReachEquationRoots)
{
    // Unit bones, target at sqrt 2: the hinge turns a quarter either way.
    float t1 = 0.0f;
    float t2 = 0.0f;
    ASSERT_EQ(TB::solveHingeRotation({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, std::sqrt(2.0f), 1.0f,
                                     t1, t2, nullptr),
              1);
    EXPECT_NEAR(std::fabs(t1), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(t2), 1.0f, 1e-5f);
    EXPECT_NEAR(t1 + t2, 0.0f, 1e-5f);
    // A lower bone of 1e-4 or less: nothing.
    EXPECT_EQ(TB::solveHingeRotation({0.0f, 0.0f, 1.0f}, {1e-4f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 1.0f, 1.0f, t1, t2,
                                     nullptr),
              0);
}

TEST(TwoBoneIK, ReachableTargetsAreMet)
{
    const Vector3 targets[] = {{1.0f, 1.0f, 0.0f}, {0.5f, 1.2f, 0.3f}, {-0.4f, 0.2f, 1.1f}, {0.2f, 0.1f, 0.0f}};
    for (const Vector3& target : targets)
    {
        TwoBoneIKChain chain;
        TB::Params params;
        TB::solve(params, chain.e, at(target), nullptr);
        expectNearTwoBoneIK(chain.end(), target, 1e-4f, "end on target");
        EXPECT_NEAR((chain.mid() - chain.e[0].t).magnitude(), 1.0f, 1e-5f); // rigid bones
    }
}

TEST(TwoBoneIK, OutOfReachStraightensTowardsTheTarget)
{
    struct Case
    {
        float fraction;
        Vector3 target;
    } cases[] = {{0.9f, {5.0f, 0.0f, 0.0f}}, {1.0f, {3.0f, 1.0f, -1.0f}}, {0.9f, {0.0f, -4.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        TwoBoneIKChain chain;
        TB::Params params;
        params.maxReachFraction = c.fraction;
        TB::solve(params, chain.e, at(c.target), nullptr);
        const Vector3 direction = c.target * (1.0f / c.target.magnitude());
        // Reach 0.9 with unit bones: the end stops at 1.8.
        expectNearTwoBoneIK(chain.end(), direction * (2.0f * c.fraction), 1e-4f, "end on the target line");
        if (c.fraction == 1.0f)
            expectNearTwoBoneIK(chain.mid(), direction, 5e-4f, "straight chain");
    }
}

TEST(TwoBoneIK, MinimumBendHoldsWithHingeLimits)
{
    struct Case
    {
        float tanHalf;
        float degrees;
    } cases[] = {{1.0f, 90.0f}, {0.26794919f, 30.0f}};
    for (const Case& c : cases)
    {
        TwoBoneIKChain chain;
        TB::Params params;
        params.useHingeLimits = true;
        params.minBendTanHalfAngle = c.tanHalf;
        TB::solve(params, chain.e, at({5.0f, 0.0f, 0.0f}), nullptr);
        const Vector3 u = chain.upperDirection();
        const Vector3 l = chain.lowerDirection();
        EXPECT_NEAR(std::acos(std::fmin(1.0f, u.dot(l))) * 180.0f / kPi, c.degrees, 1e-2f) << c.tanHalf;
        // Bent the positive way about the hinge.
        const Vector3 hinge = chain.e[0].q.rotateVector({0.0f, 0.0f, 1.0f});
        EXPECT_GT(u.cross(l).dot(hinge), 0.0f);
        // Pointing at the target, falling short of it.
        const Vector3 end = chain.end();
        EXPECT_NEAR(end.y, 0.0f, 1e-4f);
        EXPECT_LT(end.x, 2.0f);
    }
}

TEST(TwoBoneIK, HingeFadeAppliesHalfTheTurn)
{
    auto midAngle = [](float fadeRange) {
        TwoBoneIKChain chain(0.0f);
        TB::Params params;
        params.hingeFadeRange = fadeRange;
        TB::solvePosition(params, chain.e, at({1.0f, 0.5f, 0.0f}), nullptr);
        const Quat& q = chain.e[1].q;
        return 2.0f * std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), q.w);
    };
    const float full = midAngle(0.0f);
    ASSERT_GT(full, 0.5f);
    // Both bones across the hinge: w = 1 x 1 / 2.
    EXPECT_NEAR(midAngle(2.0f), 0.5f * full, 2e-3f);
    // A range of 1 or less fades nothing here.
    EXPECT_NEAR(midAngle(1.0f), full, 1e-4f);
}

TEST(TwoBoneIK, SwivelAngleTurnsTheMidJointAboutTheTargetLine)
{
    const Vector3 target{1.2f, 0.0f, 0.0f};
    TwoBoneIKChain plain;
    TB::Params params;
    TB::solve(params, plain.e, at(target), nullptr);
    TwoBoneIKChain swivelled;
    params.swivelAngle = kPi / 2.0f;
    TB::solve(params, swivelled.e, at(target), nullptr);
    const Vector3 expectedMid = axisAngleTwoBoneIK({1.0f, 0.0f, 0.0f}, kPi / 2.0f).rotateVector(plain.mid());
    expectNearTwoBoneIK(swivelled.mid(), expectedMid, 1e-4f, "a right-handed quarter turn");
    expectNearTwoBoneIK(swivelled.end(), plain.end(), 1e-4f, "end unchanged");
    EXPECT_GT(std::fabs(plain.mid().y), 0.5f); // the fixture is bent
}

TEST(TwoBoneIK, FlippedHingeAxisGivesTheSameSolutionWithoutLimits)
{
    TwoBoneIKChain a;
    TwoBoneIKChain b;
    TB::Params params;
    TB::solve(params, a.e, at({0.9f, 0.9f, 0.2f}), nullptr);
    params.hingeAxis = {0.0f, 0.0f, -1.0f};
    TB::solve(params, b.e, at({0.9f, 0.9f, 0.2f}), nullptr);
    expectNearTwoBoneIK(a.mid(), b.mid(), 1e-4f, "mid");
    expectNearTwoBoneIK(a.end(), b.end(), 1e-4f, "end");
}

TEST(TwoBoneIK, DegenerateLowerBonesLeaveTheMidJoint)
{
    struct Case
    {
        const char* name;
        Vector3 lower;
    } cases[] = {{"along the hinge axis", {0.0f, 0.0f, 1.0f}}, {"shorter than 1e-4", {5e-5f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        TwoBoneIKChain chain(0.3f, c.lower);
        const Quat midBefore = chain.e[1].q;
        TB::Params params;
        params.useHingeLimits = true;
        params.hingeFadeRange = 0.5f;
        TB::solve(params, chain.e, at({0.5f, 1.0f, 0.2f}), nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(finite(chain.e[i].q)) << c.name;
        EXPECT_EQ(chain.e[1].q.x, midBefore.x) << c.name;
        EXPECT_EQ(chain.e[1].q.z, midBefore.z) << c.name;
        EXPECT_EQ(chain.e[1].q.w, midBefore.w) << c.name;
        // Only the root turned: the end now points at the target.
        const Vector3 end = chain.end();
        const Vector3 target{0.5f, 1.0f, 0.2f};
        EXPECT_NEAR(end.dot(target) / (end.magnitude() * target.magnitude()), 1.0f, 1e-5f) << c.name;
    }
}

TEST(TwoBoneIK, EffectorMeetsTheTargetWithItsOrientation)
{
    TwoBoneIKChain chain;
    chain.e[3] = {{0.2f, 0.1f, 0.0f}, axisAngleTwoBoneIK({0.0f, 1.0f, 0.0f}, 0.4f)};
    PosQuat target{{0.7f, 1.1f, 0.4f}, axisAngleTwoBoneIK({0.6f, 0.0f, 0.8f}, 1.1f)};
    TB::Params params;
    params.endEffectorOrientationWeight = 1.0f;
    TB::solve(params, chain.e, target, nullptr);
    PosQuat world = chain.e[0];
    for (int i = 1; i < 4; ++i)
        world = QMRU::GeomUtils::compose(world, chain.e[i]);
    expectNearTwoBoneIK(world.t, target.t, 1e-4f, "effector position");
    EXPECT_NEAR(std::fabs(world.q.dot(target.q)), 1.0f, 1e-4f);
}

// The part of v across the unit line d, normalised.
Vector3 across(const Vector3& v, const Vector3& d)
{
    Vector3 p = v - d * v.dot(d);
    p.normalise();
    return p;
}

// Signed angle about the unit line d from a to b (both across d).
float angleAbout(const Vector3& a, const Vector3& b, const Vector3& d)
{
    return std::atan2(a.cross(b).dot(d), a.dot(b));
}

TEST(TwoBoneIK, PoleAlignmentSwivelsThePoleAxisTowardsThePoleTarget)
{
    // Target along x: the chain may swivel about x. The root's y axis is
    // the pole axis; the pole target is the chain frame's z.
    const Vector3 target{1.2f, 0.0f, 0.0f};
    const Vector3 line{1.0f, 0.0f, 0.0f};
    TwoBoneIKChain plain;
    TB::Params params;
    params.poleAxis = {0.0f, 1.0f, 0.0f};
    params.poleTarget = {0.0f, 0.0f, 1.0f};
    TB::solve(params, plain.e, at(target), nullptr);
    const Vector3 plainPole = across(plain.e[0].q.rotateVector(params.poleAxis), line);
    const float fullTurn = angleAbout(plainPole, params.poleTarget, line);
    ASSERT_GT(std::fabs(fullTurn), 0.5f) << "the fixture's pole starts well away from its target";

    struct Case
    {
        float weight;
        float fraction; // of the full turn expected
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        TwoBoneIKChain aligned;
        params.usePoleAlignment = true;
        params.poleWeight = c.weight;
        TB::solve(params, aligned.e, at(target), nullptr);
        const Vector3 pole = across(aligned.e[0].q.rotateVector(params.poleAxis), line);
        // The quick slerp's blend is within a few thousandths of a radian.
        EXPECT_NEAR(angleAbout(plainPole, pole, line), c.fraction * fullTurn, 5e-3f);
        // A swivel about the target line: the end stays on the target, the
        // bend stays what it was.
        expectNearTwoBoneIK(aligned.end(), target, 1e-4f, "end on target");
        EXPECT_NEAR((aligned.mid() - target).magnitude(), (plain.mid() - target).magnitude(), 1e-4f);
    }
}

TEST(TwoBoneIK, EndEffectorAxisFollowsTheTargetAxis)
{
    // The end joint's y axis is to follow the target's z axis, the target
    // itself turned about an oblique axis.
    const PosQuat target{{0.8f, 0.9f, 0.3f}, axisAngleTwoBoneIK({0.0f, 0.6f, 0.8f}, 0.9f)};
    TB::Params params;
    params.useEndEffectorAxis = true;
    params.endEffectorAxis = {0.0f, 1.0f, 0.0f};
    params.targetAxis = {0.0f, 0.0f, 1.0f};
    params.endEffectorOrientationWeight = 0.0f;
    const Vector3 wanted = target.q.rotateVector(params.targetAxis);
    Vector3 line = target.t;
    line.normalise();

    // The position stage swivels the chain so that the end's axis and the
    // target's axis look the same way across the root-to-target line.
    TwoBoneIKChain swivelled;
    TB::solvePosition(params, swivelled.e, target, nullptr);
    const Quat w2 = swivelled.e[0].q * swivelled.e[1].q * swivelled.e[2].q;
    const Vector3 endAxis = w2.rotateVector(params.endEffectorAxis);
    EXPECT_NEAR(angleAbout(across(endAxis, line), across(wanted, line), line), 0.0f, 1e-3f);
    expectNearTwoBoneIK(swivelled.end(), target.t, 1e-4f, "end on target after the swivel");

    // The full solve then turns the end joint so the axes coincide.
    TwoBoneIKChain solved;
    TB::solve(params, solved.e, target, nullptr);
    const Quat world = solved.e[0].q * solved.e[1].q * solved.e[2].q;
    expectNearTwoBoneIK(world.rotateVector(params.endEffectorAxis), wanted, 1e-3f, "end axis along the target axis");
    expectNearTwoBoneIK(solved.end(), target.t, 1e-4f, "end on target");

    // Without the option neither step acts: the axes stay apart.
    TwoBoneIKChain plain;
    params.useEndEffectorAxis = false;
    TB::solve(params, plain.e, target, nullptr);
    const Quat plainWorld = plain.e[0].q * plain.e[1].q * plain.e[2].q;
    EXPECT_LT(plainWorld.rotateVector(params.endEffectorAxis).dot(wanted), 0.99f);
}

TEST(TwoBoneIK, SwivelOrientationWeightRemovesTheEndTwistAboutTheTargetLine)
{
    // The target orientation is the plain solution's end orientation turned
    // a third of a turn about the root-to-target line: the swivel at weight
    // 1 takes that twist out, at 0.5 about half of it.
    const Vector3 target{0.9f, 0.8f, 0.2f};
    Vector3 line = target;
    line.normalise();
    TB::Params params;
    TwoBoneIKChain plain;
    TB::solvePosition(params, plain.e, at(target), nullptr);
    const Quat plainEnd = plain.e[0].q * plain.e[1].q * plain.e[2].q;
    const float turn = 2.0f * kPi / 3.0f;
    const PosQuat turned{target, axisAngleTwoBoneIK(line, turn) * plainEnd};
    auto twistLeft = [&](float weight) {
        TwoBoneIKChain chain;
        TB::Params p = params;
        p.swivelOrientationWeight = weight;
        TB::solvePosition(p, chain.e, turned, nullptr);
        EXPECT_NEAR((chain.end() - target).magnitude(), 0.0f, 1e-4f) << weight;
        const Quat end = chain.e[0].q * chain.e[1].q * chain.e[2].q;
        const Quat e = turned.q * end.conjugate();
        // The twist angle about the line of the remaining error.
        return 2.0f * std::atan2(Vector3(e.x, e.y, e.z).dot(line), e.w);
    };
    EXPECT_NEAR(twistLeft(0.0f), turn, 1e-3f);
    EXPECT_NEAR(twistLeft(1.0f), 0.0f, 1e-3f);
    const float half = twistLeft(0.5f);
    EXPECT_GT(half, 0.3f * turn);
    EXPECT_LT(half, 0.7f * turn);
}

TEST(TwoBoneIK, DebugLines)
{
    auto draw = std::make_unique<QMRU::GeomUtils::DebugDraw>();
    draw->offset = {};
    draw->rotation = Quat::identity();
    TwoBoneIKChain chain;
    TB::Params params;
    TB::solve(params, chain.e, at({1.0f, 1.0f, 0.0f}), draw.get());
    EXPECT_EQ(draw->numLines, 4u + 3u); // the chain, then the cross
    expectNearTwoBoneIK(draw->lineEnds[2], chain.end(), 1e-5f, "third line ends at the end joint");

    draw->numLines = 0;
    TB::solvePosition(params, chain.e, at({1.0f, 1.0f, 0.0f}), draw.get());
    EXPECT_EQ(draw->numLines, 3u + 3u);

    // The hybrid IK's angle query draws two circles of 50 chords.
    draw->numLines = 0;
    float a1 = 0.0f;
    float a2 = 0.0f;
    ASSERT_EQ(TB::solveHingeAngles({0.0f, 0.0f, 1.0f}, chain.e, {1.0f, 1.0f, 0.0f}, a1, a2, 1.0f, draw.get()), 1);
    EXPECT_GT(draw->numLines, 100u);
    // The two hinge angles of unit bones for a target at sqrt 2 from a
    // chain bent by 0.3: the bend becomes a quarter turn either way.
    TwoBoneIKChain fresh;
    ASSERT_EQ(TB::solveHingeAngles({0.0f, 0.0f, 1.0f}, fresh.e, {1.0f, 1.0f, 0.0f}, a1, a2, 1.0f, nullptr), 1);
    const float smaller = std::fabs(a1) < std::fabs(a2) ? a1 : a2;
    const float larger = std::fabs(a1) < std::fabs(a2) ? a2 : a1;
    EXPECT_NEAR(smaller, kPi / 2.0f - 0.3f, 1e-4f);
    EXPECT_NEAR(larger, -kPi / 2.0f - 0.3f, 1e-4f);
}

} // namespace
