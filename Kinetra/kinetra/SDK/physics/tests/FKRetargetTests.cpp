#include "QMRU/FKRetarget.h"

#include "RetargetFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QMP::Quat;
using QMP::Vector3;
using QMRU::FKRetarget::JobBlock;
using QMRU::FKRetarget::StorageStats;
using RetargetFixture::Pose;
using RetargetFixture::Rig;
using Fixture = RetargetFixture::Solver;
constexpr int kSource = QMRU::FKRetarget::Solver::kSourceSide;
constexpr int kTarget = QMRU::FKRetarget::Solver::kTargetSide;

Quat axisAngleFKRetarget(const Vector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

void expectNearFKRetarget(const Vector3& a, const Vector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void expectSameRotation(const Quat& a, const Quat& b, float tolerance, const char* what)
{
    EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, tolerance) << what;
}

// The lane of job list `side` holding `joint`.
struct Lane
{
    const JobBlock* block = nullptr;
    int lane = -1;
    uint32_t index = 0;
};
Lane findLane(const QMRU::FKRetarget::Solver& solver, int side, int32_t joint)
{
    for (uint32_t b = 0; b < solver.getNumJobBlocks(side); ++b)
    {
        const JobBlock& block = solver.getJobBlock(side, b);
        for (int i = 0; i < 4; ++i)
            if (block.used[i] && block.joint[i] == joint)
                return {&block, i, b};
    }
    return {};
}

// Root (map 0) with a chain of `length` joints (map 1) along x, unit bones,
// and a leaf of its own (map 2) on the root.
Rig chainRig(int length)
{
    Rig rig;
    rig.add(-1, 0);
    int32_t parent = 0;
    for (int i = 0; i < length; ++i)
        parent = rig.add(parent, 1);
    rig.add(0, 2);
    return rig;
}

// A pose of the chain rig: the chain starts at (0, 1, 0) from the root and
// each bone is one along x; rotations as given (about z).
void poseChain(Pose& pose, int length, const float* angles)
{
    pose.pos(0) = {0.5f, 0.0f, 0.25f};
    pose.att(0) = axisAngleFKRetarget({0.0f, 1.0f, 0.0f}, 0.2f);
    for (int i = 0; i < length; ++i)
    {
        pose.pos(1 + i) = i == 0 ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{1.0f, 0.0f, 0.0f};
        pose.att(1 + i) = axisAngleFKRetarget({0.0f, 0.0f, 1.0f}, angles[i]);
    }
    pose.pos(1 + length) = {0.0f, 0.0f, 2.0f};
    pose.att(1 + length) = axisAngleFKRetarget({1.0f, 0.0f, 0.0f}, 0.7f);
}

TEST(FKRetarget, IdenticalRigsReproduceTheSourcePose)
{
    for (bool chainForm : {false, true})
    {
        Rig rig = chainRig(3);
        if (chainForm)
            rig.joints[3].flags = QMRU::FKRetarget::kJointFlagChainLimit; // the chain's end: no one-to-one
        Fixture solver(rig, rig);
        ASSERT_TRUE(solver.statsOk);
        ASSERT_TRUE(solver.prepared);
        EXPECT_EQ(solver->getFirstChainBlock(kTarget) < solver->getNumJobBlocks(kTarget), chainForm);
        Pose source(rig.count());
        const float angles[3] = {0.3f, -0.4f, 0.25f};
        poseChain(source, 3, angles);
        Pose target(rig.count());
        target.buffer->setAllChannelsUnused();
        ASSERT_TRUE(solver->retarget(*source.buffer, *target.buffer));
        for (uint32_t j = 0; j < rig.count(); ++j)
        {
            expectNearFKRetarget(target.pos(j), source.pos(j), 1e-5f, chainForm ? "chain position" : "position");
            expectSameRotation(target.att(j), source.att(j), 1e-6f, chainForm ? "chain rotation" : "rotation");
        }
        EXPECT_TRUE(target.buffer->isFull());
        EXPECT_FALSE(solver->needsScaling());
    }
}

TEST(FKRetarget, TwoOnThreeMapping)
{
    const Rig source = chainRig(3); // chain joints 1, 2, 3
    const Rig target = chainRig(2); // chain joints 1, 2
    Fixture solver(source, target);
    ASSERT_TRUE(solver.prepared);

    // Target base: between the source base and its second joint, halfway.
    const Lane base = findLane(*solver.solver, kTarget, 1);
    ASSERT_NE(base.block, nullptr);
    EXPECT_TRUE(base.block->fromValid[base.lane]);
    EXPECT_EQ(base.block->from[base.lane], 1);
    EXPECT_EQ(base.block->to[base.lane], 2);
    EXPECT_FLOAT_EQ(base.block->fraction[base.lane], 0.5f);
    EXPECT_EQ(base.block->direct, 0);

    // Target end: it follows the source chain's end (the last segment at its
    // end), never a joint beyond the chain.
    const Lane end = findLane(*solver.solver, kTarget, 2);
    ASSERT_NE(end.block, nullptr);
    EXPECT_EQ(end.block->to[end.lane], 3);
    EXPECT_FLOAT_EQ(end.block->fraction[end.lane], 1.0f);
    // The chain's blocks: the end in the first, linked towards the base.
    EXPECT_EQ(end.block->nextBlock, static_cast<int32_t>(base.index));
    EXPECT_EQ(base.block->previousBlock, static_cast<int32_t>(end.index));

    // Seen from the source: its middle joint lies a third of the way along
    // the target chain's last segment.
    const Lane middle = findLane(*solver.solver, kSource, 2);
    ASSERT_NE(middle.block, nullptr);
    EXPECT_EQ(middle.block->from[middle.lane], 1);
    EXPECT_EQ(middle.block->to[middle.lane], 2);
    EXPECT_NEAR(middle.block->fraction[middle.lane], 1.0f / 3.0f, 1e-6f);
    // The source end follows the target end.
    const Lane sourceEnd = findLane(*solver.solver, kSource, 3);
    EXPECT_EQ(sourceEnd.block->to[sourceEnd.lane], 2);
    EXPECT_FLOAT_EQ(sourceEnd.block->fraction[sourceEnd.lane], 1.0f);

    // The leaves and roots map one to one.
    EXPECT_EQ(findLane(*solver.solver, kTarget, 0).block->direct, 1);
    EXPECT_EQ(findLane(*solver.solver, kTarget, 3).block->to[findLane(*solver.solver, kTarget, 3).lane], 4);
}

TEST(FKRetarget, TwoOnThreePose)
{
    const Rig source = chainRig(3);
    const Rig target = chainRig(2);
    Fixture solver(source, target);
    ASSERT_TRUE(solver.prepared);
    Pose in(source.count());
    const float angles[3] = {0.3f, 0.2f, -0.1f};
    poseChain(in, 3, angles);
    Pose out(target.count());
    ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));

    // Chain space (the frame of the chain's parent, the root): source joints
    // W1 = (0, 1, 0) at 0.3 rad, W2 = W1 + R(0.3)(1, 0, 0) at 0.5 rad, W3 at
    // 0.4 rad after another bone.
    const Vector3 w1{0.0f, 1.0f, 0.0f};
    const Vector3 w2 = w1 + Vector3{std::cos(0.3f), std::sin(0.3f), 0.0f};
    const Vector3 w3 = w2 + Vector3{std::cos(0.5f), std::sin(0.5f), 0.0f};
    // The target base halfway between W1 and W2, turned 0.4 rad (the
    // halfway slerp of 0.3 and 0.5).
    expectNearFKRetarget(out.pos(1), (w1 + w2) * 0.5f, 1e-5f, "base position");
    // (The blend is the quick slerp, not renormalised.)
    expectSameRotation(out.att(1), axisAngleFKRetarget({0.0f, 0.0f, 1.0f}, 0.4f), 1e-4f, "base rotation");
    // The target end where the source end is: local to the base.
    const Quat baseInverse = out.att(1).conjugate();
    expectNearFKRetarget(out.pos(2), baseInverse.rotateVector(w3 - out.pos(1)), 1e-5f, "end position");
    expectSameRotation(out.att(2), axisAngleFKRetarget({0.0f, 0.0f, 1.0f}, 0.0f), 1e-6f, "end rotation: 0.4 total");
    // The root and the leaf pass straight through.
    expectNearFKRetarget(out.pos(3), in.pos(4), 1e-6f, "leaf");
    expectSameRotation(out.att(0), in.att(0), 1e-6f, "root");
}

