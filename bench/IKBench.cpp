// The IK utilities per frame: the two-bone solve against a plain
// law-of-cosines two-bone solve, a 20-joint FK retarget (one to one, and
// through chains of different lengths) against a naive per-joint loop doing
// the same one-to-one transform work, and the hybrid IK on a 6-joint limited
// chain (10 iterations) against a plain cyclic-coordinate-descent loop making
// the same 20 passes without limits or weights, in one run.

#include "QMP/DataBuffer.h"
#include "QMRU/FKRetarget.h"
#include "QMRU/HybridIK.h"
#include "QMRU/IKRecords.h"
#include "QMRU/TwoBoneIK.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using QMP::Quat;
using QMP::Vector3;
using QMRU::GeomUtils::PosQuat;

constexpr int kTargets = 64;

std::vector<Vector3> targets()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-2.2f, 2.2f);
    std::vector<Vector3> out(kTargets);
    for (Vector3& t : out)
        t = {d(rng), d(rng), d(rng)};
    return out;
}

void twoBoneChain(PosQuat chain[4])
{
    chain[0] = {{}, Quat::identity()};
    chain[1] = {{1.0f, 0.0f, 0.0f}, Quat{0.0f, 0.0f, std::sin(0.15f), std::cos(0.15f)}};
    chain[2] = {{1.0f, 0.0f, 0.0f}, Quat::identity()};
    chain[3] = {{}, Quat::identity()};
}

void TwoBoneSolve(benchmark::State& state)
{
    const std::vector<Vector3> goals = targets();
    QMRU::TwoBoneIK::Params params;
    params.useHingeLimits = true;
    params.endEffectorOrientationWeight = 1.0f;
    PosQuat chain[4];
    for (auto _ : state)
    {
        for (const Vector3& goal : goals)
        {
            twoBoneChain(chain);
            QMRU::TwoBoneIK::solve(params, chain, {goal, Quat::identity()}, nullptr);
        }
        benchmark::DoNotOptimize(chain);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}

// The plain baseline: law of cosines for the mid bend about z, then the
// shortest turn of the root onto the target.
void PlainLawOfCosines(benchmark::State& state)
{
    const std::vector<Vector3> goals = targets();
    PosQuat chain[4];
    for (auto _ : state)
    {
        for (const Vector3& goal : goals)
        {
            twoBoneChain(chain);
            const float a = chain[1].t.magnitude();
            const float b = chain[2].t.magnitude();
            const float c = std::fmin(goal.magnitude(), a + b);
            const float cosine = std::fmax(-1.0f, std::fmin(1.0f, (a * a + b * b - c * c) / (2.0f * a * b)));
            const float bend = 3.14159265f - std::acos(cosine);
            chain[1].q = {0.0f, 0.0f, std::sin(bend * 0.5f), std::cos(bend * 0.5f)};
            const Vector3 end = chain[1].t + chain[1].q.rotateVector(chain[2].t);
            Quat align;
            align.forRotation(end, goal);
            chain[0].q = align;
        }
        benchmark::DoNotOptimize(chain);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}

// 20-joint rigs: a root, a spine chain, two arms and two legs of chains, a
// head; with `chains` the target's chains are one joint shorter.
struct RigData
{
    std::vector<int32_t> parents, mapIndex, chainLimit;
    std::vector<QMRU::FKRetarget::JointInfo> joints;
    int32_t add(int32_t parent, int32_t map)
    {
        const int32_t index = static_cast<int32_t>(parents.size());
        parents.push_back(parent);
        mapIndex.push_back(map);
        chainLimit.push_back(index);
        auto info = QMRU::FKRetarget::JointInfo::neutral();
        info.referenceRotation = Quat{0.0f, std::sin(0.05f * index), 0.0f, std::cos(0.05f * index)};
        joints.push_back(info);
        return index;
    }
    int32_t addChain(int32_t parent, int32_t map, int length)
    {
        for (int i = 0; i < length; ++i)
            parent = add(parent, map);
        return parent;
    }
    QMRU::FKRetarget::RigMapping mapping() const
    {
        return {1.0f, mapIndex.data(), chainLimit.data(), joints.data()};
    }
    QMRU::FKRetarget::Hierarchy hierarchy() const { return {parents.data(), static_cast<uint32_t>(parents.size())}; }
};

RigData makeRig(bool shorter, int& outSpineTop)
{
    RigData rig;
    const int cut = shorter ? 1 : 0;
    const int32_t root = rig.add(-1, 0);
    // Source: 1 + 4 + 1 + 3 x 2 arms + 4 x 2 legs = 20 joints.
    const int32_t spine = rig.addChain(root, 1, 4 - cut);
    rig.add(spine, 2); // head
    rig.addChain(spine, 3, 3 - cut);
    rig.addChain(spine, 4, 3 - cut);
    rig.addChain(root, 5, 4 - cut);
    rig.addChain(root, 6, 4 - cut);
    outSpineTop = spine;
    return rig;
}

struct Block
{
    explicit Block(size_t size) : data(static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)))) {}
    ~Block() { std::free(data); }
    uint8_t* data;
};

