// The draw system and the 2D drawing shader set on the call recorder: the
// primitive table, strip vertices and projections, technique choice and the
// allocation draw of new textures.

#include "DeviceTestSupport.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "TempDir.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives TavDrawSystem and TavDraw2D through a recorded device and checks both ends of a draw: the
// vertices left in the shared dynamic vertex buffer, and the GL calls, uniforms and buffer
// contents the recorder kept. The fixture starts the layers in order of dependency, binds the
// screen and clears the log, so a test sees just its own calls. StripVertex and StripColour read
// the latest strip back from CPU memory, so they must be called before the next draw overwrites
// it. The expected coordinates follow from a 320 by 480 screen.
TavMemoryId g_drawTestId("Draw System Tests");

class DrawSystemTest : public RecordedDeviceTest {
protected:
    void SetUp() override
    {
        RecordedDeviceTest::SetUp();
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        gl.activeAttributes = {"VSPosition", "VSColour0", "VSTexCoord0", "VSTexCoord1"};
        // The last number of each entry is the uniform's location, and gl.uniformValues is read by
        // it further down: 1 holds the projection and 2 the viewport size.
        gl.activeUniforms = {{"g_viewProjection", GL_FLOAT_MAT4, 1, 1},
                             {"g_viewportDimensions", GL_FLOAT_VEC4, 1, 2},
                             {"texTexture", GL_SAMPLER_2D, 1, 3}};
        Start();
        TavShaderManager::Initialise(1.0, 1.0);
        TavDrawSystem::CreateResources();
        TavDraw2D::Initialise();
        BindScreen();
        gl.ClearCalls();
    }
    void TearDown() override
    {
        TavDraw2D::Shutdown();
        TavDrawSystem::ReleaseResources();
        TavShaderManager::Shutdown();
        RecordedDeviceTest::TearDown();
        TavFile::ShutdownFileSystem();
    }
    // Points at vertex v of the strip written last, in the CPU copy of the dynamic buffer. Floats
    // 0 to 2 are the position and words 3 and 4 the packed colours. v must lie below that strip's
    // vertex count, as the index is not checked.
    const float* StripVertex(int v)
    {
        const uint8_t* data = TavGraphicsDevice::GetDynamicVertexBuffer()->GetMemoryData();
        return reinterpret_cast<const float*>(data + static_cast<size_t>(v) * TavDrawSystem::kStripVertexBytes);
    }
    // Copies the colour out as raw bits, since the slot holds a packed word and not a number:
    // opaque white, 0xFFFFFFFF, would read as a NaN float.
    uint32_t StripColour(int v, int which)
    {
        uint32_t word = 0;
        std::memcpy(&word, &StripVertex(v)[3 + which], 4);
        return word;
    }

    tavtest::TempDir m_dir;
};

// Incomplete primitives at the end are dropped: five vertices as lines give two pairs, so 4 are
// drawn, and seven as triangles give two triangles, so 6. Strips and fans use what they are given,
// here 5 and 4.
TEST_F(DrawSystemTest, EachPrimitiveTypeDrawsItsWholePrimitives)
{
    struct Case {
        int32_t type, vertices;
        GLenum mode;
        int32_t drawn;
    } cases[] = {
        {TavDrawSystem::kPoints, 5, GL_POINTS, 5},         {TavDrawSystem::kLines, 5, GL_LINES, 4},
        {TavDrawSystem::kLineStrip, 5, GL_LINE_STRIP, 5},  {TavDrawSystem::kTriangles, 7, GL_TRIANGLES, 6},
        {TavDrawSystem::kTriangleStrip, 5, GL_TRIANGLE_STRIP, 5}, {TavDrawSystem::kTriangleFan, 4, GL_TRIANGLE_FAN, 4},
        {TavDrawSystem::kNothing, 9, 0, 0},
    };
    for (const Case& c : cases) {
        gl.ClearCalls();
        TavDrawSystem::BeginImmediate(c.type, 16, c.vertices);
        TavDrawSystem::DrawImmediate();
        if (c.drawn)
            EXPECT_EQ(gl.Last("glDrawArrays"), TavGLRecorder::Call("glDrawArrays", c.mode, 0, c.drawn)) << c.type;
        else
            EXPECT_EQ(gl.Count("glDrawArrays"), 0u) << c.type;
    }
    gl.ClearCalls();
    // Quads go out as indexed triangles: 10 vertices hold two whole quads with two vertices left
    // over, and 2 * 6 gives the 12 indices.
    TavDrawSystem::BeginImmediate(TavDrawSystem::kQuads, 48, 10);
    TavDrawSystem::DrawImmediate();
    EXPECT_EQ(gl.Last("glDrawElements"),
              TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, static_cast<const void*>(nullptr)));
}

