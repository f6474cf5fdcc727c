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

// Requests in the order the menu made them. The list outlives a test, so SetUp empties it.
std::vector<std::string> g_services;

// The services as a test sets them: each answer a field (by default what a
// device without the services answers), each request logged in g_services.
class FakeServices final : public ScreenSettings::Services {
public:
    // Answers are read from the fields at the moment of the call, so a test may change a service
    // while the menu is open and see it in the next data.
    bool ProfileSyncActive() const override { return profileSyncActive; }
    int64_t ProfileId() const override { return profileId; }
    bool FacebookAvailable() const override { return facebookAvailable; }
    bool FacebookSessionOpen() const override { return false; }
    bool FacebookReady() const override { return facebookReady; }
    const char* FacebookPageId() const override { return facebookPageId; }
    bool FacebookPageLiked() const override { return false; }
    // Support is a separate question from availability: this answer decides whether a press
    // reaches Facebook, while FacebookAvailable decides whether the entry is shown.
    bool CheckFacebookSupported() override { return facebookSupported; }
    void FacebookLogin() override { g_services.push_back("login"); }
    void FacebookLogout() override { g_services.push_back("logout"); }
    void FacebookLikePage() override { g_services.push_back("like"); }
    void InviteFacebookFriends() override { g_services.push_back("inviteFb"); }
    bool TwitterReady() const override { return twitterReady; }
    bool TwitterAvailable() const override { return twitterAvailable; }
    bool TwitterHasAccount() const override { return false; }
    const char* TwitterAccountName() const override { return twitterAccountName; }
    bool TwitterAccountFollowed() const override { return false; }
    bool CheckTwitterSupported() override { return twitterSupported; }
    void TwitterFollow() override { g_services.push_back("follow"); }
    void InviteTwitter() override { g_services.push_back("inviteTw"); }
    void InviteEmail() override { g_services.push_back("inviteMail"); }
    void ShowGameCenter() override { g_services.push_back("gc"); }
    void SetWifiOnly(bool on) override { g_services.push_back(on ? "wifi1" : "wifi0"); }
    void ShowPushPermission() override { g_services.push_back("push"); }
    bool PushRegistered() const override { return false; }
    bool PushRequestOnBoot() const override { return true; }
    void EndInteractions() override {}
    // Logs the address itself, so a test can compare it with the link constants of ScreenSettings.
    void OpenWebPage(const char* address) override { g_services.push_back(address); }
    void RestorePurchases() override { g_services.push_back("restore"); }
    bool HasRestorablePurchases() const override { return hasRestorablePurchases; }

    bool profileSyncActive = false;
    // With -1 the menu shows the text TXT_NO_PROFILE_ID in place of a number.
    int64_t profileId = -1;
    bool facebookAvailable = false;
    bool facebookReady = false;
    const char* facebookPageId = "";
    bool facebookSupported = false;
    bool twitterReady = false;
    bool twitterAvailable = false;
    const char* twitterAccountName = "";
    bool twitterSupported = false;
    bool hasRestorablePurchases = false;
};

