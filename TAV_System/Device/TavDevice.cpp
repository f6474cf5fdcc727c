#include "TavDevice.h"

#include "Screen.h"

#include <utility>

namespace {

struct DeviceRecord {
    int32_t currentOrientation = 0;
    int32_t pendingOrientation = -1;
    int32_t screenWidth = 0;   // stored portrait
    int32_t screenHeight = 0;
    int32_t nativeWidth = 0;
    int32_t nativeHeight = 0;
    float screenScale = 1.0f;
    bool supported[4] = {false, false, true, true};
    int32_t (*stateHook)(int32_t) = nullptr;
};

DeviceRecord g_device;

void ReadMode(float& outWidth, float& outHeight, float& outScale)
{
    platform::shell::Screen* screen = platform::shell::Screen::Main();
    outWidth = screen ? screen->ModeSize().width : 0.0f;
    outHeight = screen ? screen->ModeSize().height : 0.0f;
    outScale = screen ? screen->Scale() : 1.0f;
}

} // namespace

void TavDevice::Initialise()
{
    float width = 0.0f, height = 0.0f, scale = 1.0f;
    ReadMode(width, height, scale);
    g_device.nativeWidth = g_device.screenWidth = static_cast<int32_t>(width);
    g_device.nativeHeight = g_device.screenHeight = static_cast<int32_t>(height);
    g_device.screenScale = scale;
    g_device.pendingOrientation = -1;
    g_device.currentOrientation = 0;
    if (!g_device.supported[0]) {
        for (int32_t i = 0; i < 4; ++i) {
            if (g_device.supported[i]) {
                g_device.currentOrientation = i;
                break;
            }
        }
    }
}

void TavDevice::InitialiseSystem()
{
    // Device mutex and clock offsets, the file system's three folders and
    // the reachability registry: added with the device services.
}

void TavDevice::InitialiseSessionTracker()
{
    // Session file and keychain session counts: added with the device services.
}

int32_t TavDevice::NotifyApplicationState(int32_t state)
{
    return g_device.stateHook ? g_device.stateHook(state) : state;
}

void TavDevice::SetApplicationStateHook(int32_t (*hook)(int32_t state))
{
    g_device.stateHook = hook;
}

int32_t TavDevice::ToEngineOrientation(int32_t interfaceOrientation, int32_t currentIndex)
{
    switch (interfaceOrientation) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    case 4: return 2;
    case 0:
    case 5:
    case 6: return (currentIndex >= 0 && currentIndex <= 3) ? currentIndex : 0;
    default: return 0;
    }
}

bool TavDevice::IsOrientationSupported(int32_t index)
{
    return index >= 0 && index <= 3 && g_device.supported[index];
}

void TavDevice::SetSupportedOrientations(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight)
{
    g_device.supported[0] = portrait;
    g_device.supported[1] = upsideDown;
    g_device.supported[2] = landscapeLeft;
    g_device.supported[3] = landscapeRight;
}

void TavDevice::SetInterfaceOrientation(int32_t interfaceOrientation, float /*duration*/)
{
    g_device.pendingOrientation = ToEngineOrientation(interfaceOrientation, g_device.currentOrientation);
    // Rotate-to callbacks are called here once they exist.
}

void TavDevice::OnOrientationChanged()
{
    if (g_device.pendingOrientation != -1)
        g_device.currentOrientation = g_device.pendingOrientation;
    g_device.pendingOrientation = -1;
    UpdateScreenSize(g_device.screenScale);
    // Rotated-from callbacks are called here once they exist.
}

int32_t TavDevice::GetCurrentOrientation()
{
    return g_device.currentOrientation;
}

int32_t TavDevice::GetPendingOrientation()
{
    return g_device.pendingOrientation;
}

void TavDevice::UpdateScreenSize(float scale)
{
    float width = 0.0f, height = 0.0f, screenScale = 1.0f;
    ReadMode(width, height, screenScale);
    g_device.screenScale = scale;
    float factor = scale * (screenScale == 2.0f ? 0.5f : 1.0f);
    g_device.screenWidth = static_cast<int32_t>(static_cast<uint32_t>(static_cast<float>(static_cast<int32_t>(width)) * factor));
    g_device.screenHeight = static_cast<int32_t>(static_cast<uint32_t>(static_cast<float>(static_cast<int32_t>(height)) * factor));
}

int32_t TavDevice::GetScreenWidth()
{
    bool landscape = g_device.currentOrientation == 2 || g_device.currentOrientation == 3;
    return landscape ? g_device.screenHeight : g_device.screenWidth;
}

int32_t TavDevice::GetScreenHeight()
{
    bool landscape = g_device.currentOrientation == 2 || g_device.currentOrientation == 3;
    return landscape ? g_device.screenWidth : g_device.screenHeight;
}

float TavDevice::GetScreenScale()
{
    return g_device.screenScale;
}

int32_t TavDevice::GetNativeWidth()
{
    return g_device.nativeWidth;
}

int32_t TavDevice::GetNativeHeight()
{
    return g_device.nativeHeight;
}

void TavDevice::Reset()
{
    g_device = DeviceRecord{};
}
