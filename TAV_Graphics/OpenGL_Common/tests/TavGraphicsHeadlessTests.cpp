// The device on Mesa (surfaceless EGL): real GL calls, pixels read back.

#include "GLContext.h"
#include "HeadlessScreen.h"
#include "TavAppStartUp.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TavVertexBuffer.h"
#include "TavVertexDeclaration.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using platform::gl::Context;

TavMemoryId g_headlessId("Headless Tests");

constexpr int kSize = 64;

class HeadlessDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_screen.Start(kSize, kSize))
            GTEST_SKIP() << "no headless GL context";
    }
    void TearDown() override
    {
        if (!m_screen.MakeCurrent())
            return;
        m_screen.Stop();
    }

    GLuint Compile(GLenum kind, const char* source)
    {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, 1);
        return shader;
    }

    // A program reading position and colour by the engine's semantic names;
    // linked, mapped through the device, linked again.
    GLuint MakeProgram(const TavProgramAttributeMapping*& outMapping)
    {
        const GLuint vs = Compile(GL_VERTEX_SHADER, "attribute vec3 VSPosition;\n"
                                                    "attribute vec4 VSColour;\n"
                                                    "varying vec4 colour;\n"
                                                    "void main() { colour = VSColour; gl_Position = vec4(VSPosition, 1.0); }\n");
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                      "varying vec4 colour;\n"
                                                      "void main() { gl_FragColor = colour; }\n");
        const GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        outMapping = TavGraphicsDevice::SetVertexAttributeMappingForProgram("triangle", program, nullptr);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        EXPECT_EQ(ok, 1);
        glDeleteShader(vs);
        glDeleteShader(fs);
        return program;
    }

    uint32_t PixelAt(int x, int y)
    {
        uint8_t p[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, m_screen.Framebuffer());
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        TavGraphicsDevice::ForgetRenderTargets();
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }

    // Draws a red triangle over the lower-left half of a blue screen through
    // the device's buffers, declaration and streams.
    void DrawTriangle()
    {
        const TavProgramAttributeMapping* mapping = nullptr;
        const GLuint program = MakeProgram(mapping);
        ASSERT_NE(mapping, nullptr);
        ASSERT_EQ(mapping->count, 2);

        const TavVertexElement elements[] = {{0, 0, 3, 0, 0}, {0, 12, 5, 2, 0}};
        TavVertexDeclaration* declaration = TavGraphicsDevice::CreateVertexDeclaration(&g_headlessId, 2, elements);
        TavVertexBuffer* vertices = TavVertexBuffer::Create(&g_headlessId, 3, 16, 0);
        TavIndexBuffer* indices = TavIndexBuffer::Create(&g_headlessId, 3, 2, 0);
        struct Vertex {
            float x, y, z;
            uint8_t rgba[4];
        };
        const Vertex triangle[3] = {
            {-1.0f, -1.0f, 0.0f, {255, 0, 0, 255}},
            {1.0f, -1.0f, 0.0f, {255, 0, 0, 255}},
            {-1.0f, 1.0f, 0.0f, {255, 0, 0, 255}},
        };
        void* data = vertices->Lock(1);
        ASSERT_NE(data, nullptr);
        std::memcpy(data, triangle, sizeof(triangle));
        EXPECT_EQ(vertices->Unlock(), 1);
        auto* index = static_cast<uint16_t*>(indices->Lock(1));
        ASSERT_NE(index, nullptr);
        index[0] = 0;
        index[1] = 1;
        index[2] = 2;
        EXPECT_EQ(indices->Unlock(), 1);

        TavGraphicsDevice::BeginRenderBlock();
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetCullMode(2);
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        TavGraphicsDevice::Clear(blue, 1.0f, 0);
        glUseProgram(program);
        TavGraphicsDevice::SetProgramMapping(mapping);
        TavGraphicsDevice::SetVertexDeclaration(declaration);
        TavGraphicsDevice::SetStreamSource(0, vertices);
        TavGraphicsDevice::SetIndexBuffer(indices);
        TavGraphicsDevice::ApplyRenderStates();
        TavGraphicsDevice::ApplyVertexStreams();
        glDrawElements(GL_TRIANGLES, 3, indices->GetGLType(), nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::SetStreamSource(0, nullptr);
        TavGraphicsDevice::SetIndexBuffer(nullptr);
        glUseProgram(0);
        TavGraphicsDevice::EndRenderBlock();

        EXPECT_EQ(PixelAt(8, 8), 0xFF0000FFu);    // red, lower left (GL rows start at the bottom)
        EXPECT_EQ(PixelAt(56, 56), 0xFFFF0000u);  // blue, upper right

        TavVertexBuffer::Destroy(vertices);
        TavIndexBuffer::Destroy(indices);
        TavGraphicsDevice::ReleaseVertexDeclaration(declaration);
        glDeleteProgram(program);
    }

    HeadlessScreen m_screen;
};

TEST_F(HeadlessDeviceTest, ProbeOnMesa)
{
    static const char* const kNames[kTavCapCount] = {
        "unused", "VAO", "shadow samplers", "depth textures", "render to mip level", "MS render to texture",
        "multisampling", "anisotropic", "buffer mapping", "max level", "PVRTC", "half-float textures",
        "float textures", "half-float colour", "float colour", "discard", "highp fragment", "wide mediump",
        "blend min/max", "software rasteriser"};
    for (uint32_t i = 1; i < kTavCapCount; ++i)
        std::printf("capability %2u %-22s %d\n", i, kNames[i], TavGraphicsDevice::GetCapability(i));
    EXPECT_EQ(TavGraphicsDevice::GetCapability(0), 0);
    EXPECT_EQ(TavGraphicsDevice::GetScreenTarget()->format, 77);
    EXPECT_EQ(TavGraphicsDevice::GetScreenWidth(), kSize);
    EXPECT_GE(TavGraphicsDevice::GetVertexAttributeCount(), 8);
    EXPECT_EQ(TavGraphicsDevice::GetGLExtensionSupported("GL_OES_depth"), 0);
}

