#pragma once

// Copies a pose from a source rig onto a target rig with another skeleton.
//
// Joints of both rigs carry a retarget map index. Joints of one rig that share
// an index and follow one another up the hierarchy form a chain; the chain of
// one rig is matched to the other rig's chain of the same index even when the
// joint counts differ, each joint following a joint or a point between two
// joints of the other chain. prepareMapping builds that correspondence once
// per pair of rigs; retarget runs it every frame, four joints at a time
// (structure of arrays), allocating nothing. All memory is one block laid out
// by getMemoryRequirements / init from the storage statistics.

#include "QMP/Memory.h"
#include "QMRU/GeomUtils.h"
#include "QMRU/IKRecords.h"
#include "QMRU/JointLimits.h"

#include <cstdint>

namespace QMP {
struct DataBuffer;
}

namespace QMRU::FKRetarget {

using QMP::vpu::QuatMP;
using QMP::vpu::vector4_t;

// A rig's retarget mapping (borrowed; one entry per joint in each array).
struct RigMapping
{
    float rigScale = 1.0f;              // must not be 0
    const int32_t* mapIndex = nullptr;   // -1: not mapped
    const int32_t* chainLimit = nullptr; // a joint higher up, or the joint itself when it does not apply
    const JointInfo* joints = nullptr;
};

// A rig's hierarchy: the parent of each joint (-1 for a root).
struct Hierarchy
{
    const int32_t* parents = nullptr;
    uint32_t count = 0;
};

// What sizes a solver for a pair of rigs.
struct StorageStats
{
    uint32_t numMappings;     // s0: map indices (largest index + 1)
    uint32_t numSourceJoints; // s1: channels of the work pose
    uint32_t numLaneSlots;    // s2: 4 x the job blocks of the side needing more
    uint32_t numChains;       // s3: chain records of the side with more
    uint32_t maxBlocks;       // s4: job blocks of the side needing more (0: no cap)
};
static_assert(sizeof(StorageStats) == 20);

// The mapping record of one map index.
struct MappingRecord
{
    int32_t sourceJoint;        // end joint of the longest source run
    int32_t targetJoint;
    uint32_t sourceChainLength;
    uint32_t targetChainLength;
    bool enabled;
};

// Four lanes of jobs. A chain occupies one lane across consecutive blocks:
// block k of the chain holds its k-th joint counted from the chain's end.
struct JobBlock
{
    int32_t joint[4];   // this side's joint
    int32_t parent[4];  // its parent (0 when none)
    int32_t from[4];    // the other rig's joints followed
    int32_t to[4];
    float fraction[4];  // from `from` towards `to`
    float ratioA[4];    // rotation scale ratio
    float ratioB[4];    // position scale ratio
    uint8_t used[4];
    uint8_t hasParent[4];
    uint8_t fromValid[4];
    int32_t previousBlock; // towards the chain's end (-1: none)
    int32_t nextBlock;     // towards the chain's base (-1: none)
    int32_t chainFirstBlock;
    int32_t chainLastBlock;
    uint8_t direct; // every lane maps one to one
    uint8_t unitRatioA;
    uint8_t unitRatioB;
};

// Four vectors, lane-wise.
struct Vector3MP
{
    vector4_t x;
    vector4_t y;
    vector4_t z;
};

// The per-frame lane data of one job block.
struct SoABlock
{
    Vector3MP position; // the lane transforms being worked on
    QuatMP rotation;
    Vector3MP offsetPosition;
    QuatMP offsetRotation;
    Vector3MP referencePosition;
    QuatMP referenceRotation;
    Vector3MP parentReferencePosition; // zero and identity without a parent
    QuatMP parentReferenceRotation;
    uint32_t laneMask[4];  // all ones for used lanes
    uint32_t writeMask[4]; // per frame: target lanes whose source channels are in use
};

// The limits and masks of job block k (target lanes; the source negate masks
// of source block k).
struct LimitBlock
{
    JointLimits::Params4 limits; // frame, offset, lower (twist, swings), upper (twist, semi-axes)
    uint32_t limitMask[4];
    uint32_t sourceNegateMasks[6][4]; // rotation x, y, z, position x, y, z
    uint32_t targetNegateMasks[6][4];
    uint32_t propagateMask[4];
    uint32_t positionMask[4];
    bool anyLimits;
    bool anyPropagate;
};

class Solver
{
public:
    // At most this many map indices in computeStorageStats.
    static constexpr uint32_t kMaxStatsMappings = 512;

