#include "ProfileFixture.h"

#include "SocialData.h"
#include "UserProfile.h"

#include "StandInLog.h"
#include "StandInRecord.h"

#include "GameEvents.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using profiletest::ProfileFixture;

// The trusted clock the record reads: a server time or none (-1), and the
// fallback.
int64_t g_serverTime = -1;
int64_t g_fallbackTime = 0;

int32_t FakeServerTime(int64_t* out)
{
    // Without a server time the output stays untouched and 0 is returned, which is what sends the
    // record to the fallback or to an unknown answer.
    if (g_serverTime < 0)
        return 0;
    *out = g_serverTime;
    return 1;
}

int64_t FakeTime()
{
    return g_fallbackTime;
}

// Global because a listener is a plain function without a place for state. The fixture does not
// empty it, so a test that reads it clears it first.
std::vector<int32_t> g_events;
void RecordEvent(int32_t id, GameEventValue* const*, int32_t)
{
    g_events.push_back(id);
}
const GameEvents::Listener kRecorder[] = {{RecordEvent, nullptr, false}};

// Builds a time from a UTC calendar date. std::tm counts years from 1900 and months from 0, so
// March 2027 is stored as 127 and 2. timegm ignores the local time zone, unlike mktime, and the
// time zone test below depends on that.
int64_t Utc(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return static_cast<int64_t>(timegm(&t));
}

class SocialDataTest : public ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        g_serverTime = -1;
        g_fallbackTime = 0;
        // Installed before any load, because a load may take the current time as a default.
        SocialData::SetTrustedClock({FakeServerTime, FakeTime});
        SocialData::SetMetadata(nullptr);
    }
    void TearDown() override
    {
        // The fake clock must not stay behind for tests outside this fixture, so the record gets
        // an empty one.
        SocialData::SetTrustedClock({});
        SocialData::SetMetadata(nullptr);
        ProfileFixture::TearDown();
    }
    SocialData& Social() { return *Profile().social; }
    // The Social section from JSON text.
    static void ApplySection(const char* json)
    {
        TavDictionary section(nullptr, kTavDictionaryObject);
        // A failed ASSERT leaves only this helper, not the calling test, so a typing error in the
        // JSON shows up here first and in later checks as well.
        ASSERT_TRUE(section.LoadFromString(json, std::strlen(json), section.GetRoot()));
        // The dictionary ends with this call, yet the tests go on asking for its values
        // afterwards.
        SocialData::SetMetadata(section.GetRoot());
    }
    void LoadSocial(const char* json)
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(document.LoadFromString(json, std::strlen(json), document.GetRoot()));
        Social().LoadSocialData(document.GetRoot(), false);
    }
    // Saves into a fresh document, so the text holds only what the social record writes. The
    // result is copied into a std::string before the local text goes away.
    std::string SaveSocial()
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        Social().SaveSocialData(document.GetRoot());
        TavStringT text;
        document.WriteToString(&text, document.GetRoot(), 1);
        return text.CStr();
    }
};

TEST_F(SocialDataTest, ALoadWithoutAnyKeyTakesTheDefaultsAndTheLoadTime)
{
    // The game clock and the fallback get the same value, so 5000 is expected as the load time
    // whichever of them is read.
    standins::GetAnswers().gameTime = 5000;
    g_fallbackTime = 5000;
    LoadSocial("{}");
    EXPECT_FALSE(Social().IsFbConnected()) << "never connected: the connect reward is not claimable";
    EXPECT_TRUE(Social().GetClaimedRewards().empty());
    EXPECT_EQ(Social().GetInvitesOnLastDay(), 100);
    EXPECT_EQ(Social().GetLastInviteTime(), 5000);
    EXPECT_EQ(Social().GetModeSwitchTime(), 5000);
    EXPECT_EQ(Social().GetBeltFbLoginSeen(), -5);
    EXPECT_EQ(Social().GetStoredRepairMode(), 0);
    EXPECT_EQ(standins::Count("SocialNetworkingManager::OnSocialDataLoaded"), 1u);

    // Stored keys: non-positive times keep the reset values, floats truncate.
    LoadSocial(R"({"social_last_invite":2.9,"social_last_invite_time":-4,"repair_mode_switch_time":0,)"
               R"("repair_last_video_time":77.5,"fb_connected":true,"social_following":["a",3]})");
    EXPECT_EQ(Social().GetInvitesOnLastDay(), 2);
    // The stored -4 is refused and the time is 0, not the 5000 an empty document gave above. The
    // switch time, refused for its 0, does become the load time.
    EXPECT_EQ(Social().GetLastInviteTime(), 0);
    EXPECT_EQ(Social().GetModeSwitchTime(), 5000);
    EXPECT_EQ(Social().GetLastVideoTime(), 77);
    EXPECT_TRUE(Social().IsFbConnected());
    // The number 3 is no string, but it still takes up a place: two stored elements give two
    // names.
    EXPECT_EQ(Social().GetFollowing(), (std::vector<std::string>{"a", ""}));

    // A time no 64-bit count holds is refused like a missing key, not cast.
    LoadSocial(R"({"repair_last_video_time":3.4e38,"repair_mode_switch_time":-1e30})");
    // The largest signed 64-bit count is about 9.2e18, and casting a float beyond it is undefined
    // in C++. The 77 from the load before is gone too, so each load starts from the reset values.
    EXPECT_EQ(Social().GetLastVideoTime(), 0);
    EXPECT_EQ(Social().GetModeSwitchTime(), 5000);
}