TEST(FKRetarget, OffsetsAndScales)
{
    const Rig base = chainRig(1);
    Pose in(base.count());
    const float angles[1] = {0.3f};
    poseChain(in, 1, angles);
    const Vector3 position = in.pos(1);

    struct Case
    {
        const char* name;
        Vector3 sourceOffset;
        Vector3 targetOffset;
        float sourceRigScale;
        float targetRigScale;
        Vector3 expected;
    } cases[] = {
        {"neutral", {}, {}, 1.0f, 1.0f, position},
        {"source offset moves the joint", {0.0f, 1.0f, 0.0f}, {}, 1.0f, 1.0f, position + Vector3{0.0f, 1.0f, 0.0f}},
        {"target offset lowers the output", {}, {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f, position - Vector3{0.0f, 1.0f, 0.0f}},
        {"target scale 2 then the offset", {}, {0.0f, 1.0f, 0.0f}, 1.0f, 2.0f,
         position * 2.0f - Vector3{0.0f, 1.0f, 0.0f}},
        {"target scale doubles", {}, {}, 1.0f, 2.0f, position * 2.0f},
        {"source scale 0.5 doubles", {}, {}, 0.5f, 1.0f, position * 2.0f},
    };
    for (const Case& c : cases)
    {
        Rig source = base;
        Rig target = base;
        source.joints[1].offsetPosition = c.sourceOffset;
        target.joints[1].offsetPosition = c.targetOffset;
        source.rigScale = c.sourceRigScale;
        target.rigScale = c.targetRigScale;
        Fixture solver(source, target);
        ASSERT_TRUE(solver.prepared) << c.name;
        Pose out(target.count());
        ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
        expectNearFKRetarget(out.pos(1), c.expected, 1e-5f, c.name);
        expectSameRotation(out.att(1), in.att(1), 1e-6f, c.name);
    }

    // The message handler's setters: offsets on a target joint, the scale.
    Fixture solver(base, base);
    solver->setJointOffsets(1, {{0.0f, 1.0f, 0.0f}, axisAngleFKRetarget({1.0f, 0.0f, 0.0f}, 0.5f)},
                            {{9.0f, 9.0f, 9.0f}, Quat::identity()});
    solver->setTargetScale(3.0f);
    EXPECT_EQ(solver->getTargetScale(), 3.0f);
    Pose out(base.count());
    ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
    expectNearFKRetarget(out.pos(1), position * 3.0f - Vector3{0.0f, 1.0f, 0.0f}, 1e-5f, "set offsets");
    expectSameRotation(out.att(1), axisAngleFKRetarget({1.0f, 0.0f, 0.0f}, -0.5f) * in.att(1), 1e-6f, "rotation offset");
}

TEST(FKRetarget, RatioScalesBlendFromTheIncomingPose)
{
    const Rig base = chainRig(1);
    Pose in(base.count());
    const float angles[1] = {0.3f};
    poseChain(in, 1, angles);
    Rig target = base;
    target.joints[1].scaleB = 2.0f;
    target.joints[1].scaleA = 2.0f;
    Fixture solver(base, target);
    ASSERT_TRUE(solver.prepared);
    EXPECT_TRUE(solver->needsScaling());
    Pose out(target.count());
    const Vector3 incoming{0.0f, 0.5f, 0.0f};
    out.pos(1) = incoming;
    out.att(1) = Quat::identity();
    ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
    expectNearFKRetarget(out.pos(1), incoming + (in.pos(1) - incoming) * 2.0f, 1e-5f, "position extrapolated");
    // Twice the angle from the identity (the quick slerp's extrapolation).
    Quat doubled = out.att(1);
    doubled.normalise();
    expectSameRotation(doubled, axisAngleFKRetarget({0.0f, 0.0f, 1.0f}, 0.6f), 1e-4f, "rotation doubled");
}

TEST(FKRetarget, NegationComesBeforeTheLimits)
{
    const Rig source = chainRig(1);
    Pose in(source.count());
    in.att(1) = axisAngleFKRetarget({1.0f, 0.0f, 0.0f}, 0.5f);
    in.pos(1) = {0.3f, 0.2f, 0.1f};

    Rig negateOnly = source;
    negateOnly.joints[1].negateFlags = 0x01 | 0x08;
    {
        Fixture solver(source, negateOnly);
        Pose out(source.count());
        ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
        EXPECT_NEAR(out.att(1).x, -in.att(1).x, 1e-6f);
        EXPECT_NEAR(out.att(1).w, in.att(1).w, 1e-6f);
        expectNearFKRetarget(out.pos(1), {-0.3f, 0.2f, 0.1f}, 1e-6f, "position x negated");
    }

    Rig limited = source;
    limited.joints[1].negateFlags = 0x01;
    limited.joints[1].hasLimits = 1;
    limited.joints[1].limitLower = {-0.01f, -1.0f, -1.0f};
    limited.joints[1].limitUpper = {0.05f, 1.0f, 1.0f};
    Fixture solver(source, limited);
    Pose out(source.count());
    ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
    // -0.5 rad about x has twist tan(0.125) > 0.05: clamped to 0.05, an angle
    // of -4 atan(0.05) about x.
    expectSameRotation(out.att(1), axisAngleFKRetarget({1.0f, 0.0f, 0.0f}, -4.0f * std::atan(0.05f)), 1e-6f, "clamped");
}

TEST(FKRetarget, ClampedRotationIsPassedAlongTheChain)
{
    const float angles[3] = {0.2f, 0.9f, 0.8f};
    auto chainSpaceEnd = [](const Pose& pose) {
        return pose.att(1) * pose.att(2) * pose.att(3);
    };
    Rig source = chainRig(3);
    Pose in(source.count());
    poseChain(in, 3, angles);

    // Tight limits on the chain's end, passed on to its parent.
    Rig target = source;
    target.joints[3].flags = QMRU::FKRetarget::kJointFlagChainLimit;
    target.joints[3].hasLimits = 1;
    target.joints[3].limitLower = {-0.01f, -0.01f, -0.01f};
    target.joints[3].limitUpper = {0.01f, 0.01f, 0.01f};
    {
        Fixture solver(source, target);
        ASSERT_TRUE(solver.prepared);
        Pose out(target.count());
        ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
        // Clamped almost to the limit frame: a swing parameter of 0.01 is a
        // quarter-angle tangent, 0.04 rad, so z = sin(0.02).
        EXPECT_LT(std::fabs(out.att(3).z), 0.0201f);
        expectSameRotation(chainSpaceEnd(out), chainSpaceEnd(in), 1e-5f, "end keeps its chain-space rotation");
        expectSameRotation(out.att(1), in.att(1), 1e-6f, "base untouched");
    }

    // On the chain's base instead: the base is clamped, its child keeps its
    // chain-space rotation.
    Rig baseLimited = source;
    baseLimited.joints[3].flags = QMRU::FKRetarget::kJointFlagChainLimit; // chain form
    baseLimited.joints[1].flags = QMRU::FKRetarget::kJointFlagChainLimit;
    baseLimited.joints[1].hasLimits = 1;
    baseLimited.joints[1].limitLower = {-0.01f, -0.01f, -0.01f};
    baseLimited.joints[1].limitUpper = {0.01f, 0.01f, 0.01f};
    {
        Fixture solver(source, baseLimited);
        Pose out(source.count());
        ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
        EXPECT_LT(std::fabs(out.att(1).z), 0.0201f);
        expectSameRotation(out.att(1) * out.att(2), in.att(1) * in.att(2), 1e-5f, "child keeps chain space");
        expectSameRotation(out.att(3), in.att(3), 1e-6f, "grandchild untouched");
    }

    // Wide limits change nothing.
    Rig wide = source;
    wide.joints[2].hasLimits = 1;
    Fixture solver(source, wide);
    Pose out(source.count());
    ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
    expectSameRotation(out.att(2), in.att(2), 1e-6f, "wide");
}

TEST(FKRetarget, RotationOnlyAndUnusedChannels)
{
    const Rig source = chainRig(1);
    Rig target = source;
    target.joints[2].rotationOnly = 1;
    Fixture solver(source, target);
    Pose in(source.count());
    const float angles[1] = {0.3f};
    poseChain(in, 1, angles);
    in.buffer->setChannelUnused(1);
    in.buffer->calculateFullFlag();

    Pose out(target.count());
    const Vector3 incoming{7.0f, 8.0f, 9.0f};
    out.pos(1) = incoming;
    out.pos(2) = incoming;
    out.att(1) = axisAngleFKRetarget({0.0f, 1.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(solver->retarget(*in.buffer, *out.buffer));
    // Joint 1's source channel is not in use: untouched, flag cleared.
    expectNearFKRetarget(out.pos(1), incoming, 0.0f, "unused keeps its position");
    expectSameRotation(out.att(1), axisAngleFKRetarget({0.0f, 1.0f, 0.0f}, 1.0f), 0.0f, "unused keeps its rotation");
    EXPECT_FALSE(out.buffer->isChannelUsed(1));
    EXPECT_FALSE(out.buffer->isFull());
    // Joint 2 is rotation only: its rotation retargeted, its position kept.
    expectSameRotation(out.att(2), in.att(2), 1e-6f, "rotation only");
    expectNearFKRetarget(out.pos(2), incoming, 0.0f, "rotation only keeps the position");
    EXPECT_TRUE(out.buffer->isChannelUsed(2));
}

TEST(FKRetarget, EmptyAndDisabledMappings)
{
    Rig unmapped;
    unmapped.add(-1, -1);
    unmapped.add(0, -1);
    Fixture empty(unmapped, unmapped);
    ASSERT_TRUE(empty.prepared);
    EXPECT_EQ(empty->getNumJobBlocks(kSource), 0u);
    EXPECT_EQ(empty->getNumJobBlocks(kTarget), 0u);

    // Map index 2 exists only in the source: its record stays disabled.
    Rig source = chainRig(1);
    Rig target = source;
    target.mapIndex[2] = -1;
    Fixture solver(source, target);
    ASSERT_TRUE(solver.prepared);
    EXPECT_FALSE(solver->getMapping(2).enabled);
    EXPECT_EQ(solver->getMapping(2).targetJoint, -1);
    EXPECT_EQ(findLane(*solver.solver, kSource, 2).block, nullptr);

    // A chain limit cuts the mapping of the joints from it up to the limit.
    Rig limitedTarget = chainRig(2);
    limitedTarget.chainLimit[3] = 0; // the leaf: joints 3 .. (not 0)
    Fixture cut(chainRig(2), limitedTarget);
    EXPECT_FALSE(cut->getMapping(2).enabled);
    EXPECT_TRUE(cut->getMapping(1).enabled);
}

TEST(FKRetarget, BadRigsAndTooSmallSolversAreRefused)
{
    const Rig good = chainRig(3);
    struct Case
    {
        const char* name;
        void (*spoil)(Rig&);
    } cases[] = {
        {"parent out of range", [](Rig& r) { r.parents[2] = 17; }},
        {"cycle", [](Rig& r) { r.parents[0] = 3; }},
        {"map index below -1", [](Rig& r) { r.mapIndex[1] = -5; }},
        {"zero source scale", [](Rig& r) { r.rigScale = 0.0f; }},
    };
    for (const Case& c : cases)
    {
        Rig bad = good;
        c.spoil(bad);
        StorageStats stats{};
        ASSERT_TRUE(QMRU::FKRetarget::Solver::computeStorageStats(stats, good.mapping(), good.count(), good.hierarchy(),
                                                                  good.mapping(), good.count(), good.hierarchy()));
        Fixture solver(bad, good, &stats);
        EXPECT_FALSE(solver.prepared) << c.name;
        EXPECT_EQ(solver->getNumJobBlocks(kTarget), 0u) << c.name;
    }

    // Storage statistics that leave too few blocks: refused, nothing written.
    StorageStats small{};
    ASSERT_TRUE(QMRU::FKRetarget::Solver::computeStorageStats(small, good.mapping(), good.count(), good.hierarchy(),
                                                              good.mapping(), good.count(), good.hierarchy()));
    small.maxBlocks = 1;
    Fixture cramped(good, good, &small);
    EXPECT_FALSE(cramped.prepared);
    Pose in(good.count());
    Pose out(good.count());
    out.pos(1) = {5.0f, 5.0f, 5.0f};
    in.pos(1) = {1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(cramped->retarget(*in.buffer, *out.buffer));
    expectNearFKRetarget(out.pos(1), {5.0f, 5.0f, 5.0f}, 0.0f, "nothing written");

    // Map indices beyond the solver's records.
    StorageStats fewMappings = small;
    fewMappings.maxBlocks = 0;
    fewMappings.numMappings = 2;
    Fixture narrow(good, good, &fewMappings);
    EXPECT_FALSE(narrow.prepared);

    // A pose shorter than its rig.
    Fixture solver(good, good);
    Pose shortPose(2);
    EXPECT_FALSE(solver->retarget(*shortPose.buffer, *out.buffer));
}

TEST(FKRetarget, MemoryRequirementsFollowTheStatistics)
{
    StorageStats stats{3, 10, 8, 1, 0};
    // g = ceil((8 + 6 - 3) / 4) = 3 blocks per side.
    const QMP::Memory::Requirements three = QMRU::FKRetarget::Solver::getMemoryRequirements(stats);
    stats.maxBlocks = 2;
    const QMP::Memory::Requirements two = QMRU::FKRetarget::Solver::getMemoryRequirements(stats);
    EXPECT_EQ(three.size - two.size, 2 * sizeof(JobBlock) + 2 * sizeof(QMRU::FKRetarget::SoABlock) +
                                         sizeof(QMRU::FKRetarget::LimitBlock));
    EXPECT_EQ(three.alignment % 16, 0u);
    RetargetFixture::AlignedBlock block(three.size);
    QMP::Memory::Resource resource{block.data, three.size};
    stats.maxBlocks = 0;
    const QMRU::FKRetarget::Solver* solver = QMRU::FKRetarget::Solver::init(resource, stats);
    EXPECT_EQ(static_cast<const void*>(solver), block.data);
    EXPECT_EQ(resource.bytesLeft, 0u);
    EXPECT_EQ(solver->getNumBlocks(), 3u);
    EXPECT_EQ(solver->getNumMappings(), 3u);
    EXPECT_EQ(solver->getMapping(2).sourceJoint, -1);
    EXPECT_FALSE(solver->getMapping(2).enabled);
}

} // namespace
