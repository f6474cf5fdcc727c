#include "TavGraphics.h"

#include "TavAppCallback.h"
#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavColour.h"
#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavParticleRender.h"
#include "TavPostProcess.h"
#include "TavPostProcessDef.h"
#include "TavScreen.h"
#include "TavShaderManager.h"
#include "TavShadowMap.h"

namespace {
uint8_t g_started = 0;
uint8_t g_resources = 0;
uint32_t g_updates = 0;

// What the shader caches learned in the last frames is kept when the
// application ends.
void SaveShaderCachesOnTerminating(int32_t, const TavAppCallbackData*)
{
    TavShaderManager::SaveCaches();
}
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
    // The game's scenes draw with a small part of the programs its modules
    // ask for: each is compiled when it is first drawn with.
    TavShaderManager::SetBuildOnFirstBind(true);
    g_updates = 0;
    TavAppCallback::Remove(kTavAppEventTerminating, SaveShaderCachesOnTerminating);
    TavAppCallback::Add(kTavAppEventTerminating, SaveShaderCachesOnTerminating, 3);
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
    TavFont::InitialiseCommon(true);
    TavColourFont::CreateResources();
    TavDrawSystem::CreateResources();
    TavDraw2D::Initialise();
    TavShadowMap::CreateResources();
    g_resources = 1;
}

void TavGraphics::CreateLaterResources(const std::atomic<bool>* stop)
{
    if (!g_resources)
        return;
    void (*const sets[])() = {TavPostProcess::CreateTechniques, TavDraw2D::CreateLaterTechniques,
                              TavFont::CreateLaterTechniques, TavParticleRender::CreateLaterTechniques};
    for (void (*const create)() : sets) {
        if (stop && stop->load(std::memory_order_acquire))
            return;
        create();
    }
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
    // The programs built for the first frame are written once it is drawn:
    // from the second frame on, whatever the caches learned is saved.
    if (g_started && ++g_updates > 1)
        TavShaderManager::SaveCaches();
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
    TavShaderManager::SetBuildOnFirstBind(false);
    TavAppCallback::Remove(kTavAppEventTerminating, SaveShaderCachesOnTerminating);
    g_started = 0;
    g_updates = 0;
    g_resources = 0;
    TavGraphicsDevice::Shutdown();
}
