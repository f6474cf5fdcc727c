// The unlock cache and the automatic stories: level, move and environment
// stories with their share images, photo stories published once, the belt
// post.

#include "SocialTestKit.h"

#include "GameEvents.h"
#include "Progression.h"
#include "SocialData.h"
#include "UnlockManager.h"

#include <gtest/gtest.h>

namespace {

using socialtest::F;

// Implicit publishing has to be switched on by name: a section with only "Enabled" leaves
// MayPostPlayStory false even after the player agreed, so tests that expect automatic stories
// start from this text.
constexpr const char* kStoriesSection = R"({"Enabled":true,"Enable implicit OpenGraph":true})";

// Adds to the social fixture what stories are built from: post texts, an asset host for image
// links, icon names for the moves and a running UnlockManager. Start is left to each test, because
// the section differs.
class SocialStoriesTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        // Must run first: it creates the object behind F() and the resource folder used below.
        SocialFixture::SetUp();
        // "got_level" supplies the "reach" and "level" seen in the level story. Environment and
        // move stories have no entry here, so their action and type stay empty in the recorded
        // text.
        WriteResource("Media/Social/facebookPostData.json",
                      R"({"got_level":{"action":"reach","target":"level"},)"
                      R"("og_potion_dizzy":{"description":"TXT_DIZZY"}})");
        std::snprintf(F().sharing.assetHost, sizeof F().sharing.assetHost, "http://assets.test");
        // The names differ in case, folder and ending on purpose, since the share image is picked
        // from part of the icon's name. "PunchDummy_Kick" holds the words of two other moves and
        // must still get its own picture, kd.jpg and not pd.jpg.
        F().icons = {{"kick", "Icons/PunchBag_KICK_01.png"},
                     {"dummy", "icons/PUNCHDUMMY.png"},
                     {"bounce", "x/trampoline/y.png"},
                     {"dodge", "deflection.png"},
                     {"dummykick", "PunchDummy_Kick"},
                     {"other", "icons/other.png"}};
        UnlockManager::Initialise();
    }
    void TearDown() override
    {
        // Goes before the base tear-down, which deletes the fakes and shuts the file system.
        UnlockManager::Deinitialise();
        SocialFixture::TearDown();
    }
    // Opens the session with a user, lets the session's own score post run
    // and finish, so that the next queued request is the one under test.
    void OpenSession()
    {
        // Both parts are needed: the fake module hands out the user only while the session is
        // open, and an open session without a user gives a null profile.
        F().sessionOpen = true;
        F().user = std::make_unique<TavFacebookProfile>();
        F().user->id.AssignCString("1000");
        if (SocialData* social = socialtest::RecordingHooks().SocialRecord())
            social->SetLastSocialAction(0);
    }
    // Registers the description before sending the event, because the event carries only the group
    // and the unlock's name. The type and the text id, which decide the cached item's post type
    // and title, have to come from the manager.
    static void Unlock(const char* name, int32_t type, const char* textId)
    {
        UnlockDescription* d = UnlockManager::AddUnlockableDescription(TavStringT("Group"), TavStringT(name));
        d->type = type;
        d->TextID.AssignCString(textId);
        GameEventString group("Group");
        GameEventString unlock(name);
        // The values live in this stack frame, so the pointers are good only for the length of the
        // call.
        GameEventValue* values[] = {&group, &unlock};
        SocialNetworkingManager::OnGameEvent(123, values, 2);
    }
};

TEST_F(SocialStoriesTest, TheLevelStoryTitleParametersAndImage)
{
    Start(kStoriesSection);
    Progression::SetLevel(5);
    // The event has no values, so the 5 in the title and in the image name comes from the level
    // set just before. The order of these two lines matters.
    SocialNetworkingManager::OnGameEvent(7, nullptr, 0);
    ASSERT_EQ(SocialNetworkingManager::GetUnlockCache().size(), 1u);
    EXPECT_EQ(SocialNetworkingManager::GetUnlockCache()[0].postType, 9u);
    ASSERT_EQ(Facebook::GetSharingQueueCount(), 1);
    EXPECT_EQ(Facebook::GetQueuedSharingKind(0), Facebook::kShareStory);
    // Not interactive: no login starts for it.
    EXPECT_EQ(F().LastFacebook("login"), nullptr);

    // The story was queued without a session; it is sent only on an Update after one is open.
    OpenSession();
    SocialNetworkingManager::Update();
    const auto* story = F().LastFacebook("story");
    ASSERT_NE(story, nullptr);
    // The fields are namespace, action, type, url, title, description and image. The url is empty
    // here, which shows as two bars after "level".
    EXPECT_EQ(story->detail, "bumblotumbo|reach|level||TXT_LEVEL 5|TXT_DEFAULT_POST_DESCRIPTION|"
                             "http://assets.test/fb_assets/lvl/5.jpg");
    // The story's success takes the level out of the cache.
    story->record->state = TavFacebookRequest::kDone;
    // Writing the state changes nothing by itself; the manager notices the finished request on its
    // next Update and then drops the item and sends event 129 with the post type, 9.
    SocialNetworkingManager::Update();
    EXPECT_TRUE(SocialNetworkingManager::GetUnlockCache().empty());
    EXPECT_EQ(F().eventTexts.back(), "129 9");
}

