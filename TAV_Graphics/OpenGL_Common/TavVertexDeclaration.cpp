/*
 * Turns the current vertex declaration, stream buffers, index buffer and program mapping into GL
 * attribute state just before a draw. The setters only note changes and mark the streams dirty;
 * ApplyVertexStreams then either sets pointers on VAO 0 (DirectPath) or binds a vertex array
 * object made for that buffer set (ObjectPath). Both paths share the caches in DeviceState, which
 * describe VAO 0 and must be kept in step with each GL call. Declarations and mappings are shared
 * by content and kept in device lists, so comparing their addresses is enough elsewhere.
 */
#include "TavVertexDeclaration.h"

#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "TavVertexBuffer.h"
#include "internal/TavDeviceState.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <strings.h>

using namespace tavdevice;

namespace {

// An address with all bits set equals neither null nor a real buffer, so a comparison with the
// wanted index buffer fails and the element binding is looked at again.
const void* UnknownIndexBuffer()
{
    return reinterpret_cast<const void*>(~uintptr_t(0));
}

// Packs what a pointer call depends on, besides address and buffer, into one comparable word:
// components in bits 0-2, normalised in bit 3, GL type in bits 4-19, stride from bit 20. Four
// normalised GL_UNSIGNED_BYTE (0x1401) with stride 24 give 0x4 | 0x8 | 0x14010 | 0x1800000 =
// 0x181401C.
uint32_t PackFormat(const TavVertexDeclaration::Applied& applied, int32_t stride)
{
    return static_cast<uint32_t>(applied.components & 7) | (static_cast<uint32_t>(applied.normalised) << 3) |
           ((applied.glType & 0xFFFFu) << 4) | (static_cast<uint32_t>(stride) << 20);
}

// The index in the mapping is itself the GL attribute location, because
// SetVertexAttributeMappingForProgram binds the names in that order. Answers -1 when the program
// does not take the element.
int32_t FindLocation(const TavProgramAttributeMapping* mapping, int32_t semantic, int32_t usage)
{
    for (int32_t i = 0; i < mapping->count; ++i)
        if (mapping->locations[i].semantic == semantic && mapping->locations[i].usage == usage)
            return i;
    return -1;
}

// The mask describes VAO 0, so VAO 0 must be bound here; otherwise the arrays of some vertex array
// object would be switched off instead.
void DisableEnabledArrays()
{
    DeviceState& d = Device();
    for (int32_t i = 0; i < d.vertexAttributes; ++i)
        if (d.enabledMask & (1u << i))
            TavGL().DisableVertexAttribArray(static_cast<GLuint>(i));
    d.enabledMask = 0;
}

// Resets the cached pointers without any GL call, so the next SetAttributePointers compares
// against empty entries.
void ForgetAttributePointers()
{
    for (AttributeCache& cache : Device().attributes)
        cache = AttributeCache{};
}

// Unbinds the bound VAO. VAO 0's arrays, pointers and element buffer are
// what they were when it was left (the caches kept them).
void LeaveVertexArray()
{
    DeviceState& d = Device();
    // Zero means VAO 0 is bound already; restoring then would overwrite the live element state
    // with an old saved one.
    if (!d.boundVao)
        return;
    TavGraphicsDevice::BindVertexArray(0);
    d.boundVao = 0;
    d.boundRecord = nullptr;
    // The element buffer binding belongs to the vertex array object, so it changes with the VAO.
    // The array buffer binding does not, which is why d.arrayBuffer is left alone.
    d.elementBuffer = d.directElementBuffer;
    d.appliedIndexBuffer = d.directIndexBuffer;
}

// Binds a VAO, keeping what VAO 0's element binding was when it is left.
void EnterVertexArray(TavVertexArrayRecord* record)
{
    DeviceState& d = Device();
    // Going from one object straight to another must not save: the element fields then hold the
    // unknown marks, and VAO 0's values were saved when it was left.
    if (!d.boundVao) {
        d.directElementBuffer = d.elementBuffer;
        d.directIndexBuffer = d.appliedIndexBuffer;
    }
    TavGraphicsDevice::BindVertexArray(record->name);
    d.boundVao = record->name;
    d.boundRecord = record;
    // The object's own element binding is not tracked, so both fields are marked unknown until VAO
    // 0 is back.
    d.elementBuffer = kUnknown;
    d.appliedIndexBuffer = UnknownIndexBuffer();
}

// Pointers and enables of the current declaration for the current mapping.
// Answers the mask of locations it enabled.
uint32_t SetAttributePointers()
{
    // Works on whichever VAO is bound and trusts d.attributes and d.enabledMask to describe it.
    // ObjectPath swaps in empty caches for that reason. Bits are only added to d.enabledMask here;
    // dropping arrays no longer used is left to DirectPath.
    DeviceState& d = Device();
    TavVertexDeclaration* declaration = d.declaration;
    const TavProgramAttributeMapping* mapping = d.mapping;
    uint32_t used = 0;
    if (!declaration || !mapping)
        return 0;
    for (int32_t e = 0; e < declaration->elementCount; ++e) {
        const TavVertexDeclaration::Applied& applied = declaration->applied[e];
        TavVertexBuffer* buffer = d.streams[applied.stream];
        // An element whose stream has no buffer gets no pointer and no bit in the answer, so
        // DirectPath disables its location if it was on.
        if (!buffer)
            continue;
        const int32_t location =
            FindLocation(mapping, declaration->elements[e].semantic, declaration->elements[e].usage);
        if (location < 0)
            continue;
        const uint32_t streamed = buffer->GetStreamedName();
        // The third argument's meaning depends on the source: an offset into the stream buffer, a
        // real client address, or an offset into the buffer's own storage. With a streamed offset
        // of 4096 and an element offset of 12 the pointer is 4108.
        const void* pointer =
            streamed ? reinterpret_cast<const void*>(static_cast<uintptr_t>(buffer->GetStreamedOffset() + applied.offset))
            : buffer->GetMemoryData()
                ? static_cast<const void*>(buffer->GetMemoryData() + applied.offset)
                : reinterpret_cast<const void*>(static_cast<uintptr_t>(applied.offset));
        // Client addresses need name 0, since GL reads the pointer as an offset whenever an array
        // buffer is bound.
        const uint32_t name = streamed ? streamed : buffer->IsMemoryOnly() ? 0 : buffer->GetGLName();
        const uint32_t format = PackFormat(applied, buffer->GetVertexSize());
        AttributeCache& cache = d.attributes[location];
        // The buffer name has to be compared too: offset 12 in two different buffers is the same
        // pointer value but other data.
        if (cache.pointer != pointer || cache.buffer != name || cache.format != format) {
            cache.pointer = pointer;
            cache.buffer = name;
            cache.format = format;
            // VertexAttribPointer takes its source from the array buffer bound at the time of the
            // call, so the bind must come first.
            TavGraphicsDevice::BindArrayBuffer(name);
            TavGL().VertexAttribPointer(static_cast<GLuint>(location), applied.components, applied.glType,
                                        applied.normalised ? GL_TRUE : GL_FALSE, buffer->GetVertexSize(), pointer);
        }
        const uint32_t bit = 1u << location;
        if (!(d.enabledMask & bit)) {
            d.enabledMask |= bit;
            TavGL().EnableVertexAttribArray(static_cast<GLuint>(location));
        }
        used |= bit;
    }
    return used;
}

// Skips the call when the tracked binding already matches. It is meant for VAO 0, the one whose
// element binding d.elementBuffer follows.
void BindElementBuffer(uint32_t name)
{
    DeviceState& d = Device();
    if (d.elementBuffer == name)
        return;
    d.elementBuffer = name;
    TavGL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

// Name 0 for no buffer or a memory-only one: with no element buffer bound, GL takes the index
// argument of a draw as a client address.
uint32_t IndexBufferName(const TavIndexBuffer* buffer)
{
    return buffer && !buffer->IsMemoryOnly() ? buffer->GetGLName() : 0;
}

void DirectPath()
{
    DeviceState& d = Device();
    // VAO 0 must be bound before anything else, as the caches used below describe its state.
    LeaveVertexArray();
    // The old mask is taken before SetAttributePointers adds to it. With locations 0-2 enabled
    // before (binary 0111) and 0, 1 and 3 used now (1011), only location 2 is disabled and the
    // mask ends as 1011. An array left enabled would still be fetched by the draw, perhaps from
    // memory that is gone.
    const uint32_t previous = d.enabledMask;
    const uint32_t used = SetAttributePointers();
    for (int32_t i = 0; i < d.vertexAttributes; ++i) {
        const uint32_t bit = 1u << i;
        if ((previous & bit) && !(used & bit))
            TavGL().DisableVertexAttribArray(static_cast<GLuint>(i));
    }
    d.enabledMask = used;
    // Two comparisons in a row: this one by buffer object, the one in BindElementBuffer by GL
    // name, so two memory-only buffers (both name 0) cost no GL call.
    if (d.appliedIndexBuffer != d.indexBuffer) {
        d.appliedIndexBuffer = d.indexBuffer;
        BindElementBuffer(IndexBufferName(d.indexBuffer));
    }
}

// Addresses are enough, as equal mappings share one object. Streams above the declaration's
// highest cannot affect its pointers, so a leftover buffer there does not force a second object.
bool RecordMatches(const TavVertexArrayRecord* record, const DeviceState& d, int32_t highestStream)
{
    if (record->mapping != d.mapping || record->indexBuffer != d.indexBuffer)
        return false;
    for (int32_t s = 0; s <= highestStream; ++s)
        if (record->streams[s] != d.streams[s])
            return false;
    return true;
}

// Picks one slot of a small direct-mapped table. Only stream 0 goes into the hash, so sets that
// differ in other streams share a slot and replace each other there; ObjectPath checks the record
// before using it, so a collision costs a list walk and nothing more. The mask reaches every slot
// only if the table size is a power of two.
DeviceState::VertexArrayHint& HintFor(DeviceState& d, const TavVertexDeclaration* declaration)
{
    auto bits = [](const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); };
    uint64_t h = bits(declaration) * 0x9E3779B97F4A7C15ull ^ bits(d.mapping) * 0xC2B2AE3D27D4EB4Full ^
                 bits(d.indexBuffer) * 0x165667B19E3779F9ull ^ bits(d.streams[0]);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return d.vertexArrayHints[h & (DeviceState::kVertexArrayHints - 1)];
}

// A record for a new buffer set: a spare one when there is one.
TavVertexArrayRecord* TakeRecord()
{
    DeviceState& d = Device();
    if (TavVertexArrayRecord* record = d.spareRecords) {
        d.spareRecords = record->next;
        --d.spareRecordCount;
        *record = TavVertexArrayRecord{};
        return record;
    }
    return TAV_NEW(DeviceMemoryId()) TavVertexArrayRecord();
}

void ObjectPath()
{
    // Needs a declaration and a mapping, which ApplyVertexStreams makes sure of. Records are keyed
    // by buffer address, not by what the buffers hold or where they lie.
    DeviceState& d = Device();
    TavVertexDeclaration* declaration = d.declaration;
    TavVertexArrayRecord* record = nullptr;
    // A buffer set has one record at most, so the guessed one, when it
    // matches, is the one the walk would find.
    DeviceState::VertexArrayHint& hint = HintFor(d, declaration);
    if (hint.declaration == declaration && hint.record && RecordMatches(hint.record, d, declaration->highestStream))
        record = hint.record;
    // After a walk without a match, tail points at the list's last link, where the new record is
    // hung. It is not used when the hint matched.
    TavVertexArrayRecord** tail = &declaration->arrays;
    for (TavVertexArrayRecord* r = record ? nullptr : declaration->arrays; r; r = r->next) {
        if (RecordMatches(r, d, declaration->highestStream)) {
            record = r;
            break;
        }
        tail = &r->next;
    }
    if (record) {
        hint = {declaration, record};
    } else {
        record = TakeRecord();
        record->mapping = d.mapping;
        record->indexBuffer = d.indexBuffer;
        for (int32_t s = 0; s <= declaration->highestStream; ++s)
            record->streams[s] = d.streams[s];
        TavGraphicsDevice::GenVertexArrays(1, &record->name);
        // The new object must be bound before it is filled, since enables, pointers and the
        // element binding go to the bound one.
        EnterVertexArray(record);
        // A new object starts with nothing enabled and no pointers; the
        // caches describe VAO 0, so they are set aside while it is filled.
        const uint32_t directMask = d.enabledMask;
        AttributeCache direct[TavGraphicsDevice::kMaxVertexAttributes];
        std::copy(std::begin(d.attributes), std::end(d.attributes), direct);
        d.enabledMask = 0;
        ForgetAttributePointers();
        record->enabledMask = SetAttributePointers();
        // Bound directly, past BindElementBuffer: the binding becomes part of the new object, and
        // d.elementBuffer stays unknown.
        TavGL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBufferName(d.indexBuffer));
        // From here the caches describe VAO 0 again, although the new object stays bound.
        // LeaveVertexArray relies on this.
        d.enabledMask = directMask;
        std::copy(std::begin(direct), std::end(direct), d.attributes);
        *tail = record;
        hint = {declaration, record};
    }
    // Not taken for a record just made, which is bound already; it serves a found record that
    // differs from the bound one.
    if (record->name != d.boundVao)
        EnterVertexArray(record);
}

