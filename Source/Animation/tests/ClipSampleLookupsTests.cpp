#include "ClipSampleLookups.h"

#include "AnimNetworkCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace clip_sample_lookups_tests {

using QMP::Vector3;

// A cache with the main network's 229 sample entries and no flag sets;
// each test writes the entries it reads.
class SampleCache final : public AnimNetworkCache {
public:
    SampleCache() { Initialise(nullptr); }
    ~SampleCache() override { Release(); }
    uint32_t GetNumNodeFlagSets() const override { return 0; }
    uint32_t GetNumJointSamples() const override { return 229; }
    uint32_t GetNumFlags() const override { return 0; }
    void Set(uint32_t entry, float x, float z, float time = 0.0f)
    {
        GetJointSample(entry)->position = Vector3(x, 0.0f, z, 0.0f);
        GetJointSample(entry)->time = time;
    }
    // Entry i of a block gets x = i (its index in the block) so a result
    // names the entries it came from.
    void Number(uint32_t first, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            Set(first + i, static_cast<float>(i), 100.0f + static_cast<float>(first + i));
    }

protected:
    void OnInitialise() override {}
    void OnRelease() override {}
};

TEST(ClipSampleLookups, OneDimensionalBinsMeetAtTheirEdgesAndSplitAtZero)
{
    SampleCache cache;
    cache.Number(41, 10);
    cache.Number(51, 10);
    cache.Number(81, 10);
    cache.Number(91, 10);
    const struct {
        float angle;
        float expectedX; // entry index within the table, fractional between two
    } cases[] = {
        {-180.0f, 0.0f}, {-157.5f, 0.5f}, {-135.0f, 1.0f}, {-90.0f, 2.0f}, {-45.0f, 3.0f},
        {-22.5f, 3.5f},  {0.0f, 4.0f},    {0.001f, 5.0f},  {22.5f, 5.5f},  {90.0f, 7.0f},
        {180.0f, 9.0f},  {400.0f, 9.0f},
    };
    for (const auto& c : cases) {
        Vector3 out(9, 9, 9, 9);
        ClipSampleLookups::GetWalkToIdleDisplacement(cache, 0, c.angle, out);
        EXPECT_NEAR(out.x, c.expectedX, 1e-4f) << c.angle;
        ClipSampleLookups::GetJogToIdleDisplacement(cache, 0, c.angle, out);
        EXPECT_NEAR(out.x, c.expectedX, 1e-4f) << c.angle;
    }
    Vector3 left, right;
    ClipSampleLookups::GetWalkToIdleDisplacement(cache, 0, 0.0f, left);
    ClipSampleLookups::GetWalkToIdleDisplacement(cache, 1, 0.0f, right);
    EXPECT_EQ(left.z, 145.0f);  // entry 45 = e4 of the left-foot table
    EXPECT_EQ(right.z, 155.0f); // e4 of the right-foot table
    ClipSampleLookups::GetJogToIdleDisplacement(cache, 1, -135.0f, right);
    EXPECT_EQ(right.z, 192.0f); // e1 of 91
}

TEST(ClipSampleLookups, CutTurnsChooseTheClipByTheTurnsSide)
{
    SampleCache cache;
    cache.Number(109, 16);
    const struct {
        float angle;
        float expectedZ; // 100 + entry
    } cases[] = {
        {1.0f, 213.0f},    {45.0f, 213.0f},    {67.5f, 213.5f},   {180.0f, 216.0f},
        {-180.0f, 217.0f}, {-45.0f, 220.0f},   {-67.5f, 219.5f},
        // Just left of straight ahead: the 45 degree left turn, not a right
        // turn clip from the second half of the table.
        {-10.0f, 220.0f},  {0.0f, 220.0f},
    };
    for (const auto& c : cases) {
        Vector3 out;
        ClipSampleLookups::GetCutTurnDisplacement(cache, c.angle, out);
        EXPECT_NEAR(out.z, c.expectedZ, 1e-3f) << c.angle;
    }
}

