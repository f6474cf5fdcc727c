#include "KR/AnimRigDef.h"

#include "KR/AttribDataTypes.h"
#include "QMP/DataBuffer.h"
#include "QMP/Log.h"
#include "QMP/Memory.h"

#include <cstring>

namespace KR {

uint32_t AnimRigDef::getBoneIndexFromName(const char* name) const
{
    return m_boneNames ? m_boneNames->getIDForString(name) : QMP::IDMappedStringTable::kNotFound;
}

bool AnimRigDef::locate(uint32_t size)
{
    if (size < sizeof(AnimRigDef))
    {
        QMP::getLog().outputError("Animation rig refused: smaller than its header.\n");
        return false;
    }
    void* snapshot = QMP::Memory::allocateCounted(size, 16);
    if (!snapshot)
        return false;
    std::memcpy(snapshot, this, size);
    auto fail = [&](const char* what) {
        std::memcpy(static_cast<void*>(this), snapshot, size);
        QMP::Memory::freeCounted(snapshot);
        QMP::getLog().outputError("Animation rig refused: %s.\n", what);
        return false;
    };
    auto bytesFrom = [&](const void* p) {
        return size - static_cast<uint32_t>(static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(this));
    };

    if (!m_hierarchy.locate(this, size, sizeof(AnimRigHierarchy)))
        return fail("hierarchy outside the asset");
    if (AnimRigHierarchy* hierarchy = m_hierarchy.get())
    {
        const uint32_t available = bytesFrom(hierarchy);
        if (hierarchy->m_numEntries > available / 4 ||
            !hierarchy->m_parentIndices.locate(hierarchy, available, 4u * hierarchy->m_numEntries) ||
            (hierarchy->m_numEntries && !hierarchy->m_parentIndices))
            return fail("parent indices outside the asset");
        for (uint32_t b = 0; b < hierarchy->m_numEntries; ++b)
        {
            const int32_t parent = hierarchy->m_parentIndices[b];
            if (parent < -1 || parent >= static_cast<int32_t>(b))
                return fail("a bone comes before its parent");
        }
    }
    if (!m_boneNames.locate(this, size, sizeof(QMP::IDMappedStringTable)) ||
        (m_boneNames && !m_boneNames->locate(bytesFrom(m_boneNames.get()))))
        return fail("bone names outside the asset");
    if (!m_bindPose.locate(this, size, 32))
        return fail("bind pose outside the asset");
    if (AttribDataTransformBuffer* bindPose = m_bindPose.get())
    {
        if ((reinterpret_cast<uintptr_t>(bindPose) & 15u) != 0 ||
            !AttribDataTransformBuffer::locate(bindPose, bytesFrom(bindPose)))
            return fail("bind pose is bad");
        if (bindPose->m_transformBuffer->getLength() < getNumBones())
            return fail("bind pose shorter than the hierarchy");
    }
    QMP::Memory::freeCounted(snapshot);
    return true;
}

bool locateAnimRigDefAsset(uint32_t, void* asset, uint32_t size)
{
    return static_cast<AnimRigDef*>(asset)->locate(size);
}

} // namespace KR
