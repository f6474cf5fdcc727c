#include "QMRU/FKRetarget.h"

#include "QMP/DataBuffer.h"
#include "QMRU/internal/IKMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace QMRU::FKRetarget {

namespace {

using GeomUtils::PosQuat;
using QMP::Quat;
using QMP::Vector3;

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// Lane access to the four-lane records.
Vector3 lane(const Vector3MP& v, int i)
{
    return {v.x[i], v.y[i], v.z[i]};
}
void setLane(Vector3MP& v, int i, const Vector3& value)
{
    v.x[i] = value.x;
    v.y[i] = value.y;
    v.z[i] = value.z;
}
Quat lane(const QuatMP& q, int i)
{
    return {q.x[i], q.y[i], q.z[i], q.w[i]};
}
void setLane(QuatMP& q, int i, const Quat& value)
{
    q.x[i] = value.x;
    q.y[i] = value.y;
    q.z[i] = value.z;
    q.w[i] = value.w;
}

// The rotation normalised; identity when its squared length is below float
// epsilon.
Quat normalisedRotation(const Quat& q)
{
    return internal::normalised(q);
}

// Negates the components that bits 0-5 of the masks select.
void negateLane(const uint32_t masks[6][4], int i, Quat& q, Vector3& t)
{
    if (masks[0][i])
        q.x = -q.x;
    if (masks[1][i])
        q.y = -q.y;
    if (masks[2][i])
        q.z = -q.z;
    if (masks[3][i])
        t.x = -t.x;
    if (masks[4][i])
        t.y = -t.y;
    if (masks[5][i])
        t.z = -t.z;
}

uint32_t blockCount(const StorageStats& stats)
{
    const int64_t lanes = static_cast<int64_t>(stats.numLaneSlots) + 6 * static_cast<int64_t>(stats.numChains) - 3;
    int64_t g = lanes <= 0 ? 0 : (lanes + 3) / 4;
    if (stats.maxBlocks != 0)
        g = std::min<int64_t>(g, stats.maxBlocks);
    return static_cast<uint32_t>(std::min<int64_t>(g, std::numeric_limits<int32_t>::max() / 4));
}

// The pieces of the solver's block, in order, at their offsets from its start.
struct Layout
{
    uint32_t mappings, workPose, jobs, soa, limits, size, alignment;
    QMP::Memory::Requirements workPoseRequirements;
};

Layout layoutFor(const StorageStats& stats)
{
    using QMP::Memory::alignUp;
    Layout l{};
    const uint32_t h = blockCount(stats);
    l.workPoseRequirements = QMP::DataBuffer::getPosQuatMemoryRequirements(stats.numSourceJoints);
    uint32_t at = alignUp(static_cast<uint32_t>(sizeof(Solver)), 16u);
    l.mappings = alignUp(at, static_cast<uint32_t>(alignof(MappingRecord)));
    at = l.mappings + stats.numMappings * static_cast<uint32_t>(sizeof(MappingRecord));
    l.workPose = alignUp(at, l.workPoseRequirements.alignment);
    at = l.workPose + l.workPoseRequirements.size;
    l.jobs = alignUp(at, 16u);
    at = l.jobs + 2 * h * static_cast<uint32_t>(sizeof(JobBlock));
    l.soa = alignUp(at, 16u);
    at = l.soa + 2 * (h + 1) * static_cast<uint32_t>(sizeof(SoABlock));
    l.limits = alignUp(at, 16u);
    at = l.limits + h * static_cast<uint32_t>(sizeof(LimitBlock));
    l.alignment = std::max(16u, l.workPoseRequirements.alignment);
    l.size = alignUp(at, l.alignment);
    return l;
}

} // namespace

// One side of a mapping as the builder sees it.
struct Solver::SideInput
{
    const RigMapping* map;
    uint32_t count;
    const int32_t* parents;

    int32_t parentOf(int32_t joint) const { return parents[joint]; }
    // The joint `up` parents above `joint` (-1 past a root).
    int32_t ancestor(int32_t joint, uint32_t up) const
    {
        for (uint32_t i = 0; i < up && joint >= 0; ++i)
            joint = parents[joint];
        return joint;
    }
    const JointInfo& info(int32_t joint) const { return map->joints[joint]; }
};