TEST_F(HeadlessDeviceTest, TriangleThroughTheDeviceBuffers)
{
    DrawTriangle();
}

TEST_F(HeadlessDeviceTest, TriangleWithoutVertexArraysOrMapping)
{
    TavGraphicsDevice::SetCapability(kTavCapVertexArrayObjects, 0);
    TavGraphicsDevice::SetCapability(kTavCapBufferMapping, 0);
    DrawTriangle();
}

TEST_F(HeadlessDeviceTest, WorkerCreationWaitsForTheFrameAndGetsTheContext)
{
    // The main thread is in its frame.
    ASSERT_EQ(TavGraphicsDevice::EnterCriticalSection(), 0);
    std::atomic<bool> created{false};
    std::atomic<bool> workerHadContext{false};
    std::atomic<bool> workerReleased{false};
    TavVertexBuffer* made = nullptr;
    std::thread worker([&] {
        TavGraphicsDevice::EnterCriticalSection();
        workerHadContext = Context::Current() == m_screen.GetContext();
        made = TavVertexBuffer::Create(&g_headlessId, 16, 16, 0);
        created = true;
        TavGraphicsDevice::LeaveCriticalSection();
        workerReleased = Context::Current() == nullptr;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(created.load()); // waits for the frame
    EXPECT_EQ(Context::Current(), m_screen.GetContext());
    TavGraphicsDevice::LeaveCriticalSection();
    worker.join();
    EXPECT_TRUE(created.load());
    EXPECT_TRUE(workerHadContext.load());
    EXPECT_TRUE(workerReleased.load());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetGLName(), 0u);

    // The main thread takes the context back with the mutex.
    ASSERT_EQ(TavGraphicsDevice::EnterCriticalSection(), 0);
    EXPECT_EQ(Context::Current(), m_screen.GetContext());
    EXPECT_EQ(glIsBuffer(made->GetGLName()), GL_TRUE);
    TavGraphicsDevice::LeaveCriticalSection();
    TavVertexBuffer::Destroy(made);
}

TEST_F(HeadlessDeviceTest, WorkerArrivingBetweenFramesGetsTheContext)
{
    // The starting thread keeps the context between its sections; a worker
    // that takes the free mutex waits until it is given back.
    std::atomic<bool> workerHadContext{false};
    EXPECT_TRUE(RunOnWorkerBetweenFrames(
        [&] {
            TavGraphicsDevice::EnterCriticalSection();
            workerHadContext = Context::Current() == m_screen.GetContext();
            TavGraphicsDevice::LeaveCriticalSection();
        },
        2000, 2));
    EXPECT_TRUE(workerHadContext.load());
    EXPECT_TRUE(TavGraphicsDevice::MakeContextCurrent());
}

TEST_F(HeadlessDeviceTest, AWorkerTakesTheContextOnlyInsideTheMutex)
{
    // Even with the context free, a bare take on a worker is refused: it
    // would keep the context past the worker's end, where the starting thread
    // could never get it back. Inside the mutex the worker gets it and gives
    // it back.
    ASSERT_TRUE(TavGraphicsDevice::ReleaseContext());
    bool bareTake = true;
    bool insideTake = false;
    std::thread worker([&] {
        bareTake = TavGraphicsDevice::MakeContextCurrent();
        TavGraphicsDevice::EnterCriticalSection();
        insideTake = TavGraphicsDevice::MakeContextCurrent();
        TavGraphicsDevice::LeaveCriticalSection();
    });
    worker.join();
    EXPECT_FALSE(bareTake);
    EXPECT_TRUE(insideTake);
    EXPECT_TRUE(TavGraphicsDevice::MakeContextCurrent());
    EXPECT_EQ(Context::Current(), m_screen.GetContext());
}

TEST_F(HeadlessDeviceTest, AWorkerJoinedWhileItWaitsForTheContextGetsItOnceItIsReleased)
{
    // The starting thread joins a worker that wants the context: without
    // giving it up first the join would never return. Outside the lock
    // nothing is released twice, and the context comes back after.
    std::atomic<bool> workerHadContext{false};
    std::thread worker([&] {
        TavGraphicsDevice::EnterCriticalSection();
        workerHadContext = Context::Current() == m_screen.GetContext();
        TavGraphicsDevice::LeaveCriticalSection();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(TavGraphicsDevice::ReleaseContext());
    worker.join();
    EXPECT_TRUE(workerHadContext.load());
    EXPECT_FALSE(TavGraphicsDevice::ReleaseContext());
    EXPECT_TRUE(TavGraphicsDevice::MakeContextCurrent());
    // Inside the lock the context stays where it is.
    TavGraphicsDevice::EnterCriticalSection();
    EXPECT_FALSE(TavGraphicsDevice::ReleaseContext());
    EXPECT_EQ(Context::Current(), m_screen.GetContext());
    TavGraphicsDevice::LeaveCriticalSection();
}

} // namespace
