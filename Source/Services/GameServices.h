#pragma once

// The thin layer between the online hub (OnlineServices) and the game's
// online-backed stores: it starts the client's profile, shop and metadata
// services (never leaderboards, friends, custom data or group messaging),
// brings the shop catalogue and the game metadata up and down with them, and
// forwards the hub's profile and shop messages. Start and Stop run on the
// game-state workers; the forwards on the main thread.

#include "TavSvcs.h"

#include <cstdint>

namespace GameServices {
// The client's start: false while the client is not set up (offline).
bool StartClientServices(const TavSvcsStartConfig& config);
} // namespace GameServices

// The shop catalogue's side (the catalogue is built apart); null entries use
// the client's shop service directly: the cached or bundled catalogue is
// loaded at start and a completed fetch is taken at once.
struct GameServicesShopHooks {
    void (*load)() = nullptr;
    void (*unload)() = nullptr;
    bool (*isLoaded)() = nullptr;
    // A shop message (TavSvcsShopMessage); false leaves it pending.
    bool (*onMessage)(void* message) = nullptr;
};

// The profile sync (built apart, above the profile): GameMain installs it.
// Null entries do nothing; a null message handler leaves profile messages
// pending.
struct GameServicesProfileHooks {
    void (*load)() = nullptr;
    void (*shutdown)() = nullptr;
    bool (*onMessage)(void* message) = nullptr;
    // Once a frame, after the messages.
    void (*update)() = nullptr;
};

// The client's operations; tests replace them.
struct GameServicesClient {
    bool (*startServices)(const TavSvcsStartConfig& config) = &GameServices::StartClientServices;
    void (*stopServices)() = &TavSvcs::StopServices;
};

namespace GameServices {

void SetShopHooks(const GameServicesShopHooks& hooks);
void SetProfileHooks(const GameServicesProfileHooks& hooks);
void SetClient(const GameServicesClient& client);

// Starts the profile, shop and metadata services; when they started, loads
// the shop catalogue and sets up the game metadata. 1 on success.
int32_t Start();
// Undoes a successful Start (metadata, shop, then the services); always
// clears the started flag. 0.
int32_t Stop();
bool IsStarted();
// The profile sync's load and release (they forward whatever the started
// flag says).
void LoadProfile();
void UnloadProfile();
// Once a frame while the client is online: applies a finished metadata
// update.
void OnPortalOnline();
// True when the message is done; false leaves it pending at the client.
bool OnProfileMessage(void* message);
bool OnShopMessage(void* message);
// Once a frame after the messages: the profile sync's remembered save.
void UpdateProfile();
// Whether the shop catalogue was loaded at start (cached or bundled).
bool IsShopLoaded();

} // namespace GameServices
