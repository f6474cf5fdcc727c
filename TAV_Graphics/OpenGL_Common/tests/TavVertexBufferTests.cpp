/*
 * Drives the graphics device's buffers, vertex declarations, attribute mappings and stream setup
 * against a recording GL, then checks the recorded calls, the bytes that reached each GL buffer
 * and the objects left alive. A test starts the device with a chosen extension list, which decides
 * whether buffers are mapped or copied and whether vertex array objects are used. The stream tests
 * set a declaration, a program mapping, streams and an index buffer, and ApplyVertexStreams turns
 * that state into GL calls. The recorder keeps adding calls until it is cleared, so a test clears
 * it just before the step it measures.
 */
#include "CountingNew.h"
#include "DeviceTestSupport.h"
#include "TavVertexBuffer.h"
#include "TavVertexDeclaration.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using VertexBufferRec = TavGLRecorder;

// Handed by address to the buffers and declarations made below. The storage error test looks for
// this text in the log, so the two must change together.
TavMemoryId g_testId("Test Meshes");

// Checks the bytes of a quad index buffer by sampling rather than in full. Each quad has four
// vertices and six indices, two triangles that share the first and third vertex.
void ExpectQuadIndices(const uint8_t* bytes, size_t size)
{
    // The size is in bytes: 4096 quads of 6 indices make 24576, each two bytes wide. A mismatch
    // returns here, before the copy below could run past the vector, but the calling test carries
    // on.
    ASSERT_EQ(size, 24576u * 2u);
    std::vector<uint16_t> indices(24576);
    std::memcpy(indices.data(), bytes, size);
    // The first two quads show the step from one to the next, the others the middle and the end.
    // Quad 4095 starts at index 24570 with vertex 16380 and ends on vertex 16383, which still fits
    // 16 bits.
    for (uint32_t quad : {0u, 1u, 2047u, 4095u}) {
        const uint16_t* q = &indices[quad * 6];
        const auto b = static_cast<uint16_t>(quad * 4);
        EXPECT_THAT(std::vector<uint16_t>(q, q + 6),
                    ElementsAre(b, b + 1, b + 2, b, b + 2, b + 3))
            << "quad " << quad;
    }
}

TEST_F(RecordedDeviceTest, QuadIndexBufferThroughMapping)
{
    Start();
    // The buffer comes from the device and not from Create, so the test does not destroy it.
    TavIndexBuffer* quads = TavGraphicsDevice::GetQuadIndexBuffer();
    ASSERT_NE(quads, nullptr);
    EXPECT_EQ(quads->GetIndexCount(), 24576);
    EXPECT_EQ(quads->GetGLType(), static_cast<uint32_t>(GL_UNSIGNED_SHORT));
    const std::vector<uint8_t>& bytes = gl.BufferContents(quads->GetGLName());
    ExpectQuadIndices(bytes.data(), bytes.size());
}

TEST_F(RecordedDeviceTest, QuadIndexBufferThroughTheMemoryCopy)
{
    // Without the mapping extension the indices are written to memory and uploaded, and the result
    // must match the mapped path byte for byte.
    Start("GL_OES_vertex_array_object"); // no mapping
    TavIndexBuffer* quads = TavGraphicsDevice::GetQuadIndexBuffer();
    const std::vector<uint8_t>& bytes = gl.BufferContents(quads->GetGLName());
    ExpectQuadIndices(bytes.data(), bytes.size());
}

