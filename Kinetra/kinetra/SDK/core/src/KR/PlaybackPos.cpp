#include "KR/PlaybackPos.h"

#include "KR/AttribDataTypes.h"

namespace KR {

QMP::Memory::Requirements AttribDataUpdatePlaybackPos::getMemoryRequirements()
{
    return getFixedAttribMemoryRequirements(ATTRIB_TYPE_UPDATE_PLAYBACK_POS);
}

AttribData* AttribDataUpdatePlaybackPos::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_UPDATE_PLAYBACK_POS, refCount);
}

AttribData* AttribDataUpdatePlaybackPos::createWithValues(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                          bool isFraction, bool isAbsolute, float value,
                                                          uint16_t refCount)
{
    AttribData* attrib = create(out, allocator, refCount);
    if (attrib)
    {
        AttribDataUpdatePlaybackPos* pos = static_cast<AttribDataUpdatePlaybackPos*>(attrib);
        pos->m_isFraction = isFraction ? 1 : 0;
        pos->m_isAbsolute = isAbsolute ? 1 : 0;
        pos->m_value = value;
    }
    return attrib;
}

void AttribDataUpdatePlaybackPos::copy(const AttribData* source, AttribData* destination)
{
    const AttribDataUpdatePlaybackPos* from = static_cast<const AttribDataUpdatePlaybackPos*>(source);
    AttribDataUpdatePlaybackPos* to = static_cast<AttribDataUpdatePlaybackPos*>(destination);
    to->m_isFraction = from->m_isFraction & 1;
    to->m_isAbsolute = from->m_isAbsolute & 1;
    to->m_value = from->m_value;
}

QMP::Memory::Requirements AttribDataPlaybackPos::getMemoryRequirements()
{
    return getFixedAttribMemoryRequirements(ATTRIB_TYPE_PLAYBACK_POS);
}

AttribData* AttribDataPlaybackPos::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_PLAYBACK_POS, refCount);
}

QMP::Memory::Requirements AttribDataUpdateSyncEventPlaybackPos::getMemoryRequirements()
{
    return getFixedAttribMemoryRequirements(ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS);
}

AttribData* AttribDataUpdateSyncEventPlaybackPos::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                         uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS, refCount);
}

AttribData* AttribDataUpdateSyncEventPlaybackPos::createWithValues(AttribDataHandle& out,
                                                                   QMP::MemoryAllocator& allocator, bool isAbsolute,
                                                                   const SyncEventPos& adjustedPos,
                                                                   const SyncEventPos& realPos,
                                                                   const SyncEventDelta& delta, uint16_t refCount)
{
    AttribData* attrib = create(out, allocator, refCount);
    if (attrib)
    {
        AttribDataUpdateSyncEventPlaybackPos* pos = static_cast<AttribDataUpdateSyncEventPlaybackPos*>(attrib);
        pos->m_isAbsolute = isAbsolute ? 1 : 0;
        pos->m_adjustedPos = adjustedPos;
        pos->m_realPos = realPos;
        pos->m_delta = delta;
    }
    return attrib;
}

void AttribDataUpdateSyncEventPlaybackPos::copy(const AttribData* source, AttribData* destination)
{
    const AttribDataUpdateSyncEventPlaybackPos* from = static_cast<const AttribDataUpdateSyncEventPlaybackPos*>(source);
    AttribDataUpdateSyncEventPlaybackPos* to = static_cast<AttribDataUpdateSyncEventPlaybackPos*>(destination);
    to->m_isAbsolute = from->m_isAbsolute & 1;
    to->m_adjustedPos = from->m_adjustedPos;
    to->m_realPos = from->m_realPos;
    to->m_delta = from->m_delta;
}

AttribData* AttribDataPlaybackPosInit::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                              bool startValueIsFraction, float startValue,
                                              int32_t adjustStartSyncEventIndex, uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_PLAYBACK_POS_INIT, refCount);
    if (attrib)
    {
        AttribDataPlaybackPosInit* init = static_cast<AttribDataPlaybackPosInit*>(attrib);
        init->m_startValueIsFraction = startValueIsFraction ? 1 : 0;
        init->m_startValue = startValue;
        init->m_adjustStartSyncEventIndex = adjustStartSyncEventIndex;
    }
    return attrib;
}

} // namespace KR
