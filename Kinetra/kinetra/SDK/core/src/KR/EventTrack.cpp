/*
 * Checks an event track asset in place and turns its file offsets into self-relative ones. Size,
 * event range, event values and name are tested on the raw bytes before anything is rewritten. The
 * name is then located ahead of the events and undone if they fail, so a refused asset keeps its
 * bytes; dislocating reverses both steps.
 */
#include "KR/EventTrack.h"

#include "QMP/Log.h"

#include <cmath>
#include <cstring>

namespace KR {

bool EventTrackDefBase::locateHeader(uint32_t assetSize)
{
    const uint32_t nameOffset = m_name.raw();
    if (nameOffset == 0)
        return true;
    if (nameOffset < sizeof(EventTrackDefBase) || nameOffset >= assetSize)
        return false;
    const char* base = reinterpret_cast<const char*>(this);
    // The search ends at the asset's last byte, so an unterminated name is refused; the range test
    // above keeps the length from wrapping.
    if (!std::memchr(base + nameOffset, 0, assetSize - nameOffset))
        return false;
    return m_name.locate(this, assetSize);
}

void EventTrackDefBase::dislocateHeader()
{
    m_name.dislocate(this);
}

bool locateEventTrackAsset(uint32_t assetType, void* asset, uint32_t size)
{
    if (!asset || size < sizeof(EventTrackDefBase))
    {
        QMP::getLog().outputError("Event track asset (type %u) of %u bytes is too small.\n", assetType, size);
        return false;
    }
    EventTrackDefBase* track = static_cast<EventTrackDefBase*>(asset);
    const uint32_t count = track->m_numEvents;
    const uint32_t eventsOffset = track->m_events.raw();
    // Widened to 64 bits because a 32-bit product can wrap: 357913942 events take 4294967304 bytes
    // but would seem to take 8.
    const uint64_t eventBytes = static_cast<uint64_t>(count) * 12u;
    // An empty track may carry offset 0 or one from the header's end up to the asset's end.
    // Otherwise the byte count is compared with the size before it is narrowed to 32 bits.
    const bool eventsFit = count == 0 ? eventsOffset == 0 || (eventsOffset >= sizeof(EventTrackDefBase) && eventsOffset <= size)
                                      : eventsOffset >= sizeof(EventTrackDefBase) && eventBytes <= size &&
                                            QMP::offsetInside(eventsOffset, static_cast<uint32_t>(eventBytes), size) &&
                                            eventsOffset % 4 == 0;
    if (!eventsFit)
    {
        QMP::getLog().outputError("Event track asset (type %u): %u events at offset %u do not fit in %u bytes.\n",
                                  assetType, count, eventsOffset, size);
        return false;
    }
    const float* words = reinterpret_cast<const float*>(static_cast<const uint8_t*>(asset) + eventsOffset);
    for (uint32_t i = 0; i < count; ++i)
    {
        // A discrete event's second word is reserved and may hold any bits, so only curve values
        // and durations are tested here.
        if (!std::isfinite(words[i * 3]) || (assetType != kAssetTypeEventTrackDiscrete && !std::isfinite(words[i * 3 + 1])))
        {
            QMP::getLog().outputError("Event track asset (type %u): event %u is not finite.\n", assetType, i);
            return false;
        }
    }
    const uint32_t nameRaw = track->m_name.raw();
    if (!track->locateHeader(size))
    {
        QMP::getLog().outputError("Event track asset (type %u): its name at offset %u is not inside the asset.\n",
                                  assetType, nameRaw);
        return false;
    }
    if (!track->m_events.locate(track, size, static_cast<uint32_t>(eventBytes)))
    {
        track->dislocateHeader();
        QMP::getLog().outputError("Event track asset (type %u): bad event offset.\n", assetType);
        return false;
    }
    return true;
}

void dislocateEventTrack(EventTrackDefBase* track)
{
    track->m_events.dislocate(track);
    track->dislocateHeader();
}

} // namespace KR
