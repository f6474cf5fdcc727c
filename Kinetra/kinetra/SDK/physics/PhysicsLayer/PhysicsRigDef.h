#pragma once

// KR::PhysicsRigDef: the physics rig definition (asset type 6), used in place.
//
// Stored layout, little-endian; offsets are 32-bit and count from the asset's
// start unless stated:
//   0   root offset transform (16 floats: rows X, Y, Z, translation) taking
//       the root part's frame to the character root
//   64  root part index           68  12 bytes for the physics kit
//   80  part group (collision set) count
//   84  trajectory part count     88  material record count (12 bytes each,
//       third word an offset)
//   92  material records          96  part group records (12 bytes each)
//   100 trajectory part indices (i32)
//   104 part count                108 joint count
//   112 part records (128 bytes each)
//   116 joint table (one offset per joint to its joint record)
// Part record: offsets at 72, 92 and 120; three shape lists (records of 96
// bytes, each with an offset at 76) at 96/100/104 with counts at 108/112/116;
// the NUL-terminated name at 124.
// Joint record: frame in the parent part (0-63), frame in the child part
// (64-127), values for the physics kit (128-159), kind at 160 (0 or 1),
// parent part index at 164, child part index at 168; offsets relative to the
// record itself at 172 (both kinds), 188 and 192 (kind 0), 196 (kind 1).
// Kind-0 records carry the limits as four floats from 196: first swing,
// second swing, lower twist, upper twist (radians).
// Part group record: offset of its part indices (i32), their count, flags
// (byte; bit 0: the group is always active as a collision set).
//
// Locating checks everything first (every offset and count against the
// asset's size, every part index against the part count (joints, trajectory
// parts and part groups alike), joint kinds, string
// ends, and that no word is read or rewritten under two roles) and only then
// turns the offsets into offsets from their own fields; a refused asset keeps
// its bytes. Dislocating restores the stored bytes exactly.

#include "PhysicsLayer/PhysicsJointLimits.h"
#include "QMP/Matrix34.h"
#include "QMP/OffsetPtr.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KR {

inline constexpr uint32_t kAssetTypePhysicsRigDef = 6;

struct PhysicsRigShapeRecord
{
    uint8_t m_kitData[76];
    QMP::OffsetPtr<uint8_t> m_data; // 76
    uint8_t m_kitTail[16];
};
static_assert(sizeof(PhysicsRigShapeRecord) == 96);

struct PhysicsRigPartRecord
{
    static constexpr uint32_t kNumShapeLists = 3;

    uint8_t m_kitData[72];
    QMP::OffsetPtr<uint8_t> m_contactOffsetGrowthLimit;         // 72, f32: how far a step may grow the contact offsets
    uint8_t m_kitData76[16];                                    // 76
    QMP::OffsetPtr<uint8_t> m_bodyParameters;                   // 92, velocity limit, inertia spread, solver iterations
    QMP::OffsetPtr<PhysicsRigShapeRecord> m_shapes[kNumShapeLists]; // 96, 100, 104
    uint32_t m_numShapes[kNumShapeLists];                       // 108, 112, 116
    QMP::OffsetPtr<uint8_t> m_partExtra;                        // 120, a record no reader uses; located and kept
    QMP::OffsetPtr<char> m_name;                                // 124

    const char* getName() const { return m_name.get(); }
};
static_assert(sizeof(PhysicsRigPartRecord) == 128);
static_assert(offsetof(PhysicsRigPartRecord, m_shapes) == 96 && offsetof(PhysicsRigPartRecord, m_name) == 124);

struct PhysicsRigJointRecord
{
    static constexpr uint32_t kKindLimited = 0;
    static constexpr uint32_t kKindOther = 1;
    static constexpr uint32_t kMinSizeKindLimited = 212;
    static constexpr uint32_t kMinSizeKindOther = 200;

    float m_parentFrame[16];           // 0
    float m_childFrame[16];            // 64
    uint8_t m_kitValues[32];           // 128
    uint32_t m_kind;                   // 160
    int32_t m_parentPartIndex;         // 164
    int32_t m_childPartIndex;          // 168
    QMP::OffsetPtr<uint8_t> m_jointExtra;      // 172, a record no reader uses; located and kept
    uint8_t m_kitValues176[12];        // 176
    QMP::OffsetPtr<uint8_t> m_driveParameters; // 188, kind 0: the joint drive's stiffness and damping
    QMP::OffsetPtr<uint8_t> m_defaultTarget;   // 192, kind 0: default drive target, 0: identity
    uint8_t m_tail[16];                // 196: kind 0 limits, kind 1 an offset

