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
    GameServicesShop* shop = nullptr;
    GameServicesProfile* profile = nullptr;
    TavSvcsGameServicesClient engineClient;
    GameServicesClient* client = &engineClient;
};

Module& M()
{
    static Module s_module;
    return s_module;
}

constexpr const char* kShopDocument = "Media/Metadata/shop.json";

} // namespace

void GameServices::SetShop(GameServicesShop* shop)
{
    M().shop = shop;
}

void GameServices::SetProfile(GameServicesProfile* profile)
{
    M().profile = profile;
}

void GameServices::SetClient(GameServicesClient* client)
{
    M().client = client ? client : &M().engineClient;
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
    const bool started = m.client->StartServices(config);
    m.started = started;
    if (m.shop) {
        m.shop->Load();
        m.shopLoaded = m.shop->IsLoaded();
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
        if (m.shop)
            m.shop->Unload();
        else
            TavSvcsGameShop::Reset();
    }
    m.shopSetUp = false;
    m.shopLoaded = false;
    if (m.started) {
        m.client->StopServices();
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
    if (M().profile)
        M().profile->Load();
}

void GameServices::UnloadProfile()
{
    if (M().profile)
        M().profile->Shutdown();
}

void GameServices::OnPortalOnline()
{
    GameMetadata::Update();
}

bool GameServices::OnProfileMessage(void* message)
{
    return M().profile && M().profile->OnMessage(message);
}

bool GameServices::OnShopMessage(void* message)
{
    Module& m = M();
    if (m.shop)
        return m.shop->OnMessage(message);
    // Until the catalogue is built apart: a completed fetch is taken at once.
    if (TavSvcsGameShop::GetMessageType(static_cast<TavSvcsShopMessage*>(message)) == 1)
        TavSvcsGameShop::TakeNewCatalogue();
    return true;
}

void GameServices::UpdateProfile()
{
    if (M().profile)
        M().profile->Update();
}

bool GameServices::IsShopLoaded()
{
    Module& m = M();
    if (m.shop)
        return m.shop->IsLoaded();
    return m.shopLoaded;
}
