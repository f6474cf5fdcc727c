#pragma once

// A square headless screen with the game's shaders, the 3D system and the
// shadow resources up, full white ambient and no lights (a surface shows its
// colour), for tests that draw one model from the front and read its
// pixels. What the shader manager and the renderer files report is kept.

#include "HeadlessScreen.h"
#include "Tav3d.h"
#include "Tav3dCamera.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"
#include "TempDir.h"

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

template <int Side>
class HeadlessModelView : public ::testing::Test {
protected:
    static constexpr int kSide = Side;

    void SetUp() override
    {
        if (!m_screen.Start(kSide, kSide))
            GTEST_SKIP() << "no headless GL context";
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        Reported().clear();
        TavShaderManager::SetMessageCallback(Collect);
        Tav3dMaterialsRenderManager::SetErrorCallback(Collect);
        TavShaderManager::Initialise(1.0, 1.0);
        TavShadowMap::CreateResources();
        ASSERT_EQ(Tav3d::Initialise(), 1);
        m_started = true;
        for (int32_t i = 0; i < Tav3dLighting::kLightCount; ++i)
            for (int c = 0; c < 3; ++c)
                Tav3dLighting::GetLight(i).colour[c] = 0.0f;
        for (int c = 0; c < 3; ++c)
            Tav3dLighting::GetAmbient()[c] = 1.0f;
        Tav3dLighting::MarkChanged();
    }
    void TearDown() override
    {
        if (!m_started)
            return;
        Tav3dInstance::SetCamera(nullptr);
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::ForgetRenderTargets();
        Tav3d::Shutdown();
        TavShadowMap::ReleaseResources();
        TavShaderManager::Shutdown();
        TavShaderManager::SetMessageCallback(nullptr);
        Tav3dMaterialsRenderManager::SetErrorCallback(nullptr);
        TavFile::ShutdownFileSystem();
        m_screen.Stop();
    }

    // Points the camera along -z from (x, y, 3), an orthographic square view
    // `extent` wide, and makes it the 3D system's camera.
    static void LookFromFront(Tav3dCamera* camera, float x, float y, float extent)
    {
        TavMatrix frame;
        const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, look[3] = {0, 0, -1}, eye[3] = {x, y, 3};
        for (int j = 0; j < 3; ++j) {
            frame.rows[0][j] = right[j];
            frame.rows[1][j] = up[j];
            frame.rows[2][j] = look[j];
            frame.rows[3][j] = eye[j];
        }
        TavMatrix projection;
        projection.rows[0][0] = 2.0f / extent;
        projection.rows[1][1] = 2.0f / extent;
        projection.rows[2][2] = 1.0f / (1.0f - 100.0f);
        projection.rows[3][2] = 1.0f / (1.0f - 100.0f);
        camera->SetFromMatrices(frame, projection);
        Tav3dInstance::SetCamera(camera);
    }

    // Clears the screen to blue, draws the instance with the render flags and
    // reads the frame into m_pixels.
    void DrawFront(Tav3dInstance& instance, uint32_t flags)
    {
        instance.UpdateRenderTransform();
        TavGraphicsDevice::BeginRenderBlock();
        TavGraphicsDevice::SetRenderTarget(nullptr, TavGraphicsDevice::GetScreenTarget());
        TavGraphicsDevice::SetViewport(0, 0, kSide, kSide);
        TavGraphicsDevice::SetCullMode(0);
        TavGraphicsDevice::SetDepthTest(1);
        TavGraphicsDevice::SetDepthWrite(1);
        const float blue[4] = {0, 0, 1, 1};
        TavGraphicsDevice::Clear(blue, 1.0f, 0);
        instance.Render(0, flags);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels);
        TavGraphicsDevice::EndRenderBlock();
    }

    // What was reported since SetUp, one line each.
    static std::string Messages()
    {
        std::string all;
        for (const std::string& m : Reported())
            all += m + "\n";
        return all;
    }
    static bool NothingReported() { return Reported().empty(); }

    HeadlessScreen m_screen;
    bool m_started = false;
    tavtest::TempDir m_dir;
    uint8_t m_pixels[Side * Side * 4] = {};

private:
    static std::vector<std::string>& Reported()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static void Collect(const char* text) { Reported().emplace_back(text); }
};
