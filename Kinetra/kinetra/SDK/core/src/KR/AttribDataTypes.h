#pragma once

// The attribute data types of the runtime core: identifiers, layouts and the
// operations each offers (memory requirements, create from an allocator, init
// in a memory resource, copy, locate, dislocate, relocate).

#include "KR/AttribData.h"
#include "QMP/OffsetPtr.h"
#include "QMP/Quat.h"

namespace QMP {
struct DataBuffer;
}

namespace KR {

enum AttribDataTypeID : uint16_t
{
    ATTRIB_TYPE_BOOL = 0,
    ATTRIB_TYPE_UINT = 1,
    ATTRIB_TYPE_INT = 2,
    ATTRIB_TYPE_FLOAT = 3,
    ATTRIB_TYPE_VECTOR3 = 4,
    ATTRIB_TYPE_VECTOR4 = 5,
    ATTRIB_TYPE_BOOL_ARRAY = 6,
    ATTRIB_TYPE_INT_ARRAY = 7,
    ATTRIB_TYPE_UINT_ARRAY = 8,
    ATTRIB_TYPE_FLOAT_ARRAY = 9,
    ATTRIB_TYPE_UPDATE_PLAYBACK_POS = 10,
    ATTRIB_TYPE_PLAYBACK_POS = 11,
    ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS = 12,
    ATTRIB_TYPE_TRANSFORM_BUFFER = 13,
    ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM = 14,
    ATTRIB_TYPE_TRANSFORM = 15,
    ATTRIB_TYPE_VELOCITY = 16,
    ATTRIB_TYPE_SYNC_EVENT_TRACK = 17,
    ATTRIB_TYPE_SAMPLED_EVENTS_BUFFER = 18,
    ATTRIB_TYPE_DURATION_EVENT_TRACK_SET = 19,
    ATTRIB_TYPE_SOURCE_EVENT_TRACKS = 26,
    ATTRIB_TYPE_CLOSEST_ANIM_STATE = 40,
    ATTRIB_TYPE_CHARACTER_CONTROLLER = 45,
    ATTRIB_TYPE_PHYSICS_NODE_STATE = 50,
    ATTRIB_TYPE_PHYSICS_TRAJECTORY_STATE = 51,
    ATTRIB_TYPE_PHYSICS_GROUPER_STATE = 52,
    ATTRIB_TYPE_SMOOTH_DAMP_STATE = 55,
    ATTRIB_TYPE_RATE_OF_CHANGE_STATE = 56,
    ATTRIB_TYPE_RANDOM_STATE = 58,
    ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_STATE = 65,
    ATTRIB_TYPE_BLEND_NXM_DEF = 69,
    ATTRIB_TYPE_PLAYBACK_POS_INIT = 71,
    ATTRIB_TYPE_UNEVEN_TERRAIN_IK_SETUP = 74,
    ATTRIB_TYPE_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET = 75,
    ATTRIB_TYPE_BASIC_UNEVEN_TERRAIN_STATE = 76,
    ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_STATE = 78,
    ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_FOOT_STATE = 79,
    ATTRIB_TYPE_PHYSICS_OBJECT_POINTER = 83,
};

// Fixed-size value and state types: the size and whether the type exists.
// Answers {0, 0} for types that are not fixed-size values.
QMP::Memory::Requirements getFixedAttribMemoryRequirements(uint16_t typeID);

// Creates a fixed-size attribute with its creation defaults (identity
// transforms, (0, 0, 0, 1) vectors, the documented set flags) and reference
// count 0 unless given.
AttribData* createFixedAttrib(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, uint16_t typeID,
                              uint16_t refCount = 0);

// Typed views of the simplest values (payload at 16).
struct AttribDataBool : AttribData
{
    uint8_t m_value;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, bool value, uint16_t refCount = 0);
    static AttribData* createTrue(AttribDataHandle& out, QMP::MemoryAllocator& allocator);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataUInt : AttribData
{
    uint32_t m_value;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t value, uint16_t refCount = 0);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataInt : AttribData
{
    int32_t m_value;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, int32_t value, uint16_t refCount = 0);
    static AttribData* init(QMP::Memory::Resource& resource, int32_t value, uint16_t refCount);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataFloat : AttribData
{
    float m_value;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, float value, uint16_t refCount = 0);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataVector3 : AttribData
{
    QMP::Vector3 m_value;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, const QMP::Vector3& value,
                              uint16_t refCount = 0);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataVector4 : AttribData
{
    QMP::Quat m_value;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, const QMP::Quat& value,
                              uint16_t refCount = 0);
};
struct AttribDataRandomState : AttribData
{
    uint32_t m_seed;
    uint32_t m_state;
    uint32_t m_timer;
    // A seed of 0 becomes 1; the state is the hash maps' integer hash of it.
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t seed);
};