namespace {

// Parents in range and no cycles; map indices in [-1, numMappings) (no upper
// bound when numMappings is 0). Answers the largest map index in outMax.
bool validRig(const RigMapping& map, uint32_t count, const Hierarchy& hierarchy, uint32_t numMappings,
              int32_t& outMax)
{
    if (count == 0)
        return true;
    if (!map.mapIndex || !map.chainLimit || !map.joints || !hierarchy.parents || hierarchy.count < count)
        return false;
    for (uint32_t j = 0; j < count; ++j)
    {
        const int32_t parent = hierarchy.parents[j];
        if (parent < -1 || parent >= static_cast<int32_t>(count))
            return false;
        const int32_t index = map.mapIndex[j];
        if (index < -1 || (numMappings != 0 && index >= static_cast<int32_t>(numMappings)))
            return false;
        outMax = std::max(outMax, index);
    }
    // Every walk to a root takes fewer steps than there are joints.
    for (uint32_t j = 0; j < count; ++j)
    {
        int32_t joint = static_cast<int32_t>(j);
        uint32_t steps = 0;
        while (joint >= 0 && steps <= count)
        {
            joint = hierarchy.parents[joint];
            ++steps;
        }
        if (joint >= 0)
            return false;
    }
    return true;
}

// The chain records of one pair of rigs (the mapping step shared by the
// statistics and the preparation).
void findChains(MappingRecord* records, uint32_t numMappings, const RigMapping& source, uint32_t numSource,
                const Hierarchy& sourceHierarchy, const RigMapping& target, uint32_t numTarget,
                const Hierarchy& targetHierarchy)
{
    for (uint32_t m = 0; m < numMappings; ++m)
        records[m] = {-1, -1, 0, 0, true};

    auto runs = [&](const RigMapping& map, uint32_t count, const Hierarchy& hierarchy, bool isSource) {
        for (uint32_t j = 0; j < count; ++j)
        {
            const int32_t index = map.mapIndex[j];
            if (index < 0)
                continue;
            uint32_t run = 0;
            for (int32_t k = static_cast<int32_t>(j); k >= 0 && map.mapIndex[k] == index; k = hierarchy.parents[k])
                ++run;
            MappingRecord& record = records[index];
            uint32_t& length = isSource ? record.sourceChainLength : record.targetChainLength;
            if (run > length)
            {
                length = run;
                (isSource ? record.sourceJoint : record.targetJoint) = static_cast<int32_t>(j);
            }
        }
    };
    runs(source, numSource, sourceHierarchy, true);
    runs(target, numTarget, targetHierarchy, false);

    // A target joint's chain limit cuts the mapping of the joints from it up
    // to (not including) the limit.
    for (uint32_t j = 0; j < numTarget; ++j)
    {
        const int32_t limit = target.chainLimit[j];
        uint32_t steps = 0;
        for (int32_t k = static_cast<int32_t>(j); k >= 0 && k < static_cast<int32_t>(numTarget) && k != limit &&
                                                  steps <= numTarget;
             k = targetHierarchy.parents[k], ++steps)
        {
            if (target.mapIndex[k] >= 0)
                records[target.mapIndex[k]].enabled = false;
        }
    }
    for (uint32_t m = 0; m < numMappings; ++m)
        if (records[m].targetJoint < 0)
            records[m].enabled = false;
}

bool usable(const MappingRecord& r)
{
    return r.enabled && r.sourceJoint >= 0 && r.targetJoint >= 0;
}

// One to one: equal lengths, the same bias (or single joints), and no end
// joint asking for the chain form.
bool isDirect(const MappingRecord& r, const RigMapping& source, const RigMapping& target)
{
    if (r.sourceChainLength != r.targetChainLength)
        return false;
    const JointInfo& s = source.joints[r.sourceJoint];
    const JointInfo& t = target.joints[r.targetJoint];
    if (!(s.chainBias == t.chainBias || r.sourceChainLength == 1))
        return false;
    return r.sourceChainLength < 2 || ((s.flags | t.flags) & kJointFlagChainLimit) == 0;
}

// Blocks one side's job list needs.
uint32_t blocksNeeded(const MappingRecord* records, uint32_t numMappings, const RigMapping& source,
                      const RigMapping& target, bool sourceSide, uint32_t& outChains)
{
    uint32_t directLanes = 0;
    uint32_t longest = 1;
    outChains = 0;
    for (uint32_t m = 0; m < numMappings; ++m)
    {
        const MappingRecord& r = records[m];
        if (!usable(r))
            continue;
        const uint32_t h = sourceSide ? r.sourceChainLength : r.targetChainLength;
        if (isDirect(r, source, target))
            directLanes += h;
        else
            ++outChains;
        longest = std::max(longest, h);
    }
    uint32_t blocks = (directLanes + 3) / 4;
    for (uint32_t p = 1; p <= longest; ++p)
    {
        uint32_t chains = 0;
        for (uint32_t m = 0; m < numMappings; ++m)
        {
            const MappingRecord& r = records[m];
            if (usable(r) && !isDirect(r, source, target) && (sourceSide ? r.sourceChainLength : r.targetChainLength) == p)
                ++chains;
        }
        blocks += (chains + 3) / 4 * p;
    }
    return blocks;
}

} // namespace

bool Solver::computeStorageStats(StorageStats& outStats, const RigMapping& source, uint32_t numSourceJoints,
                                 const Hierarchy& sourceHierarchy, const RigMapping& target,
                                 uint32_t numTargetJoints, const Hierarchy& targetHierarchy)
{
    int32_t largest = -1;
    if (!validRig(source, numSourceJoints, sourceHierarchy, 0, largest) ||
        !validRig(target, numTargetJoints, targetHierarchy, 0, largest))
        return false;
    outStats = {};
    outStats.numMappings = static_cast<uint32_t>(largest + 1);
    outStats.numSourceJoints = numSourceJoints;
    // Worked out in a local table: a rig pair with more map indices than it
    // holds is refused.
    MappingRecord records[kMaxStatsMappings];
    if (outStats.numMappings > kMaxStatsMappings)
        return false;
    findChains(records, outStats.numMappings, source, numSourceJoints, sourceHierarchy, target, numTargetJoints,
               targetHierarchy);
    uint32_t maxBlocks = 0;
    uint32_t maxChains = 0;
    for (int side = 0; side < 2; ++side)
    {
        uint32_t chains = 0;
        maxBlocks = std::max(maxBlocks, blocksNeeded(records, outStats.numMappings, source, target, side == 0, chains));
        maxChains = std::max(maxChains, chains);
    }
    outStats.numLaneSlots = 4 * maxBlocks;
    outStats.numChains = maxChains;
    outStats.maxBlocks = maxBlocks;
    return true;
}