TEST_F(SocialDataTest, FollowsAndLikesKeepTheirHistory)
{
    // Claims need a matching incentive; without this section CanClaimReward would be false
    // whatever was followed.
    ApplySection(R"({"Incentives":[{"action":"tw_follow","amount":10}]})");
    g_events.clear();
    GameEvents::SetListeners(kRecorder);
    Social().OnTwitterFollowResult("tumbo", 1);
    EXPECT_TRUE(Social().HasFollowed("tumbo"));
    Social().OnTwitterFollowResult("tumbo", 0);
    EXPECT_FALSE(Social().HasFollowed("tumbo"));
    // Two lists are kept: the accounts followed now and those followed at some time. Unfollowing
    // empties the first and leaves the second, and the reward depends on the second.
    EXPECT_EQ(Social().GetFollowed(), std::vector<std::string>{"tumbo"});
    EXPECT_TRUE(Social().CanClaimReward(kSocialTwFollow, "tumbo"));
    Social().OnTwitterFollowResult("tumbo", 1);
    // Following again puts the name back into the current list and adds no second entry to the
    // history.
    EXPECT_EQ(Social().GetFollowing(), std::vector<std::string>{"tumbo"});
    EXPECT_EQ(Social().GetFollowed(), std::vector<std::string>{"tumbo"});
    // Only the first follow ever posts 134.
    EXPECT_EQ(g_events, std::vector<int32_t>{134});
    Social().SetRewardClaimedForAction(kSocialTwFollow, "tumbo");
    // Claiming is repeatable without effect: the second call finds the pair of action and
    // parameter and adds nothing.
    Social().SetRewardClaimedForAction(kSocialTwFollow, "tumbo");
    EXPECT_EQ(Social().GetClaimedRewards().size(), 1u);
    EXPECT_FALSE(Social().CanClaimReward(kSocialTwFollow, "tumbo"));

    Social().OnFacebookLikeResult("page", 1);
    Social().OnFacebookLikeResult("page", 0);
    EXPECT_FALSE(Social().HasLiked("page"));
    EXPECT_EQ(Social().GetLiked(), std::vector<std::string>{"page"});
    Social().OnFacebookLikeResult("page", 1);
    // Likes work the same way with event 131: like, unlike and like again post it once, because
    // the history already holds the page.
    EXPECT_EQ(g_events, (std::vector<int32_t>{134, 131}));
    // Takes the recorder out again so that events of later tests do not reach it.
    GameEvents::SetListeners({});
}

