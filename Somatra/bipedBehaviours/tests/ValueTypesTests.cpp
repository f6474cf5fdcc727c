/*
 * Checks the arithmetic and defaults of the value types that the network's blocks carry. The
 * LimbControl tests fill a control with values that differ from member to member, then scale, add
 * or blend it, so a skipped or swapped member shows up as a wrong number. The blending tests place
 * an SR::Junction in a stack buffer, give each edge the addresses of a value and its weight, and
 * then combine. The remaining tests pin down constructor argument order, default values and, for
 * one type, the position of its members in memory.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include "SR/Junction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using QMBipedBehaviours::LimbControl;

// The control's vectors after the root position, and its floats, in order.
std::vector<QMP::Vector3*> laterVectors(LimbControl& c)
{
    // The pointers lead into the caller's control, so they serve both to fill it and to read it
    // back, and hold only as long as it lives. The order matters: makeControl derives each
    // vector's x from its place here, so moving an entry changes the values it gets.
    return {&c.endTargetPosition,  &c.endTargetNormal,           &c.endLocalNormal,   &c.rootTargetVelocity,
            &c.rootTargetAngularVelocity, &c.endTargetVelocity, &c.endTargetAngularVelocity};
}
std::vector<float*> floatsOf(LimbControl& c)
{
    // A float's place in this list sets its value in makeControl, and the tests rely on that:
    // gravityCompensation is at index 4 and effectorValueB at index 17, counting from 0. Inserting
    // a member before them shifts the numbers expected of them.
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
    // For base 2 and fourth 7 this gives a root position of (2, 3, 4, 7), a third later vector of
    // (4, 1, 2, 7) and a last float of 2 + 17 = 19. The first later vector has x = 0 whatever the
    // base is.
    LimbControl c;
    c.rootTargetPosition = QMP::Vector3(base, base + 1, base + 2, fourth);
    int i = 0;
    for (QMP::Vector3* v : laterVectors(c))
        *v = QMP::Vector3(base * float(i++), 1, 2, fourth);
    // This quaternion is not of unit length, so an operation that normalised it would change its w
    // of 0.4 and be noticed.
    c.rootTargetOrientation = QMP::Quat(0.1f * base, 0.2f, 0.3f, 0.4f);
    c.endTargetOrientation = QMP::Quat(0.0f, 0.0f, 0.0f, 1.0f);
    int j = 0;
    for (float* f : floatsOf(c))
        *f = base + float(j++);
    return c;
}

// The copying operator multiplies the quaternions component by component and does not renormalise
// them: w goes from 0.4 to 0.2 and the identity's from 1 to 0.5. The fourth components of 7 come
// out as 0 rather than 3.5.
TEST(LimbControlTest, ScaledCopyZeroesFourthComponentsAndHalvesQuaternions)
{
    const LimbControl c = makeControl(2.0f, 7.0f);
    // Not const, because laterVectors takes its control by non-const reference.
    LimbControl half = c * 0.5f;
    EXPECT_FLOAT_EQ(half.rootTargetPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(half.rootTargetPosition.w, 0.0f);
    for (const QMP::Vector3* v : laterVectors(half))
        EXPECT_FLOAT_EQ(v->w, 0.0f);
    EXPECT_FLOAT_EQ(half.rootTargetOrientation.w, 0.2f);
    EXPECT_FLOAT_EQ(half.endTargetOrientation.w, 0.5f);
    // The last float in the list was 2 + 17 = 19, so half of it is 9.5.
    EXPECT_FLOAT_EQ(half.effectorValueB, 9.5f);
}

// Unlike the scaled copy, += and *= leave the w of the left side's vectors alone: it stays 3,
// neither 3 + 11 = 14 after the sum nor 6 after the doubling. Quaternions do add in all four
// components, without renormalising.
TEST(LimbControlTest, InPlaceOperationsKeepTheLeftFourthComponents)
{
    LimbControl a = makeControl(1.0f, 3.0f);
    const LimbControl b = makeControl(2.0f, 11.0f);
    a += b;
    EXPECT_FLOAT_EQ(a.rootTargetPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(a.rootTargetPosition.w, 3.0f);
    EXPECT_FLOAT_EQ(a.rootTargetOrientation.w, 0.8f);
    // Two identities added give w = 1 + 1 = 2.
    EXPECT_FLOAT_EQ(a.endTargetOrientation.w, 2.0f);
    a *= 2.0f;
    EXPECT_FLOAT_EQ(a.rootTargetPosition.x, 6.0f);
    EXPECT_FLOAT_EQ(a.rootTargetVelocity.w, 3.0f);
    // The first float is the base itself, so (1 + 2) * 2 = 6.
    EXPECT_FLOAT_EQ(a.stiffnessSquared, 6.0f);
}

// The two controls differ only in the sign of the end orientation. Blended without aligning signs,
// those quaternions would cancel partly or wholly, while a flip shared with the root orientation
// would turn its w to -0.4.
TEST(LimbControlTest, PriorityBlendAlignsEachQuaternionOnItsOwn)
{
    LimbControl first = makeControl(1.0f, 5.0f);
    LimbControl second = first;
    second.endTargetOrientation = QMP::Quat(0.0f, 0.0f, 0.0f, -1.0f); // opposite sign, same rotation
    float w[2] = {0.5f, 0.5f};
    // The junction is built inside this buffer, so the buffer has to outlive every use of j.
    alignas(16) uint8_t memory[128];
    QMP::Memory::Resource resource{memory, sizeof(memory)};
    SR::Junction* j = SR::Junction::init(resource, 2);
    j->setEdge(0, &first, &w[0]);
    j->setEdge(1, &second, &w[1]);
    LimbControl out;
    // Two weights of 0.5 combine to 1 - 0.5 * 0.5 = 0.75: the second contribution only fills what
    // the first leaves.
    EXPECT_FLOAT_EQ(j->combinePriority(&out), 0.75f);
    // The result takes the sign of edge 1, the later edge.
    EXPECT_FLOAT_EQ(out.endTargetOrientation.w, -1.0f);
    EXPECT_NEAR(out.rootTargetOrientation.w, 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(out.rootTargetPosition.w, 0.0f);
    // Both inputs hold 1 + 4 = 5. The blend is divided by its total weight, otherwise 0.75 * 5 =
    // 3.75 would come out.
    EXPECT_NEAR(out.gravityCompensation, 5.0f, 1e-5f);

    LimbControl avg;
    // The average's importance is the mean of the weights, 0.5, and not the 0.75 of the priority
    // blend.
    EXPECT_NEAR(j->combineAverage(&avg), 0.5f, 1e-6f);
    EXPECT_NEAR(avg.endTargetOrientation.w, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(avg.endLocalNormal.w, 0.0f);
}

// The inputs carry 4 and 6 in w, so a blend that treated w like x, y and z would leave a value
// between them instead of 0.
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

// A state holds its position already multiplied by mass, so states can be summed member by member
// and divided once at the end: (1 + 2) / (1 + 2) = 1. Both weights are 1, so each input enters in
// full.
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
    // The returned importance is 1 although the weights add up to 2.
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
    // A default request has a negative urgency, which the constructors taking a time scale replace
    // with a positive one.
    EXPECT_EQ(r.urgency, -1.0f);
    EXPECT_EQ(r.requestFactorA, 1.0f);
    EXPECT_EQ(r.requestFactorB, 1.0f);
    EXPECT_FLOAT_EQ(r.requestAxis.x, 0.0f);
}

// With equal masses of 1 the mean is the plain average: position (0 + 2) / 2 = 1, velocity (1 + 0)
// / 2 = 0.5, angular velocity (0 + 4) / 2 = 2. The velocities not set here count as zero.
TEST(ValueTypesTest, DynamicStateOfTwoPartsIsTheirMassWeightedMean)
{
    QMBipedBehaviours::DynamicState a(1.0f), b(1.0f);
    a.setPosition({0, 0, 0});
    b.setPosition({2, 0, 0});
    a.setVelocity({1, 0, 0});
    b.setAngularVelocity({0, 4, 0});
    float w[2] = {1.0f, 1.0f};
    alignas(16) uint8_t memory[128];
    QMP::Memory::Resource resource{memory, sizeof(memory)};
    SR::Junction* j = SR::Junction::init(resource, 2);
    j->setEdge(0, &a, &w[0]);
    j->setEdge(1, &b, &w[1]);
    QMBipedBehaviours::DynamicState sum;
    j->combineSum(&sum);
    EXPECT_FLOAT_EQ(sum.getPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(sum.getVelocity().x, 0.5f);
    EXPECT_FLOAT_EQ(sum.getAngularVelocity().y, 2.0f);

    // With no mass there is nothing to divide by, so the getters return zero vectors even when the
    // weighted sums are not zero.
    QMBipedBehaviours::DynamicState massless(0.0f);
    massless.weightedPosition = massless.weightedVelocity = massless.weightedAngularVelocity = {1, 2, 3};
    for (const QMP::Vector3& v : {massless.getPosition(), massless.getVelocity(), massless.getAngularVelocity()})
        EXPECT_EQ(v.magnitudeSquared(), 0.0f);
}

// Urgency is 5 / time scale, so a shorter time asks harder: 0.5 gives 10 and 2 gives 2.5. The
// request factors stay at 1.
TEST(ValueTypesTest, RequestsAskWithFiveOverTheTimeScale)
{
    const QMBipedBehaviours::TargetRequest target({1, 2, 3}, 1.0f);
    EXPECT_EQ(target.urgency, 5.0f);
    EXPECT_EQ(target.requestFactorA, 1.0f);
    EXPECT_EQ(target.requestFactorC, 1.0f);
    EXPECT_EQ(target.requestAxis.magnitudeSquared(), 0.0f);
    EXPECT_EQ(QMBipedBehaviours::TargetRequest().urgency, -1.0f);
    EXPECT_EQ(QMBipedBehaviours::RotationRequest({0, 1, 0}, 0.5f).urgency, 10.0f);
    EXPECT_EQ(QMBipedBehaviours::TranslationRequest({0, 1, 0}, 2.0f).urgency, 2.5f);
    const QMBipedBehaviours::DirectionRequest direction({0, 1, 0}, {1, 0, 0}, 1.0f);
    EXPECT_EQ(direction.urgency, 5.0f);
    EXPECT_EQ(direction.referenceDirection.x, 1.0f);
    const QMBipedBehaviours::SpatialTarget spot({1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(spot.position.z, 3.0f);
    EXPECT_EQ(spot.normal.y, 1.0f);
    EXPECT_EQ(spot.velocity.magnitudeSquared(), 0.0f);
}

TEST(ValueTypesTest, EndConstraintAndStepDefaults)
{
    QMBipedBehaviours::EndConstraintControl control;
    control.initialise(2.0f);
    EXPECT_EQ(control.desiredTransform.xAxis.x, 1.0f);
    EXPECT_EQ(control.objectIds[0], -1);
    EXPECT_EQ(control.objectIds[1], -1);
    EXPECT_FLOAT_EQ(control.limits[0], 0.2f);
    EXPECT_FLOAT_EQ(control.limits[1], 0.4f);
    EXPECT_FLOAT_EQ(control.limits[2], 2.0943952f);
    EXPECT_FLOAT_EQ(control.limits[3], 2.6179938f);
    EXPECT_EQ(control.masks[0], 7);
    EXPECT_EQ(control.masks[1], 7);
    EXPECT_TRUE(control.flags[0] && !control.flags[1] && !control.flags[2] && control.flags[3]);
    // Until this call both ids are -1.
    control.setObjectIds(4, 9);
    EXPECT_EQ(control.objectIds[0], 4);
    EXPECT_EQ(control.objectIds[1], 9);

    // No control index, the three unit factors (orientation weight, the
    // lifted scale and strength factors), everything else 0.
    const QMBipedBehaviours::StepParameters step;
    EXPECT_EQ(step.controlIndex, -1);
    // Copying the bytes lets the loop check every word of the struct, including those without a
    // check by name. The indices 4, 17, 23 and 24 follow the member order, so adding or moving a
    // member means updating them.
    float words[31];
    std::memcpy(words, &step, sizeof(words));
    for (int i = 0; i < 31; ++i)
    {
        // Word 4 is the control index, whose -1 matches neither 0 nor 1 when read as a float. It
        // is checked by name above.
        if (i == 4)
            continue;
        EXPECT_EQ(words[i], (i == 17 || i == 23 || i == 24) ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(step.orientationWeight, 1.0f);
    EXPECT_EQ(step.stepScaleFactor, 1.0f);
    EXPECT_EQ(step.stepStrengthFactor, 1.0f);
}

TEST(ValueTypesTest, SteppingSetUpAndPartState)
{
    QMBipedBehaviours::SteppingBalanceParameters stepping;
    // These two are set before initialise and must survive it, while the six parameters after them
    // and the flag get their defaults from it.
    stepping.steppingParam0 = 3.0f;
    stepping.steppingParam1 = 7;
    stepping.initialise();
    EXPECT_EQ(stepping.steppingParam0, 3.0f);
    EXPECT_EQ(stepping.steppingParam1, 7);
    const float expected[6] = {0.2f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const float got[6] = {stepping.steppingParam2, stepping.steppingParam3, stepping.steppingParam4,
                          stepping.steppingParam5, stepping.steppingParam6, stepping.steppingParam7};
    // Entry i belongs to steppingParam(i + 2), which is the number printed on failure.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], expected[i]) << i + 2;
    EXPECT_TRUE(stepping.steppingFlag);

    // The two vectors, then the flag, then the object and tag words.
    const QMBipedBehaviours::LimbPartState part({1, 2, 3}, {4, 5, 6}, true, 7, -1);
    EXPECT_EQ(part.pointVelocity.z, 3.0f);
    EXPECT_EQ(part.angularVelocity.x, 4.0f);
    EXPECT_TRUE(part.inContact);
    EXPECT_EQ(part.contactObject, 7);
    EXPECT_EQ(part.contactTag, -1);
}

} // namespace
