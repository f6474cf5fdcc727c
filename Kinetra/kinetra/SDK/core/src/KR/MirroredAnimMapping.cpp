#include "KR/MirroredAnimMapping.h"

#include "QMP/Log.h"

namespace KR {

namespace {

uint32_t mapThrough(const MirroredIDPair* pairs, uint32_t count, uint32_t value)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (pairs[i].m_first == value)
            return pairs[i].m_second;
        if (pairs[i].m_second == value)
            return pairs[i].m_first;
    }
    return value;
}

} // namespace

QMP::Memory::Requirements AttribDataMirroredAnimMapping::getMemoryRequirements(uint32_t numBonePairs,
                                                                               uint32_t numTrackPairs,
                                                                               uint32_t numEventPairs,
                                                                               uint32_t numBoneEntries)
{
    const uint32_t size = 64 + 48 * numBonePairs + 16 * numBoneEntries + 4 * numBoneEntries + 8 * numEventPairs +
                          8 * numTrackPairs;
    return {QMP::Memory::alignUp(size, 16u), 16};
}

bool AttribDataMirroredAnimMapping::locate(AttribData* attrib, uint32_t size)
{
    if (size < 64)
    {
        QMP::getLog().outputError("Mirrored mapping attribute of %u bytes is too small.\n", size);
        return false;
    }
    auto* self = static_cast<AttribDataMirroredAnimMapping*>(attrib);
    const uint64_t needs[5] = {48ull * self->m_numBonePairs, 8ull * self->m_numTrackPairs,
                               8ull * self->m_numEventPairs, 16ull * self->m_numBoneEntries,
                               4ull * self->m_numBoneEntries};
    const uint32_t raws[5] = {self->m_bonePairs.raw(), self->m_trackPairs.raw(), self->m_eventPairs.raw(),
                              self->m_boneTable16.raw(), self->m_boneTable4.raw()};
    for (int i = 0; i < 5; ++i)
    {
        const bool fits = needs[i] == 0 ? raws[i] <= size
                                        : raws[i] >= 16 && needs[i] <= size &&
                                              QMP::offsetInside(raws[i], static_cast<uint32_t>(needs[i]), size) &&
                                              raws[i] % 4 == 0;
        if (!fits)
        {
            QMP::getLog().outputError("Mirrored mapping attribute: table %d does not fit in %u bytes.\n", i, size);
            return false;
        }
    }
    AttribData::locate(attrib, size);
    self->m_bonePairs.locate(attrib, size, 0);
    self->m_trackPairs.locate(attrib, size, 0);
    self->m_eventPairs.locate(attrib, size, 0);
    self->m_boneTable16.locate(attrib, size, 0);
    self->m_boneTable4.locate(attrib, size, 0);
    return true;
}

void AttribDataMirroredAnimMapping::dislocate(AttribData* attrib)
{
    auto* self = static_cast<AttribDataMirroredAnimMapping*>(attrib);
    self->m_bonePairs.dislocate(attrib);
    self->m_trackPairs.dislocate(attrib);
    self->m_eventPairs.dislocate(attrib);
    self->m_boneTable16.dislocate(attrib);
    self->m_boneTable4.dislocate(attrib);
    AttribData::dislocate(attrib);
}

void AttribDataMirroredAnimMapping::relocate(AttribData* attrib)
{
    auto* self = static_cast<AttribDataMirroredAnimMapping*>(attrib);
    uint8_t* base = attrib->bytes();
    uint32_t offset = 64;
    self->m_bonePairs = reinterpret_cast<MirroredBonePair*>(base + offset);
    offset += 48 * self->m_numBonePairs;
    self->m_boneTable16 = base + offset;
    offset += 16 * self->m_numBoneEntries;
    self->m_boneTable4 = reinterpret_cast<uint32_t*>(base + offset);
    offset += 4 * self->m_numBoneEntries;
    self->m_eventPairs = reinterpret_cast<MirroredIDPair*>(base + offset);
    offset += 8 * self->m_numEventPairs;
    self->m_trackPairs = reinterpret_cast<MirroredIDPair*>(base + offset);
}

uint32_t AttribDataMirroredAnimMapping::getMirroredTrackUserData(uint32_t value) const
{
    return mapThrough(m_trackPairs.get(), m_numTrackPairs, value);
}

uint32_t AttribDataMirroredAnimMapping::getMirroredEventUserData(uint32_t value) const
{
    return mapThrough(m_eventPairs.get(), m_numEventPairs, value);
}

} // namespace KR