TEST(ClipSampleLookups, HideBlendsTheSidesPair)
{
    SampleCache cache;
    cache.Number(101, 8);
    Vector3 out;
    ClipSampleLookups::GetJogToHideDisplacement(cache, 0, -45.0f, out);
    EXPECT_NEAR(out.z, 201.5f, 1e-4f);
    ClipSampleLookups::GetJogToHideDisplacement(cache, 1, 90.0f, out);
    EXPECT_NEAR(out.z, 208.0f, 1e-4f);
    ClipSampleLookups::GetJogToHideDisplacement(cache, 1, 0.0f, out);
    EXPECT_NEAR(out.z, 207.0f, 1e-4f);
}

TEST(ClipSampleLookups, AStepTurnScalesFromTheOnSpotTurnToTheFullStep)
{
    SampleCache cache;
    // On-spot turns reach 0.1 m; straight-ahead steps (rows L0 and R0) 0.8 m
    // forward; every column the same so only the rows matter.
    for (uint32_t i = 0; i < 5; ++i) {
        cache.Set(1 + i, 0.0f, 0.1f, 0.5f);
        cache.Set(6 + i, 0.0f, 0.1f, 0.5f);
        cache.Set(21 + i, 0.0f, 0.8f, 1.0f);
        cache.Set(26 + i, 0.0f, 0.8f, 1.0f);
        cache.Set(16 + i, 0.8f, 0.0f, 2.0f);
        cache.Set(31 + i, -0.8f, 0.0f, 3.0f);
    }
    float weight = -1.0f;
    float time = -1.0f;
    Vector3 out;
    ClipSampleLookups::GetStepTurnDisplacement(cache, 0.0f, 0.0f, 0.0f, &weight, time, out);
    EXPECT_EQ(weight, 0.0f);
    EXPECT_NEAR(out.z, 0.1f, 1e-5f);
    ClipSampleLookups::GetStepTurnDisplacement(cache, 0.0f, 0.8f, 0.0f, &weight, time, out);
    EXPECT_EQ(weight, 1.0f);
    EXPECT_NEAR(out.z, 0.8f, 1e-4f);
    EXPECT_NEAR(time, 1.0f, 1e-4f);
    ClipSampleLookups::GetStepTurnDisplacement(cache, 0.0f, 5.0f, 0.0f, &weight, time, out);
    EXPECT_EQ(weight, 1.0f);
    // Half way between L90 and L0 the step turns spherically: it keeps its
    // 0.8 m reach instead of cutting the corner to 0.57 m.
    ClipSampleLookups::GetStepTurnDisplacement(cache, -45.0f, 5.0f, 0.0f, nullptr, time, out);
    EXPECT_NEAR(std::hypot(out.x, out.z), 0.8f, 1e-3f);
    EXPECT_NEAR(out.x, out.z, 1e-3f);
    EXPECT_NEAR(time, 1.5f, 1e-3f);
}

// A step that reaches no farther than the turn on the spot (the step as far
// as the turn within a centimetre, or shorter, or going nowhere): a spot
// within the turn's reach is the turn on the spot's, a farther one the
// step's.
TEST(ClipSampleLookups, AStepNoFartherThanTheOnSpotTurnWeighsOnlyBeyondTheTurnsReach)
{
    struct Case {
        float stepReach;
        float distance;
        float weight;
    };
    for (const Case c : {Case{0.0f, 0.0f, 0.0f}, Case{0.0f, 0.005f, 0.0f}, Case{0.0f, 0.05f, 1.0f},
                         Case{0.01f, 0.005f, 0.0f}, Case{0.02f, 0.3f, 1.0f}, Case{0.021f, 0.001f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.stepReach << " to " << c.distance);
        SampleCache cache;
        for (uint32_t i = 0; i < 5; ++i) {
            cache.Set(1 + i, 0.0f, 0.02f, 0.5f);
            cache.Set(21 + i, 0.0f, c.stepReach, 1.0f);
            cache.Set(26 + i, 0.0f, c.stepReach, 1.0f);
        }
        float weight = -1.0f;
        float time = -1.0f;
        Vector3 out;
        ClipSampleLookups::GetStepTurnDisplacement(cache, 0.0f, c.distance, 0.0f, &weight, time, out);
        EXPECT_EQ(weight, c.weight);
    }
}

} // namespace clip_sample_lookups_tests
