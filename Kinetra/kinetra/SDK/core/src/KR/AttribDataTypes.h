#pragma once

// The attribute data types of the runtime core: identifiers, layouts and the
// operations each offers (memory requirements, create from an allocator, init
// in a memory resource, copy, locate, dislocate, relocate).

#include "KR/AttribData.h"
#include "QMP/DataBuffer.h"
#include "QMP/OffsetPtr.h"
#include "QMP/Quat.h"

#include <cstddef>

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

// Typed views of the simplest values (payload at 16). Every create leaves the
// rest of the block cleared; the variants without a reference count create
// with count 0. copy writes the payload only (flag bytes masked to bit 0).
struct AttribDataBool : AttribData
{
    uint8_t m_value;
    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, bool value, uint16_t refCount = 0);
    // Value 1, reference count 0.
    static AttribData* createTrue(AttribDataHandle& out, QMP::MemoryAllocator& allocator);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataUInt : AttribData
{
    uint32_t m_value;
    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t value, uint16_t refCount = 0);
    static AttribData* createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataInt : AttribData
{
    int32_t m_value;
    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, int32_t value, uint16_t refCount = 0);
    static AttribData* createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator);
    static AttribData* init(QMP::Memory::Resource& resource, int32_t value, uint16_t refCount);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataFloat : AttribData
{
    float m_value;
    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, float value, uint16_t refCount = 0);
    static AttribData* createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator);
    static void copy(const AttribData* source, AttribData* destination);
};
// All four floats are stored and copied.
struct AttribDataVector3 : AttribData
{
    QMP::Vector3 m_value;
    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, const QMP::Vector3& value,
                              uint16_t refCount = 0);
    static AttribData* createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator);
    static void copy(const AttribData* source, AttribData* destination);
};
struct AttribDataVector4 : AttribData
{
    QMP::Quat m_value;
    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, const QMP::Quat& value,
                              uint16_t refCount = 0);
    // (0, 0, 0, 1).
    static AttribData* createDefault(AttribDataHandle& out, QMP::MemoryAllocator& allocator);
};
// Type 58: the random-float operator's multiply-with-carry generator and the
// time since its last draw.
struct AttribDataRandomState : AttribData
{
    uint32_t m_value;
    uint32_t m_carry;
    float m_timer;
    // The value is the seed (0 becomes 1); the carry is the hash maps'
    // integer hash of it.
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t seed);
};

// Type 14: one frame's trajectory change. Created as no change: attitude
// (0, 0, 0, 1), zero position delta, not filtered out.
struct AttribDataTrajectoryDeltaTransform : AttribData
{
    QMP::Quat m_deltaAtt;
    QMP::Vector3 m_deltaPos;
    uint8_t m_filteredOut;
    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
};

// Type 15: a position (16) and an attitude (32).
struct AttribDataTransform : AttribData
{
    QMP::Vector3 m_pos;
    QMP::Quat m_att;
    static QMP::Memory::Requirements getMemoryRequirements();
    // Zero position, attitude (0, 0, 0, 1).
    static AttribData* createIdentity(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
};

// Type 16: linear velocity (16, m/s) and angular velocity (32, rad/s).
struct AttribDataVelocity : AttribData
{
    QMP::Vector3 m_linearVel;
    QMP::Vector3 m_angularVel;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, const QMP::Vector3& linearVel,
                              const QMP::Vector3& angularVel, uint16_t refCount = 0);
};

// Type 40: five 32-bit values (16 to 35) and two flags (36, 37) whose meaning
// the closest-animation node gives. Created cleared.
struct AttribDataClosestAnimState : AttribData
{
    uint32_t m_values[5];
    uint8_t m_flags[2];
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static void copy(const AttribData* source, AttribData* destination);
};

// Type 52: two flags (16, 17), created cleared.
struct AttribDataPhysicsGrouperState : AttribData
{
    uint8_t m_flags[2];
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
};

