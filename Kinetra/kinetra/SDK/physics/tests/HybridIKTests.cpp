#include "QMRU/HybridIK.h"

#include "QMRU/DebugDraw.h"
#include "QMRU/IKRecords.h"
#include "QMRU/JointLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using QMP::Quat;
using QMP::Vector3;
using QMRU::IKJointParams;
using QMRU::GeomUtils::PosQuat;
namespace HybridIK = QMRU::HybridIK;

constexpr float kDegrees = 57.29578f;

Quat aboutZ(float degrees)
{
    const float h = degrees / kDegrees * 0.5f;
    return {0.0f, 0.0f, std::sin(h), std::cos(h)};
}

Quat aboutYHybridIK(float degrees)
{
    const float h = degrees / kDegrees * 0.5f;
    return {0.0f, std::sin(h), 0.0f, std::cos(h)};
}

float angleOfHybridIK(const Quat& q)
{
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))) * kDegrees;
}

float distance(const Vector3& a, const Vector3& b)
{
    return (a - b).magnitude();
}

// A chain of `count` entries along x: entry 0 at the origin, each further
// entry `length` beyond the previous; the last entry is the end effector. The
// records take the defaults; the header too, with the pointing goal x -> x.
struct Chain
{
    explicit Chain(uint32_t count, float length = 1.0f) : joints(count), records(count), indices(count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            joints[i] = {{i == 0 ? 0.0f : length, 0.0f, 0.0f}, Quat::identity()};
            indices[i] = i;
        }
        params.joints = records.data();
        params.init(count);
        params.flagByte = 0;
        params.effectorPointingAxis = {1.0f, 0.0f, 0.0f};
        params.targetPointingDirection = {1.0f, 0.0f, 0.0f};
    }

    PosQuat solve(const PosQuat& target, const PosQuat* root = nullptr, QMRU::GeomUtils::DebugDraw* draw = nullptr)
    {
        PosQuat out;
        HybridIK::solve(params, joints.data(), indices.data(), static_cast<uint32_t>(indices.size()), target, out,
                        root, draw);
        return out;
    }

    // The end effector by forward kinematics.
    PosQuat end(const PosQuat* root = nullptr) const
    {
        PosQuat at = root ? *root : PosQuat{{}, Quat::identity()};
        for (uint32_t index : indices)
            at = QMRU::GeomUtils::compose(at, joints[index]);
        return at;
    }

    std::vector<PosQuat> joints;
    std::vector<IKJointParams> records;
    std::vector<uint32_t> indices;
    HybridIK::Params params{};
};

// --- Pass order ------------------------------------------------------------

// The chain positions of the joint updates, read back from the frames each
// update draws (three lines from the joint's pivot). Joint 0 pivots at the
// origin, joint 1 at distance 1; joint 2 (the end effector) elsewhere.
std::vector<int> updatesOf(const QMRU::GeomUtils::DebugDraw& draw, uint32_t finalLines)
{
    std::vector<int> order;
    const uint32_t first = 6; // the target's cross and frame
    for (uint32_t line = first; line + 3 <= draw.numLines - finalLines; line += 3)
    {
        const float r = draw.lineStarts[line].magnitude();
        order.push_back(r < 1e-4f ? 0 : (std::fabs(r - 1.0f) < 1e-4f ? 1 : 2));
    }
    return order;
}

struct OrderCase
{
    const char* name;
    uint8_t rootFirst;
    uint8_t oneDirection;
    std::vector<std::vector<int>> passes; // repeated to make the whole order
    int repeats;
    std::vector<int> head; // updates before the repeats
    std::vector<int> tail; // updates after them
    uint32_t activePasses;
};

