#pragma once

// Attribute type 70: how a mirror node mirrors a pose and its events: the
// axis, the bone pairs that swap sides (with rotation offsets), and the track
// and event user values that swap with each other.
//
// Layout (offsets from the attribute's start, part of the asset format):
// 16 axis, 20 bone pair count, 24 bone pairs (48 bytes each), 28 track pair
// count, 32 track pairs (8 bytes), 36 event pair count, 40 event pairs, 44 the
// count of the two per-bone tables, 48 a table of 16-byte entries, 52 a table
// of u32 entries. Offsets are checked against the attribute's size at locate.

#include "KR/AttribData.h"
#include "QMP/OffsetPtr.h"
#include "QMP/Quat.h"

#include <cstdint>

namespace KR {

struct MirroredBonePair
{
    QMP::Quat m_offsets[2];
    uint32_t m_firstChannel;
    uint32_t m_secondChannel;
    uint32_t m_padding[2];
};
static_assert(sizeof(MirroredBonePair) == 48);

struct MirroredIDPair
{
    uint32_t m_first;
    uint32_t m_second;
};

struct AttribDataMirroredAnimMapping : AttribData
{
    uint32_t m_axis;
    uint32_t m_numBonePairs;
    QMP::OffsetPtr<MirroredBonePair> m_bonePairs;
    uint32_t m_numTrackPairs;
    QMP::OffsetPtr<MirroredIDPair> m_trackPairs;
    uint32_t m_numEventPairs;
    QMP::OffsetPtr<MirroredIDPair> m_eventPairs;
    uint32_t m_numBoneEntries;
    QMP::OffsetPtr<uint8_t> m_boneTable16;
    QMP::OffsetPtr<uint32_t> m_boneTable4;

    // The block size a run-time mapping needs.
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t numBonePairs, uint32_t numTrackPairs,
                                                           uint32_t numEventPairs, uint32_t numBoneEntries);
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    // Recomputes the five addresses in the run-time order: bone pairs at the
    // first 16-aligned offset from 64, the 16-byte table, the u32 table, the
    // event pairs, the track pairs.
    static void relocate(AttribData* attrib);

    // The value's partner in the track (event) pairs: the first pair listing it
    // answers; a value no pair lists comes back unchanged.
    uint32_t getMirroredTrackUserData(uint32_t value) const;
    uint32_t getMirroredEventUserData(uint32_t value) const;
};

} // namespace KR
