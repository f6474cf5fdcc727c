#include "GamePurchasesWiring.h"

#include "BumbloIAP.h"
#include "Currency/CurrencyManager.h"
#include "FlowManager.h"
#include "GameCenter.h"
#include "GameCenterData.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "ProfileSyncLocal.h"
#include "ScreenCoinShop.h"
#include "ShopMetadata.h"
#include "ShoppingInventory.h"
#include "SubScreenInventory.h"
#include "UserProfile.h"
#include "Audio/AudioCategories.h"
#include "Audio/NamedSounds.h"

#include "GameKitSandbox.h"
#include "StoreSandbox.h"
#include "TavAppCallback.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavGameCenter.h"
#include "TavIAP.h"
#include "TavSoundMusic.h"
#include "TavString.h"
#include "TavSvcs.h"
#include "TavSvcsSettings.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kOkButton[] = {"TXT_OK"};

std::string Resolve(const char* enginePath)
{
    char path[1024];
    return TavFile::ResolvePath(path, sizeof path, enginePath) ? std::string(path) : std::string();
}

std::string ReadSettingsText()
{
    const char* path = OnlineServices::GetSettingsPath();
    if (!path || !path[0])
        return {};
    // Only a file the online services take (a private regular file of a
    // bounded size) is read again here.
    TavSvcsSettings online;
    if (TavSvcsSettingsFile::Load(path, online) != TavSvcsSettingsFile::kLoaded)
        return {};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void LoadSandboxSettings()
{
    platform::store::SandboxSettings store;
    store.storeFile = Resolve("Media/Stores/sandboxstore.json");
    store.queueFile = Resolve("DOCUMENTS:StoreSandboxQueue.json");
    store.keychainFile = Resolve("DOCUMENTS:StoreSandboxKeychain.json");
    platform::gamecenter::SandboxSettings gameCenter;
    gameCenter.achievementsFile = Resolve("DOCUMENTS:GameCenterSandbox.json");
    const std::string text = ReadSettingsText();
    std::string error;
    if (!text.empty()) {
        if (!platform::store::ParseSandboxSettings(text, store, &error))
            std::printf("store sandbox: %s; its defaults stay\n", error.c_str());
        if (!platform::gamecenter::ParseSandboxSettings(text, gameCenter, &error))
            std::printf("game center sandbox: %s; it stays off\n", error.c_str());
    }
    platform::store::SetSandboxSettings(store);
    platform::gamecenter::SetSandboxSettings(gameCenter);
}

InventoryManager* Inventory()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->inventory : nullptr;
}

// The profile reached its file: a commit was written and none failed.
bool SaveProfileNow()
{
    const int32_t written = ProfileSync::GetCommitCount();
    const int32_t failed = ProfileSync::GetFailedCommitCount();
    return ProfileSync::RequestSave() == 1 && ProfileSync::GetCommitCount() > written &&
           ProfileSync::GetFailedCommitCount() == failed;
}

void QueuePurchasePopup(const char* name, const char* title, const char* body, bool withButton,
                        void (*onClose)(const char* data, int32_t button))
{
    FlowManager::QueuePopupUnique(name, title, body, withButton ? kOkButton : nullptr, withButton ? 1 : 0, onClose,
                                  nullptr, false, nullptr, 0, nullptr, "", false);
}

void RefreshCustomisationList(const char* itemId)
{
    if (!SubScreenInventory::GetInstance())
        return;
    const ShoppingCategory* category = ShoppingInventory::GetCategoryForItem(itemId);
    if (category)
        SubScreenInventory::CreateItems(ShoppingInventory::GetCustomisationCategoryIndex(category->identifier.CStr()));
}

// The catalogue purchases grant from: the process's once the services'
// shop built it; before that (or offline) the bundle's document, the one
// the shop screens list their packs from.
const ShoppingCatalogue* PurchaseCatalogue()
{
    ShoppingCatalogue& process = ShoppingInventory::GetCatalogue();
    if (!process.GetGroups().empty())
        return &process;
    static ShoppingCatalogue bundled;
    static bool built = false;
    if (!built) {
        built = true;
        const std::string path = Resolve(ShopMetadata::kDefaultDocument);
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        TavDictionary document;
        if (!text.empty() && document.LoadFromString(text.c_str(), text.size(), nullptr) == 1)
            bundled.Build(document.GetRoot());
        else
            std::printf("purchases: %s cannot be read; no product can be granted offline\n", path.c_str());
    }
    return &bundled;
}

