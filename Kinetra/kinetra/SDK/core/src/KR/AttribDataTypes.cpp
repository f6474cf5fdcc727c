/*
 * Sizes, builds and moves the core attribute values: fixed-size values, arrays, transform buffers,
 * two physics states that embed transform buffers, and the uneven-terrain records. An attribute is
 * one contiguous block, and links inside it are offset pointers. The create functions take the
 * block from an allocator and may return null, while the init functions carve it from a caller's
 * memory resource; both then fill in whatever must not be zero. The locate functions check a
 * stored block and make its links usable, dislocate undoes that, and relocate rebuilds the links
 * from fixed offsets after the block has been copied. Those fixed offsets are shared by building,
 * locating and relocating, so they have to change together.
 */
#include "KR/AttribDataTypes.h"

#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/HashMap.h"
#include "QMP/Matrix34.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>

namespace KR {

namespace {

using QMP::Memory::alignUp;
using QMP::Memory::Requirements;

// Views the bytes at an offset counted from the attribute's start, header included. Nothing is
// checked here: the caller must pass an offset that lies inside the block and is aligned for T.
template <typename T>
T* field(AttribData* attrib, uint32_t offset)
{
    return reinterpret_cast<T*>(attrib->bytes() + offset);
}

// The same view for const attributes, which the const getters further down rely on.
template <typename T>
const T* field(const AttribData* attrib, uint32_t offset)
{
    return reinterpret_cast<const T*>(attrib->bytes() + offset);
}

// Copies bytes instead of assigning through a Quat pointer, so the target needs no Quat object in
// place beforehand.
void setQuat(AttribData* attrib, uint32_t offset, const QMP::Quat& q)
{
    std::memcpy(attrib->bytes() + offset, &q, sizeof(q));
}

// The callers leave 64 bytes for a matrix: 16 and 80 in the character controller, 32 and 96 in the
// physics trajectory state.
void setIdentityMatrix(AttribData* attrib, uint32_t offset)
{
    const QMP::Matrix34 identity = QMP::Matrix34::identity();
    std::memcpy(attrib->bytes() + offset, &identity, sizeof(identity));
}

// Writes the creation defaults of the fixed-size types into a cleared block.
void writeFixedDefaults(AttribData* attrib)
{
    // Only defaults that differ from zero appear here; a type without a case keeps the cleared
    // block as its default. A rotation needs a case because four zeros are not a valid rotation,
    // while the identity is.
    switch (attrib->m_typeID)
    {
    case ATTRIB_TYPE_VECTOR4:
    case ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM:
        setQuat(attrib, 16, QMP::Quat::identity());
        break;
    case ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS:
        *field<uint8_t>(attrib, 16) = 1;
        break;
    // The rotation sits at 32 here, not at 16 as in the two types above, so the cases cannot be
    // merged.
    case ATTRIB_TYPE_TRANSFORM:
        setQuat(attrib, 32, QMP::Quat::identity());
        break;
    case ATTRIB_TYPE_CHARACTER_CONTROLLER:
        setIdentityMatrix(attrib, 16);
        setIdentityMatrix(attrib, 80);
        break;
    default:
        break;
    }
}

// Where the embedded transform buffer attribute starts inside a physics node state. Stored assets
// carry this offset and locate accepts no other, so changing it makes existing assets unreadable.
constexpr uint32_t kPhysicsNodeEmbeddedOffset = 48;
// The same for the first of the two embedded attributes in a physics trajectory state; the two
// links and two matrices lie before it. The second attribute's offset depends on the channel
// count.
constexpr uint32_t kPhysicsTrajectoryEmbeddedOffset = 176;

// Builds a transform buffer attribute (header and data buffer) in place at
// `memory` (the block is already cleared and sized).
AttribDataTransformBuffer* buildTransformBuffer(uint8_t* memory, const Requirements& bufferReqs, uint32_t channelCount,
                                                uint16_t refCount, bool posVelAngVel)
{
    AttribDataTransformBuffer* attrib = reinterpret_cast<AttribDataTransformBuffer*>(memory);
    // The null allocator suits an attribute embedded in another one or placed in a caller's
    // resource, since neither is released by itself. A caller that did allocate the block has to
    // write its allocator back afterwards.
    attrib->setHeader(ATTRIB_TYPE_TRANSFORM_BUFFER, refCount, nullptr);
    // With a buffer alignment of 16 or 32 this gives offset 32, the place where locate and
    // relocate look for the buffer.
    QMP::Memory::Resource bufferResource{memory + alignUp(32u, bufferReqs.alignment), bufferReqs.size};
    QMP::DataBuffer* buffer = posVelAngVel
                                  ? QMP::DataBuffer::initPosVelAngVel(bufferResource, bufferReqs, channelCount)
                                  : QMP::DataBuffer::initPosQuat(bufferResource, bufferReqs, channelCount);
    attrib->m_transformBuffer.set(buffer);
    return attrib;
}

} // namespace

// The single table of sizes for types whose size does not depend on a count. Sizes include the
// 16-byte header: a vector takes 16 + 16 = 32, a velocity with two vectors 16 + 16 + 16 = 48. A
// new fixed type needs an entry here, plus a case in writeFixedDefaults if its default is not
// zero.
Requirements getFixedAttribMemoryRequirements(uint16_t typeID)
{
    switch (typeID)
    {
    case ATTRIB_TYPE_BOOL:
    case ATTRIB_TYPE_UINT:
    case ATTRIB_TYPE_INT:
    case ATTRIB_TYPE_FLOAT:
    case ATTRIB_TYPE_VECTOR3:
    case ATTRIB_TYPE_VECTOR4:
    case ATTRIB_TYPE_UPDATE_PLAYBACK_POS:
    case ATTRIB_TYPE_PHYSICS_GROUPER_STATE:
    case ATTRIB_TYPE_RANDOM_STATE:
    case ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_STATE:
    case ATTRIB_TYPE_PLAYBACK_POS_INIT:
    case ATTRIB_TYPE_PHYSICS_OBJECT_POINTER:
        return {32, 16};
    case ATTRIB_TYPE_PLAYBACK_POS:
    case ATTRIB_TYPE_UPDATE_SYNC_EVENT_PLAYBACK_POS:
    case ATTRIB_TYPE_TRANSFORM:
    case ATTRIB_TYPE_VELOCITY:
    case ATTRIB_TYPE_CLOSEST_ANIM_STATE:
    case ATTRIB_TYPE_RATE_OF_CHANGE_STATE:
        return {48, 16};
    case ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM:
    case ATTRIB_TYPE_SMOOTH_DAMP_STATE:
        return {64, 16};
    case ATTRIB_TYPE_CHARACTER_CONTROLLER:
        return {160, 16};
    case ATTRIB_TYPE_SYNC_EVENT_TRACK:
        return {240, 16};
    default:
        // Size 0 marks a type that is not fixed-size; createFixedAttrib tests for it.
        return {0, 0};
    }
}

// The common path of the fixed-size create functions: look up the size, allocate, then write the
// type's defaults. Null comes back when the allocation fails, which is why the callers test the
// result before storing their value.
AttribData* createFixedAttrib(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, uint16_t typeID,
                              uint16_t refCount)
{
    const Requirements requirements = getFixedAttribMemoryRequirements(typeID);
    // Catches an array or buffer type passed by mistake, which would otherwise ask createAttrib
    // for 0 bytes.
    QMP_ASSERT(requirements.size != 0, "attribute type %u is not a fixed-size value", typeID);
    AttribData* attrib = createAttrib(outHandle, allocator, requirements, typeID, refCount);
    if (attrib)
        writeFixedDefaults(attrib);
    return attrib;
}

// The pattern the other value types follow: the defaults are written first, then the value over
// them, and a failed allocation is passed on as null.
AttribData* AttribDataBool::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, bool value,
                                   uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_BOOL, refCount);
    if (attrib)
        static_cast<AttribDataBool*>(attrib)->m_value = value ? 1 : 0;
    return attrib;
}
AttribData* AttribDataBool::createTrue(AttribDataHandle& out, QMP::MemoryAllocator& allocator)
{
    return create(out, allocator, true, 0);
}
// The copy functions transfer the value alone, so the destination keeps its own header with its
// reference count and allocator. Neither type is checked; both attributes must already be of this
// type.
void AttribDataBool::copy(const AttribData* source, AttribData* destination)
{
    // The mask keeps bit 0, so the destination holds exactly 0 or 1: a source byte of 3 becomes 1
    // and a byte of 2 becomes 0.
    static_cast<AttribDataBool*>(destination)->m_value = static_cast<const AttribDataBool*>(source)->m_value & 1;
}

