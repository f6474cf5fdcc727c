// The map on the shipped canvas: the three places, the confirmation and the
// level change it leads to.

#include "ShopScreensTestKit.h"

#include "ScreenMap.h"

namespace {

using namespace shoptest;
using Lines = std::vector<std::string>;

// Checks the map from the list of places to the level change. Pick sends a place as the movie
// would, the screen queues a confirmation popup, and the fake keeps its callback so that a test
// can answer it by hand. Only then may changeLevel appear in the log. Many tests clear the log
// between pick and answer, so that each step is checked alone.
class MapTest : public ShopScreensTest {
protected:
    void Pick(const Value& place)
    {
        Call("scr_map", "LocationSelected", std::span<const Value>(&place, 1));
    }
};

TEST_F(MapTest, ThePlacesComeInTheirOrderWithTheCurrentOneAndTheLockedLevels)
{
    // Town has a text and is unlocked, so it gets a name and no locationLockedLevel. Hills is
    // locked and shows its level 7. Temple is locked with no level set and shows -1, and a place
    // without a text has an empty name.
    shopfake::Get().textIds["Environments/Town"] = "TXT_TOWN";
    shopfake::Get().unlocked["Environments/Town"] = true;
    shopfake::Get().unlockLevels["Environments/Hills"] = 7;
    Start();
    Open("scr_map");
    // Leaves only the event posted while the data is read.
    Events().clear();
    EXPECT_EQ(Data("scr_map"),
              "[{locationID:\"Hills\",locationName:\"\",locationSelected:false,locationLockedLevel:7(int)},"
              "{locationID:\"Town\",locationName:\"TXT_TOWN\",locationSelected:true},"
              "{locationID:\"Temple\",locationName:\"\",locationSelected:false,locationLockedLevel:-1(int)}]");
    EXPECT_EQ(Events(), (Lines{"70"}));
}

TEST_F(MapTest, EachPlaceAsksWithItsOwnBodyText)
{
    Start();
    Open("scr_map");
    for (const char* place : {"Hills", "Town", "Temple"}) {
        Pick(Value(place));
        ASSERT_NE(shopfake::Get().popupCallback, nullptr);
        // Answers without a yes. The pick must be settled before the next place, since a pick made
        // while one waits is ignored.
        shopfake::Get().popupCallback(2, nullptr);
    }
    EXPECT_EQ(Log(), (Lines{"queuePopupUnique(popup_confirm_env,TXT_ENVIRONMENT_CONFIRMATION_TITLE,"
                            "TXT_ENVIRONMENT_CONFIRMATION_BODY_HILLS,TXT_YES,TXT_NO,,0,)",
                            "queuePopupUnique(popup_confirm_env,TXT_ENVIRONMENT_CONFIRMATION_TITLE,"
                            "TXT_ENVIRONMENT_CONFIRMATION_BODY_TOWN,TXT_YES,TXT_NO,,0,)",
                            "queuePopupUnique(popup_confirm_env,TXT_ENVIRONMENT_CONFIRMATION_TITLE,"
                            "TXT_ENVIRONMENT_CONFIRMATION_BODY_TEMPLE,TXT_YES,TXT_NO,,0,)"}));
}

TEST_F(MapTest, OnlyYesOnAnUnlockedPlaceChangesTheLevel)
{
    shopfake::Get().unlocked["Environments/Hills"] = true;
    Start();
    Open("scr_map");
    struct Case {
        const char* place;
        int32_t answer;
        Lines expected;
    };
    // Hills is unlocked throughout, so its three rows differ in the answer alone, and only 1
    // changes the level. Temple gets that same 1 but is locked.
    const Case cases[] = {
        {"Hills", 2, {}},
        {"Hills", 0, {}},
        {"Temple", 1, {}},  // locked
        {"Hills", 1, {"changeLevel(Hills)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " " + std::to_string(c.answer));
        Pick(Value(c.place));
        // Drops the popup line the pick has logged, leaving what the answer does.
        Log().clear();
        shopfake::Get().popupCallback(c.answer, nullptr);
        EXPECT_EQ(Log(), c.expected);
    }
}

TEST_F(MapTest, APickWhileTheConfirmationWaitsIsIgnored)
{
    shopfake::Get().unlocked["Environments/Hills"] = true;
    shopfake::Get().unlocked["Environments/Temple"] = true;
    Start();
    Open("scr_map");
    Pick(Value("Hills"));
    Log().clear();
    Pick(Value("Temple"));
    EXPECT_TRUE(Log().empty());
    ASSERT_NE(UICanvas::FindScreen<ScreenMap>(), nullptr);
    // The second pick must not replace the first: Temple is unlocked too, so the yes below would
    // otherwise go to a place the player was not asked about.
    EXPECT_EQ(UICanvas::FindScreen<ScreenMap>()->GetPendingLocation(), "Hills");
    shopfake::Get().popupCallback(1, nullptr);
    EXPECT_EQ(Log(), (Lines{"changeLevel(Hills)"}));
}

TEST_F(MapTest, TheFlowSaysWhetherTheConfirmationStillWaits)
{
    Start();
    Open("scr_map");
    // The screen has made no pick of its own yet, so it must be the flow's queue that makes it
    // ignore this one.
    shopfake::Get().pendingPopups.insert("popup_confirm_env");  // a confirmation of an earlier visit is still queued
    Pick(Value("Hills"));
    EXPECT_TRUE(Log().empty());
    shopfake::Get().pendingPopups.clear();  // it went without an answer
    Pick(Value("Hills"));
    // With the queue empty the pick is taken, although the earlier confirmation was never
    // answered.
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(MapTest, PicksThatAreNoPlaceAreIgnored)
{
    Start();
    Open("scr_map");
    // An unknown name, a number, an empty value and a name in the wrong case. The call after the
    // loop passes no argument at all, which must be ignored as well.
    for (const Value& v : {Value("Moon"), Value(3), Value(), Value("hills")})
        Pick(v);
    Call("scr_map", "LocationSelected");
    EXPECT_TRUE(Log().empty());
}

TEST_F(MapTest, AConfirmationAnsweredAfterTheMapIsGoneChangesNothing)
{
    shopfake::Get().unlocked["Environments/Hills"] = true;
    Start();
    Open("scr_map");
    Pick(Value("Hills"));
    ASSERT_NE(shopfake::Get().popupCallback, nullptr);
    // The fake still holds the callback while the map it was made for is gone. Even a yes on an
    // unlocked place must then do nothing.
    UICanvas::DestroyScreens();
    Log().clear();
    shopfake::Get().popupCallback(1, nullptr);
    EXPECT_EQ(Log(), Lines{});
}

} // namespace
