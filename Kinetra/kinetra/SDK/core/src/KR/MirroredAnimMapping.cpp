/*
 * Sizes, fixes up and queries a mirror mapping block: a 64-byte header followed by five tables in
 * one allocation. Stored data goes through locate, which checks its offsets and turns them into
 * pointers, and dislocate turns them back. A block built at run time uses getMemoryRequirements
 * and relocate, which derive the layout from the counts alone and so must agree on the table
 * sizes. The user value lookups read the pair tables through those pointers, so locate or relocate
 * has to come first.
 */
#include "KR/MirroredAnimMapping.h"

#include "QMP/InPlaceLocator.h"
#include "QMP/Log.h"

namespace KR {

namespace {

// Pairs work in both directions, and both sides of a pair are tested before the next pair. With
// (3,7) and (7,9), 7 gives 3 and 9 gives 7.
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
    // Two bone pairs, three bone entries, one event pair and one track pair take 64 + 96 + 48 + 12
    // + 8 + 8 = 236 bytes, rounded up to 240.
    const uint32_t size = 64 + 48 * numBonePairs + 16 * numBoneEntries + 4 * numBoneEntries + 8 * numEventPairs +
                          8 * numTrackPairs;
    return {QMP::Memory::alignUp(size, 16u), 16};
}

bool AttribDataMirroredAnimMapping::locate(AttribData* attrib, uint32_t size)
{
    // The counts sit in the header, so none is read before the block is known to hold it.
    if (size < 64)
    {
        QMP::getLog().outputError("Mirrored mapping attribute of %u bytes is too small.\n", size);
        return false;
    }
    auto* self = static_cast<AttribDataMirroredAnimMapping*>(attrib);
    // The five tables: each inside, aligned, clear of the 64-byte header and
    // of each other (a table stored over a field would be read after locate
    // rewrote that field). An empty table's offset is converted all the same.
    QMP::InPlaceLocator locator(attrib, size, "Mirrored mapping attribute");
    if (!locator.ready())
        return false;
    locator.claim(uint64_t{0}, 64);
    // The 64-bit factors keep a large stored count from wrapping its table's byte size before the
    // check.
    const bool placed =
        locator.locateClaimed(self->m_bonePairs, attrib, 48ull * self->m_numBonePairs, self->m_numBonePairs == 0) &&
        locator.locateClaimed(self->m_trackPairs, attrib, 8ull * self->m_numTrackPairs, self->m_numTrackPairs == 0) &&
        locator.locateClaimed(self->m_eventPairs, attrib, 8ull * self->m_numEventPairs, self->m_numEventPairs == 0) &&
        locator.locateClaimed(self->m_boneTable16, attrib, 16ull * self->m_numBoneEntries,
                              self->m_numBoneEntries == 0) &&
        locator.locateClaimed(self->m_boneTable4, attrib, 4ull * self->m_numBoneEntries, self->m_numBoneEntries == 0);
    if (!placed)
        return locator.refuse("a table lies outside it, misaligned or over another part of it");
    AttribData::locate(attrib, size);
    locator.accept();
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
    // The counts must be set before this runs. The 48 and 16-byte entries come first, so the
    // tables of 4-byte values need no padding: two bone pairs and three entries put the tables at
    // 64, 160, 208, 220 and, after one event pair, 228.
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