AttribData* AttribDataUInt::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t value,
                                   uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_UINT, refCount);
    if (attrib)
        static_cast<AttribDataUInt*>(attrib)->m_value = value;
    return attrib;
}
void AttribDataUInt::copy(const AttribData* source, AttribData* destination)
{
    static_cast<AttribDataUInt*>(destination)->m_value = static_cast<const AttribDataUInt*>(source)->m_value;
}

AttribData* AttribDataInt::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, int32_t value,
                                  uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_INT, refCount);
    if (attrib)
        static_cast<AttribDataInt*>(attrib)->m_value = value;
    return attrib;
}
// Places the attribute in the caller's resource instead of allocating it. The result is used
// without a null test, so the resource must have room for it.
AttribData* AttribDataInt::init(QMP::Memory::Resource& resource, int32_t value, uint16_t refCount)
{
    // The size is written out here and has to stay equal to the ATTRIB_TYPE_INT entry in
    // getFixedAttribMemoryRequirements, because both describe the same type.
    AttribData* attrib = initAttrib(resource, {32, 16}, ATTRIB_TYPE_INT, refCount);
    static_cast<AttribDataInt*>(attrib)->m_value = value;
    return attrib;
}
void AttribDataInt::copy(const AttribData* source, AttribData* destination)
{
    static_cast<AttribDataInt*>(destination)->m_value = static_cast<const AttribDataInt*>(source)->m_value;
}

AttribData* AttribDataFloat::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, float value,
                                    uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_FLOAT, refCount);
    if (attrib)
        static_cast<AttribDataFloat*>(attrib)->m_value = value;
    return attrib;
}
void AttribDataFloat::copy(const AttribData* source, AttribData* destination)
{
    static_cast<AttribDataFloat*>(destination)->m_value = static_cast<const AttribDataFloat*>(source)->m_value;
}

AttribData* AttribDataVector3::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                      const QMP::Vector3& value, uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_VECTOR3, refCount);
    if (attrib)
        static_cast<AttribDataVector3*>(attrib)->m_value = value;
    return attrib;
}
void AttribDataVector3::copy(const AttribData* source, AttribData* destination)
{
    static_cast<AttribDataVector3*>(destination)->m_value = static_cast<const AttribDataVector3*>(source)->m_value;
}

AttribData* AttribDataVector4::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, const QMP::Quat& value,
                                      uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_VECTOR4, refCount);
    // Replaces the identity that writeFixedDefaults has just stored.
    if (attrib)
        static_cast<AttribDataVector4*>(attrib)->m_value = value;
    return attrib;
}

AttribData* AttribDataRandomState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t seed)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_RANDOM_STATE, 0);
    if (attrib)
    {
        AttribDataRandomState* state = static_cast<AttribDataRandomState*>(attrib);
        // A seed of 0 is replaced by 1, so the state does not begin at zero; another seed, such as
        // 7, is kept as it is.
        state->m_value = seed == 0 ? 1 : seed;
        // Derived from the stored value and not from the argument, so it must follow the line
        // above. Seeds 0 and 1 therefore produce the same starting state.
        state->m_carry = QMP::hashUInt32(state->m_value);
        state->m_timer = 0.0f;
    }
    return attrib;
}

// These functions forward to the shared table, so callers that reserve memory and
// createFixedAttrib work from one size.
Requirements AttribDataBool::getMemoryRequirements() { return getFixedAttribMemoryRequirements(ATTRIB_TYPE_BOOL); }
Requirements AttribDataUInt::getMemoryRequirements() { return getFixedAttribMemoryRequirements(ATTRIB_TYPE_UINT); }
Requirements AttribDataInt::getMemoryRequirements() { return getFixedAttribMemoryRequirements(ATTRIB_TYPE_INT); }
Requirements AttribDataFloat::getMemoryRequirements() { return getFixedAttribMemoryRequirements(ATTRIB_TYPE_FLOAT); }
Requirements AttribDataVector3::getMemoryRequirements()
{
    return getFixedAttribMemoryRequirements(ATTRIB_TYPE_VECTOR3);
}
Requirements AttribDataVector4::getMemoryRequirements()
{
    return getFixedAttribMemoryRequirements(ATTRIB_TYPE_VECTOR4);
}

