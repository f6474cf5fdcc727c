#include "TavGraphics.h"

#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavGraphicsDevice.h"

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
    // The screen and the shader manager start here once they exist.
    g_started = 1;
}

void TavGraphics::CreateResources()
{
    // Post-processing, 2D drawing, fonts, cube maps and shadow maps are
    // created here, in this order, once they exist.
    g_resources = 1;
}

void TavGraphics::ReleaseResources()
{
    // The reverse of CreateResources.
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
