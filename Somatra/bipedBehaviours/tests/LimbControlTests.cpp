/*
 * Checks how LimbControl stores targets and gains so that several controls can be averaged by a
 * junction. Targets are kept multiplied by their weight and by k, the squared stiffness, and the
 * getters divide that factor out again. A plain average of the stored fields therefore gives a
 * weighted mean of the targets, in which stiffer controls count for more. reinit has to come
 * before the target setters, because it sets k and clears the targets. The remaining tests cover
 * the getters' fallbacks when a weight is zero or a stored vector is too short.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"

#include "SR/Junction.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMBipedBehaviours::LimbControl;
using QMP::Quat;
using QMP::Vector3;
using somatratest::expectNear;

// A quaternion and its negative describe the same rotation, so the absolute dot product is
// compared with 1. Both inputs must have unit length for that to hold.
void expectSameRotation(const Quat& a, const Quat& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, tolerance);
}

// Dividing by the axis length lets callers pass an axis that isn't normalised, such as (1, 2,
// 0.5). The axis must not be zero, since n would then be 0.
Quat axisAngle(float x, float y, float z, float angle)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / n;
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// Averages controls through a junction, every edge at importance 1.
LimbControl average(LimbControl* controls, int count)
{
    // There are four importances, so count must not exceed 4.
    float importance[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    alignas(16) uint8_t memory[256];
    QMP::Memory::Resource resource{memory, sizeof(memory)};
    SR::Junction* j = SR::Junction::init(resource, uint32_t(count));
    for (int i = 0; i < count; ++i)
        j->setEdge(uint32_t(i), &controls[i], &importance[i]);
    LimbControl out;
    j->combineAverage(&out);
    return out;
}

TEST(LimbControl, ReinitGivesTheGainsAndNeutralTargets)
{
    LimbControl c{};
    // Sets a target first, so that the zero checks below prove reinit clears it and don't just see
    // the zeroed initial state.
    c.setEndTargetPosition({5, 5, 5}, 1.0f, {1, 1, 1});
    c.reinit(2.0f, 1.0f, 9.0f);
    EXPECT_EQ(c.getStiffnessSquared(), 4.0f);
    // Damping is 2 · stiffness · ratio: 2 · 2 · 1 = 4 here, and 2 · 3 · 0.5 = 3 for the second
    // control below.
    EXPECT_EQ(c.getDamping(), 4.0f);
    EXPECT_EQ(c.getDriveCompensation(), 9.0f);
    // The raw field holds weight 1 times k = 4; the getter divides by k plus 1e-8, which keeps the
    // division defined when k is 0. The local normal below is the x axis scaled by the same 4.
    EXPECT_EQ(c.strengthScaleWeight, 4.0f);
    EXPECT_FLOAT_EQ(c.getStrengthScaleWeight(), 4.0f / (4.0f + 1e-8f));
    expectNear(c.endLocalNormal, {4, 0, 0}, 0.0f);
    EXPECT_FLOAT_EQ(c.getStiffness(), 2.0f);
    EXPECT_FLOAT_EQ(c.getDampingRatio(), 1.0f);

    expectNear(c.getEndTargetPosition(), {}, 0.0f);
    expectNear(c.getRootTargetPosition(), {}, 0.0f);
    for (const Vector3& v : {c.getEndTargetVelocity(), c.getEndTargetAngularVelocity(), c.getRootTargetVelocity(),
                             c.getRootTargetAngularVelocity()})
        expectNear(v, {}, 0.0f);
    for (const Vector3& n : {c.getEndTargetNormal(), c.getEndLocalNormal()})
    {
        expectNear(n, {1, 0, 0}, 0.0f);
        EXPECT_EQ(n.w, 0.0f);
    }
    for (const Quat& q : {c.getEndTargetOrientation(), c.getRootTargetOrientation()})
    {
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(q.x * q.x + q.y * q.y + q.z * q.z, 0.0f);
    }
    for (float w : {c.getEndPositionWeight(), c.getRootPositionWeight(), c.getRootOrientationWeight(),
                    c.getEndNormalWeight(), c.getEndOrientationWeight(), c.getDampingScaleWeight()})
        EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(c.getJointControlScale(), 1.0f);
    EXPECT_EQ(c.getTargetPartIndex(), -1.0f);
    EXPECT_EQ(c.getEffectorValueA(), 1.0f);
    EXPECT_EQ(c.getEffectorValueB(), 0.0f);
    for (float v : {c.getSelfCollisionAmount(), c.getGravityCompensation(), c.getAuxiliaryGain(), c.getSkinWidth()})
        EXPECT_EQ(v, 0.0f);

    LimbControl d;
    // Returns the control itself, not a copy, so a call can be chained.
    EXPECT_EQ(&d.reinitialised(3.0f, 0.5f, 1.0f), &d);
    EXPECT_EQ(d.getStiffnessSquared(), 9.0f);
    EXPECT_EQ(d.getDamping(), 3.0f);
}

// Each target read back through its getter, at a weight that is not 1.
TEST(LimbControl, TargetsReadBackThroughTheirGetters)
{
    LimbControl c;
    c.reinit(2.0f, 0.7f, 0.0f);
    const Vector3 p{1, 2, 3}, v{0.5f, -1, 2}, w{-3, 1, 0.25f};
    const Quat q = axisAngle(1, 2, 0.5f, 0.8f);
    c.setEndTargetPosition(p, 0.5f, v);
    // The translation (9, 9, 9) must not leak into the end position set just before; only the
    // rotation of the matrix is used.
    c.setEndTargetOrientation(QMP::Matrix34::createFromQuat(q, {9, 9, 9}), 0.25f, w);
    // Linear and angular velocity are passed in the opposite order to the end target's, so mixing
    // up the two kinds of field would show. The single weight 0.75 applies to both root position
    // and root orientation.
    c.setRootTarget(QMP::Matrix34::createFromQuat(axisAngle(0, 1, 0, -0.4f), {-1, 0.5f, 2}), 0.75f, w, v);
    expectNear(c.getEndTargetPosition(), p, 1e-5f);
    expectNear(c.getEndTargetVelocity(), v, 1e-5f);
    expectSameRotation(c.getEndTargetOrientation(), q);
    expectNear(c.getEndTargetAngularVelocity(), w, 1e-5f);
    expectNear(c.getRootTargetPosition(), {-1, 0.5f, 2}, 1e-5f);
    expectSameRotation(c.getRootTargetOrientation(), axisAngle(0, 1, 0, -0.4f));
    expectNear(c.getRootTargetVelocity(), w, 1e-5f);
    expectNear(c.getRootTargetAngularVelocity(), v, 1e-5f);
    EXPECT_NEAR(c.getEndPositionWeight(), 0.5f, 1e-6f);
    EXPECT_NEAR(c.getEndOrientationWeight(), 0.25f, 1e-6f);
    EXPECT_NEAR(c.getRootPositionWeight(), 0.75f, 1e-6f);
    EXPECT_NEAR(c.getRootOrientationWeight(), 0.75f, 1e-6f);
    // Stored as weight times k.
    EXPECT_FLOAT_EQ(c.endPositionWeight, 0.5f * 4.0f);
    expectNear(c.endTargetPosition, p * 2.0f, 1e-6f);

    // Normals are given at lengths 5 and 2 but read back as unit vectors: (0, 3, 4) / 5 = (0, 0.6,
    // 0.8).
    c.setEndTargetNormal({0, 3, 4}, 0.5f, w, {0, 0, 2});
    expectNear(c.getEndTargetNormal(), {0, 0.6f, 0.8f}, 1e-6f);
    expectNear(c.getEndLocalNormal(), {0, 0, 1}, 1e-6f);
    EXPECT_NEAR(c.getEndNormalWeight(), 0.5f, 1e-6f);
    c.setDampingScaleWeight(0.3f);
    c.setStrengthScaleWeight(0.6f);
    EXPECT_NEAR(c.getDampingScaleWeight(), 0.3f, 1e-6f);
    EXPECT_NEAR(c.getStrengthScaleWeight(), 0.6f, 1e-6f);
}

// Two controls of stiffness 2 and 4, weight 1 each: the merge weighs their
// targets by k, 4 and 16.
TEST(LimbControl, AveragingWeighsTargetsBySquaredStiffness)
{
    const Vector3 a{1, 0, 2}, b{0, 3, -1};
    LimbControl controls[2];
    controls[0].reinit(2.0f, 1.0f, 0.0f);
    controls[0].setEndTargetPosition(a, 1.0f, {});
    controls[1].reinit(4.0f, 1.0f, 0.0f);
    controls[1].setEndTargetPosition(b, 1.0f, {});
    const LimbControl merged = average(controls, 2);
    // Works out to (0.2, 2.4, -0.4), close to the stiffer control's target. The merged k below is
    // (4 + 16) / 2 = 10, so the merged stiffness is √10 and not the mean of 2 and 4.
    expectNear(merged.getEndTargetPosition(), (a * 4.0f + b * 16.0f) * (1.0f / 20.0f), 1e-5f);
    // The gains are the average of the inputs'.
    EXPECT_NEAR(merged.getStiffnessSquared(), 10.0f, 1e-5f);
    EXPECT_NEAR(merged.getDamping(), 6.0f, 1e-5f);
}

// A control without a target of a kind leaves the merged target to the
// others, whatever it stored.
TEST(LimbControl, AControlWithoutATargetDoesNotPullTheMerge)
{
    LimbControl controls[2];
    controls[0].reinit(3.0f, 1.0f, 0.0f);
    // Weight 0 makes the stored product zero although this control is the stiffer one. The getter
    // has to divide by the merged position weight, 0.5, and not by the merged k of (9 + 1) / 2 =
    // 5, which would shrink the target to a tenth.
    controls[0].setEndTargetPosition({7, 7, 7}, 0.0f, {});
    controls[1].reinit(1.0f, 1.0f, 0.0f);
    controls[1].setEndTargetPosition({1, 2, 3}, 1.0f, {});
    expectNear(average(controls, 2).getEndTargetPosition(), {1, 2, 3}, 1e-5f);
}

TEST(LimbControl, ZeroWeightNormalIsTheXAxisWhateverIsStored)
{
    LimbControl c;
    c.reinit(1.0f, 1.0f, 0.0f);
    c.setEndTargetNormal({0, 1, 0}, 1.0f, {}, {0, 0, 1});
    // Written directly to the field, so the stored normals stay non-zero and the getters must
    // decide by the weight alone.
    c.endNormalWeight = 0.0f;
    expectNear(c.getEndTargetNormal(), {1, 0, 0}, 0.0f);
    expectNear(c.getEndLocalNormal(), {1, 0, 0}, 0.0f);
    // Weighted but too short to normalise.
    c.setEndTargetNormal({0, 0, 0}, 1.0f, {}, {0, 0, 0});
    expectNear(c.getEndTargetNormal(), {1, 0, 0}, 0.0f);
}

TEST(LimbControl, TinyOrientationIsTheIdentity)
{
    LimbControl c;
    c.reinit(1.0f, 1.0f, 0.0f);
    // With k = 1 the stored weight is just 1e-4. It is still positive, so the identity comes from
    // the stored quaternion being too short to normalise, not from a missing target. At ten times
    // that weight the rotation is recovered, which places the cutoff between the two.
    c.setEndTargetOrientation(axisAngle(1, 0, 0, 1.0f), 1e-4f, {});
    EXPECT_GT(c.endOrientationWeight, 0.0f);
    EXPECT_EQ(c.getEndTargetOrientation().w, 1.0f);
    c.setEndTargetOrientation(axisAngle(1, 0, 0, 1.0f), 1e-3f, {});
    expectSameRotation(c.getEndTargetOrientation(), axisAngle(1, 0, 0, 1.0f));
}

} // namespace
