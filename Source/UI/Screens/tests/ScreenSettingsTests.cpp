// The settings menu on the shipped canvas with a recording movie: the
// options it flips in the profile, its data and the rebuild after each press.

#include "ScreenTestKit.h"

#include "ProfileOptions.h"
#include "RateTheApp.h"
#include "ScreenSettings.h"
#include "SocialData.h"
#include "UserProfile.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "TavDevice.h"
#include "TavDictionary.h"

namespace {

using namespace screentest;

std::vector<std::string> g_services;

class SettingsTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        g_services.clear();
        SetBundleVersion("1.0");
    }
    void TearDown() override
    {
        ScreenSettings::SetServices({});
        SocialData::SetMetadata(nullptr);
        ScreensTest::TearDown();
        TavDevice::Reset();
    }
    void SetBundleVersion(const char* version)
    {
        TavDeviceSettings settings = TavDevice::GetSettings();
        settings.bundleVersion = version;
        TavDevice::SetSettings(settings);
        TavDevice::InitDeviceProperties();
    }
    void OpenSettings()
    {
        Start();
        const Value args[] = {Value("settings"), Value("common/settings.gfx")};
        ASSERT_TRUE(Canvas().Invoke("_root.LoadSubScreen", args));
        Advance();
        ClearCalls();
    }
    void Press(const char* name)
    {
        const Value arg(name);
        Call("settings", "ButtonPressed", std::span<const Value>(&arg, 1));
    }
    // One member of the data, described.
    std::string Member(const char* name)
    {
        Value data = Call("settings", "GetData");
        Value member;
        return data.GetMember(name, &member) ? platform::flashui::testing::Describe(member) : "absent";
    }
    ProfileOptions& Options() { return *ProfileManager::GetProfile()->options; }
};

TEST_F(SettingsTest, SoundTwiceIsAsBeforeAndEveryPressRebuildsTheMenu)
{
    OpenSettings();
    const bool sfx = Options().sfx;
    const bool music = Options().music;
    Press("sfx");
    EXPECT_EQ(Options().sfx, !sfx);
    EXPECT_EQ(Member("sAudio"), Options().sfx ? "1(int)" : "0(int)");
    Press("sfx");
    EXPECT_EQ(Options().sfx, sfx);
    Press("music");
    EXPECT_EQ(Options().music, !music);
    EXPECT_EQ(Member("sMusic"), Options().music ? "1(int)" : "0(int)");
    // Nothing but the rebuild for these.
    Press("invite_google");
    Press("no_such_button");
    EXPECT_EQ(Options().sfx, sfx);
    EXPECT_EQ(Options().music, !music);
    EXPECT_EQ(Calls(), "settings.CreateMenu();settings.CreateMenu();settings.CreateMenu();settings.CreateMenu();"
                       "settings.CreateMenu();");
}

TEST_F(SettingsTest, TwitterNotReadyStillSendsAnEmptyRewardWhileAbsentFacebookOffersSendNothing)
{
    OpenSettings();
    const std::string data = Data("settings");
    EXPECT_NE(data.find("sTwitterFollowReward:0(int),sTwitterFollowCurrency:\"\""), std::string::npos) << data;
    EXPECT_EQ(data.find("sFacebookSignReward"), std::string::npos) << data;
    EXPECT_EQ(data.find("sFacebookLikeReward"), std::string::npos) << data;
    EXPECT_EQ(Member("sTwitterFollow"), "false");
    EXPECT_EQ(Member("sShowMetricsToggle"), "false");
    EXPECT_EQ(Member("sUserID"), "\"TXT_NO_PROFILE_ID\"");
}

TEST_F(SettingsTest, OffersFollowTheIncentivesAndWhatThePlayerDid)
{
    TavDictionary section;
    TavDictionaryEntry* list = section.AddArray(section.GetRoot(), "Incentives");
    for (const char* action : {"fb_connect", "fb_like", "tw_follow"}) {
        TavDictionaryEntry* e = section.AddObject(list, nullptr);
        section.AddStringUtf8(e, "action", action);
        section.AddStringUtf8(e, "type", "gems");
        section.AddInt(e, "amount", 5);
    }
    SocialData::SetMetadata(section.GetRoot());
    ScreenSettings::Services services;
    services.facebookReady = [] { return true; };
    services.facebookAvailable = [] { return true; };
    services.facebookPageId = [] { return "page0"; };
    services.twitterReady = [] { return true; };
    services.twitterAccountName = [] { return "acct0"; };
    services.profileSyncActive = [] { return true; };
    services.profileId = []() -> int64_t { return 4711; };
    ScreenSettings::SetServices(services);
    OpenSettings();
    // A new profile has never signed in to Facebook: the sign-in is offered.
    EXPECT_EQ(Member("sFacebookSignReward"), "5(int)");
    EXPECT_EQ(Member("sFacebookLikeReward"), "5(int)");
    EXPECT_EQ(Member("sFacebookLikeCurrency"), "\"gems\"");
    EXPECT_EQ(Member("sTwitterFollowReward"), "5(int)");
    EXPECT_EQ(Member("sUserID"), "\"4711\"");
    // Liked but not claimed: no longer offered.
    SocialData::Get()->OnFacebookLikeResult("page0", 1);
    EXPECT_EQ(Member("sFacebookLikeReward"), "absent");
    EXPECT_EQ(Member("sTwitterFollowReward"), "5(int)");
}