TEST_F(RecordedDeviceTest, MemoryCopyUploadsOnUnlock)
{
    Start();
    // Switches mapping off after the start, so the same device takes the copy path although its
    // extensions would allow mapping.
    TavGraphicsDevice::SetCapability(kTavCapBufferMapping, 0);
    // Four vertices of 8 bytes, the 32 bytes that the loop fills and the upload must carry.
    TavVertexBuffer* buffer = TavVertexBuffer::Create(&g_testId, 4, 8, 0);
    // Cleared after Create, so the counts below cover just the lock and unlock.
    gl.ClearCalls();
    auto* data = static_cast<uint8_t*>(buffer->Lock(1));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(gl.Count("glMapBufferOES"), 0u);
    for (int i = 0; i < 32; ++i)
        data[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(buffer->Unlock(), 1);
    EXPECT_EQ(gl.Last("glBufferData"), VertexBufferRec::Call("glBufferData", GL_ARRAY_BUFFER, 32, 1, GL_STATIC_DRAW));
    // The last byte written is checked, which shows that the upload reached the end of the buffer.
    EXPECT_EQ(gl.BufferContents(buffer->GetGLName())[31], 31);
    TavVertexBuffer::Destroy(buffer);
}

TEST_F(RecordedDeviceTest, FailedUnmapIsReportedWithTheLabel)
{
    Start();
    TavVertexBuffer* buffer = TavVertexBuffer::Create(&g_testId, 4, 8, 0);
    // The label is what lets a reader of the log tell which buffer lost its contents.
    buffer->SetDebugLabel("Hero Mesh");
    ASSERT_NE(buffer->Lock(0), nullptr);
    // GL returns false from an unmap when the mapped contents were lost. Unlock must pass that on
    // as 0 so the caller knows to fill the buffer again.
    gl.unmapResult = GL_FALSE;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(buffer->Unlock(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("\"Hero Mesh\""));
    EXPECT_THAT(log, HasSubstr("written again"));
    // The buffer counts as unlocked even after the failure; if it stayed locked, the caller could
    // not lock it to write the data again.
    EXPECT_EQ(buffer->IsLocked(), 0);
    TavVertexBuffer::Destroy(buffer);
}

TEST_F(RecordedDeviceTest, StorageErrorIsLoggedWithTheMemoryId)
{
    Start();
    // Set before Create, because the error has to be waiting when the storage is made.
    // GL_OUT_OF_MEMORY is the 0x505 looked for in the log.
    gl.nextError = GL_OUT_OF_MEMORY;
    ::testing::internal::CaptureStderr();
    TavIndexBuffer* buffer = TavIndexBuffer::Create(&g_testId, 100, 4, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(buffer, nullptr); // still handed out
    // Four bytes per index select 32-bit indices, where the two-byte quad buffer reports
    // GL_UNSIGNED_SHORT.
    EXPECT_EQ(buffer->GetGLType(), static_cast<uint32_t>(GL_UNSIGNED_INT));
    EXPECT_THAT(log, HasSubstr("0x505"));
    EXPECT_THAT(log, HasSubstr("\"Test Meshes\""));
    TavIndexBuffer::Destroy(buffer);
}

// Write gives the GL buffer fresh storage of just the bytes given, with or
// without mapping; a memory-only buffer, a locked one or a size past the
// buffer's is refused and nothing reaches the GL.
TEST_F(RecordedDeviceTest, AnIndexBufferWriteGivesFreshStorageOfTheBytesGiven)
{
    Start("GL_OES_vertex_array_object"); // no mapping: Lock hands out the memory copy
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (const uint8_t mapping : {1, 0}) {
        SCOPED_TRACE(mapping);
        TavGraphicsDevice::SetCapability(kTavCapBufferMapping, mapping);
        // Room for 12 indices of two bytes, 24 in all, while the write below passes 12 bytes. The
        // expected storage size of 12 therefore proves that the data given decides it, not the
        // buffer's capacity.
        TavIndexBuffer* buffer = TavIndexBuffer::Create(&g_testId, 12, 2, TavIndexBuffer::kDynamic);
        gl.ClearCalls();
        EXPECT_EQ(buffer->Write(indices, sizeof indices), 1);
        // The index buffer is bound as GL_ARRAY_BUFFER on purpose: the element array binding
        // belongs to the bound vertex array object, so using that target here would change the
        // object's indices.
        EXPECT_EQ(gl.Only({"glBindBuffer", "glBufferData"}),
                  (std::vector<std::string>{
                      VertexBufferRec::Call("glBindBuffer", GL_ARRAY_BUFFER, buffer->GetGLName()),
                      VertexBufferRec::Call("glBufferData", GL_ARRAY_BUFFER, 12, 1, GL_DYNAMIC_DRAW)}));
        const std::vector<uint8_t>& bytes = gl.BufferContents(buffer->GetGLName());
        // Stops the test on a short buffer, since the comparison below reads the full 12 bytes.
        ASSERT_EQ(bytes.size(), sizeof indices);
        EXPECT_EQ(std::memcmp(bytes.data(), indices, sizeof indices), 0);
        TavIndexBuffer::Destroy(buffer);
    }
    TavIndexBuffer* memoryOnly = TavIndexBuffer::Create(&g_testId, 12, 2, TavIndexBuffer::kMemoryOnly);
    TavIndexBuffer* locked = TavIndexBuffer::Create(&g_testId, 12, 2, 0);
    // Stays locked through the loop below, which is what makes its write a refused one.
    ASSERT_NE(locked->Lock(0), nullptr);
    // Two indices of two bytes give 4 bytes, so a write of 12 is too large.
    TavIndexBuffer* small = TavIndexBuffer::Create(&g_testId, 2, 2, 0);
    // Each row meets one reason for refusal. The small buffer serves twice: 12 bytes is past its
    // size, and 0 bytes is refused although it would fit.
    const struct {
        const char* name;
        TavIndexBuffer* buffer;
        int32_t bytes;
    } refused[] = {{"memory-only", memoryOnly, 12}, {"locked", locked, 12}, {"past its size", small, 12},
                   {"no bytes", small, 0}};
    for (const auto& c : refused) {
        // Cleared for each row, so an upload is charged to the case that caused it.
        gl.ClearCalls();
        EXPECT_EQ(c.buffer->Write(indices, c.bytes), 0) << c.name;
        EXPECT_EQ(gl.Count("glBufferData"), 0u) << c.name;
    }
    locked->Unlock();
    for (TavIndexBuffer* buffer : {memoryOnly, locked, small})
        TavIndexBuffer::Destroy(buffer);
}

// ---- declarations and mappings --------------------------------------------------

TEST_F(RecordedDeviceTest, EqualDeclarationsAreShared)
{
    Start();
    // The fields are stream, byte offset, type, semantic and usage. The second element reads two
    // floats at offset 12 of stream 0, just behind the three floats of the first.
    const TavVertexElement elements[] = {{0, 0, 3, 0, 0}, {0, 12, 2, 4, 1}};
    TavVertexDeclaration* a = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 2, elements);
    TavVertexDeclaration* b = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 2, elements);
    EXPECT_EQ(a, b);
    // Both creations returned one object, which now needs two releases.
    EXPECT_EQ(a->referenceCount, 2);
    // Differs from the first list in the usage of the second element alone, and that is enough for
    // a separate declaration.
    const TavVertexElement other[] = {{0, 0, 3, 0, 0}, {0, 12, 2, 4, 0}};
    TavVertexDeclaration* c = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 2, other);
    EXPECT_NE(c, a);
    EXPECT_EQ(a->applied[1].components, 2);
    EXPECT_EQ(a->applied[1].glType, static_cast<uint32_t>(GL_FLOAT));
    TavGraphicsDevice::ReleaseVertexDeclaration(a);
    // One reference is left, so the object is still alive and may be read through the other
    // pointer.
    EXPECT_EQ(b->referenceCount, 1);
    TavGraphicsDevice::ReleaseVertexDeclaration(b);
    TavGraphicsDevice::ReleaseVertexDeclaration(c);
    // The earlier object lost its last reference above, so an equal declaration starts again at
    // one reference.
    TavVertexDeclaration* again = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 2, elements);
    EXPECT_EQ(again->referenceCount, 1);
    TavGraphicsDevice::ReleaseVertexDeclaration(again);
}

