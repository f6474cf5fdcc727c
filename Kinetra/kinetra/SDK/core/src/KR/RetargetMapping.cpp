#include "KR/RetargetMapping.h"

#include "QMP/InPlaceLocator.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>

namespace KR {

namespace {

uint64_t align16(uint64_t value)
{
    return (value + 15) & ~uint64_t{15};
}

struct Layout
{
    uint32_t mapIndices, chainLimits, records, size;
};

Layout layoutFor(uint32_t numEntries)
{
    Layout l;
    l.mapIndices = AttribDataRigRetargetMapping::kDataOffset + sizeof(RetargetMappingData);
    l.chainLimits = l.mapIndices + 4 * numEntries;
    l.records = static_cast<uint32_t>(align16(l.chainLimits + 4ull * numEntries));
    l.size = static_cast<uint32_t>(align16(l.records + uint64_t{kRetargetJointRecordSize} * numEntries));
    return l;
}

// Large enough for any rig, small enough that every size stays in 32 bits.
constexpr uint32_t kMaxEntries = 1u << 16;

} // namespace

QMP::Memory::Requirements AttribDataRigRetargetMapping::getMemoryRequirements(uint32_t numEntries)
{
    return {layoutFor(numEntries).size, 16};
}

AttribDataRigRetargetMapping* AttribDataRigRetargetMapping::create(AttribDataHandle& out,
                                                                   QMP::MemoryAllocator& allocator,
                                                                   uint32_t numEntries, uint16_t refCount)
{
    if (numEntries > kMaxEntries)
        return nullptr;
    auto* mapping = static_cast<AttribDataRigRetargetMapping*>(
        createAttrib(out, allocator, getMemoryRequirements(numEntries), ATTRIB_TYPE_RIG_RETARGET_MAPPING, refCount));
    if (!mapping)
        return nullptr;
    mapping->m_numEntries = numEntries;
    relocate(mapping);
    RetargetMappingData* data = mapping->m_data.get();
    data->m_rigScale = 1.0f;
    // The records are reached through the layout: the offset pointer reads
    // as absent (null) for an empty mapping, and its bytes are ours here.
    uint8_t* const records = mapping->bytes() + layoutFor(numEntries).records;
    for (uint32_t i = 0; i < numEntries; ++i)
    {
        data->m_mapIndices[i] = -1;
        data->m_chainLimits[i] = int32_t(i);
        uint8_t* record = records + i * kRetargetJointRecordSize;
        std::memset(record, 0, kRetargetJointRecordSize);
        const QMP::Quat identity = QMP::Quat::identity();
        std::memcpy(record + kRetargetJointOffsetRotation, &identity, sizeof(identity));
    }
    return mapping;
}

void AttribDataRigRetargetMapping::relocate(AttribData* attrib)
{
    auto* mapping = static_cast<AttribDataRigRetargetMapping*>(attrib);
    const Layout l = layoutFor(mapping->m_numEntries);
    uint8_t* base = attrib->bytes();
    mapping->m_data.set(reinterpret_cast<RetargetMappingData*>(base + kDataOffset));
    RetargetMappingData* data = mapping->m_data.get();
    const bool any = mapping->m_numEntries != 0;
    data->m_mapIndices.set(any ? reinterpret_cast<int32_t*>(base + l.mapIndices) : nullptr);
    data->m_chainLimits.set(any ? reinterpret_cast<int32_t*>(base + l.chainLimits) : nullptr);
    data->m_jointRecords.set(any ? base + l.records : nullptr);
}

bool AttribDataRigRetargetMapping::locate(AttribData* attrib, uint32_t size)
{
    if (size < kDataOffset)
        return false;
    auto* mapping = static_cast<AttribDataRigRetargetMapping*>(attrib);
    const uint32_t n = mapping->m_numEntries;
    if (n > kMaxEntries)
        return false;
    QMP::InPlaceLocator locator(attrib, size, "Rig retarget mapping");
    if (!locator.ready())
        return false;
    locator.claim(uint64_t{0}, 24);
    const uint32_t dataAt = mapping->m_data.raw();
    if (dataAt == 0 || (dataAt & 15u) != 0)
        return locator.refuse("its data block is absent or not 16-aligned");
    if (!locator.locateClaimed(mapping->m_data, attrib, sizeof(RetargetMappingData), false))
        return locator.refuse("its data block lies outside it or over another part");
    RetargetMappingData* data = mapping->m_data.get();
    // The inner offsets count from the attribute's start too.
    if (!locator.locateClaimed(data->m_mapIndices, attrib, 4ull * n, n == 0) ||
        !locator.locateClaimed(data->m_chainLimits, attrib, 4ull * n, n == 0))
        return locator.refuse("an index array lies outside it or over another part");
    const uint32_t recordsAt = data->m_jointRecords.raw();
    if (recordsAt != 0 && (recordsAt & 15u) != 0)
        return locator.refuse("its joint records are not 16-aligned");
    if (!locator.locateClaimed(data->m_jointRecords, attrib, uint64_t{kRetargetJointRecordSize} * n, n == 0))
        return locator.refuse("its joint records lie outside it or over another part");
    locator.accept();
    return AttribData::locate(attrib, size);
}

void AttribDataRigRetargetMapping::dislocate(AttribData* attrib)
{
    auto* mapping = static_cast<AttribDataRigRetargetMapping*>(attrib);
    if (RetargetMappingData* data = mapping->m_data.get())
    {
        data->m_mapIndices.dislocate(attrib);
        data->m_chainLimits.dislocate(attrib);
        data->m_jointRecords.dislocate(attrib);
    }
    mapping->m_data.dislocate(attrib);
    AttribData::dislocate(attrib);
}

const uint8_t* AttribDataRigRetargetMapping::jointRecord(uint32_t joint) const
{
    const RetargetMappingData* data = m_data.get();
    if (!data || joint >= m_numEntries || !data->m_jointRecords)
        return nullptr;
    return data->m_jointRecords.get() + joint * kRetargetJointRecordSize;
}

QMP::Vector3 AttribDataRigRetargetMapping::offsetPosition(uint32_t joint) const
{
    QMP::Vector3 p{0.0f, 0.0f, 0.0f, 0.0f};
    if (const uint8_t* record = jointRecord(joint))
        std::memcpy(&p, record + kRetargetJointOffsetPosition, sizeof(p));
    return p;
}

QMP::Quat AttribDataRigRetargetMapping::offsetRotation(uint32_t joint) const
{
    QMP::Quat q = QMP::Quat::identity();
    if (const uint8_t* record = jointRecord(joint))
        std::memcpy(&q, record + kRetargetJointOffsetRotation, sizeof(q));
    return q;
}

bool AttribDataRetargetStorageStats::locate(AttribData* attrib, uint32_t size)
{
    if (size < 36)
        return false;
    return AttribData::locate(attrib, size);
}

void AttribDataRetargetStorageStats::dislocate(AttribData* attrib)
{
    AttribData::dislocate(attrib);
}

} // namespace KR