TEST(HybridIK, PassOrderAndCountWithoutEarlyExit)
{
    const std::vector<int> backward{2, 1, 0};
    const std::vector<int> forward{0, 1, 2};
    const OrderCase cases[] = {
        // Ten iterations, neither option: a backward pass, nine times forward
        // then backward, a final forward pass: 20 passes.
        {"neither", 0, 0, {forward, backward}, 9, backward, forward, 20},
        {"root first", 1, 0, {forward, backward}, 10, {}, {}, 20},
        {"one direction", 0, 1, {backward}, 10, {}, {}, 10},
        {"both", 1, 1, {forward}, 10, {}, {}, 10},
    };
    for (const OrderCase& c : cases)
    {
        Chain chain(3);
        chain.params.optionA = c.rootFirst;
        chain.params.optionB = c.oneDirection;
        auto draw = std::make_unique<QMRU::GeomUtils::DebugDraw>();
        draw->offset = {};
        draw->rotation = Quat::identity();
        // Reached within the first passes: every later pass still runs.
        chain.solve({{1.5f, 0.5f, 0.0f}, Quat::identity()}, nullptr, draw.get());
        std::vector<int> expected = c.head;
        for (int i = 0; i < c.repeats; ++i)
            for (const auto& pass : c.passes)
                expected.insert(expected.end(), pass.begin(), pass.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        ASSERT_LT(draw->numLines, QMRU::GeomUtils::DebugDraw::kMaxLines) << c.name;
        EXPECT_EQ(updatesOf(*draw, 3), expected) << c.name;
        EXPECT_EQ(expected.size(), 3u * c.activePasses) << c.name;
    }
}

// --- Reaching ---------------------------------------------------------------

TEST(HybridIK, PlanarChainReachesAReachableTarget)
{
    Chain chain(4); // three joints and the end effector, reach 3
    const PosQuat target{{1.5f, 1.5f, 0.0f}, Quat::identity()};
    const PosQuat out = chain.solve(target);
    EXPECT_LT(distance(out.t, target.t), 1e-3f);
    // Everything stays in the plane of the chain and the target.
    for (const PosQuat& joint : chain.joints)
    {
        EXPECT_NEAR(joint.q.x, 0.0f, 1e-5f);
        EXPECT_NEAR(joint.q.y, 0.0f, 1e-5f);
    }
    // The last entry sits on the end effector: no step turns it.
    EXPECT_EQ(chain.joints[3].q.z, 0.0f);
    EXPECT_EQ(chain.joints[3].q.w, 1.0f);
    // The answer is the chain's own end effector, w cleared.
    const PosQuat fk = chain.end();
    EXPECT_LT(distance(out.t, fk.t), 1e-5f);
    EXPECT_NEAR(std::fabs(out.q.dot(fk.q)), 1.0f, 1e-5f);
    EXPECT_EQ(out.t.w, 0.0f);
}

TEST(HybridIK, SkippedJointsNeverChangeButTheFramesMovePastThem)
{
    struct Case
    {
        const char* name;
        float weight;
        uint8_t enabled;
    };
    for (const Case& c : {Case{"weight 0", 0.0f, 1}, Case{"not enabled", 1.0f, 0}})
    {
        Chain chain(4);
        chain.joints[1].q = aboutZ(10.0f);
        chain.records[1].weight = c.weight;
        chain.records[1].byteH = c.enabled;
        const Quat before = chain.joints[1].q;
        const PosQuat target{{1.5f, 1.8f, 0.0f}, Quat::identity()};
        const PosQuat out = chain.solve(target);
        EXPECT_EQ(chain.joints[1].q.x, before.x) << c.name;
        EXPECT_EQ(chain.joints[1].q.z, before.z) << c.name;
        EXPECT_EQ(chain.joints[1].q.w, before.w) << c.name;
        // Joints 0 and 2 still reach it around the fixed one.
        EXPECT_LT(distance(out.t, target.t), 1e-3f) << c.name;
    }
}

TEST(HybridIK, AnOppositeTargetIsSoftenedNotFlipped)
{
    IKJointParams joint;
    joint.setDefaults();
    HybridIK::IKSolverData data{};
    data.endEffector = {{1.0f, 0.0f, 0.0f}, Quat::identity()};
    data.initialRotation = Quat::identity();

    Quat out;
    data.target = {{-1.0f, 0.0f, 0.0f}, Quat::identity()};
    ASSERT_TRUE(HybridIK::forRotationToTarget(joint, Quat::identity(), out, data));
    EXPECT_NEAR(angleOfHybridIK(out), 0.0f, 1e-3f);

    // 174.3 degrees away: the shortest turn is faded by |cos + 1| / 0.2 =
    // 0.025 to about 2.9 degrees, still the right way round.
    data.target = {{-1.0f, 0.1f, 0.0f}, Quat::identity()};
    ASSERT_TRUE(HybridIK::forRotationToTarget(joint, Quat::identity(), out, data));
    EXPECT_NEAR(angleOfHybridIK(out), 2.93f, 0.05f);
    EXPECT_GT(out.z * out.w, 0.0f);

    // A hinge about z turning to the exact opposite: also no turn.
    joint.isHinge = 1;
    joint.hingeAxis = {0.0f, 0.0f, 1.0f};
    data.target = {{-1.0f, 0.0f, 0.0f}, Quat::identity()};
    ASSERT_TRUE(HybridIK::forRotationToTarget(joint, Quat::identity(), out, data));
    EXPECT_NEAR(angleOfHybridIK(out), 0.0f, 1e-3f);

    // An end effector at the pivot gives no direction: nothing written.
    data.endEffector.t = {1e-5f, 0.0f, 0.0f};
    out = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_FALSE(HybridIK::forRotationToTarget(joint, Quat::identity(), out, data));
    EXPECT_EQ(out.w, 4.0f);

    // The whole solve on a straight chain facing away from its target.
    Chain chain(3);
    const PosQuat solved = chain.solve({{-2.0f, 0.0f, 0.0f}, Quat::identity()});
    EXPECT_TRUE(std::isfinite(solved.t.x) && std::isfinite(solved.q.w));
}

TEST(HybridIK, OvershootAndPreferredRotationBlend)
{
    IKJointParams joint;
    joint.setDefaults();
    HybridIK::IKSolverData data{};
    data.initialRotation = Quat::identity();
    data.endEffector = {{1.0f, 0.0f, 0.0f}, Quat::identity()};
    data.target = {{0.0f, 3.0f, 0.0f}, Quat::identity()};

    // No preferred rotation (w 2): the two forms agree, whatever overshoot.
    Quat plain;
    Quat blended;
    ASSERT_TRUE(HybridIK::forRotationToTarget(joint, Quat::identity(), plain, data));
    ASSERT_TRUE(HybridIK::forRotationToTarget(joint, Quat::identity(), blended, 0.5f, data));
    EXPECT_NEAR(plain.dot(blended), 1.0f, 1e-6f);
    EXPECT_NEAR(angleOfHybridIK(plain), 90.0f, 1e-3f);

    // With one, out of reach (3 > 1): 1.5 (0, 0, s, s) - 0.5 (0, 0, 0, 1)
    // normalised = (0, 0, 0.88409, 0.46732), beyond the quarter turn.
    joint.limitCentre[3] = 1.0f;
    ASSERT_TRUE(HybridIK::forRotationToTarget(joint, Quat::identity(), blended, 0.5f, data));
    EXPECT_NEAR(blended.z, 0.8840862f, 1e-5f);
    EXPECT_NEAR(blended.w, 0.4673239f, 1e-5f);

    // Within reach (ratio 0.5, straight ahead): leans towards the preferred
    // rotation, 30 degrees about z, by (1 - 0.5)^2 1^2 = 0.25:
    // 0.75 (0, 0, 0, 1) + 0.25 (0, 0, 0.25882, 0.96593) normalised.
    const Quat preferred = aboutZ(30.0f);
    joint.limitCentre[0] = preferred.x;
    joint.limitCentre[1] = preferred.y;
    joint.limitCentre[2] = preferred.z;
    joint.limitCentre[3] = preferred.w;
    data.endEffector.t = {2.0f, 0.0f, 0.0f};
    data.target.t = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(HybridIK::forRotationToTarget(joint, Quat::identity(), blended, 0.0f, data));
    EXPECT_NEAR(blended.z, 0.0651222f, 1e-5f);
    EXPECT_NEAR(blended.w, 0.9978773f, 1e-5f);
}

// --- Weighting and limits ---------------------------------------------------

TEST(HybridIK, WeightAndClamp)
{
    IKJointParams joint;
    joint.setDefaults();

    // Weight 0.5, no limits: half-way, 45 degrees of the 90.
    joint.weight = 0.5f;
    Quat q = aboutZ(90.0f);
    EXPECT_EQ(HybridIK::weightAndClamp(joint, Quat::identity(), q, true), 0u);
    EXPECT_NEAR(q.z, 0.3826834f, 2e-4f);
    EXPECT_NEAR(q.w, 0.9238795f, 2e-4f);
    // The weight is not applied when not asked for.
    q = aboutZ(90.0f);
    HybridIK::weightAndClamp(joint, Quat::identity(), q, false);
    EXPECT_NEAR(angleOfHybridIK(q), 90.0f, 1e-3f);

    // The half-turn guard: 170 degrees about y within limits that allow it:
    // w = cos 85 = 0.08716 < 0.2, so q is scaled by 0.4358 and the identity
    // added with the remaining 0.5642: normalised (0, 0.58478, 0, 0.81119),
    // 71.57 degrees.
    joint.weight = 1.0f;
    joint.limitsEnabled = 1;
    q = aboutYHybridIK(170.0f);
    EXPECT_EQ(HybridIK::weightAndClamp(joint, Quat::identity(), q, true), HybridIK::kClampedHalfTurn);
    EXPECT_NEAR(q.y, 0.5847793f, 1e-5f);
    EXPECT_NEAR(q.w, 0.8111924f, 1e-5f);

    // A swing beyond its limit is clamped onto it: swing 0.1 is
    // tan(a / 4) = 0.1, a = 22.84 degrees.
    joint.limits.swingLimit1 = 0.1f;
    joint.limits.swingLimit2 = 0.1f;
    q = aboutYHybridIK(60.0f);
    EXPECT_EQ(HybridIK::weightAndClamp(joint, Quat::identity(), q, true), HybridIK::kClampedSwing);
    EXPECT_NEAR(angleOfHybridIK(q), 4.0f * std::atan(0.1f) * kDegrees, 1e-3f);

    // Limits not applied: untouched.
    joint.useLimits = 0;
    q = aboutYHybridIK(60.0f);
    EXPECT_EQ(HybridIK::weightAndClamp(joint, Quat::identity(), q, true), 0u);
    EXPECT_NEAR(angleOfHybridIK(q), 60.0f, 1e-3f);

    // Soft limits only: stopped part-way where the accumulated violation
    // reaches the budget, past the hard limit but short of the request.
    joint.byteC = 1;
    joint.scalarE = 5.0f;
    q = aboutYHybridIK(60.0f);
    EXPECT_EQ(HybridIK::weightAndClamp(joint, Quat::identity(), q, true), HybridIK::kClampedSoft);
    EXPECT_GT(angleOfHybridIK(q), 22.9f);
    EXPECT_LT(angleOfHybridIK(q), 59.0f);
}

TEST(HybridIK, LimitsHoldOnEveryJointAfterTheSolve)
{
    struct Case
    {
        const char* name;
        uint8_t soft;
        uint8_t limitAware;
    };
    for (const Case& c : {Case{"hard", 0, 0}, Case{"soft and hard", 1, 0}, Case{"limit-aware", 0, 1}})
    {
        Chain chain(4);
        for (uint32_t i = 0; i < 3; ++i)
        {
            IKJointParams& r = chain.records[i];
            r.limitsEnabled = 1;
            r.byteC = c.soft;
            r.byteM = c.limitAware;
            r.limits.lowerTwist = -0.1f;
            r.limits.upperTwist = 0.1f;
            r.limits.swingLimit1 = 0.2f; // about 45 degrees
            r.limits.swingLimit2 = 0.15f;
            r.limits.frame = aboutYHybridIK(10.0f * static_cast<float>(i));
        }
        // Behind and above: more than the limits allow.
        chain.solve({{-1.0f, 1.0f, 0.5f}, Quat::identity()});
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(QMRU::isViolated(chain.records[i], chain.joints[i].q, 1.001f), 0u) << c.name << " joint " << i;
            EXPECT_NEAR(chain.joints[i].q.magnitudeSquared(), 1.0f, 1e-5f);
        }
    }
}

