#pragma once

// Event track assets: discrete (trigger) events, curve events and duration
// events authored with a clip (asset types 3, 4 and 5).
//
// The three share one 24-byte header; every offset in the asset counts from
// the asset's start (0 = absent) and becomes a self-relative offset when the
// track is located. Events are 12 bytes each and stored in ascending order of
// their start, expressed as fractions of the clip ([0, 1]).

#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

inline constexpr uint32_t kAssetTypeEventTrackDiscrete = 3;
inline constexpr uint32_t kAssetTypeEventTrackCurve = 4;
inline constexpr uint32_t kAssetTypeEventTrackDuration = 5;

// A trigger event: its time as a fraction of the clip and its user data.
struct EventDiscrete
{
    float m_startTime;
    uint32_t m_reserved; // not read by the runtime
    uint32_t m_userData;
};

// A curve key: position (fraction of the clip), value and user data.
struct EventCurve
{
    float m_position;
    float m_value;
    uint32_t m_userData;
};

// An authored interval: start and length as fractions of the clip.
struct EventDefDuration
{
    float m_startTime;
    float m_duration;
    uint32_t m_userData;
};

static_assert(sizeof(EventDiscrete) == 12 && sizeof(EventCurve) == 12 && sizeof(EventDefDuration) == 12);

struct EventTrackDefBase
{
    uint32_t m_numEvents;
    uint32_t m_reserved; // not read by the runtime
    QMP::OffsetPtr<const char> m_name;
    uint32_t m_userData;  // what the engine finds a track by
    uint32_t m_runtimeID; // copied into sampled events as their source
    QMP::OffsetPtr<void> m_events;

    // Turns the name offset into a self-relative offset after checking that
    // the name lies, NUL-terminated, inside the asset. False changes nothing.
    bool locateHeader(uint32_t assetSize);
    void dislocateHeader();
    const char* getName() const { return m_name.get(); }
};
static_assert(sizeof(EventTrackDefBase) == 24);

struct EventTrackDefDiscrete : EventTrackDefBase
{
    const EventDiscrete* getEvents() const { return static_cast<const EventDiscrete*>(m_events.get()); }
};
struct EventTrackDefCurve : EventTrackDefBase
{
    const EventCurve* getEvents() const { return static_cast<const EventCurve*>(m_events.get()); }
};
struct EventTrackDefDuration : EventTrackDefBase
{
    const EventDefDuration* getEvents() const { return static_cast<const EventDefDuration*>(m_events.get()); }
};

// The asset locator registered for types 3, 4 and 5 (one function serves
// all three). Checks the header, the name and the event array against the
// asset's size and refuses (false, the asset unchanged, an error logged) a
// track that does not fit or whose event starts are not finite.
bool locateEventTrackAsset(uint32_t assetType, void* asset, uint32_t size);
// Turns a located track back into the bytes that were read.
void dislocateEventTrack(EventTrackDefBase* track);

} // namespace KR