QMP::Memory::Requirements Solver::getMemoryRequirements(const StorageStats& stats)
{
    const Layout l = layoutFor(stats);
    return {l.size, l.alignment};
}

Solver* Solver::init(QMP::Memory::Resource& resource, const StorageStats& stats)
{
    const Layout l = layoutFor(stats);
    uint8_t* base = static_cast<uint8_t*>(resource.alignAndIncrement(l.size, l.alignment));
    Solver* solver = new (base) Solver;
    solver->m_numMappings = stats.numMappings;
    solver->m_workPoseChannels = stats.numSourceJoints;
    solver->m_memorySize = l.size;
    solver->m_numBlocks = blockCount(stats);
    solver->m_mappings = reinterpret_cast<MappingRecord*>(base + l.mappings);
    for (uint32_t m = 0; m < stats.numMappings; ++m)
        solver->m_mappings[m] = {-1, -1, 0, 0, false};
    QMP::Memory::Resource poseResource{base + l.workPose, l.workPoseRequirements.size};
    solver->m_workPose = QMP::DataBuffer::initPosQuat(poseResource, l.workPoseRequirements, stats.numSourceJoints);
    JobBlock* jobs = reinterpret_cast<JobBlock*>(base + l.jobs);
    solver->m_jobs[0] = jobs;
    solver->m_jobs[1] = jobs + solver->m_numBlocks;
    SoABlock* soa = reinterpret_cast<SoABlock*>(base + l.soa);
    solver->m_soa[0] = soa + 1;
    solver->m_soa[1] = soa + solver->m_numBlocks + 2;
    solver->m_limitBlocks = reinterpret_cast<LimitBlock*>(base + l.limits);
    for (int i = 0; i < 4; ++i)
    {
        solver->m_sourceScale[i] = 1.0f;
        solver->m_targetScale[i] = 1.0f;
    }
    solver->m_numSourceJoints = 0;
    solver->m_numTargetJoints = 0;
    solver->clearJobLists();
    return solver;
}

void Solver::clearJobLists()
{
    const JointLimits::Params neutral{};
    for (int side = 0; side < 2; ++side)
    {
        m_numJobBlocks[side] = 0;
        m_firstChainBlock[side] = 0;
        for (uint32_t b = 0; b < m_numBlocks; ++b)
        {
            JobBlock& block = m_jobs[side][b];
            for (int i = 0; i < 4; ++i)
            {
                block.joint[i] = 0;
                block.parent[i] = 0;
                block.from[i] = 0;
                block.to[i] = 0;
                block.fraction[i] = 0.0f;
                block.ratioA[i] = 1.0f;
                block.ratioB[i] = 1.0f;
                block.used[i] = 0;
                block.hasParent[i] = 0;
                block.fromValid[i] = 0;
            }
            block.previousBlock = -1;
            block.nextBlock = -1;
            block.chainFirstBlock = -1;
            block.chainLastBlock = -1;
            block.direct = 1;
            block.unitRatioA = 1;
            block.unitRatioB = 1;
        }
    }
    for (uint32_t b = 0; b < m_numBlocks; ++b)
    {
        LimitBlock& limits = m_limitBlocks[b];
        for (int i = 0; i < 4; ++i)
        {
            limits.limits.setLane(i, neutral);
            limits.limitMask[i] = 0;
            limits.propagateMask[i] = 0;
            limits.positionMask[i] = 0;
            for (int k = 0; k < 6; ++k)
            {
                limits.sourceNegateMasks[k][i] = 0;
                limits.targetNegateMasks[k][i] = 0;
            }
        }
        limits.anyLimits = false;
        limits.anyPropagate = false;
    }
    m_needsScaling = false;
}