// The createZero functions and createDefault take no value and start with a reference count of 0,
// which gives them one common signature.
AttribData* AttribDataUInt::createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator)
{
    return create(out, allocator, 0u, 0);
}
AttribData* AttribDataInt::createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator)
{
    return create(out, allocator, 0, 0);
}
AttribData* AttribDataFloat::createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator)
{
    return create(out, allocator, 0.0f, 0);
}
AttribData* AttribDataVector3::createZero(AttribDataHandle& out, QMP::MemoryAllocator& allocator)
{
    return create(out, allocator, QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0);
}
// Starts from the identity and not from zeros, in line with the default writeFixedDefaults gives
// this type.
AttribData* AttribDataVector4::createDefault(AttribDataHandle& out, QMP::MemoryAllocator& allocator)
{
    return create(out, allocator, QMP::Quat::identity(), 0);
}

Requirements AttribDataTrajectoryDeltaTransform::getMemoryRequirements()
{
    return getFixedAttribMemoryRequirements(ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
}
// Takes no value: the identity rotation at 16 comes from writeFixedDefaults and the rest of the 64
// bytes stays zero.
AttribData* AttribDataTrajectoryDeltaTransform::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                       uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM, refCount);
}

Requirements AttribDataTransform::getMemoryRequirements()
{
    return getFixedAttribMemoryRequirements(ATTRIB_TYPE_TRANSFORM);
}
// The identity comes entirely from writeFixedDefaults, which sets the rotation at 32 and leaves
// the other bytes zero.
AttribData* AttribDataTransform::createIdentity(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_TRANSFORM, refCount);
}

AttribData* AttribDataVelocity::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                       const QMP::Vector3& linearVel, const QMP::Vector3& angularVel,
                                       uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_VELOCITY, refCount);
    if (attrib)
    {
        AttribDataVelocity* velocity = static_cast<AttribDataVelocity*>(attrib);
        velocity->m_linearVel = linearVel;
        velocity->m_angularVel = angularVel;
    }
    return attrib;
}

// This type has no case in writeFixedDefaults, so the new state is zero throughout. The same holds
// for the grouper, smooth-damp, rate-of-change and transit states below.
AttribData* AttribDataClosestAnimState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                               uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_CLOSEST_ANIM_STATE, refCount);
}
void AttribDataClosestAnimState::copy(const AttribData* source, AttribData* destination)
{
    const AttribDataClosestAnimState* from = static_cast<const AttribDataClosestAnimState*>(source);
    AttribDataClosestAnimState* to = static_cast<AttribDataClosestAnimState*>(destination);
    // The length comes from the array member itself, so the copy follows a change in its size.
    std::memcpy(to->m_values, from->m_values, sizeof(to->m_values));
    // Reduced to bit 0, as in AttribDataBool::copy, so that a flag is stored as 0 or 1.
    to->m_flags[0] = from->m_flags[0] & 1;
    to->m_flags[1] = from->m_flags[1] & 1;
}

AttribData* AttribDataPhysicsGrouperState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                  uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_PHYSICS_GROUPER_STATE, refCount);
}

AttribData* AttribDataOperatorSmoothDampState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                      uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_SMOOTH_DAMP_STATE, refCount);
}

AttribData* AttribDataOperatorRateOfChangeState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                        uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_RATE_OF_CHANGE_STATE, refCount);
}

AttribData* AttribDataTransitSyncEventsState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                     uint16_t refCount)
{
    return createFixedAttrib(out, allocator, ATTRIB_TYPE_TRANSIT_SYNC_EVENTS_STATE, refCount);
}

AttribData* AttribDataPhysicsObjectPointer::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                   void* object, uint16_t refCount)
{
    AttribData* attrib = createFixedAttrib(out, allocator, ATTRIB_TYPE_PHYSICS_OBJECT_POINTER, refCount);
    // Stores the address alone. The object is neither copied nor taken over here, so it has to
    // outlive the uses made of this attribute.
    if (attrib)
        static_cast<AttribDataPhysicsObjectPointer*>(attrib)->m_object = object;
    return attrib;
}

// Arrays.
namespace {
// Gives the element size from which array sizes are computed and stored arrays are checked. A new
// array type needs a case here before it can be created or located.
uint32_t arrayElementBytes(uint16_t typeID)
{
    switch (typeID)
    {
    case ATTRIB_TYPE_BOOL_ARRAY:
        return 1;
    case ATTRIB_TYPE_INT_ARRAY:
    case ATTRIB_TYPE_UINT_ARRAY:
    case ATTRIB_TYPE_FLOAT_ARRAY:
        return 4;
    default:
        QMP_FATAL("attribute type %u is not an array", typeID);
    }
}
// Elements start at 32 for every array type (32 is already 16-aligned, which
// float arrays ask for).
constexpr uint32_t kArrayValuesOffset = 32;
} // namespace

// Covers the 32 bytes before the elements plus the elements, rounded up to 16. The 47 is 32 + 15:
// three floats give 12 + 47 = 59, rounded down to 48; five bools give 52 and also 48; an empty
// array gives 47 and so 32.
Requirements AttribDataArray::getMemoryRequirements(uint16_t typeID, uint32_t count)
{
    // Computed in 64 bits, because 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
    // get past the check below.
    const uint64_t size = (static_cast<uint64_t>(arrayElementBytes(typeID)) * count + 47) & ~uint64_t{15};
    QMP_ASSERT(size <= 0xFFFFFFFFull, "array of %u elements is too large", count);
    return {static_cast<uint32_t>(size), 16};
}