// An owner torn down after the device (a start-up stopped half way) lets go
// of a declaration the device's shutdown already destroyed: nothing happens,
// and a declaration made by the next device is not touched.
TEST_F(RecordedDeviceTest, ADeclarationReleasedAfterTheDeviceShutDownIsIgnored)
{
    Start();
    const TavVertexElement elements[] = {{0, 0, 3, 0, 0}};
    TavVertexDeclaration* stale = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 1, elements);
    // From here the pointer is a bare address whose object is gone. The release that follows must
    // recognise that without reading through it.
    Stop();
    TavGraphicsDevice::ReleaseVertexDeclaration(stale);
    Start();
    TavVertexDeclaration* fresh = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 1, elements);
    TavVertexDeclaration* shared = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 1, elements);
    EXPECT_EQ(fresh, shared);
    // Two creations on the new device give one object with two references; nothing is carried over
    // from the first device.
    EXPECT_EQ(fresh->referenceCount, 2);
    TavGraphicsDevice::ReleaseVertexDeclaration(shared);
    TavGraphicsDevice::ReleaseVertexDeclaration(fresh);
}

// Needs no device: the functions called here are static and work from the type number alone.
TEST(TavVertexDeclarationTest, ElementSizesAndTypes)
{
    // Indexed by type number. Entry 0 is a filler, as the loop starts at 1.
    const int32_t sizes[] = {0, 4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    for (int32_t type = 1; type <= 18; ++type)
        EXPECT_EQ(TavVertexDeclaration::GetElementSize(type), sizes[type]) << type;
    // The device accepts fewer types than have a size: 14 is the last one valid here, although
    // sizes are known up to 18.
    EXPECT_EQ(TavGraphicsDevice::IsValidVertexElementType(14), 1);
    EXPECT_EQ(TavGraphicsDevice::IsValidVertexElementType(15), 0);
    EXPECT_EQ(TavGraphicsDevice::IsValidVertexElementType(0), 0);
    const TavVertexDeclaration::Applied bytes = TavVertexDeclaration::ApplyType(10);
    EXPECT_EQ(bytes.glType, static_cast<uint32_t>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(bytes.normalised, 1);
    // An unknown type falls back to float here, while asking for the size of one ends the process,
    // as the last check shows.
    EXPECT_EQ(TavVertexDeclaration::ApplyType(40).glType, static_cast<uint32_t>(GL_FLOAT));
    // This style runs the test program afresh for the death test instead of continuing from a
    // plain fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TavVertexDeclaration::GetElementSize(19), "has no size");
}

TEST_F(RecordedDeviceTest, AttributeNamesBindLocationsInSemanticOrder)
{
    Start();
    // Given out of order and in mixed case, with one name that matches nothing. The locations must
    // follow the semantic, not the order in which GL lists the attributes.
    gl.activeAttributes = {"VSTEXCOORD1", "vsposition", "VSColour0", "Unrelated"};
    const TavProgramAttributeMapping* mapping =
        TavGraphicsDevice::SetVertexAttributeMappingForProgram("test", 7, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_THAT(gl.Only({"glBindAttribLocation"}),
                ElementsAre(VertexBufferRec::Call("glBindAttribLocation", 7, 0, "vsposition"),
                            VertexBufferRec::Call("glBindAttribLocation", 7, 1, "VSColour0"),
                            VertexBufferRec::Call("glBindAttribLocation", 7, 2, "VSTEXCOORD1")));
    ASSERT_EQ(mapping->count, 3);
    // A name without a number means usage 0, so the position gets 0 as the colour does, while the
    // texture coordinate takes 1 from its name.
    EXPECT_EQ(mapping->locations[0].semantic, 0);
    EXPECT_EQ(mapping->locations[0].usage, 0);
    EXPECT_EQ(mapping->locations[1].semantic, 2);
    EXPECT_EQ(mapping->locations[1].usage, 0);
    EXPECT_EQ(mapping->locations[2].semantic, 4);
    EXPECT_EQ(mapping->locations[2].usage, 1);
    // One bit for each location in use: locations 0, 1 and 2 give 1 + 2 + 4 = 7.
    EXPECT_EQ(mapping->usedMask, 7u);

    // Another program whose attributes come out the same shares the mapping.
    gl.activeAttributes = {"VSPosition0", "VSColour", "VSTexCoord1"};
    // The spelling differs, but the semantics and usages are the same, so the very same pointer
    // must come back for a different program.
    EXPECT_EQ(TavGraphicsDevice::SetVertexAttributeMappingForProgram("other", 8, nullptr), mapping);

    // Neither name is recognised, so there is nothing to map and the result is null.
    gl.activeAttributes = {"position", "uv"};
    EXPECT_EQ(TavGraphicsDevice::SetVertexAttributeMappingForProgram("none", 9, nullptr), nullptr);
}

// ---- applying streams -----------------------------------------------------------

class StreamTest : public RecordedDeviceTest {
protected:
    // Called by each test instead of running as set-up, because the extension list decides which
    // path ApplyVertexStreams takes. It leaves a position of three floats on stream 0 for location
    // 0, and a texture coordinate of two floats at offset 4 of stream 1 for location 1.
    void Begin(const char* extensions)
    {
        Start(extensions);
        gl.activeAttributes = {"VSPosition", "VSTexCoord"};
        mapping = TavGraphicsDevice::SetVertexAttributeMappingForProgram("test", 7, nullptr);
        const TavVertexElement elements[] = {{0, 0, 3, 0, 0}, {1, 4, 2, 4, 0}};
        declaration = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 2, elements);
        // The declaration and mapping stay current until a test sets others. A test that switches
        // must switch back before it relies on these.
        TavGraphicsDevice::SetVertexDeclaration(declaration);
        TavGraphicsDevice::SetProgramMapping(mapping);
    }
    // Gives back the fixture's reference before the base class tears down.
    void TearDown() override
    {
        TavGraphicsDevice::ReleaseVertexDeclaration(declaration);
        RecordedDeviceTest::TearDown();
    }
    // Obtained from the device and not released by the fixture, unlike the declaration.
    const TavProgramAttributeMapping* mapping = nullptr;
    TavVertexDeclaration* declaration = nullptr;
};

TEST_F(StreamTest, VertexArrayObjectsAreCachedPerBufferSetAndDestroyedWithTheirBuffers)
{
    Begin(kDefaultExtensions);
    TavVertexBuffer* a = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    TavVertexBuffer* b = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    TavVertexBuffer* uv = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_testId, 3, 2, 0);
    // Stream 1 and the indices are shared by both sets below, so stream 0 is the one thing that
    // tells them apart.
    TavGraphicsDevice::SetStreamSource(1, uv);
    TavGraphicsDevice::SetIndexBuffer(indices);

    TavGraphicsDevice::SetStreamSource(0, a);
    gl.ClearCalls();
    TavGraphicsDevice::ApplyVertexStreams();
    EXPECT_EQ(gl.Count("glGenVertexArraysOES"), 1u);
    EXPECT_EQ(gl.Count("glVertexAttribPointer"), 2u);
    // The texture coordinate is set last: location 1, two floats, a stride of 12 bytes and the
    // declaration's offset of 4.
    EXPECT_EQ(gl.Last("glVertexAttribPointer"), VertexBufferRec::Call("glVertexAttribPointer", 1, 2, GL_FLOAT, 0, 12, 4));

    TavGraphicsDevice::SetStreamSource(0, b);
    TavGraphicsDevice::ApplyVertexStreams();
    EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(declaration), 2);

    // Back to the first set: its object is bound again, nothing else.
    TavGraphicsDevice::SetStreamSource(0, a);
    gl.ClearCalls();
    TavGraphicsDevice::ApplyVertexStreams();
    // Reads the name from the head of the declaration's list, so this also relies on the first
    // set's record being there after the second was made.
    EXPECT_THAT(gl.calls, ElementsAre(VertexBufferRec::Call("glBindVertexArrayOES", declaration->arrays->name)));
    gl.ClearCalls();
    TavGraphicsDevice::ApplyVertexStreams(); // nothing changed
    EXPECT_TRUE(gl.calls.empty());

    // Destroying a deletes exactly its object.
    TavVertexBuffer::Destroy(a);
    EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(declaration), 1);
    EXPECT_EQ(gl.Count("glDeleteVertexArraysOES"), 1u);
    // The index buffer is part of the set too: destroying it takes the remaining object away
    // although its vertex buffers still exist.
    TavIndexBuffer::Destroy(indices);
    EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(declaration), 0);
    TavVertexBuffer::Destroy(b);
    TavVertexBuffer::Destroy(uv);
}