// Type 55: the smooth-damp operator's state, 16 to 49 cleared at creation.
struct AttribDataOperatorSmoothDampState : AttribData
{
    QMP::Vector3 m_velocity; // at 16
    float m_floatVelocity;   // at 32
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
};

// Type 56: the rate-of-change operator's state, 16 to 35 cleared at creation.
struct AttribDataOperatorRateOfChangeState : AttribData
{
    QMP::Vector3 m_previousVector; // at 16
    float m_previousFloat;         // at 32
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
};

// Type 65: a value (16) and two flags (20, 21), created cleared.
struct AttribDataTransitSyncEventsState : AttribData
{
    uint32_t m_value;
    uint8_t m_flags[2];
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
};

// Type 83: a run-time object of the physics layer, held as a native pointer
// at 16 (the attribute is built at run time and never stored in an asset).
struct AttribDataPhysicsObjectPointer : AttribData
{
    void* m_object;
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, void* object,
                              uint16_t refCount = 0);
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

// The typed array entry points. Elements are cleared at creation.
struct AttribDataBoolArray : AttribDataArray
{
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t count);
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t count,
                              uint16_t refCount = 0);
};
// Shares its requirements with the unsigned array (type 8), which the
// create-reference task builds from a copy.
struct AttribDataIntArray : AttribDataArray
{
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t count);
    static AttribData* init(QMP::Memory::Resource& resource, uint32_t count, uint16_t refCount);
};
struct AttribDataFloatArray : AttribDataArray
{
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t count);
    static AttribData* init(QMP::Memory::Resource& resource, uint32_t count, uint16_t refCount);
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t count,
                              uint16_t refCount = 0);
};

// The transform buffer (type 13): a 32-byte header whose pointer at 16 leads to
// a position/quaternion data buffer at the first address after 32 aligned to
// the buffer's alignment.
struct AttribDataTransformBuffer : AttribData
{
    QMP::OffsetPtr<QMP::DataBuffer> m_transformBuffer;

    // Also answers the data buffer's own requirements through outBufferReqs.
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t channelCount,
                                                           QMP::Memory::Requirements& outBufferReqs)
    {
        outBufferReqs = QMP::DataBuffer::getPosQuatMemoryRequirements(channelCount);
        return getMemoryRequirementsAround(outBufferReqs);
    }
    // The attribute's requirements around a data buffer's: the 32-byte header
    // then the buffer at its alignment (16 at least), rounded to 16.
    static QMP::Memory::Requirements getMemoryRequirementsAround(const QMP::Memory::Requirements& bufferReqs)
    {
        const uint32_t alignment = bufferReqs.alignment > 16 ? bufferReqs.alignment : 16;
        return {QMP::Memory::alignUp(QMP::Memory::alignUp(32u, bufferReqs.alignment) + bufferReqs.size, 16u),
                alignment};
    }
    static QMP::Memory::Requirements getPosVelAngVelMemoryRequirements(uint32_t channelCount,
                                                                       QMP::Memory::Requirements& outBufferReqs);
    // A position-attitude buffer.
    static AttribData* init(QMP::Memory::Resource& resource, const QMP::Memory::Requirements& bufferReqs,
                            uint32_t channelCount, uint16_t refCount, ChannelFill fill = ChannelFill::Cleared);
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
    // Both build the state with its embedded transform buffer at 48 (that
    // buffer's reference count 0); the values at 20, 24 and 28 and the flag at
    // 32 cleared, the flag at 33 set.
    static AttribData* init(QMP::Memory::Resource& resource, uint32_t channelCount, uint16_t refCount);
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
// pointer to their two per-leg records inside the block; relocate only (they
// are never stored in assets). The generic functions serve the registration
// table; the typed entry points below call them.
AttribData* createUnevenTerrainAttrib(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, uint16_t typeID,
                                      uint16_t refCount = 0);
void relocateUnevenTerrainAttrib(AttribData* attrib);
void* getUnevenTerrainLegRecords(const AttribData* attrib);

inline constexpr uint32_t kUnevenTerrainNumLegs = 2;