    QMP::Matrix34 getParentFrame() const { return frameAt(m_parentFrame); }
    QMP::Matrix34 getChildFrame() const { return frameAt(m_childFrame); }
    // The stored limits of a kind-0 joint; zero for other kinds.
    PhysicsJointLimits getLimits() const
    {
        PhysicsJointLimits limits;
        if (m_kind == kKindLimited)
            std::memcpy(static_cast<void*>(&limits), m_tail, sizeof(float) * 4);
        return limits;
    }
    QMP::OffsetPtr<uint8_t>& kindOtherData() { return *reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(m_tail); }

private:
    static QMP::Matrix34 frameAt(const float* floats)
    {
        QMP::Matrix34 m;
        std::memcpy(static_cast<void*>(&m), floats, sizeof(m));
        return m;
    }
};
static_assert(sizeof(float) * 4 == sizeof(PhysicsJointLimits));
static_assert(offsetof(PhysicsRigJointRecord, m_kind) == 160 && offsetof(PhysicsRigJointRecord, m_tail) == 196);
static_assert(sizeof(PhysicsRigJointRecord) == 212);

// A part group: the physics kit makes each one a collision set, behaviours
// pick parts by group.
struct PhysicsRigCollisionSetRecord
{
    QMP::OffsetPtr<int32_t> m_parts;
    int32_t m_count;
    uint8_t m_flags; // bit 0: always active
    uint8_t m_pad[3];
};
static_assert(sizeof(PhysicsRigCollisionSetRecord) == 12);

struct PhysicsRigDef
{
    float m_rootOffset[16];                                   // 0
    int32_t m_rootPartIndex;                                  // 64
    uint8_t m_kitFields[12];                                  // 68
    uint32_t m_numTableRecords;                               // 80
    uint32_t m_numTrajectoryParts;                            // 84
    uint32_t m_numMaterials;                                  // 88
    QMP::OffsetPtr<uint8_t> m_materials;                      // 92
    QMP::OffsetPtr<uint8_t> m_table;                          // 96
    QMP::OffsetPtr<int32_t> m_trajectoryParts;                // 100
    uint32_t m_numParts;                                      // 104
    uint32_t m_numJoints;                                     // 108
    QMP::OffsetPtr<PhysicsRigPartRecord> m_parts;             // 112
    QMP::OffsetPtr<QMP::OffsetPtr<PhysicsRigJointRecord>> m_joints; // 116

    static constexpr uint32_t kHeaderSize = 120;
    static constexpr uint32_t kMaterialRecordSize = 12;
    static constexpr uint32_t kTableRecordSize = 12;

    // Checks, then locates in place; false (logged, bytes unchanged) when the
    // asset is refused.
    bool locate(uint32_t size);
    // Back to the stored bytes, exactly.
    void dislocate();

    QMP::Matrix34 getRootOffsetTM() const
    {
        QMP::Matrix34 m;
        std::memcpy(static_cast<void*>(&m), m_rootOffset, sizeof(m));
        return m;
    }
    int32_t getRootPartIndex() const { return m_rootPartIndex; }
    uint32_t getNumParts() const { return m_numParts; }
    uint32_t getNumJoints() const { return m_numJoints; }
    uint32_t getNumMaterials() const { return m_numMaterials; }
    uint32_t getNumTrajectoryParts() const { return m_numTrajectoryParts; }
    int32_t getTrajectoryPartIndex(uint32_t i) const { return m_trajectoryParts[i]; }
    const PhysicsRigPartRecord* getPart(uint32_t i) const { return &m_parts[i]; }
    const PhysicsRigJointRecord* getJoint(uint32_t i) const { return m_joints[i].get(); }

    // Part groups (the collision sets); every listed index is below the part
    // count. `i` must be below getNumPartGroups().
    uint32_t getNumPartGroups() const { return m_numTableRecords; }
    const PhysicsRigCollisionSetRecord* getPartGroup(uint32_t i) const
    {
        return reinterpret_cast<const PhysicsRigCollisionSetRecord*>(m_table.get()) + i;
    }
    uint32_t getPartGroupNumParts(uint32_t i) const { return uint32_t(getPartGroup(i)->m_count); }
    const int32_t* getPartGroupParts(uint32_t i) const { return getPartGroup(i)->m_parts.get(); }

    // -1 for a null name or no match. With `substring` the first part whose
    // name occurs inside `name`; otherwise the first whose name equals it.
    int32_t getPartIndexFromName(const char* name, bool substring) const;
};
static_assert(sizeof(PhysicsRigDef) == PhysicsRigDef::kHeaderSize);
static_assert(offsetof(PhysicsRigDef, m_parts) == 112 && offsetof(PhysicsRigDef, m_joints) == 116);

// The locator for asset type 6 (the host registers it with the manager).
bool locatePhysicsRigDefAsset(uint32_t assetType, void* asset, uint32_t size);

} // namespace KR
