#include "TavGraphics.h"

#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavGraphicsDevice.h"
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
    // The screen (TavScreen::Initialise, once the game uses it in place of
    // its stand-in) and the shader manager start here.
    g_started = 1;
}

void TavGraphics::CreateResources()
{
    // Post-processing, 2D drawing, fonts and cube maps are created here, in
    // this order, once they exist; shadow maps come last.
    TavShadowMap::CreateResources();
    g_resources = 1;
}

void TavGraphics::ReleaseResources()
{
    // The reverse of CreateResources.
    TavShadowMap::ReleaseResources();
    g_resources = 0;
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
    g_started = 0;
    g_resources = 0;
    TavGraphicsDevice::Shutdown();
}
