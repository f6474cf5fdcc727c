// The manager: the enabled setting, post type names, availability while
// off, and the three one-time rewards.

#include "SocialTestKit.h"

#include "SocialData.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using socialtest::F;

// Runs the manager's static calls against a fixture whose F() record holds the scripted inputs
// (session, clock, icons, queued pop-ups) and the log of what the manager asked for. Start loads a
// settings section, a test then sets inputs or the social record, triggers the manager and
// compares the logged text. Order matters: the session and clock are set before Start, and the log
// is cleared where only later calls should count. This section switches social on, with one page,
// one account and an amount for each of the three rewards.
constexpr const char* kManagerSection =
    R"({"Enabled":true,"FB pages":["111"],"Tw accounts":["tumbo"],"Incentives":[)"
    R"({"action":"fb_connect","type":"gems","amount":5},{"action":"fb_like","type":"coins","amount":250},)"
    R"({"action":"tw_follow","type":"coins","amount":70}]})";

class SocialManagerTest : public socialtest::SocialFixture {};

TEST_F(SocialManagerTest, OnlyABooleanTrueEnabledTurnsSocialOn)
{
    // State 1 is off and 2 is on. The string "true", the number 1 and the lower-case key all stay
    // at 1, so values are not converted and the key's case counts.
    const struct {
        const char* section;
        int32_t state;
    } cases[] = {
        {R"({})", 1},
        {R"({"Enabled":false})", 1},
        {R"({"Enabled":"true"})", 1},
        {R"({"Enabled":1})", 1},
        {R"({"enabled":true})", 1},
        {R"({"Enabled":true})", 2},
    };
    for (const auto& c : cases) {
        TavDictionary section;
        // Stops the test on a section that does not parse; otherwise a broken row could pass as a
        // correct off.
        ASSERT_EQ(section.LoadFromString(c.section, std::strlen(c.section), nullptr), 1);
        SocialNetworkingManager::ApplyEnabledSetting(section.GetRoot());
        EXPECT_EQ(SocialNetworkingManager::GetEnabledState(), c.state) << c.section;
    }
    // The last row left the state at 2, so reading 1 here shows that a null root switches social
    // off instead of keeping the old state.
    SocialNetworkingManager::ApplyEnabledSetting(nullptr);
    EXPECT_EQ(SocialNetworkingManager::GetEnabledState(), 1);
}

