#pragma once

// The engine's base services: started once at launch in a fixed order
// (TavSystem::Initialise, when start-up flag 1 is set) and advanced once per
// frame (TavSystem::Update, called by the game's frame callback before
// anything else of the frame reads the frame time). There is no matching
// shutdown: the services live until the process ends.
//
// Services of layers above this library (the device layer, the pop-ups, the
// keyboard, the notifications service, the crash logger, input, the
// performance benchmark, the graphics device) are reached through
// TavSystemServices, which the device layer installs at launch. An entry
// that is not installed is skipped.

#include <cstdint>

struct TavBackBufferDesc;
using TavLocalNotificationCallback = void (*)(const char* payload, int32_t mode);
using TavRemoteNotificationCallback = int32_t (*)(const char* json, int32_t mode);

struct TavSystemServices {
    // Device layer.
    void (*deviceInitialiseSystem)() = nullptr;        // clock offsets, folders, reachability
    void (*deviceInitialiseSessionTracker)() = nullptr;
    void (*deviceUpdateScreenSize)(float scale) = nullptr;
    // Pop-up alert delegate and the keyboard's hidden text field.
    void (*popupInitialise)() = nullptr;
    int32_t (*keyboardInitialise)() = nullptr;
    // Notifications service.
    void (*notificationsInitialise)() = nullptr;
    void (*setLocalNotificationCallback)(TavLocalNotificationCallback) = nullptr;
    void (*setRemoteNotificationCallback)(TavRemoteNotificationCallback) = nullptr;
    // HTTP client and trusted clock, started with what the device layer knows
    // (bundle and system names, the reachability monitor, the device clock).
    void (*httpInitialise)() = nullptr;
    void (*trustedTimeInitialise)() = nullptr;
    // Crash logger's per-frame step; its result is TavSystem::Update's.
    int32_t (*crashLoggerUpdate)() = nullptr;
    // Input, benchmark and graphics (start-up flags 2 and 4).
    void (*inputInitialise)() = nullptr;
    void (*perfInitialise)() = nullptr;
    uint32_t (*perfDeviceClassMask)() = nullptr;       // 0 until the benchmark has a result
    void (*graphicsInitialise)(TavBackBufferDesc* block) = nullptr;
};

// Installs the services (copied); call again to replace them.
void TavSetSystemServices(const TavSystemServices& services);
const TavSystemServices& TavGetSystemServices();

class TavSystem {
public:
    // Starts the base services in order; runs once, on the main thread,
    // during launch, before the GL view exists.
    static void Initialise();
    // One frame of the base services; returns the crash logger's result (0
    // when there is none).
    static int32_t Update();
};