TEST_F(SocialStoriesTest, ShareImageLinks)
{
    // For post type 9 the text is the level, for 10 an environment and for 8 a move looked up
    // among the icons. "Hills" is matched with its capital: "hills" gets the same picture as
    // "Temple".
    const struct {
        int32_t postType;
        const char* text;
        const char* link;
    } cases[] = {
        {9, "5", "http://assets.test/fb_assets/lvl/5.jpg"},
        {10, "Temple", "http://assets.test/fb_assets/env/t.jpg"},
        {10, "Hills", "http://assets.test/fb_assets/env/h.jpg"},
        {10, "hills", "http://assets.test/fb_assets/env/t.jpg"},
        {8, "kick", "http://assets.test/fb_assets/mvs/kb.jpg"},
        {8, "dummykick", "http://assets.test/fb_assets/mvs/kd.jpg"},
        {8, "dummy", "http://assets.test/fb_assets/mvs/pd.jpg"},
        {8, "bounce", "http://assets.test/fb_assets/mvs/t.jpg"},
        {8, "dodge", "http://assets.test/fb_assets/mvs/d.jpg"},
        {8, "other", ""},
        {8, "no icon", ""},
        {6, "belt", ""},
    };
    for (const auto& c : cases) {
        std::string link = "old";
        // The link starts as "old" so that a refusal is seen to empty it, not just to return
        // false. "other" has an icon that fits no picture, "no icon" has none, and type 6 has no
        // share image.
        EXPECT_EQ(SocialNetworkingManager::GetShareImageLink(c.postType, c.text, link), c.link[0] != 0) << c.text;
        EXPECT_EQ(link, c.link) << c.text;
    }
}

TEST_F(SocialStoriesTest, UnlocksGiveEnvironmentAndMoveItemsAndTheFirstItemIsReused)
{
    Start(kStoriesSection);
    Unlock("Temple", kUnlockXPLevel, "TXT_TEMPLE");
    // Type 10 is already cached for Temple, so Beach adds nothing and the item keeps Temple's name
    // and key. "dummy" meets the kick item in the same way.
    Unlock("Beach", kUnlockXPLevel, "TXT_BEACH");
    Unlock("kick", kUnlockTrainingSession, "TXT_KICK");
    Unlock("dummy", kUnlockTrainingSession, "TXT_DUMMY");
    // One argument: an unlock by name only.
    GameEventString only("Temple");
    GameEventValue* one[] = {&only};
    // This form of the event must leave the cache at two items.
    SocialNetworkingManager::OnGameEvent(123, one, 1);

    const std::vector<UnlockCacheItem>& cache = SocialNetworkingManager::GetUnlockCache();
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].postType, 10u);
    EXPECT_EQ(cache[0].name, "TXT_TEMPLE");
    EXPECT_EQ(cache[0].key, "Temple");
    EXPECT_EQ(cache[1].postType, 8u);
    EXPECT_EQ(cache[1].name, "TXT_KICK");
    EXPECT_EQ(cache[1].key, "kick");

    // Three stories queued (the second move's from the first move's item);
    // run them in order.
    OpenSession();
    std::vector<std::string> stories;
    size_t seen = 0;
    // "seen" lives outside the loop, so a recorded call is looked at once although the list grows
    // between frames. Calls other than stories are passed over and left pending. Without the
    // failure, the running story would hold up the next one.
    for (int i = 0; i < 8; ++i) {
        SocialNetworkingManager::Update();
        // Each story just started: fail it so that the next one runs.
        for (; seen < F().facebook.size(); ++seen)
            if (F().facebook[seen].op == "story") {
                stories.push_back(F().facebook[seen].detail);
                F().facebook[seen].record->state = TavFacebookRequest::kFailed;
            }
    }
    ASSERT_EQ(stories.size(), 2u); // the same kick story twice is queued once
    EXPECT_EQ(stories[0], "bumblotumbo||||TXT_TEMPLE|TXT_DEFAULT_POST_DESCRIPTION|http://assets.test/fb_assets/env/t.jpg");
    EXPECT_EQ(stories[1], "bumblotumbo||||TXT_KICK|TXT_DEFAULT_POST_DESCRIPTION|http://assets.test/fb_assets/mvs/kb.jpg");
}

