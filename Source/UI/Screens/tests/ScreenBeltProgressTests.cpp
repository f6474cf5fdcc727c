// The belt progress screen on the shipped canvas: the belt column, the
// current belt's experience, colours, places, animals and items, the
// "newLevel" flag, the pictures, and the flow event's end.

#include "ShopScreensTestKit.h"

#include "ScreenBeltProgress.h"

namespace {

using namespace shoptest;
using Lines = std::vector<std::string>;

// Sets up the belt screen over the fake shop data. Tests change shopfake::Get() before or between
// data requests and read the result through BeltOf.
class BeltTest : public ShopScreensTest {
protected:
    // A belt object's description as the data lists it, by level (1-based).
    std::string BeltOf(int32_t level)
    {
        // Every call asks the screen for fresh data. That also uses up the "newLevel" flag and
        // posts an event, so the test of that flag does not go through BeltOf.
        const Value data = Call("scr_belt_progress", "GetData");
        Value belts;
        EXPECT_TRUE(data.GetMember("belts", &belts));
        const uint32_t n = belts.GetArraySize();
        Value belt;
        // The list runs from the top level down, so level L is at index n - L: of 3 belts, level 3
        // is at 0 and level 1 at 2. The range is checked first because the unsigned subtraction
        // would wrap for a level above n.
        if (level < 1 || static_cast<uint32_t>(level) > n || !belts.GetElement(n - level, &belt))
            return "none";
        return platform::flashui::testing::Describe(belt);
    }
    // The canvas's belt screen, as the flow reaches it.
    static ScreenBeltProgress& Belts()
    {
        ScreenBeltProgress* screen = UICanvas::FindScreen<ScreenBeltProgress>();
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    void OpenBelts()
    {
        // The event only asks for the screen. It is shown after the Advance that follows, so both
        // steps are needed before a test can use it.
        Belts().StartBeltScreenEvent();
        Advance();
    }
};

// Three belts with the player on level 2: the belt above has no state, the current one carries the
// player's data, and the one below is "past" without a name.
TEST_F(BeltTest, TheColumnRunsFromTheTopLevelDownAndOnlyTheCurrentBeltIsThePlayers)
{
    shopfake::Get().levelCount = 3;
    shopfake::Get().beltTableSize = 3;
    shopfake::Get().level = 2;
    shopfake::Get().xp = 150;
    // The experience of 150 exceeds this threshold, so the bar is expected to stop at 100 of 100.
    shopfake::Get().thresholds[2] = 100;
    Start();
    OpenBelts();
    const Value data = Call("scr_belt_progress", "GetData");
    Value belts;
    ASSERT_TRUE(data.GetMember("belts", &belts));
    ASSERT_EQ(belts.GetArraySize(), 3u);
    EXPECT_EQ(BeltOf(3), "{pBelt0:[127(int),127(int),127(int)],pBelt1:[255(int),255(int),255(int)],pLevel:3(int),"
                         "pState:undefined}");
    // xp above the level's threshold: full, not over.
    EXPECT_EQ(BeltOf(2), "{pName:\"Pat\",pCurrent:100(int),pRequired:100(int),pHasPhoto:true,pPlayer:2(int),"
                         "pBelt0:[127(int),127(int),127(int)],pBelt1:[255(int),255(int),255(int)],pLevel:2(int),"
                         "pState:\"current\"}");
    EXPECT_EQ(BeltOf(1).find("pName"), std::string::npos);
    EXPECT_NE(BeltOf(1).find("pState:\"past\""), std::string::npos);
}

// Both ends of the bar take the player's experience here, so 777 reads as 777 of 777, a full bar.
TEST_F(BeltTest, AtTheTopLevelTheBarShowsTheExperienceItself)
{
    shopfake::Get().levelCount = 3;
    shopfake::Get().level = 3;
    shopfake::Get().xp = 777;
    Start();
    OpenBelts();
    EXPECT_NE(BeltOf(3).find("pCurrent:777(int),pRequired:777(int)"), std::string::npos) << BeltOf(3);
}

// Four levels but only two belts in the table: levels 3 and 4 are still listed, without colours.
TEST_F(BeltTest, LevelsBeyondTheBeltTableHaveNoBelt)
{
    shopfake::Get().levelCount = 4;
    shopfake::Get().beltTableSize = 2;
    // A colour part of 1.0 has to come out as 255.
    shopfake::Get().beltColour = 1.0f;
    Start();
    OpenBelts();
    EXPECT_NE(BeltOf(2).find("pBelt0:[255(int),255(int),255(int)]"), std::string::npos);
    EXPECT_EQ(BeltOf(3).find("pBelt0"), std::string::npos);
    EXPECT_EQ(BeltOf(4).find("pBelt1"), std::string::npos);
}

// Each mark is checked on the level it belongs to, and for "home" also on the level below, where
// it must be absent.
TEST_F(BeltTest, PlacesAnimalsAndItemsMarkTheBeltsTheyOpenAt)
{
    shopfake::Get().levelCount = 6;
    // "home" is expected one level above Town's unlock level, on 4 for an unlock at 3, whereas
    // "hills" appears on the unlock level 5 itself.
    shopfake::Get().unlockLevels["Environments/Town"] = 3;
    shopfake::Get().unlockLevels["Environments/Hills"] = 5;
    for (const char* id : {"cartupgrade_egg_1", "cartupgrade_nut_1"})
        shopfake::AddItem("CartUpgrades", id).prices[0].unlockLevel = 2;
    ShopView::Item& item = shopfake::AddItem("Tools", "bag");
    item.prices[0].unlockLevel = 6;
    // The scale reaches the movie as a whole per cent: 0.75 becomes 75.
    item.onBeltProg = 0.75f;
    Start();
    OpenBelts();
    EXPECT_NE(BeltOf(4).find("pLocation:\"home\""), std::string::npos) << BeltOf(4);
    EXPECT_EQ(BeltOf(3).find("pLocation"), std::string::npos);
    EXPECT_NE(BeltOf(5).find("pLocation:\"hills\""), std::string::npos);
    EXPECT_NE(BeltOf(2).find("pAnimal:\"squirrel\""), std::string::npos) << BeltOf(2);
    EXPECT_NE(BeltOf(6).find("pItem:\"\",pItemScale:75(int)"), std::string::npos) << BeltOf(6);
    // The screen stays open here. The setting is read with each data request, so the next one
    // already leaves the item out.
    shopfake::Get().lowEnd = true;
    EXPECT_EQ(BeltOf(6).find("pItem"), std::string::npos);
    // No Town configured: no belt says "home".
    shopfake::Get().unlockLevels.erase("Environments/Town");
    for (int32_t level = 1; level <= 6; ++level)
        EXPECT_EQ(BeltOf(level).find("home"), std::string::npos) << level;
}

// Opening the screen leaves the flag set, since the recording movie asks for no data by itself;
// the first Data call here is the one that sees true.
TEST_F(BeltTest, NewLevelIsTrueOnlyForTheFirstDataAfterTheEvent)
{
    shopfake::Get().levelCount = 1;
    Start();
    OpenBelts();
    Events().clear();
    EXPECT_EQ(Data("scr_belt_progress"), "{newLevel:true,hasConfirm:true,belts:[{pName:\"Pat\",pCurrent:0(int),"
                                         "pRequired:0(int),pHasPhoto:true,pPlayer:1(int),pLevel:1(int),"
                                         "pState:\"current\"}]}");
    EXPECT_NE(Data("scr_belt_progress").find("newLevel:false"), std::string::npos);
    // One event for each of the two data requests, whatever the flag said.
    EXPECT_EQ(Events(), (Lines{"72", "72"}));
}

// Follows the event through loading, showing and closing. It may count as finished in the last
// stage only.
TEST_F(BeltTest, TheEventFinishesOnlyAfterTheScreenWasShownAndClosed)
{
    Start();
    Belts().StartBeltScreenEvent();
    // Loading: not finished although no data was asked for yet.
    EXPECT_FALSE(Belts().IsBeltScreenEventFinished());
    Advance();
    EXPECT_TRUE(Belts().IsShown());
    EXPECT_FALSE(Belts().IsBeltScreenEventFinished());
    // Unloading takes effect with the Advance after it, and only then is the event finished. Input
    // is still held off for a while at that point.
    UICanvas::UnloadScreen("scr_belt_progress");
    Advance();
    EXPECT_TRUE(Belts().IsBeltScreenEventFinished());
    EXPECT_GT(UICanvas::GetInputDisableTime(), 0);
}

// If the load cannot even be requested, the screen will never be shown and closed, so the event
// has to end by itself.
TEST_F(BeltTest, ARefusedLoadFinishesTheEventAtOnce)
{
    // Built directly from the fake services instead of being taken from the canvas, because this
    // test does not call Start.
    ScreenBeltProgress screen(shopfake::Services());
    // No canvas: the load cannot be asked for.
    screen.StartBeltScreenEvent();
    EXPECT_TRUE(screen.IsBeltScreenEventFinished());
}

TEST_F(BeltTest, PicturesOutsideTheSlotsOrWithoutAMovieAreIgnored)
{
    Start();
    // No movie texture set for the belt movie here: nothing to draw into,
    // and nothing breaks for any slot.
    for (int32_t slot : {-1, 0, 20, 21})
        ScreenBeltProgress::SetPicture(nullptr, slot);
    // Before the screen is open, CreateMenu must not reach the movie. The same call after
    // OpenBelts is passed on exactly once.
    Belts().CreateMenu();
    EXPECT_EQ(Calls(), "");
    OpenBelts();
    Belts().CreateMenu();
    EXPECT_EQ(Calls(), "scr_belt_progress.CreateMenu();");
}

} // namespace