TEST_F(SocialManagerTest, PostTypeNamesAreExactAndCaseSensitive)
{
    // Unknown names give 0, the same value as "invalid", so a caller cannot tell the two apart.
    // The trailing space in "got_level " is not trimmed.
    const struct {
        const char* name;
        int32_t value;
    } cases[] = {{"got_level", 9}, {"Got_Level", 0}, {"GOT_LEVEL", 0}, {"", 0},     {"invalid", 0},
                 {"level_up", 1},  {"fix", 5},       {"og_potion_tornado", 21},   {"got_level ", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SocialNetworkingManager::GetPostTypeByName(c.name), c.value) << c.name;
    EXPECT_EQ(SocialNetworkingManager::GetPostTypeByName(nullptr), 0);
    // Two types sharing a name would fail here, because the lookup can return only one index for
    // it. Index 0 proves less, since an unknown name also gives 0.
    for (int32_t i = 0; i < kPostTypeCount; ++i)
        EXPECT_EQ(SocialNetworkingManager::GetPostTypeByName(SocialNetworkingManager::GetPostTypeName(i)), i);
}

TEST_F(SocialManagerTest, WhileOffEveryAvailabilityAndForwardAnswersNoWithoutAPopup)
{
    // With a session open and a page and account configured, the refusals below come from the
    // setting and not from a lack of login.
    F().sessionOpen = true;
    Start(R"({"Enabled":false,"FB pages":["111"],"Tw accounts":["tumbo"]})");
    EXPECT_EQ(Facebook::GetState(), Facebook::kStateUnavailable);
    EXPECT_EQ(Twitter::GetState(), 0);
    EXPECT_FALSE(SocialNetworkingManager::IsFacebookAvailable());
    EXPECT_FALSE(SocialNetworkingManager::IsTwitterAvailable());
    EXPECT_FALSE(SocialNetworkingManager::CheckFacebookSupported(1));
    EXPECT_FALSE(SocialNetworkingManager::CheckTwitterSupported());
    EXPECT_EQ(SocialNetworkingManager::PublishOpenGraphStory(9, "TXT_X", false, nullptr), 0);
    EXPECT_EQ(SocialNetworkingManager::GetFacebookFriendCountAtBelt(1), 0);
    std::vector<int32_t> slots;
    SocialNetworkingManager::GetFacebookFriendsAtBelt(slots, 1);
    EXPECT_TRUE(slots.empty());
    // Gives work put off until a frame the chance to show up before the log and both client
    // records are checked.
    SocialNetworkingManager::Update();
    EXPECT_TRUE(F().Calls("popup").empty());
    EXPECT_TRUE(F().facebook.empty());
    EXPECT_TRUE(F().twitter.empty());
}

TEST_F(SocialManagerTest, TwitterUnsupportedShowsOnePopupWhileItIsPending)
{
    Start(kManagerSection);
    F().twitterAvailable = false;
    EXPECT_FALSE(SocialNetworkingManager::CheckTwitterSupported());
    // The first call's pop-up is still queued, so this one gives the same answer but adds no
    // second entry.
    EXPECT_FALSE(SocialNetworkingManager::CheckTwitterSupported());
    EXPECT_EQ(F().Calls("popup"), (std::vector<std::string>{"popup popup_social|TXT_TWITTER|TXT_TWITTER_NOT_SUPPORTED"}));
}

TEST_F(SocialManagerTest, TheThreeRewardsPayOnceEachOverTheProfilesLife)
{
    F().sessionOpen = true;
    Start(kManagerSection);
    SocialData* social = socialtest::RecordingHooks().SocialRecord();
    ASSERT_NE(social, nullptr);
    // Each reward needs its own event in the social record: a connect, a like of page 111 and a
    // follow of tumbo.
    social->OnFacebookConnected();  // the login that opened the session
    social->OnFacebookLikeResult("111", 1);
    social->OnTwitterFollowResult("tumbo", 1);
    F().icons = {{"Facebook", "icons/fb.png"}, {"Twitter", "icons/tw.png"}};

    SocialNetworkingManager::CheckSocialRewards();
    // The pop-up's last digit is the action number used in the claim checks below: 0 connect, 1
    // like, 2 follow. Each amount comes from the section's entry for that action.
    EXPECT_EQ(F().Calls("reward"),
              (std::vector<std::string>{
                  "reward popup_social_reward_0|TXT_THANKS|TXT_THANKS_FB_CONNECT|icons/fb.png|5 gems",
                  "reward popup_social_reward_1|TXT_THANKS|TXT_THANKS_LIKE|icons/fb.png|250 coins",
                  "reward popup_social_reward_2|TXT_THANKS|TXT_THANKS_FOLLOW|icons/tw.png|70 coins",
              }));
    // The amount paid is the amount shown, gems as gems and coins as coins,
    // from the social source.
    EXPECT_EQ(F().Calls("gems"), (std::vector<std::string>{"gems 5 3"}));
    EXPECT_EQ(F().Calls("coins"), (std::vector<std::string>{"coins 250 3", "coins 70 3"}));
    // A connect claim has no target, so it takes null; likes and follows are claimed per page or
    // account.
    EXPECT_TRUE(social->IsRewardClaimedForAction(0, nullptr));
    EXPECT_TRUE(social->IsRewardClaimedForAction(1, "111"));
    EXPECT_TRUE(social->IsRewardClaimedForAction(2, "tumbo"));

    // Later triggers, even with the pop-ups gone, pay nothing again.
    F().queuedPopups.clear();
    // Drops the first payments from the log, so the empty checks cover just the two later
    // triggers.
    F().calls.clear();
    SocialNetworkingManager::CheckSocialRewards();
    SocialNetworkingManager::OnReturnToApp();
    EXPECT_TRUE(F().Calls("reward").empty());
    EXPECT_TRUE(F().Calls("gems").empty());
    EXPECT_TRUE(F().Calls("coins").empty());
}

TEST_F(SocialManagerTest, ARewardPopupThatCannotBeQueuedPaysNothing)
{
    F().sessionOpen = true;
    Start(kManagerSection);
    socialtest::RecordingHooks().SocialRecord()->OnFacebookConnected();  // the login that opened the session
    // Marks the pop-up's name as already queued, which makes the manager's own attempt to queue it
    // fail.
    F().queuedPopups.insert("popup_social_reward_0");
    SocialNetworkingManager::CheckSocialRewards();
    EXPECT_TRUE(F().Calls("gems").empty());
    // The claim must stay open when nothing was paid; a claim set before the pop-up was queued
    // would lose the reward for good.
    EXPECT_FALSE(socialtest::RecordingHooks().SocialRecord()->IsRewardClaimedForAction(0, nullptr));
    // The next trigger with the pop-up gone pays.
    F().queuedPopups.clear();
    SocialNetworkingManager::CheckSocialRewards();
    EXPECT_EQ(F().Calls("gems"), (std::vector<std::string>{"gems 5 3"}));
}

TEST_F(SocialManagerTest, SecondsSinceLastSocialEventRestartsEachCall)
{
    F().gameTime = 100;
    Start(kManagerSection);
    F().gameTime = 130;
    EXPECT_EQ(SocialNetworkingManager::GetSecondsSinceLastSocialEvent(), 30);
    // The call above moved the mark from 100 to 130 and the clock has not advanced, so 130 - 130
    // gives 0.
    EXPECT_EQ(SocialNetworkingManager::GetSecondsSinceLastSocialEvent(), 0);
}

TEST_F(SocialManagerTest, WithoutALoginThePlayerPictureIsTheDefault)
{
    Start(kManagerSection);
    SocialNetworkingManager::LoadPlayerPicture();
    // Stops before the indexing below can run past a shorter log.
    ASSERT_EQ(F().calls.size(), 3u);
    EXPECT_EQ(F().calls[0], "texture Media/Social/tumbo_default_profile.png 80");
    // A starts-with check: the rest of the entry is left open. The order counts too, as the
    // texture is destroyed only after the picture entry.
    EXPECT_EQ(F().calls[1].rfind("picture 0 ", 0), 0u);
    EXPECT_EQ(F().calls[2], "texture destroyed");
}

} // namespace
