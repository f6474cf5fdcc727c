// The solvers run per frame: after set-up they take no heap memory.

#include "CountingNew.h"
#include "QMRU/DebugDraw.h"
#include "QMRU/HybridIK.h"
#include "QMRU/IKRecords.h"
#include "QMRU/PointIK.h"
#include "QMRU/TwoBoneIK.h"
#include "RetargetFixture.h"

#include <gtest/gtest.h>


namespace {

using QMP::Quat;
using QMP::Vector3;
using QMRU::GeomUtils::PosQuat;

// The proof is a difference: the count of new calls is read before and after ten frames, and
// everything the frames use is built before the first reading.
TEST(NoAllocation, SolversAndRetargetTakeNoHeapMemory)
{
    // Set-up, allowed to allocate.
    RetargetFixture::Rig source;
    source.add(-1, 0);
    source.add(0, 1);
    source.add(1, 1);
    source.add(2, 1);
    RetargetFixture::Rig target;
    target.add(-1, 0);
    target.add(0, 1);
    target.add(1, 1);
    // The limit is set before the solver is built from this rig, so preparation sees it.
    target.joints[2].hasLimits = 1;
    target.joints[2].flags = QMRU::FKRetarget::kJointFlagChainLimit;
    RetargetFixture::Solver retarget(source, target);
    // A retarget that had not been prepared might do no work, and a count of zero would then prove
    // nothing.
    ASSERT_TRUE(retarget.prepared);
    RetargetFixture::Pose in(source.count());
    RetargetFixture::Pose out(target.count());
    // The draw buffer is made on the heap here, so its own allocation falls outside the measured
    // frames.
    auto draw = std::make_unique<QMRU::GeomUtils::DebugDraw>();
    QMRU::IKJointParams joints[3];
    for (QMRU::IKJointParams& j : joints)
    {
        j.setDefaults();
        j.limitsEnabled = 1;
        j.limits.swingLimit1 = 0.2f;
    }
    PosQuat chain[4] = {{{}, Quat::identity()},
                        {{1.0f, 0.0f, 0.0f}, Quat::identity()},
                        {{1.0f, 0.0f, 0.0f}, Quat::identity()},
                        {{}, Quat::identity()}};
    uint32_t indices[3] = {0, 1, 2};
    QMRU::PointIK::Params pointParams;
    pointParams.jointParams = joints;
    // The hybrid IK with every step, soft limits, a limit-aware joint and a
    // partner on the same chain.
    QMRU::IKJointParams hybridJoints[4];
    QMRU::HybridIK::Params hybridParams{};
    hybridParams.joints = hybridJoints;
    hybridParams.init(4);
    hybridParams.flagByte = 1;
    hybridParams.effectorPointingAxis = {1.0f, 0.0f, 0.0f};
    hybridParams.targetPointingDirection = {0.0f, 1.0f, 0.0f};
    hybridParams.controlFlags = 0x3ff;
    hybridParams.scalarD = 0.2f;
    hybridParams.scalarC = 0.3f;
    // These fields are written after init, so nothing init stores in the joints can replace them.
    for (QMRU::IKJointParams& j : hybridJoints)
    {
        j.limitsEnabled = 1;
        j.byteC = 1;
        j.jointScalars[3] = 1.0f;
        j.limitCentre[3] = 1.0f;
    }
    hybridJoints[0].indexN = 1;
    hybridJoints[0].byteM = 1;
    PosQuat hybridChain[4] = {{{}, Quat::identity()},
                              {{1.0f, 0.0f, 0.0f}, Quat{0.0f, 0.0f, 0.2f, 0.98f}},
                              {{1.0f, 0.0f, 0.0f}, Quat::identity()},
                              {{0.3f, 0.0f, 0.0f}, Quat::identity()}};
    const uint32_t hybridIndices[4] = {0, 1, 2, 3};
    PosQuat hybridEnd;

    // The counter sees allocations at all.
    const uint64_t probeBefore = TavTest::newCalls();
    // Kept where the optimiser must make it (a new and delete of a value
    // nothing reads may be left out altogether).
    static int* volatile s_probe = nullptr;
    s_probe = new int(3);
    delete s_probe;
    // The difference is 1 because the new counts once and the delete not at all. If the counting
    // operator were not in use it would be 0, and the final check would pass without meaning.
    ASSERT_EQ(TavTest::newCalls() - probeBefore, 1u);
    // Read again after the probe, otherwise the probe's own allocation would be charged to the
    // solvers.
    const uint64_t newCallsBefore = TavTest::newCalls();
    for (int frame = 0; frame < 10; ++frame)
    {
        // The line count goes back to zero so that lines do not pile up over ten frames; it is
        // cleared again before the hybrid solver.
        draw->numLines = 0;
        QMRU::TwoBoneIK::Params params;
        // The target's Y runs from 0.5 to 1.4 over the frames. The chain is never reset, so any
        // pose a solver leaves in it is where the next one starts.
        QMRU::TwoBoneIK::solve(params, chain, {{1.0f, 0.5f + 0.1f * frame, 0.2f}, Quat::identity()}, draw.get());
        QMRU::PointIK::solve(pointParams, chain, indices, 3, {0.0f, 2.0f, 1.0f}, nullptr, draw.get());
        retarget->retarget(*in.buffer, *out.buffer);
        draw->numLines = 0;
        QMRU::HybridIK::solve(hybridParams, hybridChain, hybridIndices, 4,
                              {{1.0f, 1.0f + 0.1f * frame, 0.5f}, Quat{0.0f, 0.0f, 0.3826834f, 0.9238795f}}, hybridEnd,
                              nullptr, draw.get());
    }
    EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
}

} // namespace