// A frame draws many buffer sets in turn, each through two declarations:
// every set finds its own object again (one bind, nothing made), also after
// a buffer was destroyed and another made, maybe where it was.
TEST_F(StreamTest, ManyBufferSetsEachFindTheirOwnObjectAgain)
{
    Begin(kDefaultExtensions);
    const TavVertexElement positionOnly[] = {{0, 0, 3, 0, 0}};
    TavVertexDeclaration* positions = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 1, positionOnly);
    TavVertexBuffer* uv = TavVertexBuffer::Create(&g_testId, 3, 8, 0);
    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_testId, 3, 2, 0);
    // Two declarations with 40 sets each make 80 objects to be told apart.
    constexpr int kSets = 40;
    TavVertexBuffer* sets[kSets];
    for (TavVertexBuffer*& set : sets)
        set = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    TavVertexDeclaration* const declarations[] = {declaration, positions};
    // The object a draw of `set` through `d` binds: what ApplyVertexStreams
    // sent, or 0 when it sent anything else.
    auto draw = [&](TavVertexDeclaration* d, TavVertexBuffer* set) -> uint32_t {
        TavGraphicsDevice::SetVertexDeclaration(d);
        TavGraphicsDevice::SetStreamSource(0, set);
        // Set for both declarations, although the one with positions alone reads nothing from
        // stream 1.
        TavGraphicsDevice::SetStreamSource(1, uv);
        TavGraphicsDevice::SetIndexBuffer(indices);
        gl.ClearCalls();
        TavGraphicsDevice::ApplyVertexStreams();
        // A draw that makes an object sends more than one call and so gives 0, as does one that
        // sends nothing.
        if (gl.calls.size() != 1 || gl.Count("glBindVertexArrayOES") != 1)
            return 0;
        // Ties the name in the recorded bind to a record holding this very buffer. Otherwise a
        // bind of another set's object would pass unnoticed.
        for (const TavVertexArrayRecord* r = d->arrays; r; r = r->next)
            if (r->streams[0] == set && gl.Last("glBindVertexArrayOES") ==
                                            VertexBufferRec::Call("glBindVertexArrayOES", r->name))
                return r->name;
        return 0;
    };
    // Makes the objects. The results are ignored, since a first draw gives 0.
    for (TavVertexDeclaration* d : declarations)
        for (TavVertexBuffer* set : sets)
            draw(d, set);
    for (TavVertexDeclaration* d : declarations)
        EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(d), kSets);

    for (int round = 0; round < 3; ++round) {
        // The declaration changes from one draw to the next, so no draw finds its object already
        // bound and each must send exactly one bind.
        for (int i = 0; i < kSets; ++i)
            for (TavVertexDeclaration* d : declarations)
                EXPECT_NE(draw(d, sets[i]), 0u) << "round " << round << " set " << i;
        // One set goes and another comes: its first draws make new objects.
        TavVertexBuffer::Destroy(sets[round]);
        // The new buffer may get the address of the one just destroyed. A record left behind would
        // then match it and no object would be made, which the count below would show.
        sets[round] = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
        for (TavVertexDeclaration* d : declarations) {
            // The destroyed buffer had one object in each declaration, so each count drops from 40
            // to 39 until the draw below makes the new one.
            EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(d), kSets - 1);
            draw(d, sets[round]);
            EXPECT_EQ(gl.Count("glGenVertexArraysOES"), 1u) << "round " << round;
            EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(d), kSets);
        }
    }
    TavGraphicsDevice::ReleaseVertexDeclaration(positions);
    for (TavVertexBuffer* set : sets)
        TavVertexBuffer::Destroy(set);
    TavVertexBuffer::Destroy(uv);
    TavIndexBuffer::Destroy(indices);
}