bool Solver::buildJobList(int side, const SideInput& thisSide, const SideInput& otherSide)
{
    const bool sourceSide = side == kSourceSide;
    JobBlock* blocks = m_jobs[side];
    uint32_t nextFree = 0;
    uint32_t usedBlocks = 0;
    uint32_t firstChain = std::numeric_limits<uint32_t>::max();
    const RigMapping& source = sourceSide ? *thisSide.map : *otherSide.map;
    const RigMapping& target = sourceSide ? *otherSide.map : *thisSide.map;

    auto endOf = [&](const MappingRecord& r, bool ofThisSide) {
        return (ofThisSide == sourceSide) ? r.sourceJoint : r.targetJoint;
    };
    auto lengthOf = [&](const MappingRecord& r, bool ofThisSide) {
        return (ofThisSide == sourceSide) ? r.sourceChainLength : r.targetChainLength;
    };
    auto ratio = [](float mine, float other) { return std::fabs(other) < 1e-6f ? 0.0f : mine / other; };
    auto fillLane = [&](JobBlock& block, int i, int32_t joint) {
        block.joint[i] = joint;
        const int32_t parent = thisSide.parentOf(joint);
        block.parent[i] = parent >= 0 ? parent : 0;
        block.hasParent[i] = parent >= 0 ? 1 : 0;
        block.used[i] = 1;
        if (block.ratioA[i] != 1.0f)
            block.unitRatioA = 0;
        if (block.ratioB[i] != 1.0f)
            block.unitRatioB = 0;
        if (!sourceSide && (block.ratioA[i] != 1.0f || block.ratioB[i] != 1.0f))
            m_needsScaling = true;
    };

    // Pass 0: one-to-one records, packed lane by lane.
    int32_t current = -1;
    int lane = 4;
    for (uint32_t m = 0; m < m_numMappings; ++m)
    {
        const MappingRecord& r = m_mappings[m];
        if (!usable(r) || !isDirect(r, source, target))
            continue;
        int32_t mine = endOf(r, true);
        int32_t other = endOf(r, false);
        for (uint32_t k = 0; k < lengthOf(r, true); ++k)
        {
            if (lane == 4)
            {
                current = static_cast<int32_t>(nextFree++);
                if (nextFree > m_numBlocks)
                    return false;
                lane = 0;
            }
            JobBlock& block = blocks[current];
            block.from[lane] = other;
            block.to[lane] = other;
            block.fraction[lane] = 0.0f;
            block.fromValid[lane] = 0;
            block.ratioA[lane] = ratio(thisSide.info(mine).scaleA, otherSide.info(other).scaleA);
            block.ratioB[lane] = ratio(thisSide.info(mine).scaleB, otherSide.info(other).scaleB);
            block.chainFirstBlock = current;
            block.chainLastBlock = current;
            fillLane(block, lane, mine);
            ++lane;
            mine = thisSide.parentOf(mine);
            other = otherSide.parentOf(other);
        }
    }
    usedBlocks = nextFree;

    // Passes 1 .. L: chains, grouped by this side's length, one lane each.
    uint32_t longest = 1;
    for (uint32_t m = 0; m < m_numMappings; ++m)
        if (usable(m_mappings[m]))
            longest = std::max(longest, lengthOf(m_mappings[m], true));
    for (uint32_t p = 1; p <= longest; ++p)
    {
        uint32_t groupFirst = 0;
        int groupLane = 4;
        for (uint32_t m = 0; m < m_numMappings; ++m)
        {
            const MappingRecord& r = m_mappings[m];
            if (!usable(r) || isDirect(r, source, target) || lengthOf(r, true) != p)
                continue;
            if (groupLane == 4)
            {
                groupFirst = nextFree;
                nextFree += p;
                if (nextFree > m_numBlocks)
                    return false;
                groupLane = 0;
                firstChain = std::min(firstChain, groupFirst);
            }
            const uint32_t h = p;
            const uint32_t l = lengthOf(r, false);
            const int32_t otherEnd = endOf(r, false);
            const float endBias = otherSide.info(otherEnd).chainBias;
            int32_t mine = endOf(r, true);
            for (uint32_t k = 0; k < h; ++k)
            {
                const uint32_t b = groupFirst + k;
                JobBlock& block = blocks[b];
                const uint32_t n = h - k; // position from the base
                const float hFraction = static_cast<float>(n) / static_cast<float>(h);
                const float bias = thisSide.info(mine).chainBias;
                float u = hFraction * (1.0f - bias + bias * hFraction);
                u = std::clamp(u, 0.0f, 1.0f);
                float v = u;
                if (std::fabs(endBias) > 1e-6f)
                {
                    const float root = std::sqrt(std::max(0.0f, (1.0f - endBias) * (1.0f - endBias) + 4.0f * endBias * u));
                    v = (endBias - 1.0f + root) / (2.0f * endBias);
                }
                if (!(v >= 0.0f))
                    v = 0.0f; // NaN or below the base
                v = std::min(v, 1.0f);
                const float scaled = v * static_cast<float>(l);
                uint32_t j = static_cast<uint32_t>(std::floor(scaled));
                float fraction = scaled - static_cast<float>(j);
                if (j >= l)
                {
                    // The other chain's end: follow it (the segment ending there
                    // at fraction 1), never a joint past it.
                    j = l - 1;
                    fraction = 1.0f;
                }
                const int32_t to = otherSide.ancestor(otherEnd, l - (j + 1));
                const int32_t from = j != 0 ? otherSide.ancestor(otherEnd, l - j) : -1;
                block.to[groupLane] = to;
                block.fromValid[groupLane] = (j != 0 && from >= 0) ? 1 : 0;
                block.from[groupLane] = block.fromValid[groupLane] ? from : 0;
                block.fraction[groupLane] = fraction;
                auto interpolated = [&](float JointInfo::*field) {
                    const float fromValue = block.fromValid[groupLane] ? otherSide.info(from).*field : 1.0f;
                    return fromValue + (otherSide.info(to).*field - fromValue) * fraction;
                };
                block.ratioA[groupLane] = ratio(thisSide.info(mine).scaleA, interpolated(&JointInfo::scaleA));
                block.ratioB[groupLane] = ratio(thisSide.info(mine).scaleB, interpolated(&JointInfo::scaleB));
                block.previousBlock = k > 0 ? static_cast<int32_t>(b - 1) : -1;
                block.nextBlock = k + 1 < h ? static_cast<int32_t>(b + 1) : -1;
                block.chainFirstBlock = static_cast<int32_t>(groupFirst);
                block.chainLastBlock = static_cast<int32_t>(groupFirst + h - 1);
                block.direct = 0;
                fillLane(block, groupLane, mine);
                mine = thisSide.parentOf(mine);
            }
            ++groupLane;
        }
    }
    usedBlocks = nextFree;
    m_numJobBlocks[side] = usedBlocks;
    m_firstChainBlock[side] = firstChain == std::numeric_limits<uint32_t>::max() ? usedBlocks : firstChain;
    return true;
}