TEST(HybridIK, AHingeJointKeepsZeroSwing)
{
    for (uint8_t soft : {0, 1})
    {
        Chain chain(3);
        IKJointParams& r = chain.records[0];
        r.limitsEnabled = 1;
        r.useLimits = soft ? 0 : 1;
        r.byteC = soft;
        r.scalarE = 1e6f; // the soft limits never stop it: only the hinge rule acts
        r.limits.swingLimit1 = 0.0f;
        r.limits.swingLimit2 = 0.0f;
        r.limits.frame = aboutZ(90.0f); // twist about the parent's y axis
        chain.solve({{0.5f, 1.0f, 1.0f}, Quat::identity()});
        const Quat local = r.limits.frame.conjugate() * chain.joints[0].q * r.limits.offset;
        const QMRU::JointLimits::TwistSwing p = QMRU::JointLimits::decompose(local);
        EXPECT_NEAR(p.swing1, 0.0f, 1e-6f) << int(soft);
        EXPECT_NEAR(p.swing2, 0.0f, 1e-6f) << int(soft);
        EXPECT_GT(std::fabs(p.twist), 0.05f) << int(soft); // it did turn about the hinge
    }
}

TEST(HybridIK, TheLastTwoJointsIgnoreTheLimitAwareFlag)
{
    // One forward pass over four entries with every joint at weight 0.5 and
    // wide limits. The limit-aware flag changes only joints before the last
    // two (there it replaces the weighting by the limit search); on the last
    // two the result is bit for bit the same.
    auto run = [](int limitAwareJoint) {
        Chain chain(4);
        chain.params.optionA = 1;
        chain.params.optionB = 1;
        chain.params.iterationCount = 1;
        for (IKJointParams& r : chain.records)
        {
            r.weight = 0.5f;
            r.limitsEnabled = 1;
        }
        if (limitAwareJoint >= 0)
            chain.records[limitAwareJoint].byteM = 1;
        chain.solve({{1.0f, 1.5f, 0.5f}, Quat::identity()});
        return chain.joints;
    };
    const std::vector<PosQuat> reference = run(-1);
    for (int j : {2, 3})
    {
        const std::vector<PosQuat> joints = run(j);
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(joints[i].q.x, reference[i].q.x) << j;
            EXPECT_EQ(joints[i].q.y, reference[i].q.y) << j;
            EXPECT_EQ(joints[i].q.z, reference[i].q.z) << j;
            EXPECT_EQ(joints[i].q.w, reference[i].q.w) << j;
        }
    }
    // On joint 1 it takes the whole turn instead of half of it.
    const std::vector<PosQuat> aware = run(1);
    EXPECT_GT(angleOfHybridIK(aware[1].q), 1.5f * angleOfHybridIK(reference[1].q));
}

