/*
 * Checks a model that learns the path a foot takes relative to the root during a step, then
 * predicts points on it. Samples are gathered by step fraction, and when the fraction wraps into
 * the next step the gathered sums are turned into six control points and cleared. Too few samples
 * leave only the plant point known, and none at all leave nothing known. After a fit, further
 * samples adjust two scales, so the order is reset, one step of updates, a step start, then
 * evaluate.
 */
#include "KR/TerrainSwingModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMP::Vector3;

const Vector3 kTerrainSwingModelUp(0.0f, 1.0f, 0.0f);
constexpr float kSplit = 0.6f;

// A known closed foot path relative to the root.
KR::TerrainSwingModel referenceCurve()
{
    // Only the control points are filled in, which is enough for curvePoint, so this model can
    // serve as a reference without ever being fitted.
    KR::TerrainSwingModel m;
    const float xs[6] = {0.1f, 0.15f, 0.12f, 0.1f, 0.08f, 0.05f};
    const float zs[6] = {0.4f, 0.2f, -0.1f, -0.35f, -0.1f, 0.3f};
    for (int i = 0; i < 6; ++i)
    {
        m.m_pointsX[i] = xs[i];
        m.m_pointsZ[i] = zs[i];
    }
    return m;
}

TEST(TerrainSwingModelTest, PlantPointInterpolatesWhereTheFractionWraps)
{
    KR::TerrainSwingModel m;
    m.reset();
    m.accumulate(kSplit, 0.9f, 1.0f, 0.0f);
    // The fraction runs from 0.9 through the wrap to 0.1, so the plant lies halfway between the
    // two samples and x is halfway between 1 and 3.
    m.fitSegments(0.1f, 3.0f, 0.0f);
    EXPECT_EQ(m.m_state, KR::TerrainSwingModel::kPlantKnown); // three bins are empty
    EXPECT_NEAR(m.m_pointsX[0], 2.0f, 1e-6f);
    // The sums are emptied even though the segments could not be fitted, so samples of this step
    // do not leak into the next.
    EXPECT_EQ(m.m_count, 0u);
    for (uint32_t bin : m.m_histogram)
        EXPECT_EQ(bin, 0u);
    for (float s : m.m_sums2)
        EXPECT_EQ(s, 0.0f);
}

TEST(TerrainSwingModelTest, EmptyBinLeavesOnlyThePlantWhichEvaluateTurnsByTheFrame)
{
    KR::TerrainSwingModel m;
    m.reset();
    const Vector3 tiltedUp(1.0f, 0.0f, 0.0f); // (0, 1, 0) turns onto +x
    // Samples in segment 1 only: the second segment's bins stay empty.
    for (int i = 0; i < 10; ++i)
        m.update(tiltedUp, false, kSplit, 0.05f * i, Vector3(0.0f, 0.0f, 0.5f));
    // The fractions so far stop at 0.45, short of the split at 0.6. Passing true marks the start
    // of a new step and sets off the refit.
    m.update(tiltedUp, true, kSplit, 0.02f, Vector3(0.0f, 0.0f, 0.5f));
    EXPECT_EQ(m.m_state, KR::TerrainSwingModel::kPlantKnown);
    Vector3 p;
    EXPECT_EQ(m.evaluate(kSplit, 0.0f, p), 1);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    // Turning up onto +x is a rotation about z, so a point on the z axis comes back where it was
    // sampled.
    EXPECT_NEAR(p.z, 0.5f, 1e-5f);
}

TEST(TerrainSwingModelTest, RefitWithAnEmptyRingLearnsNothing)
{
    KR::TerrainSwingModel m;
    m.reset();
    m.fitSegments(0.3f, 1.0f, 1.0f);
    EXPECT_EQ(m.m_state, KR::TerrainSwingModel::kNothingLearned);
    Vector3 p(7, 7, 7);
    EXPECT_EQ(m.evaluate(kSplit, 0.0f, p), 0);
    EXPECT_EQ(p.magnitudeSquared(), 0.0f);
}

TEST(TerrainSwingModelTest, FitRecoversTheSampledCurveAndItsSamplesScaleByOne)
{
    const KR::TerrainSwingModel reference = referenceCurve();
    KR::TerrainSwingModel m;
    m.reset();
    // One step of samples, then the refit in the frame the next step starts
    // at fraction 0.
    for (int i = 0; i < 100; ++i)
    {
        const float f = 0.01f * i;
        float x;
        float z;
        reference.curvePoint(kSplit, f, x, z);
        m.update(kTerrainSwingModelUp, false, kSplit, f, Vector3(x, 0.0f, z));
    }
    float x0;
    float z0;
    reference.curvePoint(kSplit, 0.0f, x0, z0);
    m.update(kTerrainSwingModelUp, true, kSplit, 0.0f, Vector3(x0, 0.0f, z0));
    ASSERT_EQ(m.m_state, KR::TerrainSwingModel::kFitted);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(m.m_pointsX[i], reference.m_pointsX[i], 2e-3f) << i;
        EXPECT_NEAR(m.m_pointsZ[i], reference.m_pointsZ[i], 2e-3f) << i;
    }
    // More samples on the fitted curve itself: the scales stay 1.
    for (int i = 1; i < 6; ++i)
    {
        float x;
        float z;
        // The samples come from the fitted curve, not the reference, so the small error of the fit
        // cannot push the scales away from 1.
        m.curvePoint(kSplit, 0.1f * i, x, z);
        m.update(kTerrainSwingModelUp, false, kSplit, 0.1f * i, Vector3(x, 0.0f, z));
    }
    EXPECT_NEAR(m.m_scaleU, 1.0f, 1e-4f);
    EXPECT_NEAR(m.m_scaleV, 1.0f, 1e-4f);
    Vector3 p;
    EXPECT_EQ(m.evaluate(kSplit, 0.0f, p), 1);
    EXPECT_NEAR(p.x, x0, 2e-3f);
    EXPECT_NEAR(p.z, z0, 2e-3f);
    // U is the major axis of the path (mostly along z here).
    EXPECT_GT(std::fabs(m.m_axes[2]), std::fabs(m.m_axes[0]));
}

TEST(TerrainSwingModelTest, ResetForgetsEverything)
{
    KR::TerrainSwingModel m = referenceCurve();
    m.m_state = KR::TerrainSwingModel::kFitted;
    m.m_ringCount = 3;
    m.m_scaleU = 2.0f;
    m.reset();
    EXPECT_EQ(m.m_state, KR::TerrainSwingModel::kNothingLearned);
    EXPECT_EQ(m.m_ringCount, 0u);
    // A scale that has not been learned is 0, not the neutral 1.
    EXPECT_EQ(m.m_scaleU, 0.0f);
    EXPECT_EQ(m.m_pointsZ[3], 0.0f);
}

} // namespace