TEST_F(SocialDataTest, IncentivesDecideWhatCanBeClaimed)
{
    // No incentive: nothing to claim.
    EXPECT_TRUE(Social().IsRewardClaimedForAction(kSocialFbLike, "page"));
    // The like is on record, yet nothing can be claimed: without an incentive the reward is
    // reported as already claimed.
    Social().OnFacebookLikeResult("page", 1);
    EXPECT_FALSE(Social().CanClaimReward(kSocialFbLike, "page"));
    EXPECT_FALSE(Social().CanClaimReward(kSocialFbConnect, nullptr));

    // Five entries, of which three count: the one with an unknown action and the one with no
    // action are dropped. The second fb_like is kept in the list, but a lookup returns the first,
    // so the amount is 7 and not 9.
    ApplySection(R"({"Incentives":[{"action":"fb_like","type":"Gems","amount":7},)"
                 R"({"action":"fb_like","type":"gems","amount":9},{"action":"unknown"},{"type":"gems"},)"
                 R"({"action":"fb_connect","type":"gems"}],"Tw invite limit":4,"Repair Mode Duration":60})");
    ASSERT_EQ(SocialData::GetIncentives().size(), 3u);
    TavStringT currency;
    int32_t amount = 0;
    ASSERT_TRUE(SocialData::GetIncentive(kSocialFbLike, &currency, &amount));
    EXPECT_STREQ(currency.CStr(), "coins"); // "Gems" is not "gems"
    EXPECT_EQ(amount, 7);
    ASSERT_TRUE(SocialData::GetIncentive(kSocialFbConnect, &currency, &amount));
    EXPECT_STREQ(currency.CStr(), "gems");
    // The fb_connect entry names no amount, and 1 is used.
    EXPECT_EQ(amount, 1);
    // A value no incentive would give, to show that a failed lookup leaves the caller's variable
    // alone.
    amount = -3;
    EXPECT_FALSE(SocialData::GetIncentive(kSocialTwFollow, &currency, &amount));
    EXPECT_EQ(amount, -3);
    EXPECT_EQ(SocialData::GetInvitesPerDay(), 4);
    // The section has no key for the videos, so the default of 3 stays while the two limits it
    // does name are replaced.
    EXPECT_EQ(SocialData::GetVideosPerDay(), 3);
    EXPECT_EQ(SocialData::GetModeDuration(), 60);
    EXPECT_TRUE(Social().CanClaimReward(kSocialFbLike, "page"));
    // The connect reward waits for a completed login.
    EXPECT_FALSE(Social().CanClaimReward(kSocialFbConnect, nullptr));
    Social().OnFacebookConnected();
    EXPECT_TRUE(Social().CanClaimReward(kSocialFbConnect, nullptr));
    Social().SetRewardClaimedForAction(kSocialFbConnect, nullptr);
    EXPECT_TRUE(Social().IsRewardClaimedForAction(kSocialFbConnect, ""));
}

TEST_F(SocialDataTest, SaveWritesEveryKeyAndReadsBack)
{
    LoadSocial("{}");
    // The story list is written only when it has entries; the second save below contains it.
    EXPECT_EQ(SaveSocial().find("published_open_graph_stories"), std::string::npos);
    ApplySection(R"({"Incentives":[{"action":"fb_like"}]})");
    Social().OnFacebookLikeResult("page", 1);
    Social().SetRewardClaimedForAction(kSocialFbLike, "page");
    // The result tells whether the list changed: true for a new story, false for one already
    // marked. Unmarking answers in the same way, and only story 8 is left for the save.
    EXPECT_TRUE(Social().MarkStoryPublished(7));
    EXPECT_FALSE(Social().MarkStoryPublished(7));
    EXPECT_TRUE(Social().MarkStoryPublished(8));
    EXPECT_TRUE(Social().UnmarkStoryPublished(7));
    EXPECT_FALSE(Social().UnmarkStoryPublished(7));
    Social().SetXpToShare(4);
    Social().SetFbPermPending(true);
    Social().SetFbLoginLocation(2);
    const std::string text = SaveSocial();
    EXPECT_NE(text.find(R"("social_claimed_rewards":[{"action":1,"param":"page"}],"published_open_graph_stories":[8],)"
                        R"("repair_mode":0)"),
              std::string::npos)
        << text;
    // rfind with position 0 can match only at the start of the text, so this checks how the
    // document begins, not merely that the keys occur.
    EXPECT_EQ(text.rfind(R"({"fb_connected":false,"social_following":[],"social_followed":[],"social_likes":["page"])", 0),
              0u)
        << text;
    LoadSocial(text.c_str());
    // Comparing whole texts also covers the fields that are not looked up by name above, such as
    // the XP to share: one lost in either direction would change the second save.
    EXPECT_EQ(SaveSocial(), text);
}

