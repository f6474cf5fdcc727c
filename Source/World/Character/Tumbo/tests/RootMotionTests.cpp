/*
 * Steps a root motion at a fixed frame time and checks the offset and yaw handed out by each step.
 * Set starts a linear motion spread over a duration, Add accumulates an offset for the next Step,
 * and Step returns the sum of both shares. When the duration runs out, the last step hands over
 * whatever remains and the mode returns to kNone, so the total matches what was set.
 */
#include "RootMotion.h"

#include <gtest/gtest.h>

namespace {

constexpr float kRootFrame = 1.0f / 60.0f;

TEST(RootMotion, EqualStepsThenTheLastTakesTheRestAndTheTotalIsExact)
{
    RootMotion motion;
    // 0.1 s is six steps of 1/60 in exact arithmetic; in floats the sixth
    // may fall just short of or past the end: either way the sum is exact.
    const QMP::Vector3 offset(0.6f, 0.0f, -1.2f);
    motion.Set(offset, 0.3f, 0.1f);
    QMP::Vector3 total;
    float totalYaw = 0.0f;
    int steps = 0;
    // The limit of 20 ends the loop should the mode never leave kLinear.
    while (motion.mode == RootMotion::kLinear && steps < 20) {
        QMP::Vector3 step;
        float yaw = 0.0f;
        motion.Step(kRootFrame, step, yaw);
        // The final step is left out because its size depends on rounding; only the totals below
        // cover it. The others move 0.6 / 6 = 0.1 in x.
        if (motion.mode == RootMotion::kLinear) {
            EXPECT_NEAR(step.x, 0.6f * kRootFrame / 0.1f, 1e-5f) << "step " << steps;
            EXPECT_NEAR(step.z, -1.2f * kRootFrame / 0.1f, 1e-5f) << "step " << steps;
            EXPECT_NEAR(yaw, 0.3f * kRootFrame / 0.1f, 1e-5f) << "step " << steps;
        }
        total = total + step;
        totalYaw += yaw;
        ++steps;
    }
    EXPECT_GE(steps, 6);
    EXPECT_LE(steps, 7);
    EXPECT_NEAR(total.x, offset.x, 1e-6f);
    EXPECT_NEAR(total.z, offset.z, 1e-6f);
    EXPECT_NEAR(totalYaw, 0.3f, 1e-6f);
    // Reset to nothing at the end.
    EXPECT_EQ(motion.mode, RootMotion::kNone);
    EXPECT_FLOAT_EQ(motion.remainingOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(motion.duration, 0.0f);
}

TEST(RootMotion, TheLastStepTakesTheWholeRemainder)
{
    RootMotion motion;
    motion.Set(QMP::Vector3(1.0f, 0.0f, 0.0f), 0.0f, 0.025f);
    QMP::Vector3 step;
    float yaw = 0.0f;
    motion.Step(kRootFrame, step, yaw);
    EXPECT_NEAR(step.x, kRootFrame / 0.025f, 1e-5f);
    // 0.025 - 1/60 < 1/60: the second step takes everything left.
    motion.Step(kRootFrame, step, yaw);
    // The first step took 0.6667, so 0.3333 is left. Another step at the full rate would overshoot
    // to 1.3333.
    EXPECT_NEAR(step.x, 1.0f - kRootFrame / 0.025f, 1e-5f);
    EXPECT_EQ(motion.mode, RootMotion::kNone);
}

TEST(RootMotion, AnAddedOffsetAloneIsAppliedOnceThenCleared)
{
    RootMotion motion;
    motion.Add(QMP::Vector3(0.1f, 0.0f, 0.0f), 0.05f);
    motion.Add(QMP::Vector3(0.2f, 0.0f, 0.0f), 0.0f);
    QMP::Vector3 step;
    float yaw = 0.0f;
    motion.Step(kRootFrame, step, yaw);
    // The two Adds sum to 0.1 + 0.2 = 0.3, handed out whole with no Set and whatever the frame
    // time.
    EXPECT_FLOAT_EQ(step.x, 0.3f);
    EXPECT_FLOAT_EQ(yaw, 0.05f);
    motion.Step(kRootFrame, step, yaw);
    // step still held 0.3 before this call, so the zero shows that Step overwrites its outputs
    // rather than adding to them.
    EXPECT_FLOAT_EQ(step.x, 0.0f);
    EXPECT_FLOAT_EQ(yaw, 0.0f);
}

TEST(RootMotion, AnAddedOffsetJoinsARunningMotionsStep)
{
    RootMotion motion;
    motion.Set(QMP::Vector3(0.0f, 0.0f, 1.0f), 0.0f, 1.0f);
    motion.Add(QMP::Vector3(0.0f, 0.0f, 0.5f), 0.0f);
    QMP::Vector3 step;
    float yaw = 0.0f;
    motion.Step(0.5f, step, yaw);
    // Half of the 1 m motion plus the whole added 0.5 gives 1.0.
    EXPECT_FLOAT_EQ(step.z, 1.0f);
    // Setting again keeps what was accumulated.
    motion.Add(QMP::Vector3(0.0f, 0.0f, 0.25f), 0.0f);
    motion.Set(QMP::Vector3(0.0f, 0.0f, 2.0f), 0.0f, 1.0f);
    motion.Step(0.5f, step, yaw);
    // Half of the new 2 m plus the added 0.25. The 0.5 m left of the first motion is dropped;
    // otherwise this would be 1.75.
    EXPECT_FLOAT_EQ(step.z, 1.25f);
}

} // namespace
