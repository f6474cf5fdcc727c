// Photo files, taking and saving photos, and e-mail sharing with its
// outcomes.

#include "SocialTestKit.h"

#include "TavFile.h"
#include "TavString.h"

#include <gtest/gtest.h>

namespace {

using socialtest::F;

// Checks where photo files go, how a photo is taken, saved to the album or shared, and how a
// mail's outcome reaches the game. A call starts the work, the test sets the album or mail state
// in F(), and Update picks the result up on a later frame. Just one save or mail runs at a time,
// so a test must bring the first to its end before another can start. Results show up as logged
// calls, pop-ups and event texts.
class SocialPhotosTest : public socialtest::SocialFixture {};

TEST_F(SocialPhotosTest, PhotoPathsAndTheFolderMadeOnFirstUse)
{
    EXPECT_FALSE(TavFile::Exists("DOCUMENTS:Screens/"));
    TavStringT path;
    // The path is filled in even though the call answers false; no photo 12 has been written here.
    EXPECT_FALSE(SocialNetworkingManager::GetPhotoPath(path, 12));
    EXPECT_STREQ(path.CStr(), "DOCUMENTS:Screens/12.jpg");
    EXPECT_TRUE(TavFile::Exists("DOCUMENTS:Screens/"));
    EXPECT_FALSE(SocialNetworkingManager::GetSharePhotoPath(path, 12));
    EXPECT_STREQ(path.CStr(), "DOCUMENTS:Screens/12_share.jpg");
    // A negative index is not refused but goes into the name as it is.
    SocialNetworkingManager::GetPhotoPath(path, -1);
    EXPECT_STREQ(path.CStr(), "DOCUMENTS:Screens/-1.jpg");
}

TEST_F(SocialPhotosTest, TakePhotoInTheLoadingStatesWritesNothing)
{
    for (int32_t state : {4, 5, 6}) {
        F().gameState = state;
        TavStringT photo;
        TavStringT share;
        EXPECT_FALSE(SocialNetworkingManager::TakePhoto(photo, share)) << state;
    }
    // Covers all three states at once: not even a capture request was logged.
    EXPECT_TRUE(F().calls.empty());
    EXPECT_FALSE(TavFile::Exists("DOCUMENTS:Screens/0.jpg"));

    F().gameState = 1;
    TavStringT photo;
    TavStringT share;
    EXPECT_TRUE(SocialNetworkingManager::TakePhoto(photo, share));
    // The request has to come before the capture, and nothing else is logged.
    EXPECT_EQ(F().calls, (std::vector<std::string>{"capture request 1 0 1", "capture"}));
    EXPECT_STREQ(photo.CStr(), "DOCUMENTS:Screens/0.jpg");
    EXPECT_STREQ(share.CStr(), "DOCUMENTS:Screens/0_share.jpg");
}

TEST_F(SocialPhotosTest, TwoSavesStartOneAndShowOnePopup)
{
    TavStringT photo;
    TavStringT share;
    ASSERT_TRUE(SocialNetworkingManager::TakePhoto(photo, share));
    // Removes the capture entries that TakePhoto logged.
    F().calls.clear();
    SocialNetworkingManager::SavePhotoToLibrary(0);
    // The first save has not finished, so this one is ignored.
    SocialNetworkingManager::SavePhotoToLibrary(0);
    EXPECT_EQ(F().Calls("album"), (std::vector<std::string>{"album DOCUMENTS:Screens/0.jpg"}));
    SocialNetworkingManager::Update();
    EXPECT_TRUE(F().Calls("popup").empty());
    F().albumState = 2;
    SocialNetworkingManager::Update();
    // The Update before this one showed the pop-up and finished the save, so this frame has
    // nothing left to report.
    SocialNetworkingManager::Update();
    EXPECT_EQ(F().Calls("popup"), (std::vector<std::string>{"popup popup_photo||TXT_PHOTO_SAVE_SUCCESS|close"}));
    EXPECT_EQ(F().albumState, 0);
    // A photo that does not exist is not saved.
    SocialNetworkingManager::SavePhotoToLibrary(3);
    // The log still holds the first save, so a count of one means photo 3 added nothing. The album
    // state is back at 0, so a running save is not the reason.
    EXPECT_EQ(F().Calls("album").size(), 1u);
}

TEST_F(SocialPhotosTest, SharingOnFacebookWhileOffFailsWithoutARequest)
{
    Start(R"({"Enabled":false})");
    // The caller gets 0 and the game is still told, with share result 1, the code a failed photo
    // mail also gives.
    EXPECT_EQ(SocialNetworkingManager::SharePhotoOnFacebook(kPostTookPhoto, nullptr, true, nullptr), 0);
    EXPECT_EQ(F().calls, (std::vector<std::string>{"share result 1"}));
    EXPECT_EQ(Facebook::GetSharingQueueCount(), 0);
}

class SocialMailTest : public socialtest::SocialFixture {
protected:
    // The texts are written before Start, so they are in place whenever the manager reads them.
    // The invite entry has no body, which the test of the defaults relies on.
    void SetUp() override
    {
        SocialFixture::SetUp();
        WriteResource("Media/Social/mailPostData.json",
                      R"({"picture":{"subject":"TXT_PIC_SUBJECT","body":"TXT_PIC_BODY"},)"
                      R"("invite":{"subject":"TXT_INVITE_SUBJECT"}})");
        Start(R"({"Enabled":true})");
    }
};

TEST_F(SocialMailTest, PhotoMailOutcomesGiveResultsAndEvents)
{
    // Mail result 4 means sent and gives event 135; the others give 136. Results 2 and 3 both
    // become share result 2, while 5 becomes 1. The event text ends with the post type, here 2 for
    // a picture.
    const struct {
        int32_t result;
        const char* share;
        const char* event;
    } cases[] = {
        {4, "share result 0", "135 2"},
        {2, "share result 2", "136 2"},
        {3, "share result 2", "136 2"},
        {5, "share result 1", "136 2"},
    };
    for (const auto& c : cases) {
        F().calls.clear();
        SocialNetworkingManager::SharePhotoByEmail(kPostPicture, 0);
        EXPECT_EQ(F().Calls("mail"), (std::vector<std::string>{"mail TXT_PIC_SUBJECT|TXT_PIC_BODY|"
                                                               "DOCUMENTS:Screens/0_share.jpg image/jpg "
                                                               "screenshot.jpg"}));
        // A second mail while the composer is up does nothing.
        SocialNetworkingManager::SharePhotoByEmail(kPostInvite, -1);
        EXPECT_EQ(F().Calls("mail").size(), 1u);
        // Result 1 means the composer is still open, so Update reports nothing. It also replaces
        // the final result left over from the previous row.
        F().mailResult = 1;
        SocialNetworkingManager::Update();
        EXPECT_TRUE(F().Calls("share result").empty());
        F().mailResult = c.result;
        SocialNetworkingManager::Update();
        EXPECT_EQ(F().Calls("share result"), (std::vector<std::string>{c.share})) << c.result;
        EXPECT_EQ(F().eventTexts.back(), c.event) << c.result;
        // Even result 5 shows no pop-up when a photo is attached; the share result carries the
        // failure instead.
        EXPECT_TRUE(F().Calls("popup").empty()) << c.result;
    }
}

TEST_F(SocialMailTest, MissingTextsUseTheDefaults)
{
    // Subject and body fall back separately: the invite keeps its own subject and takes the
    // default body, while level-up has no entry and takes both defaults.
    const struct {
        int32_t postType;
        const char* mail;
    } cases[] = {
        {kPostInvite, "mail TXT_INVITE_SUBJECT|TXT_MAIL_DEFAULT_BODY"},
        {kPostLevelUp, "mail TXT_MAIL_DEFAULT_SUBJECT|TXT_MAIL_DEFAULT_BODY"},
    };
    for (const auto& c : cases) {
        F().calls.clear();
        SocialNetworkingManager::SharePhotoByEmail(c.postType, -1);
        EXPECT_EQ(F().Calls("mail"), (std::vector<std::string>{c.mail}));
        // Ends this mail, without which the next row's mail would be ignored.
        F().mailResult = 4;
        SocialNetworkingManager::Update();
        EXPECT_EQ(F().eventTexts.back(), "135 " + std::to_string(c.postType));
        // Index -1 attaches no photo, so there is no share result to report.
        EXPECT_TRUE(F().Calls("share result").empty());
    }
}

TEST_F(SocialMailTest, AFailedMailWithoutPhotoShowsTheErrorAndNoAccountShowsMailPopup)
{
    SocialNetworkingManager::SharePhotoByEmail(kPostInvite, -1);
    // The same result as the failed photo mail, but with no photo the player sees an error pop-up.
    F().mailResult = 5;
    SocialNetworkingManager::Update();
    EXPECT_EQ(F().Calls("popup"),
              (std::vector<std::string>{"popup popup_social_error|TXT_EMAIL|TXT_SHARING_ERROR_RETRY"}));
    EXPECT_EQ(F().eventTexts.back(), "136 4");

    F().calls.clear();
    F().events.clear();
    F().mailAvailable = false;
    SocialNetworkingManager::SharePhotoByEmail(kPostPicture, 0);
    // With no mail account the answer comes at once, without an Update, and no event is sent.
    EXPECT_EQ(F().Calls("share result"), (std::vector<std::string>{"share result 2"}));
    EXPECT_EQ(F().Calls("popup"), (std::vector<std::string>{"popup popup_mail|TXT_EMAIL|TXT_EMAIL_NOT_CONFIGURED"}));
    EXPECT_TRUE(F().events.empty());
    // The composer never opened: a new mail may start.
    F().mailAvailable = true;
    SocialNetworkingManager::SharePhotoByEmail(kPostInvite, -1);
    // Both tries since the log was cleared are counted: the photo mail that was turned down and
    // this invite.
    EXPECT_EQ(F().Calls("mail").size(), 2u);
}

} // namespace