// The elements are left as the cleared block has them; count and link are the only things written,
// and the caller fills in the values.
AttribData* AttribDataArray::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint16_t typeID,
                                    uint32_t count, uint16_t refCount)
{
    AttribData* attrib = createAttrib(out, allocator, getMemoryRequirements(typeID, count), typeID, refCount);
    if (attrib)
    {
        AttribDataArray* array = static_cast<AttribDataArray*>(attrib);
        array->m_numValues = count;
        array->m_values.set(attrib->bytes() + kArrayValuesOffset);
    }
    return attrib;
}

// The same layout as create, placed in a caller's resource. There is no null result to handle, so
// the resource has to be large enough for getMemoryRequirements.
AttribData* AttribDataArray::init(QMP::Memory::Resource& resource, uint16_t typeID, uint32_t count, uint16_t refCount)
{
    AttribData* attrib = initAttrib(resource, getMemoryRequirements(typeID, count), typeID, refCount);
    AttribDataArray* array = static_cast<AttribDataArray*>(attrib);
    array->m_numValues = count;
    array->m_values.set(attrib->bytes() + kArrayValuesOffset);
    return attrib;
}

// Accepts a stored array only if its elements lie where relocate will later look for them. The
// size test comes first because the count and the link are read from those first 32 bytes.
bool AttribDataArray::locate(AttribData* attrib, uint32_t size)
{
    AttribDataArray* array = static_cast<AttribDataArray*>(attrib);
    if (size < kArrayValuesOffset)
        return false;
    const uint64_t bytes = static_cast<uint64_t>(arrayElementBytes(attrib->m_typeID)) * array->m_numValues;
    // A coarse test that also makes the cast to 32 bits below lossless. The 32 bytes before the
    // elements are not counted here; size and byte count both go on to m_values.locate.
    if (bytes > size)
        return false;
    // Relocation after a copy puts the elements at 32, so that is the one
    // offset a stored array may use (0 only for an empty one).
    const uint32_t stored = array->m_values.raw();
    if (!(stored == kArrayValuesOffset || (stored == 0 && array->m_numValues == 0)))
        return false;
    if (!array->m_values.locate(attrib, size, static_cast<uint32_t>(bytes)))
        return false;
    return AttribData::locate(attrib, size);
}

// Turns the link back into its stored form; the elements themselves hold no links and need no
// step.
void AttribDataArray::dislocate(AttribData* attrib)
{
    static_cast<AttribDataArray*>(attrib)->m_values.dislocate(attrib);
}

void AttribDataArray::relocate(AttribData* attrib)
{
    // Computed from the new block alone, without reading the old link, which may still refer to
    // the block the copy was made from. An empty array stored with offset 0 also gets 32 here.
    static_cast<AttribDataArray*>(attrib)->m_values.set(attrib->bytes() + kArrayValuesOffset);
}

// The typed array functions below just fix the type identifier; sizes and layout come from
// AttribDataArray.
Requirements AttribDataBoolArray::getMemoryRequirements(uint32_t count)
{
    return AttribDataArray::getMemoryRequirements(ATTRIB_TYPE_BOOL_ARRAY, count);
}
AttribData* AttribDataBoolArray::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t count,
                                        uint16_t refCount)
{
    return AttribDataArray::create(out, allocator, ATTRIB_TYPE_BOOL_ARRAY, count, refCount);
}
Requirements AttribDataIntArray::getMemoryRequirements(uint32_t count)
{
    return AttribDataArray::getMemoryRequirements(ATTRIB_TYPE_INT_ARRAY, count);
}
AttribData* AttribDataIntArray::init(QMP::Memory::Resource& resource, uint32_t count, uint16_t refCount)
{
    return AttribDataArray::init(resource, ATTRIB_TYPE_INT_ARRAY, count, refCount);
}
Requirements AttribDataFloatArray::getMemoryRequirements(uint32_t count)
{
    return AttribDataArray::getMemoryRequirements(ATTRIB_TYPE_FLOAT_ARRAY, count);
}
AttribData* AttribDataFloatArray::init(QMP::Memory::Resource& resource, uint32_t count, uint16_t refCount)
{
    return AttribDataArray::init(resource, ATTRIB_TYPE_FLOAT_ARRAY, count, refCount);
}
AttribData* AttribDataFloatArray::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator, uint32_t count,
                                         uint16_t refCount)
{
    return AttribDataArray::create(out, allocator, ATTRIB_TYPE_FLOAT_ARRAY, count, refCount);
}

// Transform buffers.
Requirements AttribDataTransformBuffer::getPosVelAngVelMemoryRequirements(uint32_t channelCount,
                                                                          Requirements& outBufferReqs)
{
    // Two results are needed: outBufferReqs describes the data buffer alone and is used to build
    // it, while the returned value describes the whole attribute and is used to allocate it.
    outBufferReqs = QMP::DataBuffer::getPosVelAngVelMemoryRequirements(channelCount);
    return getMemoryRequirementsAround(outBufferReqs);
}

// With ChannelFill::Cleared the whole block is zeroed. Otherwise the channel arrays keep whatever
// the memory held, and the caller must write them before anything reads them. Both ways end with a
// null allocator in the header, because the memory belongs to the resource.
AttribData* AttribDataTransformBuffer::init(QMP::Memory::Resource& resource, const Requirements& bufferReqs,
                                            uint32_t channelCount, uint16_t refCount, ChannelFill fill)
{
    const Requirements requirements = getMemoryRequirementsAround(bufferReqs);
    if (fill == ChannelFill::Cleared)
    {
        AttribData* attrib = initAttrib(resource, requirements, ATTRIB_TYPE_TRANSFORM_BUFFER, refCount);
        // Writes the header a second time with the same type and reference count, then adds the
        // buffer and its link.
        return buildTransformBuffer(attrib->bytes(), bufferReqs, channelCount, refCount, false);
    }
    // Everything but the channel arrays is cleared, as initAttrib clears the
    // whole block: the arrays are most of it (32 bytes a channel), and their
    // maker is about to write them.
    resource.align(16);
    uint8_t* block = static_cast<uint8_t*>(resource.alignAndIncrement(requirements));
    // Brings the resource back to a 16-byte boundary for whatever is taken from it next.
    resource.align(16);
    // The attribute's own 32 bytes, then the buffer at its alignment.
    const uint32_t bufferOffset = alignUp(32u, bufferReqs.alignment);
    // The usual case has a constant length, which the compiler can expand in place. The other
    // branch serves larger alignments: 64 would move the buffer to 64, and the gap before it has
    // to be cleared too.
    if (bufferOffset == 32)
        __builtin_memset(block, 0, 32);
    else
        std::memset(block, 0, bufferOffset);
    AttribDataTransformBuffer* attrib = reinterpret_cast<AttribDataTransformBuffer*>(block);
    // Has to follow the clearing above, which would wipe the header.
    attrib->setHeader(ATTRIB_TYPE_TRANSFORM_BUFFER, refCount, nullptr);
    QMP::DataBuffer* buffer = QMP::DataBuffer::initPosQuatHeader(block + bufferOffset, bufferReqs, channelCount);
    // Past the buffer's own block, up to the attribute's (usually nothing).
    const uint32_t end = bufferOffset + bufferReqs.size;
    // Clears a tail left by rounding: with end at 132 and a total of 144, the last 12 bytes. The
    // total must not be smaller than end, since the unsigned difference would wrap.
    if (end != requirements.size)
        std::memset(block + end, 0, requirements.size - end);
    attrib->m_transformBuffer.set(buffer);
    return attrib;
}

