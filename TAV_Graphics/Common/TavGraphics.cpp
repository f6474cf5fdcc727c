#include "TavGraphics.h"

#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavColour.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavPostProcess.h"
#include "TavPostProcessDef.h"
#include "TavScreen.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"

namespace {
uint8_t g_started = 0;
uint8_t g_resources = 0;
} // namespace

void TavGraphics::Initialise(TavBackBufferDesc* block)
{
    if (g_started)
        TAV_FATAL("the graphics device is already started");
    if (!block)
        TAV_FATAL("the graphics device needs the screen's graphics block");
    TavGraphicsDevice::Initialise(*block);
    TavScreen::Initialise();
    TavShaderManager::Initialise();
    g_started = 1;
}

void TavGraphics::CreateResources()
{
    if (g_resources)
        return;
    // Post-processing first, the colour fonts right after the fonts.
    TavPostProcess::CreateDeviceResources();
    TavPostProcess::Initialise();
    TavDrawSystem::CreateTextResources();
    TavFont::InitialiseCommon();
    TavColourFont::CreateResources();
    TavDrawSystem::CreateResources();
    TavDraw2D::Initialise();
    TavShadowMap::CreateResources();
    g_resources = 1;
}

void TavGraphics::ReleaseResources()
{
    if (!g_resources)
        return;
    // The reverse of CreateResources.
    TavShadowMap::ReleaseResources();
    TavDraw2D::Shutdown();
    TavDrawSystem::ReleaseResources();
    TavColourFont::ReleaseResources();
    TavFont::ShutdownCommon();
    TavDrawSystem::ReleaseTextResources();
    TavPostProcess::Release();
    TavPostProcess::ReleaseDeviceResources();
    g_resources = 0;
}

void TavGraphics::Update(float seconds)
{
    // The font module has no per-frame work.
    TavPostProcessDef::UpdateAll(seconds);
}

uint8_t TavGraphics::IsStarted()
{
    return g_started;
}

uint8_t TavGraphics::AreResourcesCreated()
{
    return g_resources;
}

void TavGraphics::Reset()
{
    TavGraphicsDevice::RunReleaseStep(ReleaseResources);
    if (g_started)
        TavShaderManager::Shutdown();
    g_started = 0;
    g_resources = 0;
    TavGraphicsDevice::Shutdown();
}