// Deletes the record's GL object; the record itself goes back to the spare
// ones (UnreserveVertexArrayRecords frees them as their buffers go).
void DeleteRecord(TavVertexArrayRecord* record)
{
    DeviceState& d = Device();
    // GL falls back to VAO 0 when the bound object is deleted. Leaving it first keeps the tracked
    // element state in step with that.
    if (d.boundRecord == record)
        LeaveVertexArray();
    // Records are reused, so a hint left behind would point at a record that may later belong to
    // another declaration's list.
    for (DeviceState::VertexArrayHint& hint : d.vertexArrayHints)
        if (hint.record == record)
            hint = {};
    TavGraphicsDevice::DeleteVertexArrays(1, &record->name);
    *record = TavVertexArrayRecord{};
    // This reuses the link that held the declaration's list together, so callers must read next or
    // unlink the record before calling.
    record->next = d.spareRecords;
    d.spareRecords = record;
    ++d.spareRecordCount;
}

// Frees at most count records and stops early when the list is empty; records still in use by
// declarations are not touched.
void FreeSpareRecords(int32_t count)
{
    DeviceState& d = Device();
    while (count-- > 0 && d.spareRecords) {
        TavVertexArrayRecord* record = d.spareRecords;
        d.spareRecords = record->next;
        --d.spareRecordCount;
        TAV_DELETE(record);
    }
}