// A mesh is drawn by a few programs (its shadow's, its lights'), and some of
// them only once it comes into view, long after it was loaded: each first
// draw through a new program takes a record made with the buffers.
TEST_F(StreamTest, FirstDrawsOfLoadedBuffersAllocateNothing)
{
    Begin(kDefaultExtensions);
    TavVertexBuffer* position = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    TavVertexBuffer* uv = TavVertexBuffer::Create(&g_testId, 3, 8, 0);
    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_testId, 3, 2, 0);
    // The second program reads the position alone, which gives it a mapping of its own.
    gl.activeAttributes = {"VSPosition"};
    const TavProgramAttributeMapping* shadow = TavGraphicsDevice::SetVertexAttributeMappingForProgram("shadow", 8, nullptr);
    const TavVertexElement positionOnly[] = {{0, 0, 3, 0, 0}};
    TavVertexDeclaration* positions = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 1, positionOnly);
    // Recording a call stores text, and that would allocate and spoil the count.
    gl.recording = false;
    // Both declarations with both mappings, four different objects in all. That is why each
    // declaration reports two afterwards.
    const struct {
        TavVertexDeclaration* declaration;
        const TavProgramAttributeMapping* mapping;
    } draws[] = {{declaration, shadow}, {declaration, mapping}, {positions, shadow}, {positions, mapping}};
    // Read after the buffers, mapping and declaration are made, so that just the setters and
    // ApplyVertexStreams are measured. Nothing that may allocate belongs between here and the
    // check.
    const uint64_t before = TavTest::newCalls();
    for (const auto& draw : draws) {
        TavGraphicsDevice::SetVertexDeclaration(draw.declaration);
        TavGraphicsDevice::SetProgramMapping(draw.mapping);
        TavGraphicsDevice::SetStreamSource(0, position);
        TavGraphicsDevice::SetStreamSource(1, uv);
        TavGraphicsDevice::SetIndexBuffer(indices);
        TavGraphicsDevice::ApplyVertexStreams();
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(declaration), 2);
    EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(positions), 2);
    gl.recording = true;

    // Buffers made later, and buffers made again in place of destroyed ones,
    // bring their records too.
    TavVertexBuffer::Destroy(position);
    TavIndexBuffer::Destroy(indices);
    // Each object used the destroyed buffers, so none is left and the draws below are first draws
    // again.
    EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(declaration), 0);
    position = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    indices = TavIndexBuffer::Create(&g_testId, 3, 2, 0);
    gl.recording = false;
    // Taken after the new buffers exist: their creation may allocate, drawing with them may not.
    const uint64_t again = TavTest::newCalls();
    // Stream 1 is not set again, as its buffer was kept and is still current.
    for (const auto& draw : draws) {
        TavGraphicsDevice::SetVertexDeclaration(draw.declaration);
        TavGraphicsDevice::SetProgramMapping(draw.mapping);
        TavGraphicsDevice::SetStreamSource(0, position);
        TavGraphicsDevice::SetIndexBuffer(indices);
        TavGraphicsDevice::ApplyVertexStreams();
    }
    EXPECT_EQ(TavTest::newCalls() - again, 0u);
    EXPECT_EQ(TavGraphicsDevice::GetVertexArrayObjectCount(declaration), 2);
    gl.recording = true;
    TavGraphicsDevice::ReleaseVertexDeclaration(positions);
    TavVertexBuffer::Destroy(position);
    TavVertexBuffer::Destroy(uv);
    TavIndexBuffer::Destroy(indices);
}

