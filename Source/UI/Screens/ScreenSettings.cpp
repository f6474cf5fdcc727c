#include "ScreenSettings.h"

#include "ProfileManager.h"
#include "ProfileOptions.h"
#include "ProfileSync.h"
#include "RateTheApp.h"
#include "SocialData.h"
#include "UICanvas.h"
#include "UserProfile.h"
#include "internal/ScreenKit.h"

#include "GameEvents.h"

#include "TavDateTime.h"
#include "TavDebug.h"
#include "TavDevice.h"
#include "TavTranslator.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using screenkit::Value;

ScreenSettings::Services* g_services = nullptr;

constexpr int32_t kEventSettingsClosed = 144;
constexpr int32_t kActionFacebookSign = 0;
constexpr int32_t kActionFacebookLike = 1;
constexpr int32_t kActionTwitterFollow = 2;

using Services = ScreenSettings::Services;

bool Ask(bool (Services::*query)() const)
{
    return g_services && (g_services->*query)();
}

// The supported checks may show a popup.
bool Ask(bool (Services::*check)())
{
    return g_services && (g_services->*check)();
}

void Do(void (Services::*action)())
{
    if (g_services)
        (g_services->*action)();
}

UserProfile* Profile()
{
    return ProfileManager::GetProfile();
}

ProfileOptions* Options()
{
    UserProfile* profile = Profile();
    return profile ? profile->options : nullptr;
}

SocialData* SocialRecord()
{
    UserProfile* profile = Profile();
    return profile ? profile->social : nullptr;
}

std::string BundleVersion()
{
    return TavDevice::GetInfo().bundleVersion;
}

// The incentive of an action when it is offered: one exists, it was not
// claimed, and the action was not done yet.
bool Offered(int32_t action, const char* target, TavStringT* outCurrency, int32_t* outAmount)
{
    SocialData* social = SocialRecord();
    if (!social || !SocialData::GetIncentive(action, outCurrency, outAmount))
        return false;
    return !social->CanClaimReward(action, target) && !social->IsRewardClaimedForAction(action, target);
}

std::string Translated(const char* key)
{
    const TavTranslator::Entry* entry = TavTranslator::FindEntry(key);
    if (!entry)
        return key;
    TavStringT text;
    TavTranslator::TranslateEntry(*entry, text, nullptr);
    return text.CStr();
}

void OpenWebPage(const char* address)
{
    // The web view itself is the shell's; here the address is what matters.
    TavDebug::Printf("ScreenSettings: web page %s\n", address);
    if (g_services)
        g_services->OpenWebPage(address);
}

void OnGetData(ScreenSettings& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(kitMovie);
}

void OnButtonPressed(ScreenSettings& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value* args, uint32_t count)
{
    TavStringT name;
    if (count >= 1)
        TavScaleform::GetStringFromValue(name, args[0]);
    screen.ButtonPressed(name);
}

void OnMenuClosed(ScreenSettings& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                  const Value*, uint32_t)
{
    screen.MenuClosed();
}

} // namespace

ScreenSettings::ScreenSettings() : SubScreen("Media/UI/Canvas/common/settings.swf")
{
}

void ScreenSettings::SetServices(Services* services)
{
    g_services = services;
}

void ScreenSettings::CreateMenu()
{
    m_movie.Invoke("CreateMenu");
}

