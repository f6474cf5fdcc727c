#include "GameOnline.h"

#include "BumbloIAP.h"
#include "CharacterUniform.h"
#include "DLCInstaller.h"
#include "FlowManager.h"
#include "GameCenter.h"
#include "GameCenterData.h"
#include "GameManager.h"
#include "GameMarketingWiring.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "GameServices.h"
#include "GamePurchasesWiring.h"
#include "GameSocialWiring.h"
#include "GameStates.h"
#include "GameSystemOrder.h"
#include "ProfileSource.h"
#include "Progression.h"
#include "ProfileSyncMessages.h"
#include "UserProfile.h"
#include "OnlineServices.h"
#include "ProfileSync.h"
#include "ProfileSyncLocal.h"
#include "ShopCatalogueHooks.h"
#include "ShopMetadata.h"
#include "SubScreenCurrency.h"
#include "UICanvas.h"
#include "Timer/TimerManager.h"
#include "UnlockManager.h"

#include "TavDevice.h"
#include "TavNotifications.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsMetrics.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void QueueOnePopup(const char* name, const char* title, const char* body, const char* button,
                   PopupResultCallback onClose, void* context)
{
    const char* const buttons[] = {button};
    FlowManager::QueuePopupUnique(name, title, body, buttons, 1, onClose, context, false, nullptr, 0, nullptr,
                                  nullptr, false);
}

bool DeviceToken(char* out, size_t capacity)
{
    std::string token;
    if (!TavNotifications::GetDeviceToken(token) || token.empty() || token.size() >= capacity)
        return false;
    std::memcpy(out, token.c_str(), token.size() + 1);
    return true;
}

void QueueSyncPopup(const char* name, const char* title, const char* body, const char* const* buttons,
                    int32_t count, PopupResultCallback onClose, void* context)
{
    // No close button: a choice is made with the popup's own buttons.
    FlowManager::QueuePopupUnique(name, title, body, buttons, count, onClose, context, false, nullptr, 0, nullptr,
                                  nullptr, false);
}

bool TranslateWith(const char* key, const char* const* parameters, int32_t pairs, char* out, int32_t capacity)
{
    const TavTranslator::Entry* entry = TavTranslator::FindEntry(key);
    if (!entry || capacity <= 0)
        return false;
    TavStringHashMap values;
    for (int32_t i = 0; i < pairs; ++i)
        TavTranslator::SetParameter(values, parameters[2 * i], parameters[2 * i + 1]);
    TavStringT text;
    TavTranslator::TranslateEntry(*entry, text, pairs > 0 ? &values : nullptr);
    std::snprintf(out, static_cast<size_t>(capacity), "%s", text.CStr());
    return true;
}

// The hub's view of the game: the content prompts, Game Center, social
// sharing, the purchases, the analytics and marketing, the game manager's
// popups, the device's store link and push token.
class ProgramOnlineServices final : public OnlineServicesGame {
public:
    void InitialiseContent() override { DLCInstaller::Initialise(); }
    void StartContent() override { DLCInstaller::Start(); }
    void StopContent() override { DLCInstaller::Stop(); }
    void ShutdownContent() override { DLCInstaller::Shutdown(); }
    void UpdateContent() override { DLCInstaller::Update(); }
    bool OnContentMessage(const void* message) override
    {
        return DLCInstaller::OnServiceMessage(static_cast<const TavSvcsDLCMessage*>(message));
    }

    void StartGameCenter() override
    {
        GameCenterData::Load();
        GameCenter::Initialise();
    }
    void StopGameCenter() override
    {
        GameCenter::Deinitialise();
        GameCenterData::Clear();
    }
    void UpdateGameCenter() override { GameCenter::Update(); }
    void UpdateSocial() override
    {
        if (social)
            social->Update();
    }

    void InitialisePurchases(const char* productName) override { BumbloIAP::Initialise(productName); }
    void ShutdownPurchases() override { BumbloIAP::Shutdown(); }
    void UpdatePurchases() override { BumbloIAP::Update(); }
    void EnablePurchasesOnlineSession() override { BumbloIAP::EnableOnlineSession(); }

    // The analytics' two providers join the metrics session; the keys they
    // start with come from the online settings.
    void StartMetrics() override
    {
        GameSystemOrder::LoadMarketingSettings();
        Metrics::Start();
    }
    void StopMetrics() override { Metrics::Stop(); }
    void ApplyAdRules(const TavDictionaryEntry* adRules) override { MarketingManager::ApplyPortalAdRules(adRules); }

    void ShowGameCenterResetPopup() override { GameManager::ShowGameCenterResetPopup(); }
    void QueuePopup(const char* name, const char* title, const char* body, const char* button,
                    void (*onClose)(const char* data, int32_t button, void* context), void* context) override
    {
        QueueOnePopup(name, title, body, button, onClose, context);
    }
    void OpenURL(const char* url) override { TavDevice::OpenURL(url); }
    bool GetDeviceToken(char* out, size_t capacity) override { return DeviceToken(out, capacity); }