// Vertices built on the CPU are drawn from a GL buffer: each draw's are
// copied into the device's stream buffer, and no attribute points into
// client memory. Strips of one layout, one after another, keep their
// attribute pointers.
TEST_F(DrawSystemTest, StripsAreDrawnFromTheStreamBufferNotClientMemory)
{
    TavVertexBuffer* shared = TavGraphicsDevice::GetDynamicVertexBuffer();
    const float x[4] = {0.0f, 320.0f, 0.0f, 320.0f};
    const float y[4] = {0.0f, 0.0f, 480.0f, 480.0f};
    const float colours[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.5f};
    std::vector<float> manyX(TavDrawSystem::kMaxStripVertices, 1.0f), manyY(TavDrawSystem::kMaxStripVertices, 2.0f);
    const struct {
        int32_t vertices;
        const float* x;
        const float* y;
        const float* colours;
        bool pointed; // the first strip points its attributes at the buffer
    } strips[] = {{3, x, y, colours, true},
                  {4, x, y, colours, false},
                  {TavDrawSystem::kMaxStripVertices, manyX.data(), manyY.data(), nullptr, false}};
    for (const auto& strip : strips) {
        SCOPED_TRACE(strip.vertices);
        gl.ClearCalls();
        TavDrawSystem::DrawStrip2D(strip.vertices, strip.x, strip.y, 0.5f, 0, strip.colours, nullptr, nullptr, nullptr, 0,
                                   nullptr, nullptr, nullptr, nullptr, 0, 0);
        ASSERT_EQ(gl.Count("glDrawArrays"), 1u);
        // Just the first strip is expected to send attribute pointers. The later ones find the
        // same layout on the same buffer, even at the largest strip size and with no colours
        // given, so the list stays empty after ClearCalls.
        EXPECT_EQ(!gl.attributeArrayBuffers.empty(), strip.pointed);
        for (GLuint buffer : gl.attributeArrayBuffers)
            EXPECT_EQ(buffer, shared->GetStreamedName());
        ASSERT_NE(shared->GetStreamedName(), 0u);
        // What the draw reads is what was written, from the buffer's start.
        const std::vector<uint8_t>& streamed = gl.BufferContents(shared->GetStreamedName());
        const size_t bytes = static_cast<size_t>(strip.vertices) * TavDrawSystem::kStripVertexBytes;
        // The stream buffer's size equals this strip's bytes exactly: each draw replaces the
        // contents instead of appending, which is also why the offset is 0.
        ASSERT_EQ(streamed.size(), bytes);
        EXPECT_EQ(std::memcmp(streamed.data(), shared->GetMemoryData(), bytes), 0);
        EXPECT_EQ(shared->GetStreamedOffset(), 0);
    }
}