void Solver::fillLaneData(int side, const SideInput& thisSide)
{
    for (uint32_t b = 0; b < m_numJobBlocks[side]; ++b)
    {
        const JobBlock& block = m_jobs[side][b];
        SoABlock& soa = m_soa[side][b];
        for (int i = 0; i < 4; ++i)
        {
            const bool used = block.used[i] != 0;
            const JointInfo* info = used ? &thisSide.info(block.joint[i]) : nullptr;
            const JointInfo* parentInfo = used && block.hasParent[i] ? &thisSide.info(block.parent[i]) : nullptr;
            setLane(soa.position, i, {});
            setLane(soa.rotation, i, Quat::identity());
            setLane(soa.offsetPosition, i, info ? info->offsetPosition : Vector3{});
            setLane(soa.offsetRotation, i, info ? info->offsetRotation : Quat::identity());
            setLane(soa.referencePosition, i, info ? info->referencePosition : Vector3{});
            setLane(soa.referenceRotation, i, info ? info->referenceRotation : Quat::identity());
            setLane(soa.parentReferencePosition, i, parentInfo ? parentInfo->referencePosition : Vector3{});
            setLane(soa.parentReferenceRotation, i, parentInfo ? parentInfo->referenceRotation : Quat::identity());
            soa.laneMask[i] = used ? kAllOnes : 0u;
            soa.writeMask[i] = 0;
        }
    }
}

void Solver::fillLimitBlocks(const SideInput& source, const SideInput& target)
{
    auto negateMasks = [](uint32_t masks[6][4], int i, uint32_t flags) {
        for (int bit = 0; bit < 6; ++bit)
            masks[bit][i] = (flags >> bit) & 1u ? kAllOnes : 0u;
    };
    for (uint32_t b = 0; b < m_numJobBlocks[kTargetSide]; ++b)
    {
        const JobBlock& block = m_jobs[kTargetSide][b];
        LimitBlock& limits = m_limitBlocks[b];
        limits.anyLimits = false;
        for (int i = 0; i < 4; ++i)
            if (block.used[i] && target.info(block.joint[i]).hasLimits)
                limits.anyLimits = true;
        for (int i = 0; i < 4; ++i)
        {
            const JointInfo& info = target.info(block.joint[i]); // joint 0 in lanes not in use
            if (limits.anyLimits)
            {
                JointLimits::Params p;
                p.frame = info.limitFrame;
                p.offset = info.limitOffset;
                p.lowerTwist = info.limitLower.x;
                p.lowerSwing1 = info.limitLower.y;
                p.lowerSwing2 = info.limitLower.z;
                p.upperTwist = info.limitUpper.x;
                p.swingLimit1 = info.limitUpper.y;
                p.swingLimit2 = info.limitUpper.z;
                limits.limits.setLane(i, p);
                limits.limitMask[i] = block.used[i] && info.hasLimits ? kAllOnes : 0u;
            }
            limits.positionMask[i] = info.rotationOnly ? 0u : kAllOnes;
            negateMasks(limits.targetNegateMasks, i, info.negateFlags);
        }
    }
    for (uint32_t b = 0; b < m_numJobBlocks[kTargetSide]; ++b)
    {
        LimitBlock& limits = m_limitBlocks[b];
        limits.anyPropagate = false;
        for (int i = 0; i < 4; ++i)
        {
            // A lane not in use takes the flag of the nearest earlier block of
            // its chain that uses it.
            int32_t at = static_cast<int32_t>(b);
            while (at >= 0 && !m_jobs[kTargetSide][at].used[i])
                at = m_jobs[kTargetSide][at].previousBlock;
            const bool flag = at >= 0 && (target.info(m_jobs[kTargetSide][at].joint[i]).flags & kJointFlagChainLimit);
            limits.propagateMask[i] = flag ? kAllOnes : 0u;
            limits.anyPropagate = limits.anyPropagate || flag;
        }
    }
    for (uint32_t b = 0; b < m_numJobBlocks[kSourceSide]; ++b)
    {
        const JobBlock& block = m_jobs[kSourceSide][b];
        for (int i = 0; i < 4; ++i)
            negateMasks(m_limitBlocks[b].sourceNegateMasks, i,
                        block.used[i] ? source.info(block.joint[i]).negateFlags : 0u);
    }
}

