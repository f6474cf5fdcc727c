#include "QMBipedBehaviours/ValueTypes.h"

#include "SR/Junction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using QMBipedBehaviours::LimbControl;

// The control's vectors after the root position, and its floats, in order.
std::vector<QMP::Vector3*> laterVectors(LimbControl& c)
{
    return {&c.endTargetPosition,  &c.endTargetNormal,           &c.endLocalNormal,   &c.rootTargetVelocity,
            &c.rootTargetAngularVelocity, &c.endTargetVelocity, &c.endTargetAngularVelocity};
}
std::vector<float*> floatsOf(LimbControl& c)
{
    return {&c.stiffnessSquared,      &c.damping,           &c.driveCompensation,    &c.selfCollisionAmount,
            &c.gravityCompensation,   &c.auxiliaryGain,     &c.skinWidth,            &c.rootPositionWeight,
            &c.rootOrientationWeight, &c.endPositionWeight, &c.endNormalWeight,      &c.endOrientationWeight,
            &c.dampingScaleWeight,    &c.strengthScaleWeight, &c.jointControlScale,  &c.targetPartIndex,
            &c.effectorValueA,        &c.effectorValueB};
}

// A control whose members differ: the root position (base, base + 1,
// base + 2, fourth), vector i after it (base·i, 1, 2, fourth), the root
// orientation (0.1·base, 0.2, 0.3, 0.4), the end orientation the identity,
// float j = base + j.
LimbControl makeControl(float base, float fourth)
{
    LimbControl c;
    c.rootTargetPosition = QMP::Vector3(base, base + 1, base + 2, fourth);
    int i = 0;
    for (QMP::Vector3* v : laterVectors(c))
        *v = QMP::Vector3(base * float(i++), 1, 2, fourth);
    c.rootTargetOrientation = QMP::Quat(0.1f * base, 0.2f, 0.3f, 0.4f);
    c.endTargetOrientation = QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f);
    int j = 0;
    for (float* f : floatsOf(c))
        *f = base + float(j++);
    return c;
}