// Type 74 (864 bytes): cleared word at 224, flag at 232, leg count at 236,
// pointer at 240 to the leg records at 256.
struct AttribDataUnevenTerrainIKSetup : AttribData
{
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static void relocate(AttribData* attrib);
};

// Type 75 (160 bytes): leg count at 16, pointer at 20 to two 64-byte leg
// records at 32 (each with two cleared flag bytes at its 48 and 49).
struct AttribDataUnevenTerrainFootLiftingTarget : AttribData
{
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static void relocate(AttribData* attrib);
};

// Type 76 (704 bytes): flag at 80, leg count at 84, pointer at 88 to the leg
// records at 96.
struct AttribDataBasicUnevenTerrainState : AttribData
{
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static void relocate(AttribData* attrib);
};

// One leg of the predictive uneven-terrain state (448 bytes). The history
// keeps the last four samples in a ring: each sample is two vectors and a
// value written at m_historySlot, which then advances as (slot + 1) & 3;
// m_historyCount counts samples up to 4. What the samples mean is the
// predictive uneven-terrain task's business.
struct alignas(16) PredictiveUnevenTerrainLeg
{
    uint8_t m_state[64];                   // 0
    QMP::Vector3 m_historyVectorsA[4];     // 64
    QMP::Vector3 m_historyVectorsB[4];     // 128
    float m_historyValues[4];              // 192
    uint32_t m_historyCount;               // 208
    uint32_t m_historySlot;                // 212
    uint8_t m_historyFlags[2];             // 216, cleared with the history
    uint32_t m_trackedWords[3];            // 220, 0xFFFFFFFF when nothing is tracked
    uint8_t m_trackedFlag;                 // 232
    QMP::Vector3 m_trackedVector;          // 240
    uint32_t m_trackedValues[3];           // 256
    uint16_t m_trackedCount;               // 268
    uint8_t m_reserved[448 - 270];

    // Clears the first 64 bytes, the history and its two flag bytes, then sets
    // the three tracked words to 0xFFFFFFFF and clears the tracked flag,
    // vector and values (m_trackedCount is left as it was).
    void reset();
    void addHistoryEntry(const QMP::Vector3& a, const QMP::Vector3& b, float value);
};
static_assert(sizeof(PredictiveUnevenTerrainLeg) == 448);
static_assert(offsetof(PredictiveUnevenTerrainLeg, m_historyCount) == 208);
static_assert(offsetof(PredictiveUnevenTerrainLeg, m_trackedWords) == 220);
static_assert(offsetof(PredictiveUnevenTerrainLeg, m_trackedVector) == 240);
static_assert(offsetof(PredictiveUnevenTerrainLeg, m_trackedCount) == 268);

// Type 78 (1088 bytes): a 64-bit value at 160, a u16 at 168 and a word at 172
// (all 0), leg count at 176, pointer at 180 to two PredictiveUnevenTerrainLeg
// records at 192, each created as reset() leaves it.
struct AttribDataPredictiveUnevenTerrainState : AttribData
{
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static void relocate(AttribData* attrib);
    PredictiveUnevenTerrainLeg* getLeg(uint32_t legIndex) const;
    void resetLeg(uint32_t legIndex) { getLeg(legIndex)->reset(); }
    void addHistoryEntry(uint32_t legIndex, const QMP::Vector3& a, const QMP::Vector3& b, float value)
    {
        getLeg(legIndex)->addHistoryEntry(a, b, value);
    }
};

// Type 79 (320 bytes): flag at 80, leg count at 84, pointer at 88 to two
// 112-byte leg records at 96, each ending in the words 0, 0, 0xFFFFFFFF,
// 0xFFFFFFFF.
struct AttribDataPredictiveUnevenTerrainFootState : AttribData
{
    static AttribData* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t refCount = 0);
    static void relocate(AttribData* attrib);
    // Clears the flag at 80 and sets each leg's last four words as at creation.
    void reset();
};

} // namespace KR
