#pragma once

// KR::AnimRigDef: the animation rig (asset type 1), used in place.
//
// Stored layout (offsets from the rig's start): 0 offset of the hierarchy or 0;
// 4 trajectory bone index; 8 root bone index; 12 offset of the bone-name table
// or 0; 16 offset of the bind pose (a transform-buffer attribute) or 0.
// Hierarchy: u32 bone count, then an offset (from the hierarchy, always 8) of
// the signed 32-bit parent indices, one per bone, -1 for the root; every bone
// comes after its parent.

#include "QMP/IDMappedStringTable.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

inline constexpr uint32_t kAssetTypeAnimRig = 1;

struct AttribDataTransformBuffer;

struct AnimRigHierarchy
{
    uint32_t m_numEntries;
    QMP::OffsetPtr<int32_t> m_parentIndices;
};

struct AnimRigDef
{
    QMP::OffsetPtr<AnimRigHierarchy> m_hierarchy;
    uint32_t m_trajectoryBoneIndex;
    uint32_t m_rootBoneIndex;
    QMP::OffsetPtr<QMP::IDMappedStringTable> m_boneNames;
    QMP::OffsetPtr<AttribDataTransformBuffer> m_bindPose;

    // 0 without a hierarchy.
    uint32_t getNumBones() const { return m_hierarchy ? m_hierarchy->m_numEntries : 0; }
    int32_t getParentBoneIndex(uint32_t bone) const { return m_hierarchy->m_parentIndices[bone]; }
    AttribDataTransformBuffer* getBindPose() const { return m_bindPose.get(); }
    uint32_t getBoneIndexFromName(const char* name) const;

    // Checks every offset, the parent order and the bind pose against the
    // asset's size; false (logged, bytes unchanged) on any fault.
    bool locate(uint32_t size);
};

static_assert(sizeof(AnimRigDef) == 20);

// The manager's locator for asset type 1.
bool locateAnimRigDefAsset(uint32_t assetType, void* asset, uint32_t size);

} // namespace KR
