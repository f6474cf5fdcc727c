#include "GameSocialWiring.h"

#include "Currency/CurrencyManager.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "GameRender.h"
#include "GameStates.h"
#include "IconForFlash.h"
#include "OnlineServices.h"
#include "ScreenBeltProgress.h"
#include "ScreenPopupPhoto.h"
#include "ScreenSettings.h"
#include "SocialData.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "SocialSettings.h"
#include "SubScreenInventory.h"
#include "Timer/GameTime.h"

#include "TavAppCallback.h"
#include "TavString.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kOkButton[] = {"TXT_OK"};
// The desktop shell's photo key opens this address.
constexpr const char* kPhotoCommandURL = "tumbo://photo";
bool g_photoRequested = false;

// The photo is taken in the next main-game frame, where the renderer may
// draw its capture frame.
void OnOpenURL(int32_t, const TavAppCallbackData* data)
{
    if (data && data->text && std::strcmp(data->text, kPhotoCommandURL) == 0)
        g_photoRequested = true;
}

int32_t QueuePopupUnique(const char* name, const char* title, const char* body, bool closeButton)
{
    return FlowManager::QueuePopupUnique(name, title, body, kOkButton, 1, nullptr, nullptr, closeButton, nullptr, 0,
                                         nullptr, "", false);
}

int32_t QueueRewardPopup(const char* name, const char* title, const char* body, const char* icon, int32_t amount,
                         const char* currency)
{
    FlowEvent* event = FlowEvents::CreatePopupEvent(name, 1, title, body, kOkButton, 1, nullptr, nullptr, false, icon,
                                                    amount, currency, "", false);
    return event ? FlowManager::QueueEvent(event) : 0;
}

// The "sharing" object and the stand-ins' "social" hosts of the online
// settings file; without a file the defaults stay (social off unless the
// "Social" section turns it on, and then with no Facebook or Twitter host).
void LoadSharingSettings()
{
    const char* path = OnlineServices::GetSettingsPath();
    if (!path || !path[0])
        return;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SocialSharingSettings sharing;
    if (SocialSharingSettings::Parse(text.c_str(), text.size(), sharing))
        SocialSharingSettings::Set(sharing);
    else
        std::printf("social sharing: the \"sharing\" settings of %s are not valid; the defaults stay\n", path);
    platform::social::Settings social;
    std::string error;
    if (platform::social::LoadSettings(path, social, &error))
        platform::social::SetSettings(social);
    else
        std::printf("social sharing: %s\n", error.c_str());
}

} // namespace

void InstallSocialSharing()
{
    SocialHooks h;
    h.queuePopupUnique = &QueuePopupUnique;
    h.queueRewardPopup = &QueueRewardPopup;
    h.addGems = &CurrencyManager::AddGems;
    h.addCoins = &CurrencyManager::AddCoins;
    h.settingsCreateMenu = &ScreenSettings::CreateMenu;
    h.isSettingsOpen = [] { return ScreenSettings::GetInstance() != nullptr; };
    h.isBeltProgressOpen = [] { return ScreenBeltProgress::GetInstance() != nullptr; };
    h.beltProgressCreateMenu = &ScreenBeltProgress::CreateMenu;
    h.beltProgressRenderShareImage = &ScreenBeltProgress::RenderShareImage;
    h.photoShowShareResult = &ScreenPopupPhoto::ShowShareResult;
    h.inventoryTwitterInviteSent = &SubScreenInventory::OnTwitterInviteSent;
    h.gameState = &GameStates::GetCurrentState;
    h.secondsSinceResume = &GameManager::GetSecondsSinceResume;
    h.gameTime = &GameTime::GetCurrentTime;
    h.requestCapture = [](int32_t mode, float scale, int32_t immediate) {
        GameRender::RequestCapture(mode, scale, immediate);
    };
    h.capturePhoto = &GameRender::CapturePhoto;
    h.iconForFlash = [](const char* name) -> const char* {
        const TavStringT* icon = IconForFlash::GetIcon(name);
        return icon ? icon->CStr() : nullptr;
    };
    SocialHooks::Install(h);

    SocialData::ManagerHooks manager;
    manager.onSocialDataLoaded = &SocialNetworkingManager::OnSocialDataLoaded;
    manager.isTwitterAvailable = &SocialNetworkingManager::IsTwitterAvailable;
    SocialData::SetManagerHooks(manager);

    LoadSharingSettings();
    TavAppCallback::Remove(kTavAppEventOpenUrl, OnOpenURL);
    TavAppCallback::Add(kTavAppEventOpenUrl, OnOpenURL, 2);
}

void UpdateSocialSharing()
{
    SocialNetworkingManager::Update();
    if (g_photoRequested) {
        g_photoRequested = false;
        TakeSocialPhoto();
    }
}

void TakeSocialPhoto()
{
    TavStringT photo;
    TavStringT share;
    if (SocialNetworkingManager::TakePhoto(photo, share))
        std::printf("photo: %s\n", photo.CStr());
}