TEST(LimbControlTest, ScaledCopyZeroesFourthComponentsAndHalvesQuaternions)
{
    const LimbControl c = makeControl(2.0f, 7.0f);
    LimbControl half = c * 0.5f;
    EXPECT_FLOAT_EQ(half.rootTargetPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(half.rootTargetPosition.w, 0.0f);
    for (const QMP::Vector3* v : laterVectors(half))
        EXPECT_FLOAT_EQ(v->w, 0.0f);
    EXPECT_FLOAT_EQ(half.rootTargetOrientation.w, 0.2f);
    EXPECT_FLOAT_EQ(half.endTargetOrientation.w, 0.5f);
    EXPECT_FLOAT_EQ(half.effectorValueB, 9.5f);
}

TEST(LimbControlTest, InPlaceOperationsKeepTheLeftFourthComponents)
{
    LimbControl a = makeControl(1.0f, 3.0f);
    const LimbControl b = makeControl(2.0f, 11.0f);
    a += b;
    EXPECT_FLOAT_EQ(a.rootTargetPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(a.rootTargetPosition.w, 3.0f);
    EXPECT_FLOAT_EQ(a.rootTargetOrientation.w, 0.8f);
    EXPECT_FLOAT_EQ(a.endTargetOrientation.w, 2.0f);
    a *= 2.0f;
    EXPECT_FLOAT_EQ(a.rootTargetPosition.x, 6.0f);
    EXPECT_FLOAT_EQ(a.rootTargetVelocity.w, 3.0f);
    EXPECT_FLOAT_EQ(a.stiffnessSquared, 6.0f);
}

TEST(LimbControlTest, PriorityBlendAlignsEachQuaternionOnItsOwn)
{
    LimbControl first = makeControl(1.0f, 5.0f);
    LimbControl second = first;
    second.endTargetOrientation = QMP::Quat(0.0f, 0.0f, 0.0f, -1.0f); // opposite sign, same rotation
    float w[2] = {0.5f, 0.5f};
    alignas(16) uint8_t memory[128];
    QMP::Memory::Resource resource{memory, sizeof(memory)};
    SR::Junction* j = SR::Junction::init(resource, 2);
    j->setEdge(0, &first, &w[0]);
    j->setEdge(1, &second, &w[1]);
    LimbControl out;
    EXPECT_FLOAT_EQ(j->combinePriority(&out), 0.75f);
    EXPECT_FLOAT_EQ(out.endTargetOrientation.w, -1.0f);
    EXPECT_NEAR(out.rootTargetOrientation.w, 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(out.rootTargetPosition.w, 0.0f);
    EXPECT_NEAR(out.gravityCompensation, 5.0f, 1e-5f);

    LimbControl avg;
    EXPECT_NEAR(j->combineAverage(&avg), 0.5f, 1e-6f);
    EXPECT_NEAR(avg.endTargetOrientation.w, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(avg.endLocalNormal.w, 0.0f);
}

TEST(ValueTypesTest, BlendedSpatialTargetHasZeroFourthComponents)
{
    QMBipedBehaviours::SpatialTarget a;
    QMBipedBehaviours::SpatialTarget b;
    a.position = a.normal = a.velocity = QMP::Vector3(1, 1, 1, 4);
    b.position = b.normal = b.velocity = QMP::Vector3(3, 3, 3, 6);
    float w[2] = {0.5f, 0.5f};
    alignas(16) uint8_t memory[128];
    QMP::Memory::Resource resource{memory, sizeof(memory)};
    SR::Junction* j = SR::Junction::init(resource, 2);
    j->setEdge(0, &a, &w[0]);
    j->setEdge(1, &b, &w[1]);
    QMBipedBehaviours::SpatialTarget out;
    j->combinePriority(&out);
    for (const QMP::Vector3& v : {out.position, out.normal, out.velocity})
        EXPECT_FLOAT_EQ(v.w, 0.0f);
}

TEST(ValueTypesTest, SumOfDynamicStatesAddsFullInputs)
{
    QMBipedBehaviours::DynamicState a(1.0f);
    QMBipedBehaviours::DynamicState b(2.0f);
    a.weightedPosition = QMP::Vector3(1, 0, 0);
    b.weightedPosition = QMP::Vector3(2, 0, 0);
    float w[2] = {1.0f, 1.0f};
    alignas(16) uint8_t memory[128];
    QMP::Memory::Resource resource{memory, sizeof(memory)};
    SR::Junction* j = SR::Junction::init(resource, 2);
    j->setEdge(0, &a, &w[0]);
    j->setEdge(1, &b, &w[1]);
    QMBipedBehaviours::DynamicState out;
    EXPECT_FLOAT_EQ(j->combineSum(&out), 1.0f);
    EXPECT_FLOAT_EQ(out.weightedPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(out.mass, 3.0f);
    EXPECT_FLOAT_EQ(out.getPosition().x, 1.0f);
}

TEST(ValueTypesTest, DefaultsOfPoseAndRequests)
{
    const QMBipedBehaviours::PoseData pose;
    EXPECT_FLOAT_EQ(pose.poseTransform.xAxis.x, 1.0f);
    EXPECT_EQ(pose.stiffnessScale, 0.0f);
    EXPECT_EQ(pose.dampingScale, 1.0f);
    EXPECT_EQ(pose.jointControlScale, 1.0f);
    EXPECT_EQ(pose.driveCompensationScale, 0.0f);
    EXPECT_EQ(pose.extraScale, 1.0f);
    const QMBipedBehaviours::RotationRequest r;
    EXPECT_EQ(r.urgency, -1.0f);
    EXPECT_EQ(r.requestFactorA, 1.0f);
    EXPECT_EQ(r.requestFactorB, 1.0f);
    EXPECT_FLOAT_EQ(r.requestAxis.x, 0.0f);
}

} // namespace