TEST_F(SocialDataTest, TheBeltOfferStopsAfterTheThirdRefusalUntilAFacebookLogin)
{
    LoadSocial("{}");
    standins::GetAnswers().playSessions = 0;
    // A fresh record counts the offer as last seen at session -5, so at session 0 the five
    // sessions between offers have already passed.
    EXPECT_TRUE(Social().ShouldOfferBeltFacebookLogin()); // the first time without waiting
    Social().SetBeltFacebookLoginSeen();
    standins::GetAnswers().playSessions = 4;
    // Seen at session 0, the offer waits for five more: 4 is too early and 5 is enough.
    EXPECT_FALSE(Social().ShouldOfferBeltFacebookLogin());
    standins::GetAnswers().playSessions = 5;
    EXPECT_TRUE(Social().ShouldOfferBeltFacebookLogin());
    for (int i = 0; i < 3; ++i)
        Social().AddBeltFacebookLoginRefusal();
    // Fifty sessions are far beyond the wait of five, so the three refusals alone hold the offer
    // back. A login lifts that block.
    standins::GetAnswers().playSessions = 50;
    EXPECT_FALSE(Social().ShouldOfferBeltFacebookLogin());
    Social().OnFacebookConnected();
    EXPECT_TRUE(Social().ShouldOfferBeltFacebookLogin());
}

TEST_F(SocialDataTest, TweetsCountPerUtcDayOfTheServerTime)
{
    standins::GetAnswers().twitterAvailable = true;
    // The invite time 1 is a moment in 1970. It is positive, so it is kept, and any server time
    // used below falls on a later day.
    LoadSocial(R"({"social_last_invite":0,"social_last_invite_time":1})");
    // No server time: the count cannot be known.
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), -1);
    EXPECT_FALSE(Social().IsNewInviteDay());

    g_serverTime = Utc(2027, 3, 10, 23, 59);
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), 1);
    Social().OnTwitterInviteSent();
    EXPECT_EQ(Social().GetLastInviteTime(), g_serverTime);
    // Sending the tweet uses up the day's single invite, so the stored kind turns to video and the
    // switch time starts again with it.
    EXPECT_EQ(Social().GetStoredRepairMode(), kRepairModeVideo);
    EXPECT_EQ(Social().GetModeSwitchTime(), g_serverTime);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), 0);
    // 23:59:59, the last second of the same UTC day. One second later the invite is back, though
    // barely a minute has passed since it was sent.
    g_serverTime = Utc(2027, 3, 10, 23, 59) + 59;
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), 0);
    g_serverTime = Utc(2027, 3, 11, 0, 0);
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), 1);

    // A local day change alone gives nothing: in a zone far from UTC the
    // local date turns within the same UTC date.
    const char* zone = std::getenv("TZ");
    // Copied at once, because setenv may overwrite the memory getenv points to.
    const std::string oldZone = zone ? zone : "";
    // In POSIX zone strings the sign is reversed: -14 means ahead of UTC. tzset makes the C
    // library take the new zone over.
    setenv("TZ", "<+14>-14", 1); // fourteen hours ahead of UTC
    tzset();
    // 09:00 UTC is 23:00 local time on the 11th, and 11:00 UTC is 01:00 on the 12th. A record that
    // compared local dates would hand out a new invite here.
    g_serverTime = Utc(2027, 3, 11, 9, 0);
    Social().OnTwitterInviteSent();
    g_serverTime = Utc(2027, 3, 11, 11, 0); // local 01:00 of the next day
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), 0);
    // The zone belongs to the whole process, so it is put back, or removed if there was none.
    if (zone)
        setenv("TZ", oldZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // Without Twitter the count is 0; a limit of 0 never offers the tweet.
    standins::GetAnswers().twitterAvailable = false;
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), 0);
    standins::GetAnswers().twitterAvailable = true;
    ApplySection(R"({"Tw invite limit":0})");
    // Weeks after the last tweet, so the 0 comes from the limit and not from an invite already
    // sent.
    g_serverTime = Utc(2027, 4, 1, 12, 0);
    EXPECT_EQ(Social().GetRemainingTwitterInvites(), 0);
    standins::GetAnswers().repairVideoAvailable = true;
    EXPECT_FALSE(Social().IsRepairModeAvailable(kRepairModeTwitterInvite));
}