// --- Chains placed elsewhere --------------------------------------------------

TEST(HybridIK, AChainWhoseFirstIndexIsNotZeroWritesItsEndThroughThatJoint)
{
    // Five transforms; the chain is 2 -> 3 -> 4 under a root transform. Record
    // 0 is far away and turned: it must play no part.
    Chain chain(5);
    chain.joints[0] = {{5.0f, 5.0f, 5.0f}, aboutZ(90.0f)};
    chain.joints[1] = {{-3.0f, 0.0f, 0.0f}, aboutYHybridIK(40.0f)};
    chain.joints[2] = {{0.5f, 0.0f, 0.0f}, aboutYHybridIK(20.0f)};
    chain.indices = {2, 3, 4};
    const PosQuat root{{0.0f, 1.0f, 0.0f}, aboutZ(30.0f)};
    const PosQuat j0 = chain.joints[0];
    const PosQuat j1 = chain.joints[1];

    const PosQuat target{{0.8f, 2.6f, 0.3f}, Quat::identity()};
    const PosQuat out = chain.solve(target, &root);

    const PosQuat fk = chain.end(&root);
    EXPECT_LT(distance(out.t, fk.t), 1e-5f);
    EXPECT_NEAR(std::fabs(out.q.dot(fk.q)), 1.0f, 1e-5f);
    EXPECT_LT(distance(out.t, target.t), 1e-3f);
    EXPECT_EQ(chain.joints[0].q.z, j0.q.z);
    EXPECT_EQ(chain.joints[1].q.y, j1.q.y);

    // Ending on a backward pass (root first) gives the same.
    chain.params.optionA = 1;
    const PosQuat outBackward = chain.solve(target, &root);
    const PosQuat fkBackward = chain.end(&root);
    EXPECT_LT(distance(outBackward.t, fkBackward.t), 1e-5f);
    EXPECT_NEAR(std::fabs(outBackward.q.dot(fkBackward.q)), 1.0f, 1e-5f);
}