struct PoseBuffer
{
    explicit PoseBuffer(uint32_t length)
        : requirements(QMP::DataBuffer::getPosQuatMemoryRequirements(length)), block(requirements.size)
    {
        QMP::Memory::Resource resource{block.data, requirements.size};
        buffer = QMP::DataBuffer::initPosQuat(resource, requirements, length);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (uint32_t c = 0; c < length; ++c)
        {
            *buffer->getPosQuatChannelPos(c) = {d(rng), d(rng), d(rng)};
            Quat q{d(rng), d(rng), d(rng), d(rng)};
            q.normalise();
            *buffer->getPosQuatChannelQuat(c) = q;
        }
        buffer->setAllChannelsUsed();
        buffer->calculateFullFlag();
    }
    QMP::Memory::Requirements requirements;
    Block block;
    QMP::DataBuffer* buffer;
};

void runRetarget(benchmark::State& state, bool chains)
{
    int spineTop = 0;
    const RigData source = makeRig(false, spineTop);
    const RigData target = makeRig(chains, spineTop);
    QMRU::FKRetarget::StorageStats stats{};
    const uint32_t ns = static_cast<uint32_t>(source.parents.size());
    const uint32_t nt = static_cast<uint32_t>(target.parents.size());
    if (!QMRU::FKRetarget::Solver::computeStorageStats(stats, source.mapping(), ns, source.hierarchy(),
                                                       target.mapping(), nt, target.hierarchy()))
    {
        state.SkipWithError("statistics refused");
        return;
    }
    const QMP::Memory::Requirements req = QMRU::FKRetarget::Solver::getMemoryRequirements(stats);
    Block memory(req.size);
    QMP::Memory::Resource resource{memory.data, req.size};
    QMRU::FKRetarget::Solver* solver = QMRU::FKRetarget::Solver::init(resource, stats);
    if (!solver->prepareMapping(source.mapping(), ns, source.hierarchy(), target.mapping(), nt, target.hierarchy()))
    {
        state.SkipWithError("mapping refused");
        return;
    }
    PoseBuffer in(ns);
    PoseBuffer out(nt);
    for (auto _ : state)
    {
        solver->retarget(*in.buffer, *out.buffer);
        benchmark::DoNotOptimize(out.buffer);
    }
    state.SetItemsProcessed(state.iterations() * ns);
}

void FKRetarget20OneToOne(benchmark::State& state)
{
    runRetarget(state, false);
}

void FKRetarget20Chains(benchmark::State& state)
{
    runRetarget(state, true);
}