AttribData* AttribDataTransformBuffer::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                              const Requirements& bufferReqs, uint32_t channelCount,
                                              uint16_t refCount)
{
    AttribData* attrib =
        createAttrib(out, allocator, getMemoryRequirementsAround(bufferReqs), ATTRIB_TYPE_TRANSFORM_BUFFER, refCount);
    if (!attrib)
        return nullptr;
    buildTransformBuffer(attrib->bytes(), bufferReqs, channelCount, refCount, false);
    // buildTransformBuffer has just rewritten the header with a null allocator, so the allocator
    // is put back here; otherwise the attribute would no longer record where its memory came from.
    attrib->m_allocator = &allocator;
    return attrib;
}

AttribData* AttribDataTransformBuffer::createPosVelAngVel(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                          uint32_t channelCount, uint16_t refCount)
{
    Requirements bufferReqs;
    const Requirements requirements = getPosVelAngVelMemoryRequirements(channelCount, bufferReqs);
    AttribData* attrib = createAttrib(out, allocator, requirements, ATTRIB_TYPE_TRANSFORM_BUFFER, refCount);
    if (!attrib)
        return nullptr;
    buildTransformBuffer(attrib->bytes(), bufferReqs, channelCount, refCount, true);
    // Put back for the same reason as in create above.
    attrib->m_allocator = &allocator;
    return attrib;
}

// Reads the size and alignment recorded in the live buffer, so it works for either channel set
// without knowing the channel count. The link is followed, so the attribute must not be in its
// dislocated form.
Requirements AttribDataTransformBuffer::getInstanceMemoryRequirements(const AttribData* attrib)
{
    const QMP::DataBuffer* buffer = static_cast<const AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get();
    return getMemoryRequirementsAround({buffer->m_size, buffer->m_alignment});
}

bool AttribDataTransformBuffer::locate(AttribData* attrib, uint32_t size)
{
    AttribDataTransformBuffer* transforms = static_cast<AttribDataTransformBuffer*>(attrib);
    // The data buffer follows the 32-byte header; relocation relies on it.
    if (size < 32 || transforms->m_transformBuffer.raw() != 32)
        return false;
    // Reached through the fixed offset, since the link itself is still in stored form at this
    // point.
    QMP::DataBuffer* buffer = reinterpret_cast<QMP::DataBuffer*>(attrib->bytes() + 32);
    // The buffer may use what remains after the 32 bytes. If it refuses, the attribute's own link
    // has not been touched yet.
    if (!buffer->locate(size - 32))
        return false;
    transforms->m_transformBuffer.locate(attrib, size);
    return AttribData::locate(attrib, size);
}

void AttribDataTransformBuffer::dislocate(AttribData* attrib)
{
    AttribDataTransformBuffer* transforms = static_cast<AttribDataTransformBuffer*>(attrib);
    // The buffer goes first because it is reached through the link that the next line turns back
    // into an offset.
    transforms->m_transformBuffer->dislocate();
    transforms->m_transformBuffer.dislocate(attrib);
}

void AttribDataTransformBuffer::relocate(AttribData* attrib)
{
    AttribDataTransformBuffer* transforms = static_cast<AttribDataTransformBuffer*>(attrib);
    // The reverse order of dislocate: the link has to point at the new block before the buffer can
    // be reached through it. Doing it the other way round would relocate through a stale link.
    transforms->m_transformBuffer.set(reinterpret_cast<QMP::DataBuffer*>(attrib->bytes() + 32));
    transforms->m_transformBuffer->relocate();
}

// Physics node state.
Requirements AttribDataPhysicsNodeState::getMemoryRequirements(uint32_t channelCount)
{
    Requirements bufferReqs;
    const Requirements transforms = AttribDataTransformBuffer::getMemoryRequirements(channelCount, bufferReqs);
    const uint32_t alignment = transforms.alignment;
    // With an alignment of 16 the first term stays 48. A transform attribute of 200 bytes is
    // rounded up to 208, which makes 48 + 208 = 256.
    return {alignUp(kPhysicsNodeEmbeddedOffset, alignment) + alignUp(transforms.size, 16u), alignment};
}

namespace {
// Fills a cleared physics node state block.
void buildPhysicsNodeState(AttribData* attrib, uint32_t channelCount)
{
    const Requirements bufferReqs = QMP::DataBuffer::getPosQuatMemoryRequirements(channelCount);
    // The embedded attribute has a full header of its own, with reference count 0 and no
    // allocator: it lives and goes with the enclosing block.
    AttribDataTransformBuffer* transforms =
        buildTransformBuffer(attrib->bytes() + kPhysicsNodeEmbeddedOffset, bufferReqs, channelCount, 0, false);
    field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16)->set(transforms);
    *field<uint8_t>(attrib, 33) = 1;
}
} // namespace

AttribData* AttribDataPhysicsNodeState::init(QMP::Memory::Resource& resource, uint32_t channelCount,
                                             uint16_t refCount)
{
    AttribData* attrib =
        initAttrib(resource, getMemoryRequirements(channelCount), ATTRIB_TYPE_PHYSICS_NODE_STATE, refCount);
    buildPhysicsNodeState(attrib, channelCount);
    return attrib;
}