// Opens the menu as a sub screen, presses its buttons by name and reads single members of its
// data. Presses change the profile or go to the fake services, and the movie's calls are recorded.
class SettingsTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        g_services.clear();
        ScreenServices().settings = &m_services;
        SetBundleVersion("1.0");
    }
    void TearDown() override
    {
        // Incentives set by a test come from a dictionary on its stack, so they are withdrawn
        // before the next test can read them.
        SocialData::SetMetadata(nullptr);
        ScreensTest::TearDown();
        // Undoes the bundle version that SetBundleVersion put into the shared device settings.
        TavDevice::Reset();
    }
    void SetBundleVersion(const char* version)
    {
        // Works on a copy of the current settings, so only the version changes; the properties are
        // then set up again from the new settings.
        TavDeviceSettings settings = TavDevice::GetSettings();
        settings.bundleVersion = version;
        TavDevice::SetSettings(settings);
        TavDevice::InitDeviceProperties();
    }
    void OpenSettings()
    {
        Start();
        const Value args[] = {Value("settings"), Value("common/settings.gfx")};
        // A failed ASSERT leaves only this helper, not the test that called it, so later checks
        // would still run against a missing menu.
        ASSERT_TRUE(Canvas().Invoke("_root.LoadSubScreen", args));
        Advance();
        // Forgets the calls made while loading, so that Calls holds only what the presses cause.
        ClearCalls();
    }
    void Press(const char* name)
    {
        // No frame is needed here, unlike with the popups: the option and the rebuild take effect
        // within the call.
        const Value arg(name);
        Call("settings", "ButtonPressed", std::span<const Value>(&arg, 1));
    }
    // One member of the data, described.
    std::string Member(const char* name)
    {
        // Asks for the data anew each time, so the answer reflects the present state and not that
        // of the last rebuild. "absent" means the member was not sent at all, which differs from a
        // false or empty one.
        Value data = Call("settings", "GetData");
        Value member;
        return data.GetMember(name, &member) ? platform::flashui::testing::Describe(member) : "absent";
    }
    ProfileOptions& Options() { return *ProfileManager::GetProfile()->options; }
    FakeServices m_services;
};

TEST_F(SettingsTest, SoundTwiceIsAsBeforeAndEveryPressRebuildsTheMenu)
{
    OpenSettings();
    // The starting values are read, not assumed, so the test holds whatever a new profile's
    // defaults are.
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
    // Five presses, five rebuilds: sfx twice, music, and two names that change no option. Asking
    // for the data in between adds none.
    EXPECT_EQ(Calls(), "settings.CreateMenu();settings.CreateMenu();settings.CreateMenu();settings.CreateMenu();"
                       "settings.CreateMenu();");
}

TEST_F(SettingsTest, TwitterNotReadyStillSendsAnEmptyRewardWhileAbsentFacebookOffersSendNothing)
{
    OpenSettings();
    const std::string data = Data("settings");
    // The Twitter members are there with 0 and an empty currency, whereas the Facebook rewards are
    // missing as members. A movie that tells the two apart depends on this.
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
    // One entry for each offer the menu can make, all worth 5 gems, so each reward below can be
    // traced to its action.
    for (const char* action : {"fb_connect", "fb_like", "tw_follow"}) {
        TavDictionaryEntry* e = section.AddObject(list, nullptr);
        section.AddStringUtf8(e, "action", action);
        section.AddStringUtf8(e, "type", "gems");
        section.AddInt(e, "amount", 5);
    }
    // The dictionary has to stay alive while the menu is asked for its data, which is why it is
    // local to the whole test.
    SocialData::SetMetadata(section.GetRoot());
    FakeServices& services = m_services;
    services.facebookReady = true;
    services.facebookAvailable = true;
    services.facebookPageId = "page0";
    services.twitterReady = true;
    services.twitterAccountName = "acct0";
    services.profileSyncActive = true;
    services.profileId = 4711;
    OpenSettings();
    // A new profile has never signed in to Facebook: the sign-in is offered.
    EXPECT_EQ(Member("sFacebookSignReward"), "5(int)");
    EXPECT_EQ(Member("sFacebookLikeReward"), "5(int)");
    EXPECT_EQ(Member("sFacebookLikeCurrency"), "\"gems\"");
    EXPECT_EQ(Member("sTwitterFollowReward"), "5(int)");
    EXPECT_EQ(Member("sUserID"), "\"4711\"");
    // Liked but not claimed: no longer offered.
    ProfileManager::GetProfile()->social->OnFacebookLikeResult("page0", 1);
    EXPECT_EQ(Member("sFacebookLikeReward"), "absent");
    EXPECT_EQ(Member("sTwitterFollowReward"), "5(int)");
}

std::vector<std::string> g_opened;

// The device's version, and the links opened noted.
class OpenedLinks final : public RateTheAppGame {
public:
    // Reports success, so a link that is noted here counts as opened.
    bool OpenURL(const char* url) override
    {
        g_opened.emplace_back(url);
        return true;
    }
};

