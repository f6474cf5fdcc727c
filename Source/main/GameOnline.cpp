#include "GameOnline.h"

#include "CharacterUniform.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "GameMarketingWiring.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "GameServices.h"
#include "GamePurchasesWiring.h"
#include "GameSocialWiring.h"
#include "GameStates.h"
#include "ProfileClock.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "ProfileSyncMessages.h"
#include "UserProfile.h"
#include "OnlineServices.h"
#include "ProfileSync.h"
#include "ProfileSyncLocal.h"
#include "ShopCatalogueHooks.h"
#include "ShopMetadata.h"
#include "SubScreenCurrency.h"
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

void QueuePopup(const char* name, const char* title, const char* body, const char* button,
                void (*onClose)(const char* data, int32_t button))
{
    const char* const buttons[] = {button};
    FlowManager::QueuePopupUnique(name, title, body, buttons, 1, onClose, nullptr, false, nullptr, 0, nullptr, nullptr,
                                  false);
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
                    int32_t count, void (*onClose)(const char* data, int32_t button))
{
    // No close button: a choice is made with the popup's own buttons.
    FlowManager::QueuePopupUnique(name, title, body, buttons, count, onClose, nullptr, false, nullptr, 0, nullptr,
                                  nullptr, false);
}

bool Translate(const char* key, const char* const* parameters, int32_t pairs, char* out, int32_t capacity)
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

} // namespace

void InstallOnlineServices()
{
    // Game Center and purchases hooks stay empty until those modules are
    // wired; the analytics start and stop with the metrics session and the
    // marketing manager takes the portal's advertising rules.
    OnlineServicesHooks hooks;
    // The analytics' two providers join the metrics session; the keys they
    // start with come from the online settings.
    hooks.metricsStart = [] {
        LoadMarketingSettings();
        Metrics::Start();
    };
    hooks.metricsStop = &Metrics::Stop;
    hooks.applyAdRules = &MarketingManager::ApplyPortalAdRules;
    hooks.showGameCenterResetPopup = &GameManager::ShowGameCenterResetPopup;
    hooks.queuePopup = &QueuePopup;
    hooks.openURL = [](const char* url) { TavDevice::OpenURL(url); };
    hooks.deviceToken = &DeviceToken;
    hooks.socialUpdate = &UpdateSocialSharing;
    InstallPurchasesAndGameCenter(hooks);
    OnlineServices::SetHooks(hooks);
    InstallSocialSharing();

    // The shop catalogue comes and goes with the services' shop.
    GameServicesShopHooks shop;
    shop.load = &ShopMetadata::Load;
    shop.unload = &ShopMetadata::Unload;
    shop.isLoaded = &ShopMetadata::IsLoaded;
    shop.onMessage = [](void* message) {
        ShopMetadata::OnShopMessage(static_cast<const TavSvcsShopMessage*>(message));
        return true;
    };
    GameServices::SetShopHooks(shop);
    InstallShopCatalogueHooks();

    GameServicesProfileHooks profile;
    profile.load = [] { ProfileSync::Load(); };
    profile.shutdown = [] { ProfileSync::Shutdown(); };
    profile.update = &ProfileSync::UpdateSync;
    profile.onMessage = [](void* message) {
        return ProfileSync::HandleMessage(static_cast<const TavSvcsProfileMessage*>(message));
    };
    GameServices::SetProfileHooks(profile);

    ProfileSyncMessageHooks sync;
    sync.queuePopup = &QueueSyncPopup;
    sync.translate = &Translate;
    sync.requestRestart = &GameManager::RequestRestart;
    sync.requestFullStop = [] { GameStates::SetServicesStopFlag(true); };
    sync.playSessions = [] {
        ProfileClock* clock = ProfileClock::Get();
        return clock ? clock->GetTotalPlaySessions() : 0;
    };
    sync.localLevel = &Progression::GetLevel;
    sync.loadRemote = [](const TavDictionary* gameData, bool keepLocal) {
        UserProfile* profile = ProfileManager::GetProfile();
        if (!profile || keepLocal || !gameData)
            return;
        // The profile reads from a copy: the message keeps its own.
        TavDictionary copy;
        TavDictionaryEntry::AddCopiesOfChildren(copy.GetRoot(), gameData);
        profile->LoadRemote(&copy, keepLocal);
    };
    sync.requestSave = &ProfileSync::RequestSave;
    sync.afterChangesets = [] {
        // A changeset may have moved the balances or the level.
        SubScreenCurrency::SetCurrency();
        UnlockManager::UnlockForLevel(Progression::GetLevel());
    };
    ProfileSync::SetMessageHooks(sync);

    // The name the player gives the Tumbo is the services profile's user name.
    CharacterUniform::SetUsernameSink([](const TavStringT& name) { TavSvcsGameProfile::SetUsername(name.CStr()); });
}
