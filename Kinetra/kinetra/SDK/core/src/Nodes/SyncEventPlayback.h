#pragma once

// The playback arithmetic shared by the time tasks of clip nodes and of
// sync-event blend nodes.
//
// A node keeps its position from frame to frame as a sync event position
// measured from its track's start event (the "adjusted" position), so it
// keeps its place in the cycle when its track changes. Each frame the stored
// position is turned back into a position from event 0 (the "real" one),
// moved on, and published as track fractions and times:
// - time-driven: moved by the update time the parent hands down (seconds, or
//   a track fraction), or set to it when the update is absolute;
// - sync-event-driven: moved by the event delta of a parent that keeps its
//   children in step, or set to the parent's position when that is absolute.
// On the node's first frame (nothing stored yet) the starting point is the
// optional start position (time-driven) or where the parent was before its
// step (sync-event-driven).
//
// Nothing here allocates; non-finite inputs count as 0, so no NaN or
// infinity reaches a position.

#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"

#include <cstdint>

namespace KR {

// What the time tasks need of a sync event track, its fields made safe to
// compute with (count at most 16, start index inside the count, duration
// and reciprocal finite and not negative).
struct SyncEventPlaybackTrack
{
    const SyncEventTrack* track = nullptr;
    uint32_t count = 0;
    uint32_t startIndex = 0;
    float duration = 0.0f;      // seconds
    float reciprocal = 0.0f;    // 1 / seconds, 0 for an empty track
    float startFraction = 0.0f; // where the start event begins, as a track fraction

    static SyncEventPlaybackTrack from(const AttribDataSyncEventTrack& attrib);

    // A track fraction measured from the start event's start, in [0, 1).
    float adjustedFraction(float fraction) const;
    // A position from event 0 counted from the start event instead.
    SyncEventPos adjustedFromReal(const SyncEventPos& real) const;
};

// One frame's move of a node.
struct SyncEventPlaybackStep
{
    float previousReal = 0.0f;  // track fractions, from the track's start
    float currentReal = 0.0f;
    float fractionDelta = 0.0f; // how far the node moved, as a track fraction
    bool setWithAbsolute = false;
    bool fromStart = false;     // the node's first frame: the step starts where it started
    SyncEventPos ownReal;       // the node's new position from event 0
    SyncEventDelta ownDelta;    // events passed: whole events and the real-valued distance
};

// Time-driven step. `stored` is the node's position kept from the previous
// frame, null on its first frame (then `init`, when given, says where it
// starts). An empty track gives a zero step.
SyncEventPlaybackStep stepSyncEventPlaybackByTime(const SyncEventPlaybackTrack& track,
                                                  const AttribDataUpdatePlaybackPos& update,
                                                  const AttribDataUpdateSyncEventPlaybackPos* stored,
                                                  const AttribDataPlaybackPosInit* init, bool loop);

// Sync-event-driven step, following `parent`; `stored` as above.
SyncEventPlaybackStep stepSyncEventPlaybackBySyncEventPos(const SyncEventPlaybackTrack& track,
                                                          const AttribDataUpdateSyncEventPlaybackPos& parent,
                                                          const AttribDataUpdateSyncEventPlaybackPos* stored,
                                                          bool loop);

// The node's own sync event position after the step (absolute after an
// absolute set, with a zero delta).
void writeOwnSyncEventPos(AttribDataUpdateSyncEventPlaybackPos& out, const SyncEventPlaybackTrack& track,
                          const SyncEventPlaybackStep& step);
// The time position (seconds) and fraction position (track fractions).
void writeTimeAndFractionPos(AttribDataPlaybackPos& outTime, AttribDataPlaybackPos& outFraction,
                             const SyncEventPlaybackTrack& track, const SyncEventPlaybackStep& step);
// The update time handed to the node's children: this frame's time delta in
// seconds, or, after an absolute set, the real fraction set absolutely.
void writeChildrenUpdateTime(AttribDataUpdatePlaybackPos& out, const SyncEventPlaybackTrack& track,
                             const SyncEventPlaybackStep& step);

} // namespace KR