TEST_F(SocialDataTest, TheRepairModeFollowsVideosAndInvites)
{
    auto& answers = standins::GetAnswers();
    const int64_t day = Utc(2027, 5, 2, 12, 0);
    g_serverTime = day;
    struct Case {
        const char* name;
        const char* stored;
        bool twitter;
        bool video;
        int32_t expected;
    };
    // One hour before the fake server time of noon, so it falls on the same UTC day and the stored
    // counts still apply.
    const std::string today = std::to_string(day - 3600);
    const std::string videosUsed = R"({"repair_num_videos":3,"repair_last_video_time":)" + today +
                                   R"(,"social_last_invite":1,"social_last_invite_time":)" + today +
                                   R"(,"repair_mode":1,"repair_mode_switch_time":)" + today + "}";
    const std::string noInvite = R"({"social_last_invite":1,"social_last_invite_time":)" + today +
                                 R"(,"repair_mode_switch_time":)" + today + "}";
    // The rows keep pointers into the two strings above, which therefore have to outlive the loop.
    const Case cases[] = {
        {"three videos used, no invite left", videosUsed.c_str(), true, true, kRepairModeTwitterInvite},
        {"no video ready keeps the invite kind", noInvite.c_str(), true, false, kRepairModeTwitterInvite},
        {"no invite left but a video", noInvite.c_str(), true, true, kRepairModeVideo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.twitterAvailable = c.twitter;
        answers.repairVideoAvailable = c.video;
        LoadSocial(c.stored);
        Social().UpdateRepairMode();
        // This is the kind on offer, which may differ from the stored one read by
        // GetStoredRepairMode, as the check after the loop shows.
        EXPECT_EQ(Social().GetRepairMode(), c.expected);
    }
    // Three videos used today with Twitter ready and no invite left: the
    // stored kind stays video though the offer is the tweet.
    LoadSocial(videosUsed.c_str());
    // A video is still ready, as the last row set it, so the refusal comes from the three videos
    // already watched today.
    EXPECT_FALSE(Social().IsRepairModeAvailable(kRepairModeVideo));
    EXPECT_TRUE(Social().IsRepairModeAvailable(kRepairModeTwitterInvite));
    EXPECT_EQ(Social().GetStoredRepairMode(), kRepairModeVideo);

    // Kind 0 switched more than the duration ago with a video ready: video,
    // the period restarted.
    answers.repairVideoAvailable = true;
    // The default period is 432000 seconds, five days; one second more makes the switch due.
    const std::string old = std::to_string(day - 432001);
    LoadSocial((R"({"repair_mode":0,"social_last_invite":0,"repair_mode_switch_time":)" + old + "}").c_str());
    Social().UpdateRepairMode();
    EXPECT_EQ(Social().GetStoredRepairMode(), kRepairModeVideo);
    EXPECT_EQ(Social().GetModeSwitchTime(), day);
    // Exactly the duration: no switch yet.
    const std::string edge = std::to_string(day - 432000);
    LoadSocial((R"({"repair_mode":0,"repair_mode_switch_time":)" + edge + "}").c_str());
    Social().UpdateRepairMode();
    // The comparison is strict: an age of exactly 432000 seconds keeps the stored kind, and one
    // more would change it.
    EXPECT_EQ(Social().GetStoredRepairMode(), kRepairModeTwitterInvite);
}

TEST_F(SocialDataTest, VideosCountOnTheTrustedTimeAndAskForASave)
{
    // The game clock set a day ahead does not turn the video day.
    standins::GetAnswers().gameTime = Utc(2027, 6, 3, 12, 0);
    g_serverTime = Utc(2027, 6, 2, 12, 0);
    LoadSocial("{}");
    // Empties the call log after the load, so the three save requests counted below belong to the
    // three videos.
    standins::Clear();
    for (int i = 0; i < 3; ++i)
        Social().OnRepairVideoWatched();
    // The stored time is the server's 2 June, although the game clock already says 3 June.
    EXPECT_EQ(Social().GetLastVideoTime(), g_serverTime);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 3u);
    standins::GetAnswers().repairVideoAvailable = true;
    Social().UpdateRepairMode();
    EXPECT_EQ(Social().GetVideosOnLastDay(), 3);
    // A video is ready and the count survived the update, so the daily limit of 3 is what blocks
    // the offer.
    EXPECT_FALSE(Social().IsRepairModeAvailable(kRepairModeVideo));
    // The next UTC day of the server time restores them.
    g_serverTime = Utc(2027, 6, 3, 0, 1);
    Social().UpdateRepairMode();
    // The count goes back to 0 in UpdateRepairMode: 00:01 is a new UTC date, though only about
    // twelve hours have passed.
    EXPECT_EQ(Social().GetVideosOnLastDay(), 0);
    // Without server time the fallback is stored.
    g_serverTime = -1;
    g_fallbackTime = Utc(2027, 6, 3, 1, 0);
    Social().OnRepairVideoWatched();
    EXPECT_EQ(Social().GetLastVideoTime(), g_fallbackTime);
}

} // namespace