// The naive reference: per joint, the one-to-one work of the retarget
// (into the reference frames and out again, offsets and scale) with scalar
// transforms, joint after joint.
void NaivePerJoint20(benchmark::State& state)
{
    int spineTop = 0;
    const RigData rig = makeRig(false, spineTop);
    const uint32_t n = static_cast<uint32_t>(rig.parents.size());
    PoseBuffer in(n);
    PoseBuffer out(n);
    for (auto _ : state)
    {
        for (uint32_t j = 0; j < n; ++j)
        {
            const auto& info = rig.joints[j];
            const int32_t p = rig.parents[j];
            const PosQuat parentRef = p >= 0 ? PosQuat{rig.joints[p].referencePosition, rig.joints[p].referenceRotation}
                                             : PosQuat{{}, Quat::identity()};
            const PosQuat ref{info.referencePosition, info.referenceRotation};
            const Vector3 pos = *in.buffer->getPosQuatChannelPos(j) + info.offsetPosition;
            const Quat rot = info.offsetRotation * *in.buffer->getPosQuatChannelQuat(j);
            PosQuat local = QMRU::GeomUtils::compose(QMRU::GeomUtils::inverse(parentRef),
                                                     QMRU::GeomUtils::compose({pos, rot}, ref));
            local = QMRU::GeomUtils::compose(QMRU::GeomUtils::compose(parentRef, local), QMRU::GeomUtils::inverse(ref));
            *out.buffer->getPosQuatChannelPos(j) = local.t - info.offsetPosition;
            *out.buffer->getPosQuatChannelQuat(j) = info.offsetRotation.conjugate() * local.q;
        }
        benchmark::DoNotOptimize(out.buffer);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A 6-joint chain (5 joints and the end effector, bones of 0.4) with a
// slight bend, the start pose of every solve.
constexpr uint32_t kChainLength = 6;

void hybridChain(PosQuat chain[kChainLength])
{
    for (uint32_t i = 0; i < kChainLength; ++i)
        chain[i] = {{i == 0 ? 0.0f : 0.4f, 0.0f, 0.0f}, Quat{0.0f, 0.0f, std::sin(0.05f), std::cos(0.05f)}};
}

// Per solve: every joint limited (twist and swing), hard, and soft as well
// for argument 1; the default flags and 10 iterations.
void HybridIKSixJointsLimited(benchmark::State& state)
{
    const std::vector<Vector3> goals = targets();
    QMRU::IKJointParams records[kChainLength];
    QMRU::HybridIK::Params params{};
    params.joints = records;
    params.init(kChainLength);
    params.flagByte = 0;
    for (QMRU::IKJointParams& r : records)
    {
        r.limitsEnabled = 1;
        r.byteC = state.range(0) != 0 ? 1 : 0;
        r.limits.lowerTwist = -0.2f;
        r.limits.upperTwist = 0.2f;
        r.limits.swingLimit1 = 0.3f;
        r.limits.swingLimit2 = 0.2f;
    }
    uint32_t indices[kChainLength];
    for (uint32_t i = 0; i < kChainLength; ++i)
        indices[i] = i;
    PosQuat chain[kChainLength];
    PosQuat end;
    for (auto _ : state)
    {
        for (const Vector3& goal : goals)
        {
            hybridChain(chain);
            QMRU::HybridIK::solve(params, chain, indices, kChainLength, {goal, Quat::identity()}, end, nullptr,
                                  nullptr);
        }
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}

// The plain baseline: 20 passes of cyclic coordinate descent, each joint
// turned by the shortest rotation towards the target, the end effector found
// by forward kinematics each time; no limits, weights or blends.
void PlainCCDSixJoints(benchmark::State& state)
{
    const std::vector<Vector3> goals = targets();
    PosQuat chain[kChainLength];
    for (auto _ : state)
    {
        for (const Vector3& goal : goals)
        {
            hybridChain(chain);
            for (int pass = 0; pass < 20; ++pass)
            {
                for (uint32_t k = kChainLength - 1; k-- > 0;)
                {
                    PosQuat pivot{{}, Quat::identity()};
                    for (uint32_t i = 0; i < k; ++i)
                        pivot = QMRU::GeomUtils::compose(pivot, chain[i]);
                    pivot.t = pivot.t + pivot.q.rotateVector(chain[k].t);
                    PosQuat endFrame{pivot.t, pivot.q * chain[k].q};
                    for (uint32_t i = k + 1; i < kChainLength; ++i)
                        endFrame = QMRU::GeomUtils::compose(endFrame, chain[i]);
                    Quat turn;
                    turn.forRotation(endFrame.t - pivot.t, goal - pivot.t);
                    Quat local = pivot.q.conjugate() * turn * pivot.q * chain[k].q;
                    local.normalise();
                    chain[k].q = local;
                }
            }
        }
        benchmark::DoNotOptimize(chain);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}

} // namespace

BENCHMARK(TwoBoneSolve);
BENCHMARK(PlainLawOfCosines);
BENCHMARK(FKRetarget20OneToOne);
BENCHMARK(FKRetarget20Chains);
BENCHMARK(NaivePerJoint20);
BENCHMARK(HybridIKSixJointsLimited)->Arg(0)->Arg(1);
BENCHMARK(PlainCCDSixJoints);
