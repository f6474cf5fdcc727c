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

// The shop catalogue's side (the catalogue is built apart). Without one
// installed the client's shop service is used directly: the cached or bundled
// catalogue is loaded at start and a completed fetch is taken at once.
class GameServicesShop {
public:
    virtual ~GameServicesShop() = default;

    virtual void Load() = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() = 0;
    // A shop message (a TavSvcsShopMessage); false leaves it pending.
    virtual bool OnMessage(void* message) = 0;
};

// The profile sync (built apart, above the profile): the program installs
// it. Without one nothing is loaded or released and profile messages stay
// pending.
class GameServicesProfile {
public:
    virtual ~GameServicesProfile() = default;

    virtual void Load() = 0;
    virtual void Shutdown() = 0;
    // A profile message (a TavSvcsProfileMessage); false leaves it pending.
    virtual bool OnMessage(void* message) = 0;
    // Once a frame, after the messages.
    virtual void Update() = 0;
};

// The client's operations. The layer uses TavSvcsGameServicesClient unless a
// test gives another.
class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;

    // False while the client is not set up (offline).
    virtual bool StartServices(const TavSvcsStartConfig& config) = 0;
    virtual void StopServices() = 0;
};

// The engine's client (TavSvcs).
class TavSvcsGameServicesClient final : public GameServicesClient {
public:
    bool StartServices(const TavSvcsStartConfig& config) override
    {
        return GameServices::StartClientServices(config);
    }
    void StopServices() override { TavSvcs::StopServices(); }
};

namespace GameServices {

// Each borrowed and installed until replaced. Null: the client's own shop
// service; no profile sync; the engine's client.
void SetShop(GameServicesShop* shop);
void SetProfile(GameServicesProfile* profile);
void SetClient(GameServicesClient* client);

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
