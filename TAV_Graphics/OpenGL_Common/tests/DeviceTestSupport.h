#pragma once

// A device started on the call recorder: no context, a 320 x 480 RGBA8 back
// buffer (framebuffer 1, renderbuffer 2) and the extensions a test names.

#include "TavAppStartUp.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

class RecordedDeviceTest : public ::testing::Test {
protected:
    static constexpr const char* kDefaultExtensions =
        "GL_OES_vertex_array_object GL_OES_mapbuffer GL_OES_depth_texture GL_OES_packed_depth_stencil";

    void SetUp() override
    {
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        gl.integers[GL_MAX_VARYING_VECTORS] = 8;
        gl.m_nextName = 100;
    }
    void TearDown() override { Stop(); }

    void Start(const std::string& extensions = kDefaultExtensions)
    {
        gl.extensions = extensions;
        TavBackBufferDesc desc;
        desc.framebuffer = 1;
        desc.colourRenderbuffer = 2;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        m_started = true;
        gl.ClearCalls();
    }
    void Stop()
    {
        if (m_started)
            TavGraphicsDevice::Shutdown();
        m_started = false;
    }
    void BindScreen()
    {
        TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(),
                                           TavGraphicsDevice::GetScreenTarget());
    }

    TavGLRecorder gl;
    bool m_started = false;
};
