/*
 * Turns a loaded rig into one usable in place and looks bones up by name. locate works from the
 * front of the asset: the header, the hierarchy with its parent indices, the bone names, then the
 * bind pose. Each part is claimed as it is reached, so two parts cannot share bytes, and the bind
 * pose comes last because its length is compared with the bone count.
 */
#include "KR/AnimRigDef.h"

#include "KR/AttribDataTypes.h"
#include "QMP/DataBuffer.h"
#include "QMP/InPlaceLocator.h"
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
    // The fields read further down, and the header claim, need these bytes to exist.
    if (size < sizeof(AnimRigDef))
    {
        QMP::getLog().outputError("Animation rig refused: smaller than its header.\n");
        return false;
    }
    QMP::InPlaceLocator locator(this, size, "Animation rig");
    if (!locator.ready())
        return false;
    locator.claim(uint64_t{0}, sizeof(AnimRigDef));

    if (!locator.locateClaimed(m_hierarchy, this, sizeof(AnimRigHierarchy), true))
        return locator.refuse("hierarchy outside the asset or over another part of it");
    if (AnimRigHierarchy* hierarchy = m_hierarchy.get())
    {
        const uint32_t count = hierarchy->m_numEntries;
        // Comparing the count with size / 4 first throws out absurd counts before the parent array
        // is claimed.
        if (count > size / 4 || (count && !locator.locateClaimed(hierarchy->m_parentIndices, hierarchy, 4ull * count, false)))
            return locator.refuse("parent indices outside the asset or over another part of it");
        if (!count && hierarchy->m_parentIndices.raw() != 0)
            return locator.refuse("parent indices given for an empty hierarchy");
        for (uint32_t b = 0; b < count; ++b)
        {
            const int32_t parent = hierarchy->m_parentIndices[b];
            // With this order one forward pass can resolve all parents. Bone 3 may name -1, 0, 1
            // or 2, and bone 0 can only have -1.
            if (parent < -1 || parent >= static_cast<int32_t>(b))
                return locator.refuse("a bone comes before its parent");
        }
    }
    if (const uint32_t namesAt = m_boneNames.raw())
    {
        const uint32_t span = locator.inside(namesAt, sizeof(QMP::IDMappedStringTable)) && (namesAt & 3u) == 0
                                  ? QMP::IDMappedStringTable::storedSpan(locator.base() + namesAt, size - namesAt)
                                  : 0;
        if (span == 0 || !locator.locateClaimed(m_boneNames, this, span, false) || !m_boneNames->locate(span))
            return locator.refuse("bone names outside the asset or over another part of it");
    }
    if (const uint32_t poseAt = m_bindPose.raw())
    {
        // A transform-buffer attribute: its 32-byte header, then the buffer
        // whose stored size says how far it reaches.
        uint32_t bufferSize = 0;
        // All 36 bytes must lie inside the asset before the size field at offset 32 is read.
        if (!locator.inside(poseAt, 32 + sizeof(uint32_t)) || (poseAt & 15u) != 0)
            return locator.refuse("bind pose outside the asset");
        AttribDataTransformBuffer* bindPose = reinterpret_cast<AttribDataTransformBuffer*>(locator.base() + poseAt);
        std::memcpy(&bufferSize, bindPose->bytes() + 32, sizeof(bufferSize)); // the buffer's size field
        // The sum is taken in 64 bits so that a huge stored size cannot wrap: 0xFFFFFFF0 gives
        // 0x100000010 here, not 0x10. The 32-bit sum after it is reached only once the claim has
        // succeeded.
        if (!locator.locateClaimed(m_bindPose, this, 32ull + bufferSize, false) ||
            !AttribDataTransformBuffer::locate(bindPose, 32u + bufferSize))
            return locator.refuse("bind pose is bad or over another part of the asset");
        if (bindPose->m_transformBuffer->getLength() < getNumBones())
            return locator.refuse("bind pose shorter than the hierarchy");
    }
    locator.accept();
    return true;
}

bool locateAnimRigDefAsset(uint32_t, void* asset, uint32_t size)
{
    return static_cast<AnimRigDef*>(asset)->locate(size);
}

} // namespace KR
