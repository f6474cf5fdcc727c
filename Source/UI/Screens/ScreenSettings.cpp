/*
 * Feeds the settings menu and carries out its buttons. The movie builds itself from GetData,
 * reports a press by name to ButtonPressed, and is then told to build its menu again, so a new
 * state becomes visible by being read afresh rather than by being pushed. Switches live in the
 * current profile's options, while social, store and device actions go through Services. Either
 * may be missing, and the helpers below turn that into "no" or into doing nothing.
 */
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

constexpr int32_t kEventSettingsClosed = 144;
constexpr int32_t kActionFacebookSign = 0;
constexpr int32_t kActionFacebookLike = 1;
constexpr int32_t kActionTwitterFollow = 2;

using Services = ScreenSettings::Services;

// The two overloads differ in the constness of the member pointer, so the compiler picks by the
// method named at the call. Without services both answer false, which is why chains such as a
// supported check followed by a negated query stop at the first part.
bool Ask(const Services* services, bool (Services::*query)() const)
{
    return services && (services->*query)();
}

// The supported checks may show a popup.
bool Ask(Services* services, bool (Services::*check)())
{
    return services && (services->*check)();
}

void Do(Services* services, void (Services::*action)())
{
    if (services)
        (services->*action)();
}

// Looked up at each use and not kept, so the menu follows whichever profile is current; Options
// and SocialRecord pass a missing profile on as null.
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
    // Both queries have to say no. By then GetIncentive may have filled the outputs, so a false
    // result does not mean that currency and amount are untouched; callers use them only after
    // true or reset them.
    return !social->CanClaimReward(action, target) && !social->IsRewardClaimedForAction(action, target);
}

std::string Translated(const char* key)
{
    const TavTranslator::Entry* entry = TavTranslator::FindEntry(key);
    // An unknown key is returned as it is, so the menu shows the key instead of a blank.
    if (!entry)
        return key;
    TavStringT text;
    TavTranslator::TranslateEntry(*entry, text, nullptr);
    return text.CStr();
}