AttribData* AttribDataPhysicsNodeState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                               uint32_t channelCount, uint16_t refCount)
{
    AttribData* attrib =
        createAttrib(out, allocator, getMemoryRequirements(channelCount), ATTRIB_TYPE_PHYSICS_NODE_STATE, refCount);
    if (!attrib)
        return nullptr;
    // Unlike the transform buffer's create, the allocator needs no restoring: the header rewritten
    // here is the embedded one at 48, not this attribute's.
    buildPhysicsNodeState(attrib, channelCount);
    return attrib;
}

// Follows the link at 16, so it is meaningful after building, locating or relocating, but not
// while the attribute is dislocated.
AttribDataTransformBuffer* AttribDataPhysicsNodeState::getTransforms() const
{
    return field<QMP::OffsetPtr<AttribDataTransformBuffer>>(this, 16)->get();
}

bool AttribDataPhysicsNodeState::locate(AttribData* attrib, uint32_t size)
{
    auto* pointer = field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16);
    // The size is tested before the link is read, and passing it also keeps the subtraction below
    // from wrapping. The embedded attribute then asks for at least 32 bytes more, so the smallest
    // block that can pass has 80.
    if (size < kPhysicsNodeEmbeddedOffset || pointer->raw() != kPhysicsNodeEmbeddedOffset)
        return false;
    // The embedded attribute is checked before the outer link is converted, so a refusal leaves
    // that link in its stored form.
    if (!AttribDataTransformBuffer::locate(reinterpret_cast<AttribData*>(attrib->bytes() + kPhysicsNodeEmbeddedOffset),
                                           size - kPhysicsNodeEmbeddedOffset))
        return false;
    pointer->locate(attrib, size);
    return AttribData::locate(attrib, size);
}

void AttribDataPhysicsNodeState::dislocate(AttribData* attrib)
{
    auto* pointer = field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16);
    // The embedded attribute first, while the link still leads to it.
    AttribDataTransformBuffer::dislocate(pointer->get());
    pointer->dislocate(attrib);
}

void AttribDataPhysicsNodeState::relocate(AttribData* attrib)
{
    auto* pointer = field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16);
    // The outer link is set first, and the embedded attribute then repairs its own link to the
    // data buffer. Both levels are needed, because a copy moves both.
    pointer->set(reinterpret_cast<AttribDataTransformBuffer*>(attrib->bytes() + kPhysicsNodeEmbeddedOffset));
    AttribDataTransformBuffer::relocate(pointer->get());
}

// Physics trajectory state.
namespace {
// The distance between the two embedded attributes. Rounding up to 16 keeps the second one
// aligned: 200 bytes become a step of 208. Size, init, locate and relocate all use this function,
// so they agree on where the second attribute lies.
uint32_t trajectoryTransformsSize(uint32_t channelCount)
{
    Requirements bufferReqs;
    return alignUp(AttribDataTransformBuffer::getMemoryRequirements(channelCount, bufferReqs).size, 16u);
}
// Goes through the attribute's link to its buffer, so the attribute has to be located or relocated
// first.
uint32_t channelCountOf(const AttribDataTransformBuffer* transforms)
{
    return transforms->m_transformBuffer->m_length;
}
} // namespace

Requirements AttribDataPhysicsTrajectoryState::getMemoryRequirements(uint32_t channelCount)
{
    // With a step of 208 this is 176 + 2 * 208 = 592 bytes.
    return {kPhysicsTrajectoryEmbeddedOffset + 2 * trajectoryTransformsSize(channelCount), 16};
}

AttribData* AttribDataPhysicsTrajectoryState::init(QMP::Memory::Resource& resource, uint32_t channelCount,
                                                   uint16_t refCount)
{
    AttribData* attrib =
        initAttrib(resource, getMemoryRequirements(channelCount), ATTRIB_TYPE_PHYSICS_TRAJECTORY_STATE, refCount);
    const Requirements bufferReqs = QMP::DataBuffer::getPosQuatMemoryRequirements(channelCount);
    const uint32_t step = trajectoryTransformsSize(channelCount);
    for (uint32_t i = 0; i < 2; ++i)
    {
        // With a step of 208 the two attributes start at 176 and 384. Their links are 4 bytes
        // apart, at 16 and 20.
        AttribDataTransformBuffer* transforms = buildTransformBuffer(
            attrib->bytes() + kPhysicsTrajectoryEmbeddedOffset + i * step, bufferReqs, channelCount, 0, false);
        field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16 + 4 * i)->set(transforms);
    }
    setIdentityMatrix(attrib, 32);
    setIdentityMatrix(attrib, 96);
    return attrib;
}

// The index must be 0 or 1, matching the links at 16 and 20; it is not tested here.
AttribDataTransformBuffer* AttribDataPhysicsTrajectoryState::getTransforms(uint32_t index) const
{
    return field<QMP::OffsetPtr<AttribDataTransformBuffer>>(this, 16 + 4 * index)->get();
}