bool Solver::prepareMapping(const RigMapping& source, uint32_t numSourceJoints, const Hierarchy& sourceHierarchy,
                            const RigMapping& target, uint32_t numTargetJoints, const Hierarchy& targetHierarchy)
{
    clearJobLists();
    m_numSourceJoints = 0;
    m_numTargetJoints = 0;
    int32_t largest = -1;
    const bool valid = validRig(source, numSourceJoints, sourceHierarchy, m_numMappings, largest) &&
                       validRig(target, numTargetJoints, targetHierarchy, m_numMappings, largest) &&
                       numSourceJoints <= m_workPoseChannels && source.rigScale != 0.0f &&
                       std::isfinite(source.rigScale) && std::isfinite(target.rigScale) &&
                       (largest < 0 || m_numMappings > 0);
    if (!valid)
        return false;

    findChains(m_mappings, m_numMappings, source, numSourceJoints, sourceHierarchy, target, numTargetJoints,
               targetHierarchy);

    const SideInput sourceSide{&source, numSourceJoints, sourceHierarchy.parents};
    const SideInput targetSide{&target, numTargetJoints, targetHierarchy.parents};
    if (!buildJobList(kSourceSide, sourceSide, targetSide) || !buildJobList(kTargetSide, targetSide, sourceSide))
    {
        clearJobLists();
        return false;
    }
    fillLaneData(kSourceSide, sourceSide);
    fillLaneData(kTargetSide, targetSide);
    fillLimitBlocks(sourceSide, targetSide);
    for (int i = 0; i < 4; ++i)
    {
        m_targetScale[i] = target.rigScale;
        m_sourceScale[i] = 1.0f / source.rigScale;
    }
    m_numSourceJoints = numSourceJoints;
    m_numTargetJoints = numTargetJoints;
    return true;
}

void Solver::setJointOffsets(int32_t targetJoint, const GeomUtils::PosQuat& offset,
                             const GeomUtils::PosQuat& rotationOffset)
{
    for (uint32_t b = 0; b < m_numJobBlocks[kTargetSide]; ++b)
    {
        const JobBlock& block = m_jobs[kTargetSide][b];
        SoABlock& soa = m_soa[kTargetSide][b];
        for (int i = 0; i < 4; ++i)
        {
            if (!block.used[i])
                continue;
            if (block.joint[i] == targetJoint)
            {
                setLane(soa.offsetPosition, i, offset.t);
                setLane(soa.offsetRotation, i, offset.q);
                setLane(soa.referenceRotation, i, rotationOffset.q);
            }
            if (block.hasParent[i] && block.parent[i] == targetJoint)
                setLane(soa.parentReferenceRotation, i, rotationOffset.q);
        }
    }
}

void Solver::setTargetScale(float scale)
{
    for (float& lane : m_targetScale)
        lane = scale;
}

void Solver::passDown(uint32_t block, int i, const Quat& removed)
{
    // removed = q * conj(q_c) expressed for the child: the child takes
    // conj(q_c) q r, keeping its chain-space orientation.
    Quat carried = removed;
    int32_t child = m_jobs[kTargetSide][block].previousBlock;
    while (child >= 0)
    {
        SoABlock& soa = m_soa[kTargetSide][child];
        const Quat r = normalisedRotation(carried * lane(soa.rotation, i));
        setLane(soa.rotation, i, r);
        const LimitBlock& limits = m_limitBlocks[child];
        if (!limits.limitMask[i])
            break;
        Quat clamped = r;
        const uint32_t flags = JointLimits::clamp(limits.limits.lane(i), clamped);
        setLane(soa.rotation, i, clamped);
        if (flags == 0 || !limits.propagateMask[i])
            break;
        carried = clamped.conjugate() * r;
        child = m_jobs[kTargetSide][child].previousBlock;
    }
}