TEST_F(StreamTest, DirectPathWithoutVertexArrayObjects)
{
    Begin("GL_OES_mapbuffer");
    TavVertexBuffer* position = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    TavVertexBuffer* uv = TavVertexBuffer::Create(&g_testId, 3, 8, 0);
    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_testId, 3, 2, 0);
    TavGraphicsDevice::SetStreamSource(0, position);
    TavGraphicsDevice::SetStreamSource(1, uv);
    TavGraphicsDevice::SetIndexBuffer(indices);
    gl.ClearCalls();
    TavGraphicsDevice::ApplyVertexStreams();
    // The order matters: glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at that
    // moment, so each bind has to come before its pointer. Here the strides are 12 and 8, and the
    // second offset is 4.
    EXPECT_THAT(gl.calls,
                ElementsAre(VertexBufferRec::Call("glBindBuffer", GL_ARRAY_BUFFER, position->GetGLName()),
                            VertexBufferRec::Call("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 12, 0),
                            VertexBufferRec::Call("glEnableVertexAttribArray", 0),
                            VertexBufferRec::Call("glBindBuffer", GL_ARRAY_BUFFER, uv->GetGLName()),
                            VertexBufferRec::Call("glVertexAttribPointer", 1, 2, GL_FLOAT, 0, 8, 4),
                            VertexBufferRec::Call("glEnableVertexAttribArray", 1),
                            VertexBufferRec::Call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, indices->GetGLName())));

    // The uv stream goes away: its location is disabled, nothing else sent.
    TavGraphicsDevice::SetStreamSource(1, nullptr);
    gl.ClearCalls();
    TavGraphicsDevice::ApplyVertexStreams();
    // The position's pointer and the index binding are remembered as already sent, so they are not
    // repeated.
    EXPECT_THAT(gl.calls, ElementsAre(VertexBufferRec::Call("glDisableVertexAttribArray", 1)));

    TavVertexBuffer::Destroy(position);
    TavVertexBuffer::Destroy(uv);
    TavIndexBuffer::Destroy(indices);
}