// Answers one bit for each stream that feeds an attribute of the program. If the mapping wants
// three inputs, two found in stream 0 and one in stream 2, the mask is binary 101. Inputs that the
// declaration lacks add nothing. When several elements match one input the last one counts, as it
// does in SetAttributePointers.
uint32_t StreamsRead(const TavVertexDeclaration* declaration, const TavProgramAttributeMapping* mapping)
{
    uint32_t mask = 0;
    for (int32_t i = 0; i < mapping->count; ++i) {
        int32_t stream = -1;
        for (int32_t e = 0; e < declaration->elementCount; ++e)
            if (declaration->elements[e].semantic == mapping->locations[i].semantic &&
                declaration->elements[e].usage == mapping->locations[i].usage)
                stream = declaration->elements[e].stream;
        if (stream >= 0)
            mask |= 1u << stream;
    }
    return mask;
}

// Every declaration holds the streams each mapping reads, made when the
// declaration or the mapping is made (never by a draw).
void CacheStreamsRead(TavVertexDeclaration* declaration, const TavProgramAttributeMapping* mapping)
{
    auto* cache = TAV_NEW(DeviceMemoryId()) TavVertexDeclaration::MaskCache();
    cache->mapping = mapping;
    cache->mask = StreamsRead(declaration, mapping);
    cache->next = declaration->masks;
    declaration->masks = cache;
}

