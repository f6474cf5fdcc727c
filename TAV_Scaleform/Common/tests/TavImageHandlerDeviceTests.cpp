// The registered handlers ask the graphics device itself: on the GL call
// recorder, DXT blocks pass through only when the GL has the extension, and
// the kit's back end then uploads them as they are and draws with them.

#include "ImageHandlers/TavDDS_ImageFile.h"
#include "ImageHandlers/TavPVR_ImageFile.h"

#include "ImageHandlerTestSupport.h"
#include "TavAppStartUp.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavScaleformImageFixtures.h"
#include "TavScaleformRenderBackend.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tavscaleformtesting;
using platform::flashui::ImageFormat;

class HandlerDeviceTest : public ::testing::Test {
protected:
    void Start(const char* extensions)
    {
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        gl.integers[GL_MAX_VARYING_VECTORS] = 8;
        gl.extensions = extensions;
        TavBackBufferDesc desc;
        desc.framebuffer = 1;
        desc.colourRenderbuffer = 2;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
    }
    // The 2D drawing and the fonts the kit's back end draws through, on the
    // started device.
    void StartDrawing()
    {
        gl.activeAttributes = {"VSPosition", "VSColour0", "VSTexCoord0", "VSTexCoord1", "VSTexCoord2", "VSTexCoord3"};
        gl.activeUniforms = {{"g_viewProjection", GL_FLOAT_MAT4, 1, 1},
                             {"g_viewportDimensions", GL_FLOAT_VEC4, 1, 2},
                             {"texTexture", GL_SAMPLER_2D, 1, 3},
                             {"FontTextureScale", GL_FLOAT_VEC4, 1, 4},
                             {"FontTexture", GL_SAMPLER_2D, 1, 5}};
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        m_drawing = true;
        TavShaderManager::Initialise(1.0, 1.0);
        TavDrawSystem::CreateTextResources();
        TavFont::InitialiseCommon();
        TavDrawSystem::CreateResources();
        TavDraw2D::Initialise();
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
    }
    void TearDown() override
    {
        if (m_drawing) {
            TavDraw2D::Shutdown();
            TavDrawSystem::ReleaseResources();
            TavFont::ShutdownCommon();
            TavDrawSystem::ReleaseTextResources();
            TavShaderManager::Shutdown();
            TavFile::ShutdownFileSystem();
        }
        TavGraphicsDevice::Shutdown();
    }
    TavGLRecorder gl;
    tavtest::TempDir m_dir;
    bool m_drawing = false;
};

TEST_F(HandlerDeviceTest, DXTPassesThroughOnlyWithTheExtension)
{
    DdsSpec dds;
    dds.data = Pattern(16);
    PvrSpec pvr;  // DXT1, 4 x 4
    pvr.data = Pattern(8);
    Start("GL_EXT_texture_compression_s3tc");
    auto a = handlertest::Load(TavDDS_ImageFile::Get(), WriteDDS(dds));
    auto b = handlertest::Load(TavPVR_ImageFile::Get(), WritePVR(pvr));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Format(), ImageFormat::DXT1);
    EXPECT_EQ(b->Format(), ImageFormat::DXT1);
    TavGraphicsDevice::Shutdown();

    Start("GL_OES_compressed_ETC1_RGB8_texture");
    a = handlertest::Load(TavDDS_ImageFile::Get(), WriteDDS(dds));
    b = handlertest::Load(TavPVR_ImageFile::Get(), WritePVR(pvr));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Format(), ImageFormat::RGBA8);
    EXPECT_EQ(b->Format(), ImageFormat::RGBA8);
    dds.fourCC = "ETC ";
    a = handlertest::Load(TavDDS_ImageFile::Get(), WriteDDS(dds));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Format(), ImageFormat::ETC1);
}