Value ScreenSettings::GetData(platform::flashui::Movie* movie)
{
    if (!movie)
        return Value();
    Value data = screenkit::NewObject(movie);
    const int64_t id = g_services ? g_services->ProfileId() : -1;
    data.SetMember("sUserID", Value(Ask(&Services::ProfileSyncActive) && id != -1
                                        ? std::to_string(id)
                                        : Translated("TXT_NO_PROFILE_ID")));
    data.SetMember("sBuildVer", Value(BundleVersion()));
    char internal[160];
    std::snprintf(internal, sizeof internal, "Rev:%s - %s  %s", TavGetRevision(), __DATE__, __TIME__);
    data.SetMember("sInternalVer", Value(std::string(internal)));
    const ProfileOptions* options = Options();
    data.SetMember("sAudio", Value(options && options->sfx ? 1 : 0));
    data.SetMember("sMusic", Value(options && options->music ? 1 : 0));

    const bool facebook = Ask(&Services::FacebookAvailable);
    data.SetMember("sFacebookSign", Value(facebook && Ask(&Services::FacebookSessionOpen)));
    TavStringT currency;
    int32_t amount = 0;
    if (Offered(kActionFacebookSign, nullptr, &currency, &amount)) {
        data.SetMember("sFacebookSignReward", Value(amount));
        data.SetMember("sFacebookSignCurrency", Value(std::string(currency.CStr())));
    }
    const bool facebookReady = Ask(&Services::FacebookReady);
    data.SetMember("sFacebookLike", Value(facebookReady && facebook && Ask(&Services::FacebookPageLiked)));
    const char* page = g_services ? g_services->FacebookPageId() : "";
    if (facebookReady && Offered(kActionFacebookLike, page, &currency, &amount)) {
        data.SetMember("sFacebookLikeReward", Value(amount));
        data.SetMember("sFacebookLikeCurrency", Value(std::string(currency.CStr())));
    }
    const bool twitterReady = Ask(&Services::TwitterReady);
    data.SetMember("sTwitterFollow", Value(twitterReady && Ask(&Services::TwitterAvailable) &&
                                           Ask(&Services::TwitterHasAccount) &&
                                           Ask(&Services::TwitterAccountFollowed)));
    const char* account = g_services ? g_services->TwitterAccountName() : "";
    amount = 0;
    currency.Clear();
    if (!twitterReady || !Offered(kActionTwitterFollow, account, &currency, &amount)) {
        amount = 0;
        currency.Clear();
    }
    data.SetMember("sTwitterFollowReward", Value(amount));
    data.SetMember("sTwitterFollowCurrency", Value(std::string(currency.CStr())));
    data.SetMember("sShowMetricsToggle", Value(false));
    data.SetMember("sMobileData", Value(options && options->downloadwifi));
    const UserProfile* profile = Profile();
    data.SetMember("sRated", Value(profile && !profile->rateTheApp.lastVersionRated.IsEmpty() &&
                                   BundleVersion() == profile->rateTheApp.lastVersionRated.CStr()));
    // Entries whose feature this build lacks are left out of the menu rather
    // than offered and then doing nothing: the social services when they are
    // off, rating when no rating link is configured.
    data.SetMember("sFacebookShown", Value(facebook));
    data.SetMember("sTwitterShown", Value(Ask(&Services::TwitterAvailable)));
    data.SetMember("sRateShown", Value(RateTheApp::GetRatingLink(nullptr)));
    data.SetMember("sShowPushNPermission",
                   Value(Ask(&Services::PushRegistered) ||
                         (g_services ? g_services->PushRequestOnBoot() : true)));
    data.SetMember("sShowRestore", Value(Ask(&Services::HasRestorablePurchases)));
    return data;
}

void ScreenSettings::ButtonPressed(const TavStringT& name)
{
    const char* n = name.CStr();
    ProfileOptions* options = Options();
    auto is = [n](const char* button) { return std::strcmp(n, button) == 0; };
    if (is("sfx")) {
        if (options)
            options->sfx = !options->sfx;
    } else if (is("music")) {
        if (options)
            options->music = !options->music;
    } else if (is("credits")) {
        UICanvas::LoadScreen("scr_credits");
    } else if (is("facebook_sign")) {
        if (Ask(&Services::CheckFacebookSupported)) {
            if (Ask(&Services::FacebookSessionOpen))
                Do(&Services::FacebookLogout);
            else
                Do(&Services::FacebookLogin);
        }
    } else if (is("facebook_like")) {
        if (Ask(&Services::CheckFacebookSupported) && !Ask(&Services::FacebookPageLiked))
            Do(&Services::FacebookLikePage);
    } else if (is("twitter_follow")) {
        if (Ask(&Services::CheckTwitterSupported) && !Ask(&Services::TwitterAccountFollowed))
            Do(&Services::TwitterFollow);
    } else if (is("gamecentre")) {
        Do(&Services::ShowGameCenter);
    } else if (is("invite_facebook")) {
        if (Ask(&Services::CheckFacebookSupported))
            Do(&Services::InviteFacebookFriends);
    } else if (is("invite_twitter")) {
        Do(&Services::InviteTwitter);
    } else if (is("invite_email")) {
        Do(&Services::InviteEmail);
    } else if (is("suggestion")) {
        OpenWebPage(kSuggestionLink);
    } else if (is("bug")) {
        OpenWebPage(kBugLink);
    } else if (is("opt-out")) {
        if (options) {
            options->downloadwifi = !options->downloadwifi;
            if (g_services)
                g_services->SetWifiOnly(options->downloadwifi);
        }
    } else if (is("rate")) {
        // Accepting directly: the rating link opens and the version is rated
        // (neither without a configured link).
        RateTheApp::MarkVersionRated();
    } else if (is("pushn_permission")) {
        Do(&Services::ShowPushPermission);
    } else if (is("legal")) {
        OpenWebPage(kLegalLink);
    } else if (is("restore")) {
        if (Ask(&Services::HasRestorablePurchases))
            Do(&Services::RestorePurchases);
    }
    // A changed setting is kept at once, not at the next timed save.
    if (is("sfx") || is("music") || is("opt-out") || is("rate"))
        ProfileSync::RequestSave();
    CreateMenu();
}

void ScreenSettings::MenuClosed()
{
    GameEvents::Broadcast(kEventSettingsClosed, nullptr, 0);
}

void ScreenSettings::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie.Set(TakeClip(event));
    static const char* const kNames[] = {"GetData", "ButtonPressed", "MenuClosed"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnGetData>, screenkit::Bound<OnButtonPressed>, screenkit::Bound<OnMenuClosed>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenSettings::OnShow()
{
    Do(&Services::EndInteractions);
}

void ScreenSettings::OnHide()
{
    m_movie.Release();
}
