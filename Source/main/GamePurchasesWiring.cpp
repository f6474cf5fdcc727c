/*
 * Connects the purchase service and Game Center to the game's currencies, inventory, pop-ups, coin
 * shop and music. The start-up hook hands the sandboxes their settings and then starts the store
 * manager. The install call keeps one ProgramPurchases in the slot and registers it as the game of
 * both services and as the listener for the buy-gems command. The service's calls then pass
 * through that object to the game's managers, with the inventory taken from the installed profile.
 */
#include "GamePurchasesWiring.h"

#include "BumbloIAP.h"
#include "Currency/CurrencyManager.h"
#include "FlowManager.h"
#include "GameCenter.h"
#include "GameCenterData.h"
#include "InventoryManager.h"
#include "OnlineServices.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "ProfileSyncLocal.h"
#include "ScreenCoinShop.h"
#include "ShopMetadata.h"
#include "ShoppingInventory.h"
#include "SubScreenInventory.h"
#include "UICanvas.h"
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

// The pop-up calls pass this array with a count of 1, so another label here needs those counts
// raised too.
const char* const kOkButton[] = {"TXT_OK"};

// A path that does not resolve gives an empty string, which the callers use as the file name.
std::string Resolve(const char* enginePath)
{
    char path[1024];
    return TavFile::ResolvePath(path, sizeof path, enginePath) ? std::string(path) : std::string();
}

// Each failure (no path, a refused file, one that cannot be opened) gives empty text, which
// LoadSandboxSettings treats as having no settings to parse.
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
    // The default files go in first because the text is parsed into these same objects; both
    // objects are handed over at the end whether or not parsing succeeded.
    platform::store::SandboxSettings store;
    store.storeFile = Resolve("Media/Stores/sandboxstore.json");
    store.queueFile = Resolve("DOCUMENTS:StoreSandboxQueue.json");
    store.keychainFile = Resolve("DOCUMENTS:StoreSandboxKeychain.json");
    platform::gamecenter::SandboxSettings gameCenter;
    gameCenter.achievementsFile = Resolve("DOCUMENTS:GameCenterSandbox.json");
    const std::string text = ReadSettingsText();
    std::string error;
    if (!text.empty()) {
        // The two parsers run independently: an error in the store's settings is printed and the
        // Game Center's are still read.
        if (!platform::store::ParseSandboxSettings(text, store, &error))
            std::printf("store sandbox: %s; its defaults stay\n", error.c_str());
        if (!platform::gamecenter::ParseSandboxSettings(text, gameCenter, &error))
            std::printf("game center sandbox: %s; it stays off\n", error.c_str());
    }
    platform::store::SetSandboxSettings(store);
    platform::gamecenter::SetSandboxSettings(gameCenter);
}


// The profile reached its file: a commit was written and none failed.
bool SaveProfileNow()
{
    // Success is judged by how the counts change, so they are taken before the request. From 4
    // written and 1 failed, the save succeeds only if the request returns 1, more than 4 are
    // written and the failures are still 1. A request accepted but not yet written leaves 4 and
    // returns false.
    const int32_t written = ProfileSync::GetCommitCount();
    const int32_t failed = ProfileSync::GetFailedCommitCount();
    return ProfileSync::RequestSave() == 1 && ProfileSync::GetCommitCount() > written &&
           ProfileSync::GetFailedCommitCount() == failed;
}

void QueuePurchasePopup(const char* name, const char* title, const char* body, bool withButton,
                        PopupResultCallback onClose, void* context)
{
    // Without a button the labels are null and the count is 0; the two must change together.
    FlowManager::QueuePopupUnique(name, title, body, withButton ? kOkButton : nullptr, withButton ? 1 : 0, onClose,
                                  context, false, nullptr, 0, nullptr, "", false);
}

