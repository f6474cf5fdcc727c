#include "GameServices.h"

#include "GameMetadata.h"

#include "TavSvcs.h"
#include "TavSvcsGameShop.h"

#include <atomic>

namespace {

struct Module {
    std::atomic<bool> started{false};
    bool shopLoaded = false;
    bool shopSetUp = false;  // the catalogue was read and wants its unload
    GameServicesShopHooks shop;
    GameServicesProfileHooks profile;
    GameServicesClient client;
};

Module& M()
{
    static Module s_module;
    return s_module;
}

constexpr const char* kShopDocument = "Media/Metadata/shop.json";

} // namespace

void GameServices::SetShopHooks(const GameServicesShopHooks& hooks)
{
    M().shop = hooks;
}

void GameServices::SetProfileHooks(const GameServicesProfileHooks& hooks)
{
    M().profile = hooks;
}

void GameServices::SetClient(const GameServicesClient& client)
{
    M().client = client;
}

bool GameServices::StartClientServices(const TavSvcsStartConfig& config)
{
    return TavSvcs::IsInitialised() && TavSvcs::StartServices(config);
}

int32_t GameServices::Start()
{
    Module& m = M();
    // The game uses the profile, shop and metadata services only.
    TavSvcsStartConfig config;
    config.profile = true;
    config.shop = true;
    config.metadata = true;
    // Without a running client (offline) no service starts; the game runs on
    // the bundle's default files. The shop catalogue is one of them: the
    // belts, the customisation and every item the game asks for live there,
    // so it is read either way (offline from the bundle alone).
    const bool started = m.client.startServices(config);
    m.started = started;
    if (m.shop.load) {
        m.shop.load();
        m.shopLoaded = m.shop.isLoaded ? m.shop.isLoaded() : false;
    } else {
        m.shopLoaded = TavSvcsGameShop::LoadData(kShopDocument) == 1;
    }
    m.shopSetUp = true;
    if (!started)
        return 0;
    GameMetadata::Initialise();
    return 1;
}

int32_t GameServices::Stop()
{
    Module& m = M();
    if (m.started)
        GameMetadata::Deinitialise();
    if (m.shopSetUp) {
        if (m.shop.unload)
            m.shop.unload();
        else
            TavSvcsGameShop::Reset();
    }
    m.shopSetUp = false;
    m.shopLoaded = false;
    if (m.started) {
        m.client.stopServices();
    }
    m.started = false;
    return 0;
}

bool GameServices::IsStarted()
{
    return M().started;
}

void GameServices::LoadProfile()
{
    if (M().profile.load)
        M().profile.load();
}

void GameServices::UnloadProfile()
{
    if (M().profile.shutdown)
        M().profile.shutdown();
}

void GameServices::OnPortalOnline()
{
    GameMetadata::Update();
}

bool GameServices::OnProfileMessage(void* message)
{
    return M().profile.onMessage ? M().profile.onMessage(message) : false;
}

bool GameServices::OnShopMessage(void* message)
{
    Module& m = M();
    if (m.shop.onMessage)
        return m.shop.onMessage(message);
    // Until the catalogue is built apart: a completed fetch is taken at once.
    if (TavSvcsGameShop::GetMessageType(static_cast<TavSvcsShopMessage*>(message)) == 1)
        TavSvcsGameShop::TakeNewCatalogue();
    return true;
}

void GameServices::UpdateProfile()
{
    if (M().profile.update)
        M().profile.update();
}

bool GameServices::IsShopLoaded()
{
    Module& m = M();
    if (m.shop.isLoaded)
        return m.shop.isLoaded();
    return m.shopLoaded;
}