// Does not touch the device's declaration list: ReleaseVertexDeclaration unlinks first, and
// ReleaseStreamObjects drops the whole list afterwards.
void DestroyDeclaration(TavVertexDeclaration* declaration)
{
    for (TavVertexArrayRecord* r = declaration->arrays; r;) {
        TavVertexArrayRecord* next = r->next;
        DeleteRecord(r);
        r = next;
    }
    for (TavVertexDeclaration::MaskCache* m = declaration->masks; m;) {
        TavVertexDeclaration::MaskCache* next = m->next;
        TAV_DELETE(m);
        m = next;
    }
    TAV_DELETE_ARRAY(declaration->elements);
    TAV_DELETE_ARRAY(declaration->applied);
    TAV_DELETE(declaration);
}

} // namespace

namespace tavdevice {

// Changes only the bookkeeping and makes no GL call. Bindings become unknown instead of 0, so the
// next bind of any name is really sent.
void ForgetStreamCaches()
{
    DeviceState& d = Device();
    d.declaration = nullptr;
    for (TavVertexBuffer*& stream : d.streams)
        stream = nullptr;
    d.indexBuffer = nullptr;
    d.appliedIndexBuffer = UnknownIndexBuffer();
    d.mapping = nullptr;
    d.streamsDirty = 1;
    d.clientStreams = 0;
    d.boundVao = 0;
    d.boundRecord = nullptr;
    d.arrayBuffer = kUnknown;
    d.elementBuffer = kUnknown;
    d.directElementBuffer = kUnknown;
    d.directIndexBuffer = UnknownIndexBuffer();
    d.enabledMask = 0;
    ForgetAttributePointers();
}

// Order matters: destroying declarations puts their records on the spare list, so the spare ones
// are freed after that. The caches are cleared last, because DeleteRecord may still have to leave
// a bound object.
void ReleaseStreamObjects()
{
    DeviceState& d = Device();
    for (TavVertexDeclaration* declaration = d.declarations; declaration;) {
        TavVertexDeclaration* next = declaration->next;
        DestroyDeclaration(declaration);
        declaration = next;
    }
    d.declarations = nullptr;
    for (TavProgramAttributeMapping* mapping = d.mappings; mapping;) {
        TavProgramAttributeMapping* next = mapping->next;
        TAV_DELETE(mapping);
        mapping = next;
    }
    d.mappings = nullptr;
    FreeSpareRecords(d.spareRecordCount);
    ForgetStreamCaches();
}

// Allocates records ahead, so that TakeRecord can serve a draw without allocating as long as spare
// ones remain.
void ReserveVertexArrayRecords(int32_t count)
{
    DeviceState& d = Device();
    for (int32_t i = 0; i < count; ++i) {
        auto* record = TAV_NEW(DeviceMemoryId()) TavVertexArrayRecord();
        record->next = d.spareRecords;
        d.spareRecords = record;
        ++d.spareRecordCount;
    }
}

void UnreserveVertexArrayRecords(int32_t count)
{
    FreeSpareRecords(count);
}

} // namespace tavdevice