TEST_F(HandlerDeviceTest, ASampledDXTImageIsUploadedWithEveryLevelAndDrawn)
{
    // 8 x 8 DXT1 with its whole chain: 32, 8, 8 and 8 bytes of blocks.
    DdsSpec dds;
    dds.width = dds.height = 8;
    dds.mipCount = 4;
    dds.data = Pattern(32 + 8 + 8 + 8);
    gl.m_nextName = 100;
    Start("GL_EXT_texture_compression_s3tc");
    ASSERT_NO_FATAL_FAILURE(StartDrawing());
    auto image = handlertest::Load(TavDDS_ImageFile::Get(), WriteDDS(dds));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Format(), ImageFormat::DXT1);
    ASSERT_EQ(image->LevelCount(), 4);

    TavScaleformRenderBackend backend;
    gl.ClearCalls();
    gl.textureUploads.clear();
    const uint32_t handle = backend.CreateCompressedTexture(*image);
    ASSERT_NE(handle, 0u);
    TavTexture* texture = backend.GetTexture(handle);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->levelCount, 4);
    EXPECT_EQ(gl.Count("glTexImage2D"), 0u) << "no uncompressed storage";
    const std::vector<std::string> expected = {
        TavGLRecorder::Call("glCompressedTexImage2D", GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 8, 0, 32),
        TavGLRecorder::Call("glCompressedTexImage2D", GL_TEXTURE_2D, 1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, 8),
        TavGLRecorder::Call("glCompressedTexImage2D", GL_TEXTURE_2D, 2, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 2, 2, 0, 8),
        TavGLRecorder::Call("glCompressedTexImage2D", GL_TEXTURE_2D, 3, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 1, 1, 0, 8),
    };
    EXPECT_EQ(gl.Only({"glCompressedTexImage2D"}), expected);
    ASSERT_EQ(gl.textureUploads.size(), 4u);
    size_t offset = 0;
    for (int32_t level = 0; level < 4; ++level) {
        const auto& uploaded = gl.textureUploads[static_cast<size_t>(level)];
        EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), dds.data.begin() + static_cast<ptrdiff_t>(offset),
                               dds.data.begin() + static_cast<ptrdiff_t>(offset + uploaded.size())))
            << "level " << level << " blocks as stored";
        offset += uploaded.size();
    }
    EXPECT_EQ(offset, dds.data.size());

    // A quad with the texture binds it before its draw.
    gl.ClearCalls();
    platform::flashui::RenderFrame frame;
    frame.width = 320;
    frame.height = 480;
    backend.BeginFrame(frame);
    const platform::flashui::QuadVertex corners[4] = {{0, 0, 0, 0}, {8, 0, 1, 0}, {8, 8, 1, 1}, {0, 8, 0, 1}};
    backend.DrawQuad(handle, corners, 0xFFFFFFFF);
    backend.EndFrame();
    const std::vector<std::string> calls = gl.Only({"glBindTexture", "glDrawArrays", "glDrawElements"});
    const std::string bind = TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, texture->name);
    const auto bound = std::find(calls.begin(), calls.end(), bind);
    ASSERT_NE(bound, calls.end()) << "the texture is never bound";
    EXPECT_TRUE(std::any_of(bound, calls.end(), [](const std::string& c) { return c.rfind("glDraw", 0) == 0; }))
        << "no draw after the texture is bound";
    backend.Release();
}