    // Statistics that size a solver for this pair of rigs (numMappings is the
    // largest map index + 1). False when a mapping or hierarchy is
    // inconsistent (a parent or map index out of range, a cycle) or has more
    // than kMaxStatsMappings map indices.
    static bool computeStorageStats(StorageStats& outStats, const RigMapping& source, uint32_t numSourceJoints,
                                    const Hierarchy& sourceHierarchy, const RigMapping& target,
                                    uint32_t numTargetJoints, const Hierarchy& targetHierarchy);

    // The block size and alignment: the header, numMappings mapping records,
    // the work pose of numSourceJoints channels, and the job lists, lane data
    // and limit blocks for h blocks per side, h = ceil((s2 + 6 s3 - 3) / 4)
    // capped by s4 when that is not 0.
    static QMP::Memory::Requirements getMemoryRequirements(const StorageStats& stats);
    // Lays the solver out in `resource` (measured by getMemoryRequirements)
    // with every mapping record cleared and empty job lists.
    static Solver* init(QMP::Memory::Resource& resource, const StorageStats& stats);

    // Builds the joint correspondence. False, leaving empty job lists (a
    // retarget then writes nothing), when the rigs do not fit the solver's
    // storage or their data is inconsistent (see computeStorageStats; also a
    // source rig scale of 0).
    bool prepareMapping(const RigMapping& source, uint32_t numSourceJoints, const Hierarchy& sourceHierarchy,
                        const RigMapping& target, uint32_t numTargetJoints, const Hierarchy& targetHierarchy);

    // Turns a source pose (one channel per source joint) into the target pose
    // (one channel per target joint); the target's incoming transforms are
    // the blend base of the scale ratios and stay where no used lane writes.
    // False, nothing written, when either buffer is shorter than its rig.
    bool retarget(const QMP::DataBuffer& sourcePose, QMP::DataBuffer& targetPose);

    // Every target lane of `targetJoint` takes offset.t and offset.q as its
    // offsets and rotationOffset.q as its reference rotation; every target
    // lane whose parent it is takes rotationOffset.q as the parent reference
    // rotation. rotationOffset.t is not used.
    void setJointOffsets(int32_t targetJoint, const GeomUtils::PosQuat& offset,
                         const GeomUtils::PosQuat& rotationOffset);
    void setTargetScale(float scale);

    uint32_t getNumMappings() const { return m_numMappings; }
    const MappingRecord& getMapping(uint32_t index) const { return m_mappings[index]; }
    uint32_t getNumJobBlocks(int side) const { return m_numJobBlocks[side]; }
    uint32_t getNumBlocks() const { return m_numBlocks; }
    uint32_t getFirstChainBlock(int side) const { return m_firstChainBlock[side]; }
    const JobBlock& getJobBlock(int side, uint32_t block) const { return m_jobs[side][block]; }
    const LimitBlock& getLimitBlock(uint32_t block) const { return m_limitBlocks[block]; }
    bool needsScaling() const { return m_needsScaling; }
    float getTargetScale() const { return m_targetScale[0]; }
    float getSourceScale() const { return m_sourceScale[0]; }

    // Sides of the job lists.
    static constexpr int kSourceSide = 0;
    static constexpr int kTargetSide = 1;

private:
    struct SideInput;

    bool buildJobList(int side, const SideInput& thisSide, const SideInput& otherSide);
    void fillLaneData(int side, const SideInput& thisSide);
    void fillLimitBlocks(const SideInput& source, const SideInput& target);
    void clearJobLists();
    void passDown(uint32_t block, int lane, const QMP::Quat& removed);

    float m_sourceScale[4];
    float m_targetScale[4];
    uint32_t m_numMappings;
    uint32_t m_numBlocks;
    uint32_t m_numJobBlocks[2];
    uint32_t m_firstChainBlock[2];
    bool m_needsScaling;
    uint32_t m_numSourceJoints; // of the prepared mapping
    uint32_t m_numTargetJoints;
    uint32_t m_workPoseChannels;
    uint32_t m_memorySize; // of the whole block
    MappingRecord* m_mappings;
    QMP::DataBuffer* m_workPose;
    JobBlock* m_jobs[2];
    SoABlock* m_soa[2]; // each preceded by one spare block
    LimitBlock* m_limitBlocks;
};

} // namespace QMRU::FKRetarget