// Draws from client memory and draws through vertex array objects take
// turns in a frame (the 2D strips and text between the meshes). VAO 0's
// arrays and pointers are its own state: a mesh's object neither needs them
// disabled nor changes them, so the next draw from client memory finds them
// as the last one left them and sends nothing but the bind of VAO 0; one
// that reads fewer attributes disables only the one it no longer reads.
TEST_F(StreamTest, ClientMemoryDrawsAroundAnObjectDrawKeepTheirArrays)
{
    Begin(kDefaultExtensions);
    TavVertexBuffer* strip = TavVertexBuffer::Create(&g_testId, 3, 12, TavVertexBuffer::kMemoryOnly);
    TavVertexBuffer* stripUv = TavVertexBuffer::Create(&g_testId, 3, 8, TavVertexBuffer::kMemoryOnly);
    TavVertexBuffer* mesh = TavVertexBuffer::Create(&g_testId, 3, 12, 0);
    TavVertexBuffer* meshUv = TavVertexBuffer::Create(&g_testId, 3, 8, 0);
    TavIndexBuffer* indices = TavIndexBuffer::Create(&g_testId, 3, 2, 0);
    // Leaves the declaration as it is, so the same draw can be repeated below with fewer
    // attributes.
    auto stripDraw = [&] {
        TavGraphicsDevice::SetStreamSource(0, strip);
        TavGraphicsDevice::SetStreamSource(1, stripUv);
        TavGraphicsDevice::SetIndexBuffer(nullptr);
        TavGraphicsDevice::ApplyVertexStreams();
    };
    auto meshDraw = [&] {
        TavGraphicsDevice::SetStreamSource(0, mesh);
        TavGraphicsDevice::SetStreamSource(1, meshUv);
        TavGraphicsDevice::SetIndexBuffer(indices);
        TavGraphicsDevice::ApplyVertexStreams();
    };
    // Sets up and enables both arrays on VAO 0, the state that the later strip draws must find
    // unchanged.
    stripDraw();
    ASSERT_EQ(gl.Count("glEnableVertexAttribArray"), 2u);

    // The mesh's first draw makes its object: nothing of VAO 0 is disabled,
    // one bind of the new object.
    gl.ClearCalls();
    meshDraw();
    EXPECT_EQ(gl.Count("glDisableVertexAttribArray"), 0u);
    EXPECT_EQ(gl.Count("glGenVertexArraysOES"), 1u);
    ASSERT_EQ(gl.Count("glBindVertexArrayOES"), 1u);
    // Kept as text so that a later draw can be compared with a bind of this same object.
    const std::string meshObject = gl.Last("glBindVertexArrayOES");
    EXPECT_NE(meshObject, VertexBufferRec::Call("glBindVertexArrayOES", 0));

    gl.ClearCalls();
    stripDraw();
    EXPECT_THAT(gl.calls, ElementsAre(VertexBufferRec::Call("glBindVertexArrayOES", 0)));
    gl.ClearCalls();
    meshDraw();
    EXPECT_THAT(gl.calls, ElementsAre(meshObject));

    // A strip of positions alone: location 1 is disabled on VAO 0, nothing
    // else is sent.
    const TavVertexElement positionOnly[] = {{0, 0, 3, 0, 0}};
    TavVertexDeclaration* positions = TavGraphicsDevice::CreateVertexDeclaration(&g_testId, 1, positionOnly);
    TavGraphicsDevice::SetVertexDeclaration(positions);
    gl.ClearCalls();
    stripDraw();
    EXPECT_THAT(gl.calls, ElementsAre(VertexBufferRec::Call("glBindVertexArrayOES", 0),
                                      VertexBufferRec::Call("glDisableVertexAttribArray", 1)));
    TavGraphicsDevice::SetVertexDeclaration(declaration);
    gl.ClearCalls();
    stripDraw();
    // VAO 0 is still bound and the pointer for location 1 is still known, so enabling the array is
    // enough.
    EXPECT_THAT(gl.calls, ElementsAre(VertexBufferRec::Call("glEnableVertexAttribArray", 1)));

    // Destroying a GL buffer forgets the pointers: the next draw from client
    // memory sets them again, as it must for a name GL may hand out anew.
    TavVertexBuffer::Destroy(meshUv);
    gl.ClearCalls();
    stripDraw();
    EXPECT_EQ(gl.Count("glVertexAttribPointer"), 2u);
    EXPECT_EQ(gl.Count("glDisableVertexAttribArray"), 0u);
    TavGraphicsDevice::ReleaseVertexDeclaration(positions);
    TavVertexBuffer::Destroy(strip);
    TavVertexBuffer::Destroy(stripUv);
    TavVertexBuffer::Destroy(mesh);
    TavIndexBuffer::Destroy(indices);
}

TEST_F(StreamTest, MemoryOnlyBufferDrawsFromClientMemoryEvenWithVertexArrayObjects)
{
    Begin(kDefaultExtensions);
    // A buffer without GL storage cannot go through an object here, so none may be made even
    // though the extension is present.
    TavVertexBuffer* position = TavVertexBuffer::Create(&g_testId, 3, 12, TavVertexBuffer::kMemoryOnly);
    TavGraphicsDevice::SetStreamSource(0, position);
    TavGraphicsDevice::SetIndexBuffer(nullptr);
    gl.ClearCalls();
    TavGraphicsDevice::ApplyVertexStreams();
    EXPECT_EQ(gl.Count("glGenVertexArraysOES"), 0u);
    // The last argument is the address of the buffer's own memory, where a GL buffer would give a
    // byte offset. That memory must therefore stay in place until the draw is done.
    EXPECT_EQ(gl.Last("glVertexAttribPointer"),
              VertexBufferRec::Call("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 12,
                        static_cast<const void*>(position->GetMemoryData())));
    TavVertexBuffer::Destroy(position);
}

} // namespace