// Arrays (types 6, 7, 8, 9): count at 16, element pointer at 20, elements at 32
// (for floats at the first 16-aligned address at or after 32). Size: (element
// bytes x count + 47) rounded down to 16.
struct AttribDataArray : AttribData
{
    uint32_t m_numValues;
    QMP::OffsetPtr<void> m_values;

    static QMP::Memory::Requirements getMemoryRequirements(uint16_t typeID, uint32_t count);
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t typeID, uint32_t count,
                              uint16_t refCount = 0);
    static AttribData* init(QMP::Memory::Resource& resource, uint16_t typeID, uint32_t count, uint16_t refCount);
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);

    template <typename T>
    T* values() const
    {
        return static_cast<T*>(m_values.get());
    }
};

// The transform buffer (type 13): a 32-byte header whose pointer at 16 leads to
// a position/quaternion data buffer at the first address after 32 aligned to
// the buffer's alignment.
struct AttribDataTransformBuffer : AttribData
{
    QMP::OffsetPtr<QMP::DataBuffer> m_transformBuffer;

    // Also answers the data buffer's own requirements through outBufferReqs.
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t channelCount,
                                                           QMP::Memory::Requirements& outBufferReqs);
    static QMP::Memory::Requirements getPosVelAngVelMemoryRequirements(uint32_t channelCount,
                                                                       QMP::Memory::Requirements& outBufferReqs);
    static AttribData* init(QMP::Memory::Resource& resource, const QMP::Memory::Requirements& bufferReqs,
                            uint32_t channelCount, uint16_t refCount);
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                              const QMP::Memory::Requirements& bufferReqs, uint32_t channelCount,
                              uint16_t refCount = 0);
    static AttribData* createPosVelAngVel(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                          uint32_t channelCount, uint16_t refCount = 0);
    // The requirements of a copy of an existing transform buffer.
    static QMP::Memory::Requirements getInstanceMemoryRequirements(const AttribData* attrib);
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);
};

// The physics node state (type 50): an embedded transform buffer at 48.
struct AttribDataPhysicsNodeState : AttribData
{
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t channelCount);
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t channelCount,
                              uint16_t refCount = 0);
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);
    AttribDataTransformBuffer* getTransforms() const;
};

// The physics trajectory state (type 51): two embedded transform buffers, the
// first at 176, and two identity matrices at 32 and 96.
struct AttribDataPhysicsTrajectoryState : AttribData
{
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t channelCount);
    static AttribData* init(QMP::Memory::Resource& resource, uint32_t channelCount, uint16_t refCount);
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);
    AttribDataTransformBuffer* getTransforms(uint32_t index) const;
};

// The uneven-terrain run-time types (74, 75, 76, 78, 79): fixed sizes with a
// pointer to their per-leg records; relocate only.
AttribData* createUnevenTerrainAttrib(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, uint16_t typeID,
                                      uint16_t refCount = 0);
void relocateUnevenTerrainAttrib(AttribData* attrib);
void* getUnevenTerrainLegRecords(const AttribData* attrib);

} // namespace KR
