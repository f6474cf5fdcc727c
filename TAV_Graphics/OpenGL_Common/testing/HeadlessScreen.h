#pragma once

// A real GLES2 context on Mesa (surfaceless EGL) with an RGBA8 renderbuffer
// as the device's back buffer. Start() is false where the machine has no
// headless context, so the test can skip; the fixture shuts its own
// systems down between MakeCurrent() and Stop(). StartDrawSystem() and
// StopDrawSystem() bring up and down what the drawing tests stand on.

#include "GLContext.h"
#include "TavAppStartUp.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class HeadlessScreen {
public:
    // Context current, framebuffer bound, device initialised on it.
    bool Start(int width, int height)
    {
        m_context = platform::gl::Context::Create(platform::gl::Api::GLES2);
        if (!m_context)
            return false;
        if (!platform::gl::Context::SetCurrent(m_context.get())) {
            ADD_FAILURE() << "the headless GL context could not be made current";
            m_context.reset();
            return false;
        }
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glGenRenderbuffers(1, &m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffer);
        TavBackBufferDesc desc;
        desc.framebuffer = m_framebuffer;
        desc.colourRenderbuffer = m_renderbuffer;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        return true;
    }
    // False when Start() never succeeded: nothing to tear down.
    bool MakeCurrent()
    {
        if (!m_context)
            return false;
        platform::gl::Context::SetCurrent(m_context.get());
        return true;
    }
    // Device shut down, GL objects deleted, context released.
    void Stop()
    {
        if (!m_context)
            return;
        TavGraphicsDevice::Shutdown();
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_renderbuffer);
        platform::gl::Context::SetCurrent(nullptr);
        m_context.reset();
        m_framebuffer = 0;
        m_renderbuffer = 0;
    }

    platform::gl::Context* GetContext() const { return m_context.get(); }
    GLuint Framebuffer() const { return m_framebuffer; }

private:
    std::unique_ptr<platform::gl::Context> m_context;
    GLuint m_framebuffer = 0;
    GLuint m_renderbuffer = 0;
};

// Runs `work` on a worker thread while this thread goes on with frames, each
// a section of the device's lock (this thread keeps the context between them
// and gives it up when the worker asks), at most `frames` frames of
// `frameMs` milliseconds. True when the worker finished in that time.
inline bool RunOnWorkerBetweenFrames(const std::function<void()>& work, int frames = 5000, int frameMs = 1)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    for (int frame = 0; frame < frames && !done.load(); ++frame) {
        TavGraphicsDevice::EnterCriticalSection();
        TavGraphicsDevice::LeaveCriticalSection();
        std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    worker.join();
    return done.load();
}

// On a started screen: the file system (resources from the content folder,
// documents and cache in `writableDir`), the shader manager reporting its
// messages to `messages`, fonts, the draw system and 2D drawing. Call with
// ASSERT_NO_FATAL_FAILURE; the fixture starts its own systems after it.
inline void StartDrawSystem(const std::string& writableDir, TavShaderManager::MessageCallback messages)
{
    TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
    TavFile::SetDocumentsDirectory(writableDir.c_str());
    TavFile::SetCacheDirectory(writableDir.c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    TavShaderManager::SetMessageCallback(messages);
    TavShaderManager::Initialise(1.0, 1.0);
    TavDrawSystem::CreateTextResources();
    TavFont::InitialiseCommon();
    TavDrawSystem::CreateResources();
    TavDraw2D::Initialise();
}

// Undoes StartDrawSystem in reverse order, after the fixture's own systems
// are down and before the screen stops.
inline void StopDrawSystem()
{
    TavDraw2D::Shutdown();
    TavDrawSystem::ReleaseResources();
    TavFont::ShutdownCommon();
    TavDrawSystem::ReleaseTextResources();
    TavShaderManager::Shutdown();
    TavShaderManager::SetMessageCallback(nullptr);
    TavFile::ShutdownFileSystem();
}