// Draws the same quads twice, first as separate strips and then as one batch, and requires
// identical vertex bytes. The strips are the reference, so a change to their layout or colour
// packing must reach the batch as well.
TEST_F(DrawSystemTest, ABatchOfStripQuadsIsOneIndexedDrawOfTheStripsTriangles)
{
    TavVertexBuffer* shared = TavGraphicsDevice::GetDynamicVertexBuffer();
    constexpr int kQuads = 3;
    float x[kQuads * 4], y[kQuads * 4], colours[kQuads * 16];
    for (int i = 0; i < kQuads * 4; ++i) {
        // x differs at every vertex, so a swapped or repeated vertex shows up in the comparison.
        // Colours peak at 0.05 * (11 + 3) = 0.7, below the clamp at 1.
        x[i] = 10.0f * static_cast<float>(i) + 0.5f;
        y[i] = 7.0f * static_cast<float>(i % 5);
        for (int c = 0; c < 4; ++c)
            colours[i * 4 + c] = 0.05f * static_cast<float>(i + c);
    }
    // The vertices the strips write one by one, quad after quad.
    std::vector<uint8_t> strips;
    for (int q = 0; q < kQuads; ++q) {
        TavDrawSystem::DrawStrip2D(4, x + q * 4, y + q * 4, 0.25f, 0, colours + q * 16, nullptr, nullptr,
                                   TavGraphicsDevice::GetWhiteTexture(), 1, nullptr, nullptr, nullptr, nullptr, 0, 1);
        // Taken after every strip, because the next one replaces the buffer's contents.
        const std::vector<uint8_t>& streamed = gl.BufferContents(shared->GetStreamedName());
        strips.insert(strips.end(), streamed.begin(), streamed.end());
    }
    gl.ClearCalls();
    TavDrawSystem::DrawStripQuads2D(kQuads, x, y, 0.25f, 0, colours, nullptr, nullptr,
                                    TavGraphicsDevice::GetWhiteTexture(), 1);
    EXPECT_EQ(gl.Count("glDrawArrays"), 0u);
    ASSERT_EQ(gl.Count("glDrawElements"), 1u);
    EXPECT_EQ(gl.Last("glDrawElements"), TavGLRecorder::Call("glDrawElements", GL_TRIANGLES, kQuads * 6,
                                                             GL_UNSIGNED_SHORT, static_cast<const void*>(nullptr)));
    // The vertices come from the stream buffer, the indices from a GL
    // buffer: nothing is read from client memory.
    ASSERT_FALSE(gl.attributeArrayBuffers.empty());
    for (GLuint buffer : gl.attributeArrayBuffers)
        EXPECT_EQ(buffer, shared->GetStreamedName());
    const std::vector<uint8_t>& streamed = gl.BufferContents(shared->GetStreamedName());
    ASSERT_EQ(streamed.size(), strips.size());
    EXPECT_EQ(std::memcmp(streamed.data(), strips.data(), strips.size()), 0);
    // Each quad's triangles as its strip makes them: (0, 1, 2), (2, 1, 3).
    const std::string prefix = "glBindBuffer(" + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + ",";
    // The index buffer's name is found through the log: the number after the prefix is parsed as
    // the name, and the last match wins.
    GLuint elements = 0;
    for (const std::string& call : gl.Only({"glBindBuffer"}))
        if (call.rfind(prefix, 0) == 0)
            elements = static_cast<GLuint>(std::stoul(call.substr(prefix.size())));
    ASSERT_NE(elements, 0u) << "no index buffer bound";
    const std::vector<uint8_t>& indexBytes = gl.BufferContents(elements);
    // At least 36 bytes, 3 * 6 indices of 2 bytes each. The buffer may cover more quads than this
    // batch, so just the first 18 indices are compared.
    ASSERT_GE(indexBytes.size(), static_cast<size_t>(kQuads) * 6 * 2);
    std::vector<uint16_t> indices(kQuads * 6);
    std::memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
}

TEST_F(DrawSystemTest, AnUnknownPrimitiveTypeStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TavDrawSystem::VerticesDrawn(2, 6), "primitive type 2 cannot be drawn");
}

