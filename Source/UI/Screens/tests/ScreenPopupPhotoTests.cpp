// The photo share popup on the shipped canvas: the flow event, the share
// buttons' order of "ConfirmUpload" and availability checks, the share
// outcome, and the pause it sets and lifts.

#include "ShopScreensTestKit.h"

#include "ScreenPopupPhoto.h"

namespace {

using namespace shoptest;
using Lines = std::vector<std::string>;

// Follows the photo popup from the event that opens it to its close, and checks how each share
// button behaves. StartPhotoEvent takes the photo, raises the pause and loads the popup, which is
// up after an Advance. The movie's calls and the game's calls are recorded in two separate places,
// so FlushConfirms copies the ConfirmUpload calls into the fake's log, where their order against
// the game's calls can be compared.
class PhotoTest : public ShopScreensTest {
protected:
    void Press(const char* choice)
    {
        const Value arg(choice);
        Call("scr_popupphoto", "ButtonClicked", std::span<const Value>(&arg, 1));
    }
    bool Shown() { return Find<ScreenPopupPhoto>().IsShown(); }

public:
    // Public because FlushConfirms is a free function and reaches it through g_test.
    std::string MovieCalls() { return Calls(); }
};

TEST_F(PhotoTest, TheEventTakesThePhotoOpensThePopupAndFinishesWhenItCloses)
{
    Start();
    ScreenPopupPhoto::StartPhotoEvent(&Find<ScreenPopupPhoto>());
    EXPECT_EQ(Log(), (Lines{"takePhoto()", "endInteractions()", "playAudio(CAMERASHUTTER)"}));
    EXPECT_EQ(Events(), (Lines{"121"}));
    // The flags are already up before the Advance that brings the popup.
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(GameFlags::IsTouchBlocked());
    Advance();
    ASSERT_TRUE(Shown());
    EXPECT_FALSE(Find<ScreenPopupPhoto>().IsPhotoEventFinished());
    EXPECT_EQ(Data("scr_popupphoto"), "{popupTitle:\"TXT_SHAREPHOTO\"}");
    Events().clear();
    Call("scr_popupphoto", "PhotoPopupClosed");
    Advance();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Events(), (Lines{"122"}));
    EXPECT_TRUE(Find<ScreenPopupPhoto>().IsPhotoEventFinished());
    // Nothing else lifts them: the popup does when it closes.
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
}

TEST_F(PhotoTest, APhotoWhileShownTakesANewPhotoAndLoadsNothing)
{
    Start();
    ScreenPopupPhoto::StartPhotoEvent(&Find<ScreenPopupPhoto>());
    Advance();
    // Lowered by hand, so that a second event which raised them again would show.
    GameFlags::SetWorldPaused(false);
    GameFlags::SetTouchBlocked(false);
    Log().clear();
    ScreenPopupPhoto::StartPhotoEvent(&Find<ScreenPopupPhoto>());
    Advance();
    EXPECT_EQ(Log().front(), "takePhoto()");
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
    EXPECT_TRUE(Shown());
}

// The movie's ConfirmUpload calls since the last look, into the fake's log.
PhotoTest* g_test = nullptr;
// Where the next search in the movie's calls starts.
size_t g_seen = 0;

// Hooked in as beforeLog, so it runs before the fake logs a call of its own, and the confirms made
// up to then land ahead of it.
void FlushConfirms()
{
    const std::string calls = g_test->MovieCalls();
    for (size_t at = calls.find("ConfirmUpload(", g_seen); at != std::string::npos;
         at = calls.find("ConfirmUpload(", at + 1)) {
        const size_t end = calls.find(')', at);
        // at + 13 is the opening bracket, and the length runs up to and including the closing one.
        // For "ConfirmUpload()" at 0, end is 14, so two characters are taken and the entry is
        // "confirm()".
        shopfake::Get().calls.push_back("confirm" + calls.substr(at + 13, end - at - 12));
        // Past the start of this call, so the next flush does not find it again.
        g_seen = end;
    }
}

TEST_F(PhotoTest, EachShareConfirmsAtItsOwnPlace)
{
    struct Case {
        const char* choice;
        bool supported;
        Lines expected;
    };
    // Facebook and Twitter confirm first, then check, then share or confirm the failure. Email
    // never confirms here, save confirms after saving, and an unknown choice does nothing.
    const Case cases[] = {
        {"facebook", true, {"confirm()", "checkFacebookSupported()", "sharePhotoOnFacebook(7,TXT_OG_PHOTO)"}},
        // Unreachable, the popup says so at once.
        {"facebook", false, {"confirm()", "checkFacebookSupported()", "confirm(TXT_SHAREPHOTO_FAIL)"}},
        {"twitter", true, {"confirm()", "checkTwitterSupported()", "sharePhotoOnTwitter(2,,photo)"}},
        {"twitter", false, {"confirm()", "checkTwitterSupported()", "confirm(TXT_SHAREPHOTO_FAIL)"}},
        {"email", true, {"sharePhotoByEmail(2)"}},
        {"save", true, {"savePhotoToLibrary(0)", "confirm()"}},
        {"print", true, {}},
    };
    Start();
    ScreenPopupPhoto::StartPhotoEvent(&Find<ScreenPopupPhoto>());
    Advance();
    g_test = this;
    shopfake::Get().beforeLog = FlushConfirms;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + (c.supported ? "" : " unsupported"));
        shopfake::Get().facebookSupported = c.supported;
        shopfake::Get().twitterSupported = c.supported;
        ClearCalls();
        // Goes with ClearCalls: an old position in the emptied record would skip new confirms.
        g_seen = 0;
        Log().clear();
        Press(c.choice);
        // A confirm after the last logged call has no later call to trigger the hook, as with
        // "save", so it is fetched here.
        FlushConfirms();
        EXPECT_EQ(Log(), c.expected);
    }
    // The hook goes through g_test to this test object, so both are unset before the object ends.
    shopfake::Get().beforeLog = nullptr;
    g_test = nullptr;
}

TEST_F(PhotoTest, TheShareOutcomeReachesOnlyAShownPopup)
{
    Start();
    Find<ScreenPopupPhoto>().ShowShareResult(0);
    EXPECT_EQ(Calls(), "");
    ScreenPopupPhoto::StartPhotoEvent(&Find<ScreenPopupPhoto>());
    Advance();
    ClearCalls();
    for (int32_t result : {0, 1, 2, 7})
        Find<ScreenPopupPhoto>().ShowShareResult(result);
    // 0 sends the success text, 1 the failure text, 2 no argument, and the unknown 7 a nil. The
    // call made before the popup was shown sent nothing.
    EXPECT_EQ(Calls(), "scr_popupphoto.ConfirmUpload(TXT_SHAREPHOTO_SUCCESS);scr_popupphoto.ConfirmUpload(TXT_SHAREPHOTO_FAIL);"
                       "scr_popupphoto.ConfirmUpload();scr_popupphoto.ConfirmUpload(nil);");
}

} // namespace