// Locates the two embedded attributes before the outer links. The second offset is read from the
// asset, so it is bounded first and compared with the computed place once the channel count can be
// read.
bool AttribDataPhysicsTrajectoryState::locate(AttribData* attrib, uint32_t size)
{
    auto* first = field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16);
    auto* second = field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 20);
    // At least 176 + 32 = 208 bytes are needed, so that the first embedded attribute's own 32
    // bytes can be read.
    if (size < kPhysicsTrajectoryEmbeddedOffset + 32 || first->raw() != kPhysicsTrajectoryEmbeddedOffset)
        return false;
    const uint32_t secondOffset = second->raw();
    // Requires the second attribute to start after the first and inside the block, so neither size
    // passed below can wrap or be zero.
    if (secondOffset <= kPhysicsTrajectoryEmbeddedOffset || secondOffset >= size)
        return false;
    AttribData* firstAttrib = reinterpret_cast<AttribData*>(attrib->bytes() + kPhysicsTrajectoryEmbeddedOffset);
    AttribData* secondAttrib = reinterpret_cast<AttribData*>(attrib->bytes() + secondOffset);
    // The first attribute is given just the space up to the second, so its buffer cannot be
    // accepted if it needs more than that.
    if (!AttribDataTransformBuffer::locate(firstAttrib, secondOffset - kPhysicsTrajectoryEmbeddedOffset))
        return false;
    if (!AttribDataTransformBuffer::locate(secondAttrib, size - secondOffset))
    {
        // The first attribute is already converted at this point, so it is turned back before
        // refusing; otherwise the block would be left half stored and half located.
        AttribDataTransformBuffer::dislocate(firstAttrib);
        return false;
    }
    // Both buffers are the same size, placed where relocation puts them.
    if (secondOffset != kPhysicsTrajectoryEmbeddedOffset +
                            trajectoryTransformsSize(channelCountOf(static_cast<AttribDataTransformBuffer*>(firstAttrib))))
    {
        // This check has to come late, because the channel count is read through the first
        // attribute's located link. By now both attributes are converted, so both are turned back.
        // With a step of 208, only 384 is accepted as the second offset.
        AttribDataTransformBuffer::dislocate(firstAttrib);
        AttribDataTransformBuffer::dislocate(secondAttrib);
        return false;
    }
    // The outer links are converted last, when no check of the embedded attributes can fail any
    // more.
    first->locate(attrib, size);
    second->locate(attrib, size);
    return AttribData::locate(attrib, size);
}

void AttribDataPhysicsTrajectoryState::dislocate(AttribData* attrib)
{
    for (uint32_t i = 0; i < 2; ++i)
    {
        auto* pointer = field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16 + 4 * i);
        // Inner attribute before outer link, since the link is the way to it.
        AttribDataTransformBuffer::dislocate(pointer->get());
        pointer->dislocate(attrib);
    }
}

void AttribDataPhysicsTrajectoryState::relocate(AttribData* attrib)
{
    // The first buffer's own header gives the channel count.
    AttribDataTransformBuffer* first =
        reinterpret_cast<AttribDataTransformBuffer*>(attrib->bytes() + kPhysicsTrajectoryEmbeddedOffset);
    // Has to come first: the channel count is read through this attribute's link to its buffer,
    // which after a copy is not valid until it has been relocated. The count then gives the step
    // to the second attribute.
    AttribDataTransformBuffer::relocate(first);
    const uint32_t step = trajectoryTransformsSize(channelCountOf(first));
    AttribDataTransformBuffer* second = reinterpret_cast<AttribDataTransformBuffer*>(
        attrib->bytes() + kPhysicsTrajectoryEmbeddedOffset + step);
    AttribDataTransformBuffer::relocate(second);
    field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 16)->set(first);
    field<QMP::OffsetPtr<AttribDataTransformBuffer>>(attrib, 20)->set(second);
}

// Uneven terrain.
namespace {
// Describes one uneven-terrain type: total size, then the offsets of the leg count, of the link to
// the leg records and of the records themselves, counted from the attribute's start.
struct UnevenTerrainLayout
{
    uint32_t size;
    uint32_t legCountOffset;
    uint32_t pointerOffset;
    uint32_t recordsOffset;
};

// In each row the link follows the 4-byte leg count, and the records begin at the next multiple of
// 16: for the first row 236, 240, then 244 rounded up to 256. The offsets must match the
// structures that give access to the same bytes.
UnevenTerrainLayout unevenTerrainLayout(uint16_t typeID)
{
    switch (typeID)
    {
    case ATTRIB_TYPE_UNEVEN_TERRAIN_IK_SETUP:
        return {864, 236, 240, 256};
    case ATTRIB_TYPE_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET:
        return {160, 16, 20, 32};
    case ATTRIB_TYPE_BASIC_UNEVEN_TERRAIN_STATE:
        return {704, 84, 88, 96};
    case ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_STATE:
        return {1088, 176, 180, 192};
    case ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_FOOT_STATE:
        return {320, 84, 88, 96};
    default:
        QMP_FATAL("attribute type %u is not an uneven-terrain type", typeID);
    }
}
} // namespace

// Shared by the five uneven-terrain types. The block starts cleared, gets its leg count and link,
// and the two predictive types then receive the defaults that are not zero.
AttribData* createUnevenTerrainAttrib(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, uint16_t typeID,
                                      uint16_t refCount)
{
    const UnevenTerrainLayout layout = unevenTerrainLayout(typeID);
    AttribData* attrib = createAttrib(outHandle, allocator, {layout.size, 16}, typeID, refCount);
    if (!attrib)
        return nullptr;
    *field<uint32_t>(attrib, layout.legCountOffset) = 2;
    // Must come before the resets below, which reach the leg records through this link. Creating
    // and relocating set it in the same way.
    relocateUnevenTerrainAttrib(attrib);
    if (typeID == ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_STATE)
    {
        for (uint32_t leg = 0; leg < kUnevenTerrainNumLegs; ++leg)
            static_cast<AttribDataPredictiveUnevenTerrainState*>(attrib)->resetLeg(leg);
    }
    else if (typeID == ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_FOOT_STATE)
    {
        static_cast<AttribDataPredictiveUnevenTerrainFootState*>(attrib)->reset();
    }
    return attrib;
}

// The only conversion these types have. The address depends on the type and the new block alone,
// so the old link is not read.
void relocateUnevenTerrainAttrib(AttribData* attrib)
{
    const UnevenTerrainLayout layout = unevenTerrainLayout(attrib->m_typeID);
    field<QMP::OffsetPtr<uint8_t>>(attrib, layout.pointerOffset)->set(attrib->bytes() + layout.recordsOffset);
}

// Returned untyped because the record type differs between attribute types; the caller casts to
// the one that belongs to its type. The link must have been set by creation or relocation.
void* getUnevenTerrainLegRecords(const AttribData* attrib)
{
    const UnevenTerrainLayout layout = unevenTerrainLayout(attrib->m_typeID);
    return field<QMP::OffsetPtr<uint8_t>>(attrib, layout.pointerOffset)->get();
}