    // Social sharing's part, once installed.
    SocialSharingStep* social = nullptr;
};

// The online-backed stores around the services layer: the shop catalogue
// and the profile sync.
class ProgramShop final : public GameServicesShop {
public:
    void Load() override { ShopMetadata::Load(); }
    void Unload() override { ShopMetadata::Unload(); }
    bool IsLoaded() override { return ShopMetadata::IsLoaded(); }
    bool OnMessage(void* message) override
    {
        ShopMetadata::OnShopMessage(static_cast<const TavSvcsShopMessage*>(message));
        return true;
    }
};

class ProgramProfileSync final : public GameServicesProfile {
public:
    void Load() override { ProfileSync::Load(*profile); }
    void Shutdown() override { ProfileSync::Shutdown(); }
    bool OnMessage(void* message) override
    {
        return ProfileSync::HandleMessage(static_cast<const TavSvcsProfileMessage*>(message));
    }
    void Update() override { ProfileSync::UpdateSync(); }

    // The profile the sync loads.
    const ProfileSource* profile = &ProfileSource::None();
};

// The profile sync's decisions as the game carries them out: its popups and
// texts, the restart and full stop, the profile's figures, replacement and
// save.
class ProgramProfileSyncGame final : public ProfileSyncGame {
public:
    void QueuePopup(const char* name, const char* title, const char* body, const char* const* buttons,
                    int32_t count, void (*onClose)(const char* data, int32_t button, void* context),
                    void* context) override
    {
        QueueSyncPopup(name, title, body, buttons, count, onClose, context);
    }
    bool Translate(const char* key, const char* const* parameters, int32_t pairs, char* out,
                   int32_t capacity) override
    {
        return TranslateWith(key, parameters, pairs, out, capacity);
    }
    void RequestRestart() override { GameManager::RequestRestart(); }
    void RequestFullStop() override { GameStates::SetServicesStopFlag(true); }
    int32_t GetPlaySessions() override
    {
        const TimerManager* timers = GameSystemOrder::GetTimerManager();
        return timers ? timers->GetTotalPlaySessions() : 0;
    }
    int32_t GetLocalLevel() override { return Progression::GetLevel(); }
    void LoadRemote(const TavDictionary* gameData, bool keepLocal) override
    {
        UserProfile* current = profile->Current();
        if (!current || keepLocal || !gameData)
            return;
        // The profile reads from a copy: the message keeps its own.
        TavDictionary copy;
        TavDictionaryEntry::AddCopiesOfChildren(copy.GetRoot(), gameData);
        current->LoadRemote(&copy, keepLocal);
    }
    // A changeset may have moved the balances or the level.
    void AfterChangesets() override
    {
        if (auto* currency = UICanvas::FindScreen<SubScreenCurrency>())
            currency->SetCurrency();
        UnlockManager::UnlockForLevel(Progression::GetLevel());
    }
    int32_t RequestSave() override { return ProfileSync::RequestSave(); }

    // The profile a remote copy replaces.
    const ProfileSource* profile = &ProfileSource::None();
};

// The name the player gives the Tumbo is the services profile's user name.
class ProgramUsername final : public CharacterUniform::UsernameTarget {
public:
    ~ProgramUsername() override { CharacterUniform::SetUsernameTarget(nullptr); }
    void SetUsername(const TavStringT& name) override { TavSvcsGameProfile::SetUsername(name.CStr()); }
};

// The program's side of the online hub, installed at the boot and again
// with each game.
struct ProgramOnline final : public CompositionPart {
    ProgramOnlineServices hub;
    ProgramUsername username;
    ProgramShop shop;
    ProgramProfileSync profile;
    ProgramProfileSyncGame sync;
    // The shop catalogue's hooks, the purchases and social sharing, which
    // may be asked until the end.
    CompositionPartPtr shopHooks;
    CompositionPartPtr purchases;
    CompositionPartPtr social;
};

} // namespace

void InstallOnlineServices(CompositionPartPtr& slot, const ProfileSource& profile)
{
    ProgramOnline& part = MadePart<ProgramOnline>(slot);
    part.profile.profile = &profile;
    part.sync.profile = &profile;
    InstallPurchasesAndGameCenter(part.purchases, profile);
    OnlineServices::SetGame(&part.hub);
    part.hub.social = &InstallSocialSharing(part.social, profile);

    // The shop catalogue comes and goes with the services' shop.
    GameServices::SetShop(&part.shop);
    InstallShopCatalogueHooks(part.shopHooks, profile);
    GameServices::SetProfile(&part.profile);
    ProfileSync::SetMessageGame(&part.sync);

    CharacterUniform::SetUsernameTarget(&part.username);
}
