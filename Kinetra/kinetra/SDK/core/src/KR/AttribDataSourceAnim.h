#pragma once

// KR::AttribDataSourceAnim (attribute type 22): binds an animation node to a
// clip. Stored in network definitions; 160 bytes.
//
// Layout (offsets from the attribute's start): 16 clip start trajectory
// position; 32 clip start trajectory attitude; 48 clip end trajectory
// position; 64 clip end trajectory attitude (the trajectory transform at the
// clip's first and last frame); 80, 84, 88 three words kept 0 (32-bit fields
// cannot hold the source, map and trajectory pointers on a 64-bit machine:
// those live at 136, 144 and 152); 92 copy of the clip's header word; 100 copy
// of the trajectory's word (0 without one); 104 the clip's animation
// identifier (the key the host's request callback takes); 108 the
// rig-to-animation map's object identifier; 112 clip format: the format
// identifier while dislocated, the format's index in the manager's table while
// located; 113 start sync event index; 114 first event index of the sync
// track; 116 clip start fraction; 120 clip end fraction (the part of the clip
// that plays); 124 the clip's duration in seconds; 128 index of the discrete
// event track that defines the sync events; 132 play-backwards flag (bit 0);
// 136 the located clip, 144 the located map and 152 the trajectory source
// (native pointers, 0 in the stored asset and cleared by locate and
// dislocate).

#include "KR/AttribData.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {

struct AnimSourceBase;
struct RigToAnimMap;
struct TrajectorySourceBase;

inline constexpr uint16_t ATTRIB_TYPE_SOURCE_ANIM = 22;

struct AttribDataSourceAnim : AttribData
{
    QMP::Vector3 m_clipStartPosition;
    QMP::Quat m_clipStartAttitude;
    QMP::Vector3 m_clipEndPosition;
    QMP::Quat m_clipEndAttitude;
    uint32_t m_reservedSourceWord;
    uint32_t m_reservedMapWord;
    uint32_t m_reservedTrajectoryWord;
    uint32_t m_sourceHeaderWord;
    uint32_t m_reserved96;
    uint32_t m_trajectoryWord;
    uint32_t m_animationID;
    uint32_t m_rigToAnimMapID;
    uint8_t m_animFormat;
    uint8_t m_startSyncEventIndex;
    uint8_t m_syncTrackFirstEventIndex;
    uint8_t m_reserved115;
    float m_clipStartFraction;
    float m_clipEndFraction;
    float m_sourceDuration;
    uint32_t m_syncTrackIndex;
    uint8_t m_playBackwards;
    uint8_t m_reserved133[3];
    AnimSourceBase* m_source;
    RigToAnimMap* m_rigToAnimMap;
    const TrajectorySourceBase* m_trajectory;

    bool playsBackwards() const { return (m_playBackwards & 1) != 0; }

    // Stores the clip (or none); with a clip also copies its header word.
    // Answers 1.
    uint32_t setAnimSource(AnimSourceBase* source);
    // Resolves the stored map identifier among the manager's objects (none
    // when nothing is registered under it). Answers 1.
    uint32_t setRigToAnimMap();
    // Stores the trajectory (or none) and copies its word (or 0).
    void setTrajectorySource(const TrajectorySourceBase* trajectory);

    // The common header step; the format identifier becomes the format's index
    // in the manager's table (kept when the identifier is not registered); the
    // run-time pointers are cleared. Refuses an attribute shorter than 160.
    static bool locate(AttribData* attrib, uint32_t size);
    // The format index becomes the format's identifier again; the run-time
    // pointers are cleared.
    static void dislocate(AttribData* attrib);
};

static_assert(sizeof(AttribDataSourceAnim) == 160);

} // namespace KR