TEST_F(SettingsTest, RatedHoldsForTheBundleVersionItWasGivenForAndNeedsARatingLink)
{
    g_opened.clear();
    OpenedLinks links;
    RateTheApp::SetGame(&links);
    // No link configured: the entry is not offered, and a press rates nothing.
    OpenSettings();
    EXPECT_EQ(Member("sRateShown"), "false");
    // Without a link the press must not mark the app as rated, or the player would lose the entry
    // before ever reaching a rating page.
    Press("rate");
    EXPECT_EQ(Member("sRated"), "false");
    EXPECT_TRUE(g_opened.empty());

    TavDictionary base;
    base.AddStringUtf8(base.GetRoot(), RateTheApp::kRatingLinkKey, "https://example.invalid/rate");
    // The override takes effect in the open menu without a reload, since the data is built on each
    // request.
    GameMetadata::SetSectionOverride(0, &base);
    EXPECT_EQ(Member("sRateShown"), "true");
    Press("rate");
    EXPECT_EQ(Member("sRated"), "true");
    EXPECT_EQ(g_opened, (std::vector<std::string>{"https://example.invalid/rate"}));
    // The rating was given for 1.0, so changing the version to 1.1 is enough to make the menu show
    // it as not given.
    SetBundleVersion("1.1");
    EXPECT_EQ(Member("sRated"), "false");
    // Both point at objects local to this test, so they are withdrawn before those go out of
    // scope.
    GameMetadata::SetSectionOverride(0, nullptr);
    RateTheApp::SetGame(nullptr);
}

TEST_F(SettingsTest, TheSocialEntriesAreOfferedOnlyWhileTheirServiceIsAvailable)
{
    OpenSettings();
    EXPECT_EQ(Member("sFacebookShown"), "false");
    EXPECT_EQ(Member("sTwitterShown"), "false");
    FakeServices& services = m_services;
    // Changed while the menu is open: the entries follow at the next request for data.
    services.facebookAvailable = true;
    services.twitterAvailable = true;
    EXPECT_EQ(Member("sFacebookShown"), "true");
    EXPECT_EQ(Member("sTwitterShown"), "true");
}

TEST_F(SettingsTest, TheButtonsReachTheirServicesOnlyWhenSupported)
{
    FakeServices& s = m_services;
    s.facebookSupported = false;
    s.twitterSupported = true;
    s.hasRestorablePurchases = true;
    OpenSettings();
    // Fourteen presses leave eleven requests. The three Facebook buttons stop at the missing
    // support, while the others are logged in the order pressed. "opt-out" comes twice because it
    // toggles: first on (wifi1), then off (wifi0).
    for (const char* b : {"facebook_sign", "facebook_like", "invite_facebook", "twitter_follow", "invite_twitter",
                          "invite_email", "gamecentre", "pushn_permission", "opt-out", "opt-out", "suggestion", "bug",
                          "legal", "restore"})
        Press(b);
    EXPECT_EQ(g_services, (std::vector<std::string>{"follow", "inviteTw", "inviteMail", "gc", "push", "wifi1",
                                                     "wifi0", ScreenSettings::kSuggestionLink,
                                                     ScreenSettings::kBugLink, ScreenSettings::kLegalLink,
                                                     "restore"}));
}

// Counted in a global, as the listener is a lambda without captures.
int g_closed = 0;

TEST_F(SettingsTest, CreditsLoadTheirScreenAndClosingTheMenuTellsTheGame)
{
    OpenSettings();
    Press("credits");
    Advance();
    EXPECT_TRUE(Canvas().GetVariable("_root.scr_credits", nullptr));
    // Counts event 144 alone, so other events posted by the closing do not disturb the result.
    const GameEvents::Listener listeners[] = {
        {[](int32_t id, GameEventValue* const*, int32_t) { g_closed += id == 144 ? 1 : 0; }}};
    GameEvents::SetListeners(listeners);
    Call("settings", "MenuClosed");
    // Taken off at once, so that events of later tests do not reach this counter.
    GameEvents::SetListeners({});
    EXPECT_EQ(g_closed, 1);
}

} // namespace