// A frame's quads are kept until it ends and drawn from one upload of their
// vertices, a draw for each run of them in one texture and for each run of
// fills, which sample nothing and bind no texture. Their triangles are drawn
// from a GL buffer, made and given them by the first frame; a frame of quads
// of the same kinds gives it nothing.
TEST_F(HandlerDeviceTest, AFramesQuadsAreOneUploadAndADrawForEachRunInTheirOrder)
{
    Start("");
    ASSERT_NO_FATAL_FAILURE(StartDrawing());
    TavScaleformRenderBackend backend;
    const std::vector<uint8_t> rgba(8 * 8 * 4, 0x80);
    const uint32_t first = backend.CreateTexture(8, 8, rgba);
    const uint32_t second = backend.CreateTexture(8, 8, rgba);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    platform::flashui::RenderFrame frame;
    frame.width = 320;
    frame.height = 480;
    const platform::flashui::QuadVertex corners[4] = {{0, 0, 0, 0}, {8, 0, 1, 0}, {8, 8, 1, 1}, {0, 8, 0, 1}};
    const std::string bindFirst = TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, backend.GetTexture(first)->name);
    const std::string bindSecond =
        TavGLRecorder::Call("glBindTexture", GL_TEXTURE_2D, backend.GetTexture(second)->name);
    // One frame's uploads, binds of the two textures and draws, each draw as
    // its index count and where its indices start, in bytes from the first
    // draw's; each upload as what it gives: streamed vertices, a buffer's
    // storage made empty, or triangles for drawing more than once.
    auto frameCalls = [&]() {
        gl.ClearCalls();
        backend.BeginFrame(frame);
        for (int i = 0; i < 3; ++i)
            backend.DrawQuad(0, corners, 0xFFFFFFFF);
        backend.DrawQuad(first, corners, 0xFFFFFFFF);
        backend.DrawQuad(0, corners, 0x80FFFFFF);
        EXPECT_EQ(gl.Count("glDrawArrays") + gl.Count("glDrawElements"), 0u) << "kept until the frame ends";
        backend.DrawQuad(second, corners, 0xFFFFFFFF);
        backend.DrawQuad(first, corners, 0xFFFFFFFF);
        backend.EndFrame();
        std::vector<std::string> sequence;
        long long firstIndices = -1;
        for (const std::string& call : gl.Only({"glBindTexture", "glDrawArrays", "glDrawElements", "glBufferData"})) {
            if (call.rfind("glDrawElements(", 0) == 0) {
                int mode = 0, count = 0, type = 0;
                long long pointer = 0;
                EXPECT_EQ(std::sscanf(call.c_str(), "glDrawElements(%d,%d,%d,%lld)", &mode, &count, &type, &pointer), 4);
                if (firstIndices < 0)
                    firstIndices = pointer;
                sequence.push_back("draw " + std::to_string(count) + " from " + std::to_string(pointer - firstIndices));
            } else if (call.rfind("glBufferData(", 0) == 0) {
                int target = 0, data = 0, usage = 0;
                long long size = 0;
                EXPECT_EQ(std::sscanf(call.c_str(), "glBufferData(%d,%lld,%d,%d)", &target, &size, &data, &usage), 4);
                sequence.push_back(!data                      ? "storage"
                                   : usage == GL_STREAM_DRAW  ? "vertices"
                                   : usage == GL_DYNAMIC_DRAW ? "triangles " + std::to_string(size)
                                                              : call);
            } else if (call == bindFirst || call == bindSecond) {
                sequence.push_back(call);
            }
        }
        return sequence;
    };
    // Six indices a quad: the three fills; the first texture's quad; the fill
    // after it; the second texture's; the first's again.
    const std::vector<std::string> fills = {"draw 18 from 0"};
    const std::vector<std::string> textured = {"draw 6 from 36", "draw 6 from 48", bindSecond, "draw 6 from 60",
                                               bindFirst, "draw 6 from 72"};
    std::vector<std::string> expected = {"vertices", "storage", "triangles 84"};
    expected.insert(expected.end(), fills.begin(), fills.end());
    expected.push_back(bindFirst);
    expected.insert(expected.end(), textured.begin(), textured.end());
    EXPECT_EQ(frameCalls(), expected) << "the first frame";
    // The unit still holds the first texture, which the frame before
    // ended with.
    expected = {"vertices"};
    expected.insert(expected.end(), fills.begin(), fills.end());
    expected.insert(expected.end(), textured.begin(), textured.end());
    EXPECT_EQ(frameCalls(), expected) << "the next frame";
    backend.Release();
}

TEST_F(HandlerDeviceTest, ACompressedFormatTheDeviceDoesNotSampleMakesNoTexture)
{
    // A DXT image reaching a device without the extension (made by hand:
    // the handlers would have decoded it) is refused, not a fatal stop.
    Start("GL_OES_compressed_ETC1_RGB8_texture");
    auto image = platform::flashui::Image::Create(ImageFormat::DXT1, 4, 4);
    ASSERT_TRUE(image);
    TavScaleformRenderBackend backend;
    gl.ClearCalls();
    EXPECT_EQ(backend.CreateCompressedTexture(*image), 0u);
    EXPECT_EQ(gl.Count("glGenTextures"), 0u);
}

}  // namespace