std::vector<std::string> g_opened;

TEST_F(SettingsTest, RatedHoldsForTheBundleVersionItWasGivenForAndNeedsARatingLink)
{
    g_opened.clear();
    RateTheAppHooks hooks;
    hooks.openURL = [](const char* url) {
        g_opened.emplace_back(url);
        return true;
    };
    RateTheApp::SetHooks(hooks);
    // No link configured: the entry is not offered, and a press rates nothing.
    OpenSettings();
    EXPECT_EQ(Member("sRateShown"), "false");
    Press("rate");
    EXPECT_EQ(Member("sRated"), "false");
    EXPECT_TRUE(g_opened.empty());

    TavDictionary base;
    base.AddStringUtf8(base.GetRoot(), RateTheApp::kRatingLinkKey, "https://example.invalid/rate");
    GameMetadata::SetSectionOverride(0, &base);
    EXPECT_EQ(Member("sRateShown"), "true");
    Press("rate");
    EXPECT_EQ(Member("sRated"), "true");
    EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.invalid/rate"}));
    SetBundleVersion("1.1");
    EXPECT_EQ(Member("sRated"), "false");
    GameMetadata::SetSectionOverride(0, nullptr);
    RateTheApp::SetHooks({});
}

TEST_F(SettingsTest, TheSocialEntriesAreOfferedOnlyWhileTheirServiceIsAvailable)
{
    OpenSettings();
    EXPECT_EQ(Member("sFacebookShown"), "false");
    EXPECT_EQ(Member("sTwitterShown"), "false");
    ScreenSettings::Services services;
    services.facebookAvailable = [] { return true; };
    services.twitterAvailable = [] { return true; };
    ScreenSettings::SetServices(services);
    EXPECT_EQ(Member("sFacebookShown"), "true");
    EXPECT_EQ(Member("sTwitterShown"), "true");
}

TEST_F(SettingsTest, TheButtonsReachTheirServicesOnlyWhenSupported)
{
    ScreenSettings::Services s;
    s.checkFacebookSupported = [] { return false; };
    s.checkTwitterSupported = [] { return true; };
    s.facebookLogin = [] { g_services.push_back("login"); };
    s.facebookLikePage = [] { g_services.push_back("like"); };
    s.inviteFacebookFriends = [] { g_services.push_back("inviteFb"); };
    s.twitterFollow = [] { g_services.push_back("follow"); };
    s.inviteTwitter = [] { g_services.push_back("inviteTw"); };
    s.inviteEmail = [] { g_services.push_back("inviteMail"); };
    s.showGameCenter = [] { g_services.push_back("gc"); };
    s.showPushPermission = [] { g_services.push_back("push"); };
    s.setWifiOnly = [](bool on) { g_services.push_back(on ? "wifi1" : "wifi0"); };
    s.openWebPage = [](const char* address) { g_services.push_back(address); };
    s.restorePurchases = [] { g_services.push_back("restore"); };
    s.hasRestorablePurchases = [] { return true; };
    ScreenSettings::SetServices(s);
    OpenSettings();
    for (const char* b : {"facebook_sign", "facebook_like", "invite_facebook", "twitter_follow", "invite_twitter",
                          "invite_email", "gamecentre", "pushn_permission", "opt-out", "opt-out", "suggestion", "bug",
                          "legal", "restore"})
        Press(b);
    EXPECT_EQ(g_services, (std::vector<std::string>{"follow", "inviteTw", "inviteMail", "gc", "push", "wifi1",
                                                     "wifi0", ScreenSettings::kSuggestionLink,
                                                     ScreenSettings::kBugLink, ScreenSettings::kLegalLink,
                                                     "restore"}));
}

int g_closed = 0;

TEST_F(SettingsTest, CreditsLoadTheirScreenAndClosingTheMenuTellsTheGame)
{
    OpenSettings();
    Press("credits");
    Advance();
    EXPECT_TRUE(Canvas().GetVariable("_root.scr_credits", nullptr));
    const GameEvents::Listener listeners[] = {
        {[](int32_t id, GameEventValue* const*, int32_t) { g_closed += id == 144 ? 1 : 0; }}};
    GameEvents::SetListeners(listeners);
    Call("settings", "MenuClosed");
    GameEvents::SetListeners({});
    EXPECT_EQ(g_closed, 1);
}

} // namespace