// ---- element types ------------------------------------------------------------

int32_t TavVertexDeclaration::GetElementSize(int32_t type)
{
    // Sizes in bytes, indexed by type; entry 0 only fills the place, since types start at 1.
    static constexpr int32_t kSizes[19] = {0, 4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    if (type < 1 || type > 18)
        TAV_FATAL("vertex element type %d has no size", type);
    return kSizes[type];
}

// Fills in component count, byte size, normalised flag and GL type; stream and offset stay 0 until
// CreateVertexDeclaration sets them. Normalised types reach the shader scaled: a byte of 255
// arrives as 1.0 for type 5 but as 255.0 for type 6.
TavVertexDeclaration::Applied TavVertexDeclaration::ApplyType(int32_t type)
{
    Applied a;
    switch (type) {
    case 1: a = {0, 0, 1, 4, 0, GL_FLOAT}; break;
    case 2: a = {0, 0, 2, 8, 0, GL_FLOAT}; break;
    case 3: a = {0, 0, 3, 12, 0, GL_FLOAT}; break;
    case 4: a = {0, 0, 4, 16, 0, GL_FLOAT}; break;
    case 5:
    case 10: a = {0, 0, 4, 4, 1, GL_UNSIGNED_BYTE}; break;
    case 6: a = {0, 0, 4, 4, 0, GL_UNSIGNED_BYTE}; break;
    case 7:
    case 11: a = {0, 0, 2, 4, 0, GL_SHORT}; break;
    case 8:
    case 12: a = {0, 0, 4, 8, 0, GL_SHORT}; break;
    case 9: a = {0, 0, 4, 4, 1, GL_BYTE}; break;
    case 13: a = {0, 0, 2, 4, 0, GL_UNSIGNED_SHORT}; break;
    case 14: a = {0, 0, 4, 8, 0, GL_UNSIGNED_SHORT}; break;
    case 15:
    case 16: a = {0, 0, 4, 4, 0, GL_UNSIGNED_BYTE}; break;
    default: a = {0, 0, 1, 4, 0, GL_FLOAT}; break;
    }
    return a;
}

uint32_t TavVertexDeclaration::GetStreamsUsedBitmask(TavVertexDeclaration* declaration,
                                                     const TavProgramAttributeMapping* mapping)
{
    if (!declaration || !mapping)
        return 0;
    // Every mapping made has an entry here, most of them for programs this
    // declaration is never drawn with: the one found moves to the front, so
    // the few a frame draws with are found first. The newest entry for a
    // mapping stays ahead of any older one for the same address.
    MaskCache** link = &declaration->masks;
    // link trails m by one step and points at the pointer that leads to m, so the entry can be
    // unhooked without a search for its predecessor. A lookup therefore reorders the list.
    for (MaskCache* m = declaration->masks; m; link = &m->next, m = m->next)
        if (m->mapping == mapping) {
            if (m != declaration->masks) {
                *link = m->next;
                m->next = declaration->masks;
                declaration->masks = m;
            }
            return m->mask;
        }
    // A mapping made outside the device's list (tests make their own).
    return StreamsRead(declaration, mapping);
}

uint8_t TavGraphicsDevice::IsValidVertexElementType(int32_t type)
{
    // Narrower than GetElementSize, which also knows 15 to 18: declarations take only 1 to 14.
    return type >= 1 && type <= 14;
}

// ---- declarations ----------------------------------------------------------------

TavVertexDeclaration* TavGraphicsDevice::CreateVertexDeclaration(TavMemoryId* memoryId, int32_t count,
                                                                 const TavVertexElement* elements)
{
    if (count <= 0 || !elements)
        TAV_FATAL("a vertex declaration needs elements (count %d)", count);
    for (int32_t i = 0; i < count; ++i)
        if (elements[i].stream < 0 || elements[i].stream >= kMaxStreams || !IsValidVertexElementType(elements[i].type))
            TAV_FATAL("vertex element %d: stream %d, type %d", i, elements[i].stream, elements[i].type);
    // Answers an existing declaration with one more reference when the elements agree in value and
    // order; the same elements in another order make a separate one. Each successful call
    // therefore needs its own ReleaseVertexDeclaration.
    DeviceState& d = Device();
    EnterCriticalSection();
    TavVertexDeclaration* last = nullptr;
    for (TavVertexDeclaration* existing = d.declarations; existing; existing = existing->next) {
        // Ends as the list's tail when nothing matches, which is where the new declaration is
        // appended.
        last = existing;
        if (existing->elementCount != count)
            continue;
        bool same = true;
        for (int32_t i = 0; i < count && same; ++i) {
            const TavVertexDeclaration::Element& e = existing->elements[i];
            same = e.stream == elements[i].stream && e.offset == elements[i].offset && e.type == elements[i].type &&
                   e.semantic == elements[i].semantic && e.usage == elements[i].usage;
        }
        if (same) {
            ++existing->referenceCount;
            LeaveCriticalSection();
            return existing;
        }
    }
    auto* declaration = TAV_NEW(memoryId) TavVertexDeclaration();
    declaration->elementCount = count;
    declaration->elements = TAV_NEW_ARRAY(memoryId, TavVertexDeclaration::Element, count);
    declaration->applied = TAV_NEW_ARRAY(memoryId, TavVertexDeclaration::Applied, count);
    for (int32_t i = 0; i < count; ++i) {
        declaration->elements[i] = {elements[i].stream, elements[i].offset, elements[i].type, elements[i].semantic,
                                    elements[i].usage};
        TavVertexDeclaration::Applied applied = TavVertexDeclaration::ApplyType(elements[i].type);
        applied.stream = elements[i].stream;
        applied.offset = elements[i].offset;
        declaration->applied[i] = applied;
        if (elements[i].stream > declaration->highestStream)
            declaration->highestStream = elements[i].stream;
    }
    // Mappings made earlier get their masks here, and later ones get theirs in
    // SetVertexAttributeMappingForProgram, so neither order of creation leaves a gap.
    for (const TavProgramAttributeMapping* mapping = d.mappings; mapping; mapping = mapping->next)
        CacheStreamsRead(declaration, mapping);
    declaration->previous = last;
    if (last)
        last->next = declaration;
    else
        d.declarations = declaration;
    LeaveCriticalSection();
    return declaration;
}

void TavGraphicsDevice::ReleaseVertexDeclaration(TavVertexDeclaration* declaration)
{
    if (!declaration)
        return;
    DeviceState& d = Device();
    EnterCriticalSection();
    // The device's shutdown destroys every declaration still held: an owner
    // torn down after it (a start-up stopped half way) holds a stale one.
    bool known = false;
    // Only addresses are compared, so a stale pointer is never read through.
    for (const TavVertexDeclaration* live = d.declarations; live && !known; live = live->next)
        known = live == declaration;
    if (!known) {
        LeaveCriticalSection();
        return;
    }
    if (--declaration->referenceCount <= 0) {
        if (declaration->previous)
            declaration->previous->next = declaration->next;
        else
            d.declarations = declaration->next;
        if (declaration->next)
            declaration->next->previous = declaration->previous;
        // A new declaration could be allocated at the same address, and SetVertexDeclaration would
        // then take it for the current one and skip the update.
        if (d.declaration == declaration) {
            d.declaration = nullptr;
            d.streamsDirty = 1;
        }
        DestroyDeclaration(declaration);
    }
    LeaveCriticalSection();
}

int32_t TavGraphicsDevice::GetVertexArrayObjectCount(const TavVertexDeclaration* declaration)
{
    int32_t count = 0;
    for (const TavVertexArrayRecord* r = declaration ? declaration->arrays : nullptr; r; r = r->next)
        ++count;
    return count;
}

// Takes vertex and index buffers alike, by address. Objects are matched by that address, so they
// have to go before it can be reused by another buffer. Pass no null: it would match each record
// made without an index buffer.
void TavGraphicsDevice::RemoveVertexArraysUsing(const void* buffer)
{
    for (TavVertexDeclaration* declaration = Device().declarations; declaration; declaration = declaration->next) {
        TavVertexArrayRecord** link = &declaration->arrays;
        while (TavVertexArrayRecord* record = *link) {
            bool uses = record->indexBuffer == buffer;
            for (TavVertexBuffer* stream : record->streams)
                uses = uses || stream == buffer;
            if (uses) {
                *link = record->next;
                // The record is unlinked first because DeleteRecord overwrites its next; link
                // stays put, as it already leads to the following record.
                DeleteRecord(record);
            } else {
                link = &record->next;
            }
        }
    }
}

// ---- stream bindings ----------------------------------------------------------------

void TavGraphicsDevice::SetVertexDeclaration(TavVertexDeclaration* declaration)
{
    DeviceState& d = Device();
    if (d.declaration == declaration)
        return;
    d.declaration = declaration;
    d.streamsDirty = 1;
}

void TavGraphicsDevice::SetStreamSource(int32_t stream, TavVertexBuffer* buffer)
{
    DeviceState& d = Device();
    if (stream < 0 || stream >= kMaxStreams)
        TAV_FATAL("stream %d does not exist", stream);
    if (d.streams[stream] == buffer)
        return;
    d.streams[stream] = buffer;
    const uint32_t bit = 1u << stream;
    // Dynamic buffers include the memory-only ones. Their bit lets ApplyVertexStreams choose a
    // path without looking at the buffers again.
    if (buffer && buffer->IsDynamic())
        d.clientStreams |= bit;
    else
        d.clientStreams &= ~bit;
    d.streamsDirty = 1;
}

TavVertexBuffer* TavGraphicsDevice::GetStreamSource(int32_t stream)
{
    return stream >= 0 && stream < kMaxStreams ? Device().streams[stream] : nullptr;
}

void TavGraphicsDevice::SetIndexBuffer(TavIndexBuffer* buffer)
{
    DeviceState& d = Device();
    if (d.indexBuffer == buffer)
        return;
    d.indexBuffer = buffer;
    if (buffer && buffer->IsDynamic())
        d.clientStreams |= 1u << 16;
    else
        d.clientStreams &= ~(1u << 16);
    d.streamsDirty = 1;
}

void TavGraphicsDevice::SetProgramMapping(const TavProgramAttributeMapping* mapping)
{
    DeviceState& d = Device();
    if (d.mapping == mapping)
        return;
    // Programs with the same inputs share one mapping, so switching between them returns above and
    // leaves the streams clean.
    d.mapping = mapping;
    d.streamsDirty = 1;
}

void TavGraphicsDevice::ApplyVertexStreams()
{
    DeviceState& d = Device();
    if (!d.streamsDirty)
        return;
    d.streamsDirty = 0;
    const uint32_t used = TavVertexDeclaration::GetStreamsUsedBitmask(d.declaration, d.mapping);
    // Dynamic buffers go direct because their vertex size or streamed offset can change while
    // their address, the key of a record, stays the same. Only streams the program reads count:
    // with streams 0 and 2 read (101) and a dynamic buffer on stream 1 (010) the result is 0, and
    // an object is used. A dynamic index buffer counts in any case, through bit 16.
    const bool direct = (d.clientStreams & (used | (1u << 16))) != 0 || !d.caps[kTavCapVertexArrayObjects] ||
                        !d.declaration || !d.mapping;
    if (direct)
        DirectPath();
    else
        ObjectPath();
}

void TavGraphicsDevice::UnbindBuffers()
{
    DeviceState& d = Device();
    if (d.caps[kTavCapVertexArrayObjects]) {
        TavGL().BindVertexArrayOES(0);
        // Back on VAO 0, whose enabled arrays the caches kept.
        d.boundVao = 0;
        d.boundRecord = nullptr;
    }
    // VAO 0 has to be bound by now, or unbinding the element buffer would wipe the one stored in a
    // vertex array object.
    TavGL().BindBuffer(GL_ARRAY_BUFFER, 0);
    TavGL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    d.arrayBuffer = 0;
    d.elementBuffer = 0;
    // Unknown rather than null, so the next DirectPath compares again and rebinds the index buffer
    // even if it is the same one as before.
    d.appliedIndexBuffer = UnknownIndexBuffer();
    ForgetAttributePointers();
    d.streamsDirty = 1;
}

// Array-buffer binds that bypass this must update d.arrayBuffer themselves, or a later call may be
// skipped wrongly.
void TavGraphicsDevice::BindArrayBuffer(uint32_t name)
{
    DeviceState& d = Device();
    if (d.arrayBuffer == name)
        return;
    d.arrayBuffer = name;
    TavGL().BindBuffer(GL_ARRAY_BUFFER, name);
}

void TavGraphicsDevice::ResetAttributeCaches()
{
    DeviceState& d = Device();
    // First back to VAO 0, since the mask that DisableEnabledArrays walks belongs to it.
    LeaveVertexArray();
    DisableEnabledArrays();
    ForgetAttributePointers();
    d.streamsDirty = 1;
}

// ---- program attribute mapping ------------------------------------------------------

const TavProgramAttributeMapping* TavGraphicsDevice::SetVertexAttributeMappingForProgram(
    const char*, uint32_t program, const TavDictionaryEntry* names)
{
    // Gives the program's inputs locations from 0 upwards, in order of semantic, then usage.
    // Inputs at (0,0), (2,0) and (2,1) get locations 0, 1 and 2, and usedMask is 7. GL applies
    // such bindings at the next link, so the program must be linked after this call. Without a
    // names dictionary the active attributes are asked for, which GL knows only from an earlier
    // link.
    DeviceState& d = Device();
    EnterCriticalSection();
    GLint limit = 0;
    TavGL().GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &limit);
    if (limit > kMaxVertexAttributes)
        limit = kMaxVertexAttributes;

    // The program's active attribute names, read once.
    char active[kMaxVertexAttributes][1024];
    int32_t activeCount = 0;
    if (!names) {
        GLint count = 0;
        TavGL().GetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
        for (GLint i = 0; i < count && activeCount < kMaxVertexAttributes; ++i) {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            active[activeCount][0] = '\0';
            TavGL().GetActiveAttrib(program, static_cast<GLuint>(i), sizeof(active[0]), &length, &size, &type,
                                    active[activeCount]);
            active[activeCount][sizeof(active[0]) - 1] = '\0';
            ++activeCount;
        }
    }

    TavProgramAttributeMapping mapping;
    for (int32_t semantic = 0; semantic < 10; ++semantic) {
        for (int32_t usage = 0; usage < 8; ++usage) {
            char candidates[2][128];
            std::snprintf(candidates[0], sizeof(candidates[0]), "%s%d", kTavVertexSemanticNames[semantic], usage);
            std::snprintf(candidates[1], sizeof(candidates[1]), "%s", kTavVertexSemanticNames[semantic]);
            // Usage 0 may be written with or without its digit; the numbered name is tried first.
            // Higher usages need the digit.
            const int32_t candidateCount = usage == 0 ? 2 : 1;
            const char* found = nullptr;
            for (int32_t c = 0; c < candidateCount && !found; ++c) {
                if (names) {
                    if (TavDictionaryEntry::GetEntry(names, candidates[c], 1))
                        found = candidates[c];
                } else {
                    // The comparison ignores case, but the program's own spelling is kept, because
                    // GL attribute names are case-sensitive.
                    for (int32_t a = 0; a < activeCount && !found; ++a)
                        if (strcasecmp(active[a], candidates[c]) == 0)
                            found = active[a];
                }
            }
            // Once the limit is reached, further names get no location and do not appear in the
            // mapping.
            if (!found || mapping.count >= limit)
                continue;
            const int32_t location = mapping.count++;
            TavGL().BindAttribLocation(program, static_cast<GLuint>(location), found);
            mapping.locations[location].semantic = semantic;
            mapping.locations[location].usage = usage;
            mapping.locations[location].bit = 1u << location;
            mapping.usedMask |= 1u << location;
        }
    }

    // Stays null when no name was recognised; ApplyVertexStreams then takes the direct path with
    // no arrays enabled.
    const TavProgramAttributeMapping* result = nullptr;
    if (mapping.count > 0) {
        for (TavProgramAttributeMapping* m = d.mappings; m && !result; m = m->next) {
            if (m->count != mapping.count)
                continue;
            bool same = true;
            // Comparing by index is enough, since the loops above fill the locations in one fixed
            // order.
            for (int32_t i = 0; i < m->count && same; ++i)
                same = m->locations[i].semantic == mapping.locations[i].semantic &&
                       m->locations[i].usage == mapping.locations[i].usage;
            if (same)
                result = m;
        }
        if (!result) {
            auto* shared = TAV_NEW(DeviceMemoryId()) TavProgramAttributeMapping(mapping);
            shared->next = d.mappings;
            d.mappings = shared;
            // Done before the critical section is left, so a declaration created by another thread
            // meets either no new mapping or a complete one.
            for (TavVertexDeclaration* declaration = d.declarations; declaration; declaration = declaration->next)
                CacheStreamsRead(declaration, shared);
            result = shared;
        }
    }
    LeaveCriticalSection();
    return result;
}
