#include "KR/FootLift.h"

#include <gtest/gtest.h>

namespace {

using QMP::Vector3;

KR::FootLiftPrediction flatRecord()
{
    KR::FootLiftPrediction r{};
    r.m_frame = QMP::Matrix34::identity(); // sideways x, up y, forward z
    r.m_samplePositions[0] = Vector3(0, 0, 0.5f);
    r.m_samplePositions[1] = Vector3(0, 0, 1.0f);
    r.m_sampleNormals[0] = Vector3(0, 1, 0, 7.0f);
    r.m_sampleNormals[1] = Vector3(0, 1, 0);
    r.m_sampleValid[0] = r.m_sampleValid[1] = 1;
    r.m_numSamples = 2;
    return r;
}

TEST(FootLiftTest, FlatGroundGivesHeightZeroAndTheFirstNormal)
{
    KR::FootLiftPrediction r = flatRecord();
    Vector3 target, normal;
    ASSERT_TRUE(KR::computeFootLiftTarget(r, Vector3(0, 0, 0), Vector3(0.1f, 0, 0.8f), target, normal));
    EXPECT_FLOAT_EQ(target.x, 0.1f);
    EXPECT_FLOAT_EQ(target.y, 0.0f);
    EXPECT_FLOAT_EQ(target.z, 0.8f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    EXPECT_EQ(r.m_numProfilePoints, 2u);
}

TEST(FootLiftTest, RaisedLedgeBeyondTheStepCapsTheTarget)
{
    KR::FootLiftPrediction r = flatRecord();
    r.m_samplePositions[1] = Vector3(0, 0.4f, 2.0f); // a ledge 0.4 up, 2 ahead
    Vector3 target, normal;
    ASSERT_TRUE(KR::computeFootLiftTarget(r, Vector3(0, 0, 0), Vector3(0, 0, 1.0f), target, normal));
    // On the line from the start towards the ledge point, at the step's end.
    EXPECT_NEAR(target.y, 0.2f, 1e-6f);
    EXPECT_NEAR(target.z, 1.0f, 1e-6f);
}

TEST(FootLiftTest, StepEndingBeforeTheSamplesKeepsOnlyTheFirstLine)
{
    KR::FootLiftPrediction r = flatRecord();
    r.m_samplePositions[0] = Vector3(0, 0.1f, 0.2f);
    r.m_sampleNormals[0] = Vector3(0, 1, -1); // rising forwards
    Vector3 target, normal;
    ASSERT_TRUE(KR::computeFootLiftTarget(r, Vector3(0, 0, 0), Vector3(0, 0, 1.5f), target, normal));
    EXPECT_EQ(r.m_numProfilePoints, 1u);
    EXPECT_NEAR(target.y, 0.1f + 1.3f, 1e-5f); // h = 0.1 + (1.5 - 0.2)
}

TEST(FootLiftTest, RefusedInputsLeaveOutputsAlone)
{
    const Vector3 sentinel(9, 9, 9);
    struct Case
    {
        const char* name;
        void (*change)(KR::FootLiftPrediction&);
    };
    const Case cases[] = {
        {"one sample", [](KR::FootLiftPrediction& r) { r.m_numSamples = 1; }},
        {"sideways normal", [](KR::FootLiftPrediction& r) { r.m_sampleNormals[1] = Vector3(1, 0, 0); }},
        {"samples not ahead", [](KR::FootLiftPrediction& r) { r.m_samplePositions[1].z = 0.5f; }},
        {"wall normal first", [](KR::FootLiftPrediction& r) { r.m_sampleNormals[0] = Vector3(0, 0, -1); }},
    };
    for (const Case& c : cases)
    {
        KR::FootLiftPrediction r = flatRecord();
        c.change(r);
        Vector3 target = sentinel, normal = sentinel;
        EXPECT_FALSE(KR::computeFootLiftTarget(r, Vector3(0, 0, 0), Vector3(0, 0, 1), target, normal)) << c.name;
        EXPECT_EQ(target.x, 9.0f);
        EXPECT_EQ(normal.x, 9.0f);
    }
}

} // namespace