// --- Steps --------------------------------------------------------------------

TEST(HybridIK, BiasStepPullsTowardsTheBiasOrientation)
{
    struct Case
    {
        float strength;
        float expectedDegrees;
    };
    // Strengths clamp to [0, 1]; negative and NaN give none.
    const Case cases[] = {{0.5f, 45.0f}, {1.0f, 90.0f}, {3.0f, 90.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const Case& c : cases)
    {
        Chain chain(2);
        chain.params.controlFlags = HybridIK::kStepBiasSub0;
        chain.params.optionA = 1;
        chain.params.optionB = 1;
        chain.params.iterationCount = 1;
        chain.params.scalarD = c.strength;
        chain.records[0].jointScalars[3] = 1.0f; // the joint's bias factor (0 by default)
        chain.records[0].referenceOrientation = aboutZ(90.0f);
        chain.solve({{0.0f, 1.0f, 0.0f}, Quat::identity()});
        EXPECT_NEAR(angleOfHybridIK(chain.joints[0].q), c.expectedDegrees, 0.05f) << c.strength;
        if (c.expectedDegrees > 0.0f)
        {
            EXPECT_GT(chain.joints[0].q.z * chain.joints[0].q.w, 0.0f);
        }
    }
}

TEST(HybridIK, PartnerJointBendsSoThatOnePassReaches)
{
    // Shoulder, elbow, end: one forward pass. The shoulder's partner, the
    // elbow, bends so that the end's distance from the shoulder is the
    // target's, and the shoulder then aims: the end is on the target at once.
    auto run = [](int32_t partner, float elbowLimit) {
        Chain chain(3);
        chain.joints[1].q = aboutZ(20.0f); // a bent elbow gives the bending plane
        chain.params.optionA = 1;
        chain.params.optionB = 1;
        chain.params.iterationCount = 1;
        chain.records[0].indexN = partner;
        if (elbowLimit > 0.0f)
        {
            chain.records[1].limitsEnabled = 1;
            chain.records[1].limits.swingLimit1 = elbowLimit;
            chain.records[1].limits.swingLimit2 = elbowLimit;
        }
        const PosQuat target{{0.2f, 1.0f, 0.0f}, Quat::identity()};
        const PosQuat out = chain.solve(target);
        return std::make_pair(distance(out.t, target.t), chain);
    };
    const auto [withPartner, bent] = run(1, 0.0f);
    const auto [without, plain] = run(-1, 0.0f);
    EXPECT_LT(withPartner, 1e-3f);
    EXPECT_GT(without, 0.1f);

    // An elbow limit of swing 0.3 (66.8 degrees) stops the bend short of the
    // 118.7 degrees needed; the partner stays within it and the end still gets
    // nearer than without a partner.
    const auto [limited, chain] = run(1, 0.3f);
    EXPECT_EQ(QMRU::isViolated(chain.records[1], chain.joints[1].q, 1.001f), 0u);
    EXPECT_LT(limited, without);
    EXPECT_GT(limited, 1e-2f);
}

// --- The header as the limb controllers fill it ------------------------------

// A limb: three joints and the end offset (taking no part), set up the way
// the limb IK fills the header: control bits 0, 3, 6 and 9, bit 2 when the
// position weight is below the pointing weight, the pointing goal enabled
// (flag byte 1), root first and one direction, overshoot 0.3, and the last
// joint running sub-step 0 only when position and a direction goal are on.
Chain limbChain(float positionWeight, float pointingWeight, float orientationWeight)
{
    Chain chain(4, 0.6f);
    chain.joints[3].t = {0.3f, 0.0f, 0.0f};
    chain.records[3].byteH = 0;
    HybridIK::Params& p = chain.params;
    p.iterationCount = 1;
    p.optionA = 1;
    p.optionB = 1;
    p.scalarC = 0.3f;
    p.flagByte = 1;
    p.positionWeight = positionWeight;
    p.pointingWeight = pointingWeight;
    p.orientationWeight = orientationWeight;
    p.controlFlags = HybridIK::kStepPositionSub1 | HybridIK::kStepPointingSub0 | HybridIK::kStepOrientationSub0 |
                     HybridIK::kStepBiasSub0;
    if (positionWeight < pointingWeight)
        p.controlFlags |= HybridIK::kStepPointingSub1;
    p.effectorPointingAxis = {1.0f, 0.0f, 0.0f};
    p.targetPointingDirection = {0.0f, 1.0f, 0.0f};
    chain.records[2].isEndEffector =
        (positionWeight > 0.0f && (pointingWeight > 0.0f || orientationWeight > 0.0f)) ? 1 : 0;
    return chain;
}

TEST(HybridIK, HeaderWeightsDriveTheStepsTheLimbExpects)
{
    // One joint, one update, both direction steps in sub-step 0: the weight
    // at the position of `pointingWeight` drives the pointing step, the one at
    // `orientationWeight` the orientation step.
    for (bool pointing : {true, false})
    {
        Chain chain(2);
        chain.joints[1].t = {0.0f, 0.0f, 0.0f};
        chain.params.optionA = 1;
        chain.params.optionB = 1;
        chain.params.iterationCount = 1;
        chain.params.flagByte = 1;
        chain.params.controlFlags = HybridIK::kStepPointingSub0 | HybridIK::kStepOrientationSub0;
        chain.params.pointingWeight = pointing ? 1.0f : 0.0f;
        chain.params.orientationWeight = pointing ? 0.0f : 1.0f;
        chain.params.targetPointingDirection = {0.0f, 1.0f, 0.0f}; // x should point along y
        const Quat targetRotation = aboutYHybridIK(-90.0f);                 // the orientation goal: x along z
        chain.solve({{1.0f, 0.0f, 0.0f}, targetRotation});
        const Vector3 x = chain.joints[0].q.rotateVector({1.0f, 0.0f, 0.0f});
        if (pointing)
            EXPECT_NEAR(x.y, 1.0f, 1e-4f);
        else
            EXPECT_NEAR(std::fabs(chain.joints[0].q.dot(targetRotation)), 1.0f, 1e-4f);
    }
}

TEST(HybridIK, LimbSettingsReachPositionAndDirectionGoals)
{
    struct Case
    {
        const char* name;
        float position, pointing, orientation;
    };
    const Case cases[] = {{"position and pointing", 1.0f, 1.0f, 0.0f},
                          {"pointing above position (bit 2)", 0.5f, 1.0f, 0.0f},
                          {"position and orientation", 1.0f, 0.0f, 1.0f}};
    const PosQuat target{{0.9f, 0.7f, 0.2f}, aboutZ(30.0f)};
    for (const Case& c : cases)
    {
        Chain chain = limbChain(c.position, c.pointing, c.orientation);
        // The limb solves once per physics step, carrying the chain over.
        PosQuat out;
        for (int step = 0; step < 60; ++step)
            out = chain.solve(target);
        EXPECT_LT(distance(out.t, target.t), 2e-2f) << c.name;
        const Vector3 x = out.q.rotateVector({1.0f, 0.0f, 0.0f});
        const Vector3 wantedPointing = target.q.rotateVector({0.0f, 1.0f, 0.0f});
        if (c.pointing > 0.0f)
        {
            EXPECT_GT(x.dot(wantedPointing), 0.99f) << c.name;
        }
        else
        {
            EXPECT_GT(std::fabs(out.q.dot(target.q)), 0.999f) << c.name;
            EXPECT_LT(x.dot(wantedPointing), 0.9f) << c.name; // the pointing goal played no part
        }
    }
}

} // namespace