TEST_F(SocialStoriesTest, APhotoStoryIsPublishedOnceUntilItFails)
{
    Start(kStoriesSection);
    OpenSession();
    // The first call returns 1 and marks type 17, and the mark makes the second return 0. Event
    // 130 with the value 17 takes the mark away, so the third returns 1 again.
    EXPECT_EQ(SocialNetworkingManager::PublishPhotoStory(17, nullptr, false, nullptr), 1);
    EXPECT_TRUE(socialtest::RecordingHooks().SocialRecord()->HasPublishedStory(17));
    EXPECT_EQ(SocialNetworkingManager::PublishPhotoStory(17, nullptr, false, nullptr), 0);
    GameEventInt failed(17);
    GameEventValue* values[] = {&failed};
    SocialNetworkingManager::OnGameEvent(130, values, 1);
    EXPECT_FALSE(socialtest::RecordingHooks().SocialRecord()->HasPublishedStory(17));
    EXPECT_EQ(SocialNetworkingManager::PublishPhotoStory(17, nullptr, false, nullptr), 1);
    // Two requests for three calls: the refused one asks for no capture.
    EXPECT_EQ(F().Calls("capture request").size(), 2u);

    // Without a login only interactive photo stories go.
    F().sessionOpen = false;
    // A new post type is used for this check and the next, so that a 0 can't come from the mark
    // left on 17.
    EXPECT_EQ(SocialNetworkingManager::PublishPhotoStory(18, nullptr, false, nullptr), 0);
    // No photo possible while loading: nothing, and no mark.
    F().sessionOpen = true;
    F().gameState = 6;
    EXPECT_EQ(SocialNetworkingManager::PublishPhotoStory(19, nullptr, false, nullptr), 0);
    EXPECT_FALSE(socialtest::RecordingHooks().SocialRecord()->HasPublishedStory(19));
}

TEST_F(SocialStoriesTest, AnEventStoryUsesItsRecordAndTheDreamWaitsForTheTumboOffScreen)
{
    Start(kStoriesSection);
    OpenSession();
    SocialStoryRecord dream;
    dream.postType = kPostDream;
    SocialNetworkingManager::OnStoryAnimEventOffScreen(&dream);
    // The refused call must leave no mark, or the second one would be turned away as already
    // published.
    EXPECT_FALSE(socialtest::RecordingHooks().SocialRecord()->HasPublishedStory(kPostDream));
    F().offScreen = true;
    SocialNetworkingManager::OnStoryAnimEventOffScreen(&dream);
    EXPECT_TRUE(socialtest::RecordingHooks().SocialRecord()->HasPublishedStory(kPostDream));
    ASSERT_EQ(Facebook::GetSharingQueueCount(), 1);
    EXPECT_EQ(Facebook::GetQueuedSharingKind(0), Facebook::kSharePhoto);
    EXPECT_EQ(Facebook::GetQueuedSharingPostType(0), kPostDream);
}

TEST_F(SocialStoriesTest, PlayPostsStoriesOnlyWithThePlayersConsentAndImplicitPublishing)
{
    Start(R"({"Enabled":true})");
    // The player's consent is given here, so the missing setting is the sole reason left for the
    // refusal.
    F().sharing.postStories = true;
    EXPECT_FALSE(SocialNetworkingManager::MayPostPlayStory()); // implicit publishing is off by default
}

TEST_F(SocialStoriesTest, PlayPostsStoriesOnlyOnceThePlayerAgreed)
{
    Start(kStoriesSection);
    EXPECT_FALSE(SocialNetworkingManager::MayPostPlayStory());
    // The hooks return the settings by reference, so the change counts at once, without a new
    // Start.
    F().sharing.postStories = true;
    EXPECT_TRUE(SocialNetworkingManager::MayPostPlayStory());
}

TEST_F(SocialStoriesTest, TheBeltPostNeedsTheLevelUpButtonFirst)
{
    Start(kStoriesSection);
    OpenSession();
    SocialNetworkingManager::AddUnlockCacheItem(kPostGotBelt, "TXT_BELT_RED", "TXT_BELT_RED");
    // The belt item is cached, yet nothing is captured or queued until PostLevelUp has run.
    SocialNetworkingManager::PostGotBelt();
    EXPECT_TRUE(F().Calls("capture").empty());
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 0);

    SocialNetworkingManager::PostLevelUp();
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 1);
    SocialNetworkingManager::PostGotBelt();
    // Calls matches by prefix, so this list would also show any "capture request" entry; comparing
    // the whole list proves that there is none.
    EXPECT_EQ(F().Calls("capture"), (std::vector<std::string>{"capture", "capture"}));
    // The same photo post again is kept once.
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 1);
    EXPECT_EQ(Facebook::GetQueuedSharingKind(0), Facebook::kSharePhoto);
    // A further belt post takes no new picture: the count stays at two.
    SocialNetworkingManager::PostGotBelt();
    EXPECT_EQ(F().Calls("capture").size(), 2u);
}

} // namespace