// Follows two corners from pixels to clip space. Strip x is 1 - 2 * px / 320, so pixel 0 gives 1
// and pixel 320 gives -1; strip y is 480 / 320 - 2 * py / 320, so 0 gives 1.5 and 480 gives -1.5.
// x therefore falls from left to right until the projection negates it.
TEST_F(DrawSystemTest, TheTopLeftPixelMapsToTheTopLeftCorner)
{
    const float x[2] = {0.0f, 320.0f};
    const float y[2] = {0.0f, 480.0f};
    TavDrawSystem::DrawStrip2D(2, x, y, 0.25f, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, 0, 0);
    // In the draw system's space: (1, 1.5) and (-1, -1.5).
    EXPECT_FLOAT_EQ(StripVertex(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(StripVertex(0)[1], 1.5f);
    EXPECT_FLOAT_EQ(StripVertex(0)[2], 0.25f);
    EXPECT_FLOAT_EQ(StripVertex(1)[0], -1.0f);
    EXPECT_FLOAT_EQ(StripVertex(1)[1], -1.5f);
    EXPECT_EQ(StripColour(0, 0), 0xFFFFFFFFu) << "no colours: opaque white";
    EXPECT_EQ(StripColour(1, 1), 0xFFFFFFFFu);
    // The projection's diagonal takes them to (-1, 1) and (1, -1).
    const std::vector<float>& m = gl.uniformValues[1];
    ASSERT_EQ(m.size(), 16u);
    EXPECT_FLOAT_EQ(m[0], -1.0f);
    EXPECT_FLOAT_EQ(m[5], 320.0f / 480.0f);
    EXPECT_FLOAT_EQ(m[0] * StripVertex(0)[0], -1.0f);
    EXPECT_FLOAT_EQ(m[5] * StripVertex(0)[1], 1.0f);
    EXPECT_FLOAT_EQ(m[5] * StripVertex(1)[1], -1.0f);
    EXPECT_EQ(gl.uniformValues[2], (std::vector<float>{320.0f, 480.0f, 0.0f, 0.0f}));
    EXPECT_EQ(gl.Last("glDrawArrays"), TavGLRecorder::Call("glDrawArrays", GL_TRIANGLE_STRIP, 0, 2));
}

TEST_F(DrawSystemTest, ProjectionModeOnePlacesScreenPixelsWhateverTheViewport)
{
    TavGraphicsDevice::SetViewport(0, 0, 100, 100);
    const float x[1] = {32.0f};
    const float y[1] = {48.0f};
    TavDrawSystem::DrawStrip2D(1, x, y, 0.0f, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, 0, 0);
    EXPECT_FLOAT_EQ(StripVertex(0)[0], 1.0f - 64.0f / 100.0f);
    EXPECT_FLOAT_EQ(gl.uniformValues[1][5], 1.0f);
    TavDrawSystem::DrawStrip2D(1, x, y, 0.0f, 1, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, 0, 0);
    EXPECT_FLOAT_EQ(StripVertex(0)[0], 1.0f - 64.0f / 320.0f);
    EXPECT_FLOAT_EQ(StripVertex(0)[1], 480.0f / 320.0f - 96.0f / 320.0f);
    EXPECT_FLOAT_EQ(gl.uniformValues[1][0], -1.0f) << "never the empty matrix";
    EXPECT_FLOAT_EQ(gl.uniformValues[1][5], 320.0f / 480.0f);
}

// Red sits in the lowest byte and alpha in the highest. The first colour packs 1.0 as FF, 0.5 as
// 127.5 cut to 7F, 0.0 as 00 and the alpha 2.0 clamped to FF. In the second, -1.0 clamps to 00 and
// 0.25 gives 63.75, cut to 3F. A null y array is accepted.
TEST_F(DrawSystemTest, ColoursArePackedAsBytesAndClamped)
{
    const float x[2] = {0, 1};
    const float colours[8] = {1.0f, 0.5f, 0.0f, 2.0f, -1.0f, 0.25f, 1.0f, 0.0f};
    TavDrawSystem::DrawStrip2D(2, x, nullptr, 0.0f, 0, colours, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
    EXPECT_EQ(StripColour(0, 0), 0xFF007FFFu);
    EXPECT_EQ(StripColour(1, 0), 0x00FF3F00u);
}

TEST_F(DrawSystemTest, TechniquesFollowTexturesAndBlendTypes)
{
    EXPECT_STREQ(TavDraw2D::GetTechniqueForBlendType(5)->name, "DrawColourTexturesBlendLerpRGB_PMA");
    EXPECT_STREQ(TavDraw2D::GetTechniqueForBlendType(15)->name, "DrawColourTexturesNTSCInterlace");
    EXPECT_STREQ(TavDraw2D::GetTechniqueForBlendType(1)->name, "DrawColourTexturesMultiply");
    // The types on either side of 1 to 15 yield null, so the result must be checked before its
    // name or program is used.
    EXPECT_EQ(TavDraw2D::GetTechniqueForBlendType(0), nullptr);
    EXPECT_EQ(TavDraw2D::GetTechniqueForBlendType(16), nullptr);
    uint32_t modes[3];
    for (int unit = 0; unit < 2; ++unit) {
        TavDraw2D::GetTextureAddressModes(unit, modes);
        EXPECT_EQ(modes[0], static_cast<uint32_t>(GL_REPEAT));
        EXPECT_EQ(modes[2], static_cast<uint32_t>(GL_REPEAT));
    }

    TavTexture* texture = TavTexture::Create(&g_drawTestId, nullptr, 64, 64, 1, 3, 0, 0);
    const float x[4] = {0, 1, 0, 1};
    TavDrawSystem::DrawStrip2D(4, x, nullptr, 0.0f, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
    // Without a texture the strip uses the colour technique; a texture for unit 0 selects the
    // texture technique and leaves sampler 0 clamped to the edge.
    EXPECT_EQ(gl.Last("glUseProgram"), TavGLRecorder::Call("glUseProgram", TavDraw2D::GetColourTechnique()->program));
    TavDrawSystem::DrawStrip2D(4, x, nullptr, 0.0f, 0, nullptr, nullptr, nullptr, texture, 1, nullptr, nullptr,
                               nullptr, nullptr, 0, 0);
    EXPECT_EQ(gl.Last("glUseProgram"), TavGLRecorder::Call("glUseProgram", TavDraw2D::GetTextureTechnique()->program));
    EXPECT_EQ(TavDraw2D::GetSampler(0)->texture, texture);
    EXPECT_EQ(TavDraw2D::GetSampler(0)->wrapS, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    // Destroying a texture has to clear the sampler that still names it, or that sampler would be
    // left pointing at a freed texture.
    TavTexture::Destroy(texture);
    EXPECT_EQ(TavDraw2D::GetSampler(0)->texture, nullptr);
}

// Creating a texture makes the draw system draw one triangle with it, a strip of three vertices,
// with the colour mask off so that no colour is written. The three searches prove that the calls
// were made, but not their order.
TEST_F(DrawSystemTest, ANewTextureIsDrawnOnceWithColourWritesOff)
{
    TavTexture* texture = TavTexture::Create(&g_drawTestId, nullptr, 32, 32, 1, 3, 0, 0);
    const std::vector<std::string> draws = gl.Only({"glDrawArrays", "glColorMask", "glBindTexture"});
    EXPECT_NE(std::find(draws.begin(), draws.end(), TavGLRecorder::Call("glDrawArrays", GL_TRIANGLE_STRIP, 0, 3)),
              draws.end());
    EXPECT_NE(std::find(draws.begin(), draws.end(), TavGLRecorder::Call("glColorMask", 0, 0, 0, 0)), draws.end());
    EXPECT_NE(std::find(draws.begin(), draws.end(), TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, texture->name)),
              draws.end());
    EXPECT_EQ(TavDraw2D::GetSampler(0)->texture, TavGraphicsDevice::GetWhiteTexture());
    TavTexture::Destroy(texture);
    // A render target texture is not drawn with.
    gl.ClearCalls();
    TavTexture* target = TavTexture::Create(&g_drawTestId, nullptr, 32, 32, 1, 3, 1, 0);
    EXPECT_EQ(gl.Count("glDrawArrays"), 0u);
    TavTexture::Destroy(target);
}

} // namespace
