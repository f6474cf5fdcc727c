/*
 * Builds joint hierarchies, pose buffers and ready-to-run solvers in memory that the fixture
 * itself owns. A Rig collects joints and lends them out as the mapping and hierarchy views that
 * Solver hands to the library. Pose and Solver work alike: ask the library for its memory
 * requirements, allocate one block of that size, then construct the library object inside it. The
 * library object therefore lives only as long as its holder.
 */
#pragma once

// Rigs, poses and solvers for the FK retarget tests and benchmark.

#include "QMP/DataBuffer.h"
#include "QMRU/FKRetarget.h"

#include <cstdlib>
#include <vector>

namespace RetargetFixture {

using QMRU::FKRetarget::JointInfo;

// A 16-aligned heap block, freed on destruction.
struct AlignedBlock
{
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: 100
    // bytes become (100 + 63) & ~63 = 128.
    explicit AlignedBlock(size_t size) : data(static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)))) {}
    ~AlignedBlock() { std::free(data); }
    // A copy would free the same block twice; this also makes Pose and Solver non-copyable.
    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;
    uint8_t* data;
};

// A rig: parents, map indices and one neutral record per joint.
struct Rig
{
    // Parallel arrays, one entry per joint; add() keeps them the same length.
    std::vector<int32_t> parents;
    std::vector<int32_t> mapIndex;
    std::vector<int32_t> chainLimit;
    std::vector<JointInfo> joints;
    float rigScale = 1.0f;

    // A joint with this parent and map index; answers its index.
    int32_t add(int32_t parent, int32_t map)
    {
        const int32_t index = static_cast<int32_t>(parents.size());
        parents.push_back(parent);
        mapIndex.push_back(map);
        // Each joint starts as its own chain limit.
        chainLimit.push_back(index);
        joints.push_back(JointInfo::neutral());
        return index;
    }
    uint32_t count() const { return static_cast<uint32_t>(parents.size()); }
    QMRU::FKRetarget::RigMapping mapping() const
    {
        // Points into the vectors, so a later add() may reallocate them and leave the view
        // dangling.
        return {rigScale, mapIndex.data(), chainLimit.data(), joints.data()};
    }
    QMRU::FKRetarget::Hierarchy hierarchy() const { return {parents.data(), count()}; }
};

// A position/attitude pose of `length` channels, all used, zero/identity.
struct Pose
{
    explicit Pose(uint32_t length)
        : requirements(QMP::DataBuffer::getPosQuatMemoryRequirements(length)), block(requirements.size)
    {
        QMP::Memory::Resource resource{block.data, requirements.size};
        buffer = QMP::DataBuffer::initPosQuat(resource, requirements, length);
        for (uint32_t c = 0; c < length; ++c)
        {
            pos(c) = {};
            att(c) = QMP::Quat::identity();
        }
        buffer->setAllChannelsUsed();
        buffer->calculateFullFlag();
    }
    QMP::Vector3& pos(uint32_t c) const { return *buffer->getPosQuatChannelPos(c); }
    QMP::Quat& att(uint32_t c) const { return *buffer->getPosQuatChannelQuat(c); }

    // Declared before block, whose initialiser reads requirements.size.
    QMP::Memory::Requirements requirements;
    AlignedBlock block;
    QMP::DataBuffer* buffer = nullptr;
};

// A solver sized for exactly this pair of rigs (or from `stats` when given).
struct Solver
{
    // Member order matters: statsOk's initialiser fills ownStats, and requirements then reads it.
    // With `stats` given, ownStats stays zero and statsOk is simply true.
    Solver(const Rig& source, const Rig& target, const QMRU::FKRetarget::StorageStats* stats = nullptr)
        : statsOk(stats ? true
                        : QMRU::FKRetarget::Solver::computeStorageStats(ownStats, source.mapping(), source.count(),
                                                                        source.hierarchy(), target.mapping(),
                                                                        target.count(), target.hierarchy())),
          requirements(QMRU::FKRetarget::Solver::getMemoryRequirements(stats ? *stats : ownStats)),
          block(requirements.size)
    {
        QMP::Memory::Resource resource{block.data, requirements.size};
        solver = QMRU::FKRetarget::Solver::init(resource, stats ? *stats : ownStats);
        // The outcome is stored, not asserted, so a test can also expect a failure.
        prepared = solver->prepareMapping(source.mapping(), source.count(), source.hierarchy(), target.mapping(),
                                          target.count(), target.hierarchy());
    }
    QMRU::FKRetarget::Solver* operator->() const { return solver; }

    QMRU::FKRetarget::StorageStats ownStats{};
    bool statsOk;
    QMP::Memory::Requirements requirements;
    AlignedBlock block;
    QMRU::FKRetarget::Solver* solver = nullptr;
    bool prepared = false;
};

} // namespace RetargetFixture