// The create functions of this family just supply their type identifier; size and defaults are
// settled in createUnevenTerrainAttrib.
AttribData* AttribDataUnevenTerrainIKSetup::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                   uint16_t refCount)
{
    return createUnevenTerrainAttrib(out, allocator, ATTRIB_TYPE_UNEVEN_TERRAIN_IK_SETUP, refCount);
}
// The relocate functions of this family are identical, because the layout is picked by the
// attribute's m_typeID and not by the class the function is called on.
void AttribDataUnevenTerrainIKSetup::relocate(AttribData* attrib) { relocateUnevenTerrainAttrib(attrib); }

AttribData* AttribDataUnevenTerrainFootLiftingTarget::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                             uint16_t refCount)
{
    return createUnevenTerrainAttrib(out, allocator, ATTRIB_TYPE_UNEVEN_TERRAIN_FOOT_LIFTING_TARGET, refCount);
}
void AttribDataUnevenTerrainFootLiftingTarget::relocate(AttribData* attrib) { relocateUnevenTerrainAttrib(attrib); }

AttribData* AttribDataBasicUnevenTerrainState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                      uint16_t refCount)
{
    return createUnevenTerrainAttrib(out, allocator, ATTRIB_TYPE_BASIC_UNEVEN_TERRAIN_STATE, refCount);
}
void AttribDataBasicUnevenTerrainState::relocate(AttribData* attrib) { relocateUnevenTerrainAttrib(attrib); }

// Returns the leg to its state at creation. Clearing alone would not do, because the tracked words
// use 0xFFFFFFFF, not 0, for nothing tracked.
void PredictiveUnevenTerrainLeg::reset()
{
    // First step: the leg's own state, the history and its flags.
    std::memset(m_state, 0, sizeof(m_state));
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_historyVectorsA[i] = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        m_historyVectorsB[i] = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    }
    std::memset(m_historyValues, 0, sizeof(m_historyValues));
    // Count and slot go back to 0 together, so the next addHistoryEntry writes slot 0 and raises
    // the count to 1.
    m_historyCount = 0;
    m_historySlot = 0;
    m_historyFlags[0] = 0;
    m_historyFlags[1] = 0;
    // Second step: nothing tracked.
    for (uint32_t& word : m_trackedWords)
        word = 0xFFFFFFFFu;
    m_trackedFlag = 0;
    m_trackedVector = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t& value : m_trackedValues)
        value = 0;
}

// Keeps the last four entries in a ring spread over three parallel arrays, where one slot number
// belongs to one entry. Five calls after a reset write slots 0, 1, 2, 3 and 0 again, leaving the
// next slot at 1 and the count at 4.
void PredictiveUnevenTerrainLeg::addHistoryEntry(const QMP::Vector3& a, const QMP::Vector3& b, float value)
{
    // The slot is kept in 0..3 by the mask even if the record was written by
    // someone else.
    const uint32_t slot = m_historySlot & 3u;
    m_historyVectorsA[slot] = a;
    m_historyVectorsB[slot] = b;
    m_historyValues[slot] = value;
    m_historySlot = (slot + 1) & 3u;
    // The count stops at 4. From then on the next slot is also the oldest entry, the one the
    // following call overwrites; before that the oldest is in slot 0.
    if (m_historyCount < 4)
        ++m_historyCount;
}

AttribData* AttribDataPredictiveUnevenTerrainState::create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                                           uint16_t refCount)
{
    return createUnevenTerrainAttrib(out, allocator, ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_STATE, refCount);
}
void AttribDataPredictiveUnevenTerrainState::relocate(AttribData* attrib) { relocateUnevenTerrainAttrib(attrib); }

PredictiveUnevenTerrainLeg* AttribDataPredictiveUnevenTerrainState::getLeg(uint32_t legIndex) const
{
    // The leg index is used for plain pointer arithmetic below, so a value past the last leg would
    // address bytes outside the records.
    QMP_ASSERT(legIndex < kUnevenTerrainNumLegs, "leg %u of a two-legged uneven-terrain state", legIndex);
    return static_cast<PredictiveUnevenTerrainLeg*>(getUnevenTerrainLegRecords(this)) + legIndex;
}

AttribData* AttribDataPredictiveUnevenTerrainFootState::create(AttribDataHandle& out,
                                                               QMP::MemoryAllocator& allocator, uint16_t refCount)
{
    return createUnevenTerrainAttrib(out, allocator, ATTRIB_TYPE_PREDICTIVE_UNEVEN_TERRAIN_FOOT_STATE, refCount);
}
void AttribDataPredictiveUnevenTerrainFootState::relocate(AttribData* attrib) { relocateUnevenTerrainAttrib(attrib); }

namespace {
// One of the foot state's leg records. Written through this type so each
// store is bounded by the record, not by the 16-byte header the state's own
// type declares.
struct PredictiveUnevenTerrainFootLeg
{
    // Not touched by reset: at creation it is zero from the cleared block, and a later reset
    // leaves its contents as they are.
    uint8_t m_state[96];
    uint32_t m_endWords[4]; // 0, 0, 0xFFFFFFFF, 0xFFFFFFFF at creation
};
// Two records of 112 bytes after offset 96 give 96 + 224 = 320, the full size listed for this type
// in unevenTerrainLayout.
static_assert(sizeof(PredictiveUnevenTerrainFootLeg) == 112);
// Puts the first leg's end words at 96 + 96 = 192 and the second leg's at 96 + 112 + 96 = 304, the
// last 16 bytes of the block.
static_assert(offsetof(PredictiveUnevenTerrainFootLeg, m_endWords) == 96);
} // namespace

void AttribDataPredictiveUnevenTerrainFootState::reset()
{
    *field<uint8_t>(this, 80) = 0;
    // Goes through the link, so the attribute must have been relocated first, as
    // createUnevenTerrainAttrib does before it calls this.
    auto* legs = static_cast<PredictiveUnevenTerrainFootLeg*>(getUnevenTerrainLegRecords(this));
    for (uint32_t leg = 0; leg < kUnevenTerrainNumLegs; ++leg)
    {
        // The last two words get 0xFFFFFFFF, so the cleared block is not enough as a default and
        // creation has to call this function.
        uint32_t* words = legs[leg].m_endWords;
        words[0] = 0;
        words[1] = 0;
        words[2] = 0xFFFFFFFFu;
        words[3] = 0xFFFFFFFFu;
    }
}

} // namespace KR