void RefreshCustomisationList(const char* itemId)
{
    // The list is rebuilt only while the inventory screen can be found, and an item without a
    // category changes nothing.
    if (!UICanvas::FindScreen<SubScreenInventory>())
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
    // Checked on every call, so purchases move to the process's catalogue as soon as it has
    // groups. A caller that kept the earlier pointer would stay on the bundled one.
    ShoppingCatalogue& process = ShoppingInventory::GetCatalogue();
    if (!process.GetGroups().empty())
        return &process;
    static ShoppingCatalogue bundled;
    static bool built = false;
    if (!built) {
        // Set before the file is read, so the document is tried once per process. After a failure
        // the message is not repeated and later calls get the same empty catalogue.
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

// The purchases' game: the grant catalogue, the currencies, the profile's
// inventory and its save, the flow's pop-ups, the coin shop, the music; and
// the program's command that buys the sample gem pack. A part of the online
// hub's: the purchase service may ask until the end.
class ProgramPurchases final : public BumbloIAPGame, public GameCenterGame, public TavAppListener,
                               public CompositionPart {
public:
    ProgramPurchases() = default;
    // Both services and the listener list are given this object's address, which a copy would not
    // share.
    ProgramPurchases(const ProgramPurchases&) = delete;
    ProgramPurchases& operator=(const ProgramPurchases&) = delete;
    ~ProgramPurchases() override
    {
        TavAppCallback::RemoveListener(kTavAppEventOpenUrl, this);
        GameCenter::SetGame(nullptr);
    }

    // GameCenterGame: its pop-ups; the services client is the services' own.
    void QueuePopup(const char* name, const char* title, const char* body) override
    {
        FlowManager::QueuePopupUnique(name, title, body, kOkButton, 1, nullptr, nullptr, false, nullptr, 0, nullptr, "",
                                      false);
    }

    // BumbloIAPGame

    const ShoppingCatalogue* GetCatalogue() const override { return PurchaseCatalogue(); }
    void AddCoins(int32_t amount, int32_t source) override { CurrencyManager::AddCoins(amount, source); }
    void AddGems(int32_t amount, int32_t source) override { CurrencyManager::AddGems(amount, source); }
    // The inventory is asked for on each call and may be null; here and in the other inventory
    // writes nothing is then recorded.
    void SetMadeIAP() override
    {
        if (InventoryManager* inventory = profile->GetInventory())
            inventory->madePurchase = true;
    }
    void AddItemToInventory(const char* itemId, int32_t quantity) override
    {
        if (InventoryManager* inventory = profile->GetInventory())
            inventory->AddItemToInventory(TavStringT(itemId), quantity, 1);
    }
    // The leading :: picks the helper above; without it the name would find this method, which
    // would call itself without end.
    void RefreshCustomisationList(const char* itemId) override { ::RefreshCustomisationList(itemId); }
    bool IsTransactionGranted(const char* id) const override
    {
        const InventoryManager* inventory = profile->GetInventory();
        // With no inventory an id counts as not granted, so false alone does not prove that a
        // purchase is new.
        return inventory && inventory->IsTransactionGranted(id);
    }
    void MarkTransactionGranted(const char* id) override
    {
        if (InventoryManager* inventory = profile->GetInventory())
            inventory->MarkTransactionGranted(id);
    }
    bool SaveProfile() override { return SaveProfileNow(); }
    void QueuePopup(const char* name, const char* title, const char* body, bool withButton,
                    void (*onClose)(const char* data, int32_t button, void* context), void* context) override
    {
        QueuePurchasePopup(name, title, body, withButton, onClose, context);
    }
    void RemovePopups(const char* name) override { FlowManager::RemoveEventsNamed(name); }
    // Gives 1 only when the coin shop is found and its menu was made; a missing shop and a failed
    // menu both give 0.
    int32_t CoinShopCreateMenu() override
    {
        ScreenCoinShop* shop = UICanvas::FindScreen<ScreenCoinShop>();
        return shop && shop->CreateMenu() ? 1 : 0;
    }
    void CoinShopPurchaseClose() override
    {
        if (auto* shop = UICanvas::FindScreen<ScreenCoinShop>())
            shop->PurchaseClose();
    }
    void CoinShopShowHome(const char*, int32_t) override
    {
        if (auto* shop = UICanvas::FindScreen<ScreenCoinShop>())
            shop->ShowHome();
    }
    void PauseMusic(bool paused) override { AudioCategories::SetPaused("music", paused); }
    void FadeMusicIn(float seconds) override { AudioCategories::FadeCategory("music", 0, seconds); }
    void MuteMusic(bool muted) override { TavSoundMusic::SetMute(muted); }
    void PlayPurchaseSound() override { NamedSounds::Play("PurchaseCash"); }
    const char* GetPortalSwitch(const char* name) const override { return TavSvcs::GetPortalSwitch(name); }
    void DebugLog(const char* text) override { TavDebug::Printf("%s\n", text); }

    // The profile whose inventory the purchases fill.
    const ProfileSource* profile = &ProfileSource::None();

    // The buy-gems command.
    void OnAppEvent(int32_t, const TavAppCallbackData* data) override
    {
        // The whole text must match the command exactly, including case; other addresses and
        // events without text are ignored.
        if (data && data->text && std::strcmp(data->text, kBuyGemsCommandURL) == 0)
            BumbloIAP::Purchase(TavStringT(kSampleGemPack), nullptr);
    }
};

} // namespace

void InitialiseGameStoreManager(const TavStringT&, const TavStringT&)
{
    // A new start of the program within one process (the tests) begins
    // from the files, as a new run would.
    TavIAP::Deinitialise();
    // The settings must be in place before the store manager starts, so that it starts with this
    // run's files.
    LoadSandboxSettings();
    TavIAP::InitialiseStoreManager();
}

void InstallPurchasesAndGameCenter(CompositionPartPtr& slot, const ProfileSource& profile)
{
    ProgramPurchases& purchases = MadePart<ProgramPurchases>(slot);
    // Set before either service is given the object, so their calls find the new profile. Only the
    // address is kept: the source must outlive its use here, and a later install replaces it.
    purchases.profile = &profile;
    BumbloIAP::SetGame(&purchases);

    GameCenter::SetGame(&purchases);
    // Installed with each game: one registration however often.
    TavAppCallback::RemoveListener(kTavAppEventOpenUrl, &purchases);
    TavAppCallback::AddListener(kTavAppEventOpenUrl, &purchases, 2);
}

bool GameStorePrice(const char* productId, TavStringT* outPrice)
{
    // A null product or output gives false without asking the store; the order of the tests keeps
    // outPrice from being dereferenced while null.
    return productId && outPrice && TavIAP::GetLocalizedPrice(TavStringT(productId), *outPrice);
}
