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
#include <new>
#include <string>

namespace {

using screenkit::Value;

ScreenSettings::Services g_services;
SubScreenMovieObject g_movie;

constexpr int32_t kEventSettingsClosed = 144;
constexpr int32_t kActionFacebookSign = 0;
constexpr int32_t kActionFacebookLike = 1;
constexpr int32_t kActionTwitterFollow = 2;

bool Ask(bool (*query)())
{
    return query && query();
}

void Do(void (*action)())
{
    if (action)
        action();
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

std::string BundleVersion()
{
    return TavDevice::GetInfo().bundleVersion;
}

// The incentive of an action when it is offered: one exists, it was not
// claimed, and the action was not done yet.
bool Offered(int32_t action, const char* target, TavStringT* outCurrency, int32_t* outAmount)
{
    SocialData* social = SocialData::Get();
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
    if (g_services.openWebPage)
        g_services.openWebPage(address);
}

void OnGetData(TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie, const Value&, const Value*,
               uint32_t)
{
    if (outResult)
        *outResult = ScreenSettings::GetData(kitMovie);
}

void OnButtonPressed(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value* args,
                     uint32_t count)
{
    TavStringT name;
    if (count >= 1)
        TavScaleform::GetStringFromValue(name, args[0]);
    ScreenSettings::ButtonPressed(name);
}

void OnMenuClosed(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    ScreenSettings::MenuClosed();
}

} // namespace

ScreenSettings* ScreenSettings::s_instance = nullptr;

ScreenSettings::ScreenSettings() : SubScreen("Media/UI/Canvas/common/settings.swf")
{
}

ScreenSettings* ScreenSettings::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenSettings();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenSettings::Destroy()
{
    g_movie.Release();
    delete s_instance;
    s_instance = nullptr;
}

void ScreenSettings::SetServices(const Services& services)
{
    g_services = services;
}

void ScreenSettings::CreateMenu()
{
    g_movie.Invoke("CreateMenu");
}

Value ScreenSettings::GetData(platform::flashui::Movie* movie)
{
    if (!movie)
        return Value();
    Value data = screenkit::NewObject(movie);
    const int64_t id = g_services.profileId ? g_services.profileId() : -1;
    data.SetMember("sUserID", Value(Ask(g_services.profileSyncActive) && id != -1
                                        ? std::to_string(id)
                                        : Translated("TXT_NO_PROFILE_ID")));
    data.SetMember("sBuildVer", Value(BundleVersion()));
    char internal[160];
    std::snprintf(internal, sizeof internal, "Rev:%s - %s  %s", TavGetRevision(), __DATE__, __TIME__);
    data.SetMember("sInternalVer", Value(std::string(internal)));
    const ProfileOptions* options = Options();
    data.SetMember("sAudio", Value(options && options->sfx ? 1 : 0));
    data.SetMember("sMusic", Value(options && options->music ? 1 : 0));

    const bool facebook = Ask(g_services.facebookAvailable);
    data.SetMember("sFacebookSign", Value(facebook && Ask(g_services.facebookSessionOpen)));
    TavStringT currency;
    int32_t amount = 0;
    if (Offered(kActionFacebookSign, nullptr, &currency, &amount)) {
        data.SetMember("sFacebookSignReward", Value(amount));
        data.SetMember("sFacebookSignCurrency", Value(std::string(currency.CStr())));
    }
    const bool facebookReady = Ask(g_services.facebookReady);
    data.SetMember("sFacebookLike", Value(facebookReady && facebook && Ask(g_services.facebookPageLiked)));
    const char* page = g_services.facebookPageId ? g_services.facebookPageId() : "";
    if (facebookReady && Offered(kActionFacebookLike, page, &currency, &amount)) {
        data.SetMember("sFacebookLikeReward", Value(amount));
        data.SetMember("sFacebookLikeCurrency", Value(std::string(currency.CStr())));
    }
    const bool twitterReady = Ask(g_services.twitterReady);
    data.SetMember("sTwitterFollow", Value(twitterReady && Ask(g_services.twitterAvailable) &&
                                           Ask(g_services.twitterHasAccount) &&
                                           Ask(g_services.twitterAccountFollowed)));
    const char* account = g_services.twitterAccountName ? g_services.twitterAccountName() : "";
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
    data.SetMember("sTwitterShown", Value(Ask(g_services.twitterAvailable)));
    data.SetMember("sRateShown", Value(RateTheApp::GetRatingLink(nullptr)));
    data.SetMember("sShowPushNPermission",
                   Value(Ask(g_services.pushRegistered) ||
                         (g_services.pushRequestOnBoot ? g_services.pushRequestOnBoot() : true)));
    data.SetMember("sShowRestore", Value(Ask(g_services.hasRestorablePurchases)));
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
        if (Ask(g_services.checkFacebookSupported)) {
            if (Ask(g_services.facebookSessionOpen))
                Do(g_services.facebookLogout);
            else
                Do(g_services.facebookLogin);
        }
    } else if (is("facebook_like")) {
        if (Ask(g_services.checkFacebookSupported) && !Ask(g_services.facebookPageLiked))
            Do(g_services.facebookLikePage);
    } else if (is("twitter_follow")) {
        if (Ask(g_services.checkTwitterSupported) && !Ask(g_services.twitterAccountFollowed))
            Do(g_services.twitterFollow);
    } else if (is("gamecentre")) {
        Do(g_services.showGameCenter);
    } else if (is("invite_facebook")) {
        if (Ask(g_services.checkFacebookSupported))
            Do(g_services.inviteFacebookFriends);
    } else if (is("invite_twitter")) {
        Do(g_services.inviteTwitter);
    } else if (is("invite_email")) {
        Do(g_services.inviteEmail);
    } else if (is("suggestion")) {
        OpenWebPage(kSuggestionLink);
    } else if (is("bug")) {
        OpenWebPage(kBugLink);
    } else if (is("opt-out")) {
        if (options) {
            options->downloadwifi = !options->downloadwifi;
            if (g_services.setWifiOnly)
                g_services.setWifiOnly(options->downloadwifi);
        }
    } else if (is("rate")) {
        // Accepting directly: the rating link opens and the version is rated
        // (neither without a configured link).
        RateTheApp::MarkVersionRated();
    } else if (is("pushn_permission")) {
        Do(g_services.showPushPermission);
    } else if (is("legal")) {
        OpenWebPage(kLegalLink);
    } else if (is("restore")) {
        if (Ask(g_services.hasRestorablePurchases))
            Do(g_services.restorePurchases);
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
    g_movie.Set(TakeClip(event));
    static const char* const kNames[] = {"GetData", "ButtonPressed", "MenuClosed"};
    static const TavScaleformCallback kCallbacks[] = {OnGetData, OnButtonPressed, OnMenuClosed};
    screenkit::RegisterOnCodeObj(event, kNames, kCallbacks);
}

void ScreenSettings::OnShow()
{
    Do(g_services.endInteractions);
}

void ScreenSettings::OnHide()
{
    g_movie.Release();
}