BumbloIAPHooks PurchaseHooks()
{
    BumbloIAPHooks h;
    h.catalogue = &PurchaseCatalogue;
    h.addCoins = &CurrencyManager::AddCoins;
    h.addGems = &CurrencyManager::AddGems;
    h.setMadeIAP = [] {
        if (InventoryManager* inventory = Inventory())
            inventory->madePurchase = true;
    };
    h.addItemToInventory = [](const char* itemId, int32_t quantity) {
        if (InventoryManager* inventory = Inventory())
            inventory->AddItemToInventory(TavStringT(itemId), quantity, 1);
    };
    h.refreshCustomisationList = &RefreshCustomisationList;
    h.isTransactionGranted = [](const char* id) {
        const InventoryManager* inventory = Inventory();
        return inventory && inventory->IsTransactionGranted(id);
    };
    h.markTransactionGranted = [](const char* id) {
        if (InventoryManager* inventory = Inventory())
            inventory->MarkTransactionGranted(id);
    };
    h.saveProfile = &SaveProfileNow;
    h.queuePopup = &QueuePurchasePopup;
    h.removePopups = &FlowManager::RemoveEventsNamed;
    h.coinShopCreateMenu = [] { return ScreenCoinShop::CreateMenu() ? 1 : 0; };
    h.coinShopPurchaseClose = &ScreenCoinShop::PurchaseClose;
    h.coinShopShowHome = [](const char*, int32_t) { ScreenCoinShop::ShowHome(); };
    h.pauseMusic = [](bool paused) { AudioCategories::SetPaused("music", paused); };
    h.fadeMusicIn = [](float seconds) { AudioCategories::FadeCategory("music", 0, seconds); };
    h.muteMusic = &TavSoundMusic::SetMute;
    h.playPurchaseSound = [] { NamedSounds::Play("PurchaseCash"); };
    h.portalSwitch = &TavSvcs::GetPortalSwitch;
    h.debugLog = [](const char* text) { TavDebug::Printf("%s\n", text); };
    return h;
}

void OnOpenURL(int32_t, const TavAppCallbackData* data)
{
    if (data && data->text && std::strcmp(data->text, kBuyGemsCommandURL) == 0)
        BumbloIAP::Purchase(TavStringT(kSampleGemPack), nullptr);
}

// The screens' purchase ends with (product id, 1 bought / 0 not).
void (*g_screenDone)(const char*, int32_t) = nullptr;

void OnScreenPurchaseDone(const TavStringT& productId, const TavStringT&, int32_t, bool success)
{
    auto done = g_screenDone;
    g_screenDone = nullptr;
    if (done)
        done(productId.CStr(), success ? 1 : 0);
}

} // namespace

void InitialiseGameStoreManager(const TavStringT&, const TavStringT&)
{
    // A new start of the program within one process (the tests) begins
    // from the files, as a new run would.
    TavIAP::Deinitialise();
    LoadSandboxSettings();
    TavIAP::InitialiseStoreManager();
}

void InstallPurchasesAndGameCenter(OnlineServicesHooks& hooks)
{
    BumbloIAP::SetHooks(PurchaseHooks());
    hooks.purchasesInitialise = &BumbloIAP::Initialise;
    hooks.purchasesShutdown = &BumbloIAP::Shutdown;
    hooks.purchasesUpdate = &BumbloIAP::Update;
    hooks.purchasesEnableOnlineSession = &BumbloIAP::EnableOnlineSession;

    GameCenterHooks gameCenter;
    gameCenter.queuePopup = [](const char* name, const char* title, const char* body) {
        FlowManager::QueuePopupUnique(name, title, body, kOkButton, 1, nullptr, nullptr, false, nullptr, 0, nullptr, "",
                                      false);
    };
    GameCenter::SetHooks(gameCenter);
    hooks.gameCenterStart = [] {
        GameCenterData::Load();
        GameCenter::Initialise();
    };
    hooks.gameCenterStop = [] {
        GameCenter::Deinitialise();
        GameCenterData::Clear();
    };
    hooks.gameCenterUpdate = &GameCenter::Update;
    TavAppCallback::Add(kTavAppEventOpenUrl, &OnOpenURL, 2);
}

void StartScreenPurchase(const char* productId, void (*done)(const char*, int32_t))
{
    if (!productId || !*productId || BumbloIAP::IsPurchaseInProgress())
        return;
    g_screenDone = done;
    BumbloIAP::Purchase(TavStringT(productId), &OnScreenPurchaseDone);
}

bool GameStorePrice(const char* productId, TavStringT* outPrice)
{
    return productId && outPrice && TavIAP::GetLocalizedPrice(TavStringT(productId), *outPrice);
}