void OpenWebPage(Services* services, const char* address)
{
    // The web view itself is the shell's; here the address is what matters.
    TavDebug::Printf("ScreenSettings: web page %s\n", address);
    if (services)
        services->OpenWebPage(address);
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

ScreenSettings::ScreenSettings(Services* services)
    : SubScreen("Media/UI/Canvas/common/settings.swf"), m_services(services)
{
}

void ScreenSettings::CreateMenu()
{
    m_movie.Invoke("CreateMenu");
}

Value ScreenSettings::GetData(platform::flashui::Movie* movie) const
{
    if (!movie)
        return Value();
    Value data = screenkit::NewObject(movie);
    const int64_t id = m_services ? m_services->ProfileId() : -1;
    // The number is shown only when sync is active and an id is assigned: id 42 with sync gives
    // "42", while -1 or inactive sync gives the translated placeholder.
    data.SetMember("sUserID", Value(Ask(m_services, &Services::ProfileSyncActive) && id != -1
                                        ? std::to_string(id)
                                        : Translated("TXT_NO_PROFILE_ID")));
    data.SetMember("sBuildVer", Value(BundleVersion()));
    char internal[160];
    // snprintf cuts the text at 159 characters plus the terminator, so a long revision cannot
    // overrun the buffer. The date and time are those of compiling this file.
    std::snprintf(internal, sizeof internal, "Rev:%s - %s  %s", TavGetRevision(), __DATE__, __TIME__);
    data.SetMember("sInternalVer", Value(std::string(internal)));
    const ProfileOptions* options = Options();
    // Sound and music go out as the numbers 1 and 0, unlike the boolean members further down;
    // without options both read as off.
    data.SetMember("sAudio", Value(options && options->sfx ? 1 : 0));
    data.SetMember("sMusic", Value(options && options->music ? 1 : 0));

    const bool facebook = Ask(m_services, &Services::FacebookAvailable);
    data.SetMember("sFacebookSign", Value(facebook && Ask(m_services, &Services::FacebookSessionOpen)));
    TavStringT currency;
    int32_t amount = 0;
    // The two reward members are added only when there is an offer, so for Facebook their absence
    // tells the movie that there is none.
    if (Offered(kActionFacebookSign, nullptr, &currency, &amount)) {
        data.SetMember("sFacebookSignReward", Value(amount));
        data.SetMember("sFacebookSignCurrency", Value(std::string(currency.CStr())));
    }
    const bool facebookReady = Ask(m_services, &Services::FacebookReady);
    data.SetMember("sFacebookLike", Value(facebookReady && facebook && Ask(m_services, &Services::FacebookPageLiked)));
    const char* page = m_services ? m_services->FacebookPageId() : "";
    // The ready test comes first, so no incentive is looked up while the service is not ready.
    if (facebookReady && Offered(kActionFacebookLike, page, &currency, &amount)) {
        data.SetMember("sFacebookLikeReward", Value(amount));
        data.SetMember("sFacebookLikeCurrency", Value(std::string(currency.CStr())));
    }
    const bool twitterReady = Ask(m_services, &Services::TwitterReady);
    data.SetMember("sTwitterFollow", Value(twitterReady && Ask(m_services, &Services::TwitterAvailable) &&
                                           Ask(m_services, &Services::TwitterHasAccount) &&
                                           Ask(m_services, &Services::TwitterAccountFollowed)));
    const char* account = m_services ? m_services->TwitterAccountName() : "";
    // Unlike Facebook's, the Twitter reward members are always sent. Both variables may still hold
    // the Facebook offer, so they are cleared here, and again below because a refused offer can
    // have filled them. No offer therefore arrives as amount 0 with a cleared currency.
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
    // Rated means this very version: a profile that rated 1.2 shows as unrated once the bundle
    // reports 1.3. The empty test keeps a profile that never rated from matching.
    data.SetMember("sRated", Value(profile && !profile->rateTheApp.lastVersionRated.IsEmpty() &&
                                   BundleVersion() == profile->rateTheApp.lastVersionRated.CStr()));
    // Entries whose feature this build lacks are left out of the menu rather
    // than offered and then doing nothing: the social services when they are
    // off, rating when no rating link is configured.
    data.SetMember("sFacebookShown", Value(facebook));
    data.SetMember("sTwitterShown", Value(Ask(m_services, &Services::TwitterAvailable)));
    data.SetMember("sRateShown", Value(RateTheApp::GetRatingLink(nullptr)));
    // Without services this one entry reads as true, whereas those asked through Ask fall back to
    // false.
    data.SetMember("sShowPushNPermission",
                   Value(Ask(m_services, &Services::PushRegistered) ||
                         (m_services ? m_services->PushRequestOnBoot() : true)));
    data.SetMember("sShowRestore", Value(Ask(m_services, &Services::HasRestorablePurchases)));
    return data;
}

// Runs the action whose name matches exactly, including case. An unknown name changes nothing but
// still rebuilds the menu.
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
        // The supported check runs before the session is looked at because it may tell the player
        // why nothing happens. One button serves both ways: an open session is logged out, a
        // closed one logged in.
        if (Ask(m_services, &Services::CheckFacebookSupported)) {
            if (Ask(m_services, &Services::FacebookSessionOpen))
                Do(m_services, &Services::FacebookLogout);
            else
                Do(m_services, &Services::FacebookLogin);
        }
    } else if (is("facebook_like")) {
        // The check stands first in the condition, so its popup can appear even when the page is
        // liked already; a liked page is then not liked again.
        if (Ask(m_services, &Services::CheckFacebookSupported) && !Ask(m_services, &Services::FacebookPageLiked))
            Do(m_services, &Services::FacebookLikePage);
    } else if (is("twitter_follow")) {
        if (Ask(m_services, &Services::CheckTwitterSupported) && !Ask(m_services, &Services::TwitterAccountFollowed))
            Do(m_services, &Services::TwitterFollow);
    } else if (is("gamecentre")) {
        Do(m_services, &Services::ShowGameCenter);
    } else if (is("invite_facebook")) {
        if (Ask(m_services, &Services::CheckFacebookSupported))
            Do(m_services, &Services::InviteFacebookFriends);
    } else if (is("invite_twitter")) {
        Do(m_services, &Services::InviteTwitter);
    } else if (is("invite_email")) {
        Do(m_services, &Services::InviteEmail);
    } else if (is("suggestion")) {
        OpenWebPage(m_services, kSuggestionLink);
    } else if (is("bug")) {
        OpenWebPage(m_services, kBugLink);
    } else if (is("opt-out")) {
        if (options) {
            // Flipped before it is passed on, so the services receive the new value: from false,
            // the profile holds true and SetWifiOnly gets true. Without a profile neither happens.
            options->downloadwifi = !options->downloadwifi;
            if (m_services)
                m_services->SetWifiOnly(options->downloadwifi);
        }
    } else if (is("rate")) {
        // Accepting directly: the rating link opens and the version is rated
        // (neither without a configured link).
        RateTheApp::MarkVersionRated();
    } else if (is("pushn_permission")) {
        Do(m_services, &Services::ShowPushPermission);
    } else if (is("legal")) {
        OpenWebPage(m_services, kLegalLink);
    } else if (is("restore")) {
        // Asked again at the press, since the menu was built from an earlier answer to the same
        // question.
        if (Ask(m_services, &Services::HasRestorablePurchases))
            Do(m_services, &Services::RestorePurchases);
    }
    // A changed setting is kept at once, not at the next timed save.
    if (is("sfx") || is("music") || is("opt-out") || is("rate"))
        ProfileSync::RequestSave();
    // Runs after every press and comes last, so the GetData that a rebuild leads to reads the
    // options already changed.
    CreateMenu();
}

void ScreenSettings::MenuClosed()
{
    // The event carries no arguments; listeners that need a setting read it from the profile.
    GameEvents::Broadcast(kEventSettingsClosed, nullptr, 0);
}

void ScreenSettings::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie.Set(TakeClip(event));
    // Keep both lists in the same order, since a name is meant to reach the callback at its own
    // position.
    static const char* const kNames[] = {"GetData", "ButtonPressed", "MenuClosed"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnGetData>, screenkit::Bound<OnButtonPressed>, screenkit::Bound<OnMenuClosed>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenSettings::OnShow()
{
    Do(m_services, &Services::EndInteractions);
}

void ScreenSettings::OnHide()
{
    // Drops the clip taken in OnMovieLoaded, so the hidden menu no longer holds on to the movie's
    // object.
    m_movie.Release();
}