bool Solver::retarget(const QMP::DataBuffer& sourcePose, QMP::DataBuffer& targetPose)
{
    if (sourcePose.getLength() < m_numSourceJoints || targetPose.getLength() < m_numTargetJoints)
        return false;

    // 1. Source lanes into the reference frames, offset and scaled.
    for (uint32_t b = 0; b < m_numJobBlocks[kSourceSide]; ++b)
    {
        const JobBlock& block = m_jobs[kSourceSide][b];
        SoABlock& soa = m_soa[kSourceSide][b];
        const LimitBlock& limits = m_limitBlocks[b];
        for (int i = 0; i < 4; ++i)
        {
            Vector3 p{};
            Quat q = Quat::identity();
            if (soa.laneMask[i])
            {
                p = *sourcePose.getPosQuatChannelPos(static_cast<uint32_t>(block.joint[i]));
                q = *sourcePose.getPosQuatChannelQuat(static_cast<uint32_t>(block.joint[i]));
            }
            const Vector3 p1 = (p + lane(soa.offsetPosition, i)) * m_sourceScale[i];
            const Quat q1 = lane(soa.offsetRotation, i) * q;
            const PosQuat withReference{p1 + q1.rotateVector(lane(soa.referencePosition, i)),
                                        q1 * lane(soa.referenceRotation, i)};
            const Quat parentInverse = lane(soa.parentReferenceRotation, i).conjugate();
            Vector3 t = parentInverse.rotateVector(withReference.t - lane(soa.parentReferencePosition, i));
            Quat r = parentInverse * withReference.q;
            negateLane(limits.sourceNegateMasks, i, r, t);
            setLane(soa.position, i, t);
            setLane(soa.rotation, i, r);
        }
    }

    // 2. Source chains into chain space, from each group's base to its end;
    // 3. kept per source joint in the work pose.
    for (uint32_t b = m_firstChainBlock[kSourceSide]; b < m_numJobBlocks[kSourceSide];)
    {
        const JobBlock& first = m_jobs[kSourceSide][b];
        const uint32_t last = static_cast<uint32_t>(first.chainLastBlock);
        for (uint32_t k = last; k-- > b;)
        {
            const SoABlock& parent = m_soa[kSourceSide][k + 1];
            SoABlock& soa = m_soa[kSourceSide][k];
            for (int i = 0; i < 4; ++i)
            {
                if (!soa.laneMask[i])
                    continue;
                const Quat pq = lane(parent.rotation, i);
                setLane(soa.position, i, lane(parent.position, i) + pq.rotateVector(lane(soa.position, i)));
                setLane(soa.rotation, i, normalisedRotation(pq * lane(soa.rotation, i)));
            }
        }
        for (uint32_t k = b; k <= last; ++k)
        {
            const JobBlock& block = m_jobs[kSourceSide][k];
            const SoABlock& soa = m_soa[kSourceSide][k];
            for (int i = 0; i < 4; ++i)
            {
                if (!soa.laneMask[i])
                    continue;
                const uint32_t channel = static_cast<uint32_t>(block.joint[i]);
                *m_workPose->getPosQuatChannelPos(channel) = lane(soa.position, i);
                *m_workPose->getPosQuatChannelQuat(channel) = lane(soa.rotation, i);
            }
        }
        b = last + 1;
    }

    // 4. Target lanes from the source: direct blocks copy their source block;
    // chain lanes follow their point of the source chain.
    const bool sourceFull = sourcePose.isFull();
    for (uint32_t b = 0; b < m_numJobBlocks[kTargetSide]; ++b)
    {
        const JobBlock& block = m_jobs[kTargetSide][b];
        SoABlock& soa = m_soa[kTargetSide][b];
        if (block.direct)
        {
            const SoABlock& from = m_soa[kSourceSide][b];
            soa.position = from.position;
            soa.rotation = from.rotation;
        }
        else
        {
            QuatMP fromRotation;
            QuatMP toRotation;
            vector4_t fraction;
            for (int i = 0; i < 4; ++i)
            {
                const bool live = soa.laneMask[i] != 0;
                const Quat toQ = live ? *m_workPose->getPosQuatChannelQuat(static_cast<uint32_t>(block.to[i]))
                                      : Quat::identity();
                const Quat fromQ = live && block.fromValid[i]
                                       ? *m_workPose->getPosQuatChannelQuat(static_cast<uint32_t>(block.from[i]))
                                       : Quat::identity();
                setLane(fromRotation, i, fromQ);
                setLane(toRotation, i, toQ);
                fraction[i] = block.fraction[i];
            }
            QuatMP blended;
            blended.interpBlend(fromRotation, toRotation, fraction);
            for (int i = 0; i < 4; ++i)
            {
                if (!soa.laneMask[i])
                    continue;
                const Vector3 toT = *m_workPose->getPosQuatChannelPos(static_cast<uint32_t>(block.to[i]));
                if (block.fromValid[i])
                {
                    const Vector3 fromT = *m_workPose->getPosQuatChannelPos(static_cast<uint32_t>(block.from[i]));
                    setLane(soa.position, i, fromT + (toT - fromT) * block.fraction[i]);
                    setLane(soa.rotation, i, lane(blended, i));
                }
                else
                {
                    setLane(soa.position, i, toT);
                    setLane(soa.rotation, i, lane(toRotation, i));
                }
            }
        }
        for (int i = 0; i < 4; ++i)
        {
            if (!soa.laneMask[i])
            {
                soa.writeMask[i] = 0;
                continue;
            }
            bool live = sourceFull;
            if (!live)
            {
                live = sourcePose.isChannelUsed(static_cast<uint32_t>(block.to[i]));
                if (block.fromValid[i])
                    live = live && sourcePose.isChannelUsed(static_cast<uint32_t>(block.from[i]));
            }
            soa.writeMask[i] = live ? kAllOnes : 0u;
            const uint32_t joint = static_cast<uint32_t>(block.joint[i]);
            if (live)
                targetPose.setChannelUsed(joint);
            else
                targetPose.setChannelUnused(joint);
        }
    }
    targetPose.calculateFullFlag();

    // 5. Target chains back to local transforms, from each group's end.
    for (uint32_t b = m_firstChainBlock[kTargetSide]; b < m_numJobBlocks[kTargetSide];)
    {
        const uint32_t last = static_cast<uint32_t>(m_jobs[kTargetSide][b].chainLastBlock);
        for (uint32_t k = b; k < last; ++k)
        {
            const SoABlock& parent = m_soa[kTargetSide][k + 1];
            SoABlock& soa = m_soa[kTargetSide][k];
            for (int i = 0; i < 4; ++i)
            {
                if (!soa.laneMask[i])
                    continue;
                const Quat inverse = lane(parent.rotation, i).conjugate();
                setLane(soa.position, i, inverse.rotateVector(lane(soa.position, i) - lane(parent.position, i)));
                setLane(soa.rotation, i, normalisedRotation(inverse * lane(soa.rotation, i)));
            }
        }
        b = last + 1;
    }

    // 6. Output: out of the reference frames, offsets, negation and scale
    // ratios for every block first ...
    for (uint32_t b = 0; b < m_numJobBlocks[kTargetSide]; ++b)
    {
        const JobBlock& block = m_jobs[kTargetSide][b];
        SoABlock& soa = m_soa[kTargetSide][b];
        const LimitBlock& limits = m_limitBlocks[b];
        QuatMP incoming;
        QuatMP computed;
        for (int i = 0; i < 4; ++i)
        {
            Quat in = Quat::identity();
            Quat q = Quat::identity();
            if (soa.laneMask[i])
            {
                const uint32_t joint = static_cast<uint32_t>(block.joint[i]);
                in = *targetPose.getPosQuatChannelQuat(joint);
                const Quat parentRefQ = lane(soa.parentReferenceRotation, i);
                const PosQuat withParent{lane(soa.parentReferencePosition, i) +
                                             parentRefQ.rotateVector(lane(soa.position, i)),
                                         parentRefQ * lane(soa.rotation, i)};
                const Quat refInverse = lane(soa.referenceRotation, i).conjugate();
                const Vector3 refInverseT = refInverse.rotateVector(-lane(soa.referencePosition, i));
                const Vector3 t = withParent.t + withParent.q.rotateVector(refInverseT);
                q = lane(soa.offsetRotation, i).conjugate() * (withParent.q * refInverse);
                Vector3 position = t * m_targetScale[i] - lane(soa.offsetPosition, i);
                negateLane(limits.targetNegateMasks, i, q, position);
                if (m_needsScaling && !block.unitRatioB)
                {
                    const Vector3 inT = *targetPose.getPosQuatChannelPos(joint);
                    position = inT + (position - inT) * block.ratioB[i];
                }
                setLane(soa.position, i, position);
            }
            setLane(incoming, i, in);
            setLane(computed, i, q);
        }
        if (m_needsScaling && !block.unitRatioA)
        {
            vector4_t ratio;
            for (int i = 0; i < 4; ++i)
                ratio[i] = block.ratioA[i];
            QuatMP blended;
            blended.interpBlend(incoming, computed, ratio);
            computed = blended;
        }
        soa.rotation = computed;
    }

    // ... then the limits, block by block, so that each chain is clamped from
    // its end towards its base ...
    for (uint32_t b = 0; b < m_numJobBlocks[kTargetSide]; ++b)
    {
        const LimitBlock& limits = m_limitBlocks[b];
        if (!limits.anyLimits)
            continue;
        SoABlock& soa = m_soa[kTargetSide][b];
        const JobBlock& block = m_jobs[kTargetSide][b];
        QuatMP clamped = soa.rotation;
        uint32_t flags[4];
        JointLimits::clamp4(flags, limits.limits, clamped);
        for (int i = 0; i < 4; ++i)
        {
            if (!limits.limitMask[i])
                continue;
            const Quat q = lane(soa.rotation, i);
            const Quat qc = lane(clamped, i);
            setLane(soa.rotation, i, qc);
            if (flags[i] == 0 || !limits.propagateMask[i])
                continue;
            if (block.nextBlock >= 0)
            {
                // The parent takes what the clamp removed.
                SoABlock& parent = m_soa[kTargetSide][block.nextBlock];
                setLane(parent.rotation, i, normalisedRotation(lane(parent.rotation, i) * q * qc.conjugate()));
            }
            else
            {
                passDown(b, i, qc.conjugate() * q);
            }
        }
    }

    // ... and last the writes.
    for (uint32_t b = 0; b < m_numJobBlocks[kTargetSide]; ++b)
    {
        const JobBlock& block = m_jobs[kTargetSide][b];
        const SoABlock& soa = m_soa[kTargetSide][b];
        const LimitBlock& limits = m_limitBlocks[b];
        for (int i = 0; i < 4; ++i)
        {
            if (!soa.laneMask[i] || !soa.writeMask[i])
                continue;
            const uint32_t joint = static_cast<uint32_t>(block.joint[i]);
            *targetPose.getPosQuatChannelQuat(joint) = lane(soa.rotation, i);
            if (limits.positionMask[i])
                *targetPose.getPosQuatChannelPos(joint) = lane(soa.position, i);
        }
    }
    return true;
}

} // namespace QMRU::FKRetarget
