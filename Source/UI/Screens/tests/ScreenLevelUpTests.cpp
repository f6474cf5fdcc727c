// The level-up screen on the shipped canvas: the announcement of each kind,
// the level's reward list, the share texts and the OK button.

#include "ShopScreensTestKit.h"

#include "IconForFlash.h"
#include "ScreenLevelUp.h"

#include "TavDictionary.h"

namespace {

using namespace shoptest;
using Lines = std::vector<std::string>;

// Shows the level-up popup in each of its kinds and checks the data its movie reads, the calls its
// buttons make and the pause it holds. A test fills the shop fake, calls Start, calls one of the
// Show methods and then Advance, and reads the result through Data, Log and Events. SetUp gives
// known names an icon called "icon_" plus the name, so an expected string shows which name was
// looked up. Press sends a button as the movie would and advances, so a popup that closes on "ok"
// is down before the next check.
class LevelUpTest : public ShopScreensTest {
protected:
    void SetUp() override
    {
        ShopScreensTest::SetUp();
        // The icons go straight into the dictionary's root, so no icon file is needed.
        TavDictionary& icons = IconForFlash::GetDictionary();
        for (const char* name : {"sword", "Mastered", "Hills", "i1", "i2", "i3", "i4", "i5", "kick"})
            icons.AddStringUtf8(icons.GetRoot(), name, (std::string("icon_") + name).c_str());
    }
    void TearDown() override
    {
        // The dictionary is shared by the process, so the entries added in SetUp must not stay for
        // other tests.
        IconForFlash::Deinitialise();
        ShopScreensTest::TearDown();
    }
    void Press(const char* name)
    {
        const Value arg(name);
        Call("scr_levelup", "ButtonClicked", std::span<const Value>(&arg, 1));
        Advance();
    }
    // level is where the five shop items unlock, and at is the level whose own unlock list is
    // filled. Giving two different numbers, as in Unlocks(4, 9), keeps that list out of a level 4
    // popup and leaves only the items.
    void Unlocks(int32_t level, int32_t at)
    {
        for (const char* id : {"i1", "i2", "i3", "i4", "i5"}) {
            ShopView::Item& item = shopfake::AddItem("Tools", id, ShopView::kPriceCoins, 10, 1);
            item.prices[0].unlockLevel = level;
        }
        shopfake::Get().levelUnlocks[at] = {{"Objects", "sword", "TXT_SWORD"}, {"GameFeatures", "f", "TXT_F"}};
    }
};

TEST_F(LevelUpTest, TheRewardNamesItsKindAndAnItemRewardItsIcon)
{
    Start();
    struct Case {
        const char* reward;
        const char* expected;
    };
    // "gems" is passed on as its own type with no icon. "sword" has an icon and is no such kind,
    // so it becomes type "item" with a rewardIcon. rewardGems carries the 5 in both cases.
    const Case cases[] = {
        {"gems", "{popupTitle:\"TXT_LEVELUP_TITLE\",popupSubtitle:\"TXT_LEVELUP_SUBTITLE\",popupType:\"level\","
                 "rewardGems:5,nextLevel:4,rewardType:\"gems\",rewardQuantity:5(int),rewards:[],"
                 "showFacebookButton:true,popupInstant:false}"},
        {"sword", "{popupTitle:\"TXT_LEVELUP_TITLE\",popupSubtitle:\"TXT_LEVELUP_SUBTITLE\",popupType:\"level\","
                  "rewardGems:5,nextLevel:4,rewardIcon:\"icon_sword\",rewardType:\"item\",rewardQuantity:5(int),"
                  "rewards:[],showFacebookButton:true,popupInstant:false}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find<ScreenLevelUp>().ShowLevelUp(TavStringT(c.reward), 5, 1, 4, 0), 1);
        Advance();
        EXPECT_EQ(Data("scr_levelup"), c.expected);
        // Takes the popup down, so the next case starts with nothing shown.
        Press("ok");
    }
}

TEST_F(LevelUpTest, UnlocksComeFirstAndAtMostThreeItemsFollow)
{
    Unlocks(4, 4);
    Start();
    Find<ScreenLevelUp>().ShowLevelUp(TavStringT("gems"), 5, 1, 4, 0);
    Advance();
    const std::string data = Data("scr_levelup");
    // Five items unlock at level 4 but only i1 to i3 are listed, after the sword of the level's
    // own list. The "f" entry of that list makes no reward. A reward from the list has an icon
    // only, its title and type being undefined.
    EXPECT_NE(data.find("rewards:[{rTitle:undefined,rIcon:\"icon_sword\",rType:undefined},"
                        "{rTitle:\"name_i1\",rIcon:\"icon_i1\",rType:\"item\"},"
                        "{rTitle:\"name_i2\",rIcon:\"icon_i2\",rType:\"item\"},"
                        "{rTitle:\"name_i3\",rIcon:\"icon_i3\",rType:\"item\"}]"),
              std::string::npos)
        << data;
}

TEST_F(LevelUpTest, OwnedClothingAndNoBetterCartUpgradesAreLeftOut)
{
    Unlocks(4, 9);
    // i1 drops out because it is owned.
    shopfake::Get().owned["i1"] = 1;
    // Index 1 is i2, the second item added. It drops out by its category although nothing marks it
    // as owned.
    shopfake::Get().items[1].category = "customisation_outfit";
    shopfake::Get().cartRatings["i3"] = 2;  // the cart is at level 2 already
    shopfake::Get().cartRatings["i4"] = 3;  // better
    shopfake::Get().cartLevel = 2;
    Start();
    Find<ScreenLevelUp>().ShowLevelUp(TavStringT("gems"), 5, 1, 4, 0);
    Advance();
    const std::string data = Data("scr_levelup");
    // The limit of three is applied after the filtering: cutting to i1, i2 and i3 first would
    // leave an empty list here. i3 with rating 2 does not beat cart level 2, i4 with 3 does, and
    // i5 has no rating set and stays.
    EXPECT_NE(data.find("rewards:[{rTitle:\"name_i4\",rIcon:\"icon_i4\",rType:\"item\"},"
                        "{rTitle:\"name_i5\",rIcon:\"icon_i5\",rType:\"item\"}]"),
              std::string::npos)
        << data;
}

TEST_F(LevelUpTest, AnEnvironmentOfTheLevelIsAnnouncedOncePerLevelUp)
{
    shopfake::Get().levelUnlocks[4] = {{"Environments", "Hills", "TXT_HILLS"}};
    Start();
    Find<ScreenLevelUp>().ShowLevelUp(TavStringT("gems"), 5, 1, 4, 0);
    Advance();
    // The movie may read its data more than once, and the second read must not queue the event
    // again.
    Data("scr_levelup");
    Data("scr_levelup");
    EXPECT_EQ(Log(), (Lines{"queueEnvironmentEvent(Hills)"}));
    Press("ok");
    Find<ScreenLevelUp>().ShowLevelUp(TavStringT("gems"), 5, 1, 4, 0);
    Advance();
    Data("scr_levelup");
    // The log is not cleared in between, so it also shows the order: the first event, the reward
    // granted by "ok", then a new event for the second level-up.
    EXPECT_EQ(Log(), (Lines{"queueEnvironmentEvent(Hills)", "grantPendingReward(gems,5)",
                            "queueEnvironmentEvent(Hills)"}));
}

TEST_F(LevelUpTest, AStarMoveWithoutUnlockShowsTheItemAsSubtitleAndOneStar)
{
    shopfake::AddItem("Training", "kick");
    Start();
    Find<ScreenLevelUp>().ShowNewStarMove(TavStringT("kick"), 3, 0);
    Advance();
    EXPECT_EQ(Data("scr_levelup"),
              "{popupTitle:\"TXT_NEWSTARMOVE\",popupSubtitle:\"name_kick\",popupType:\"skill\","
              "rewardLarge:\"icon_kick\",showStars:1,showFacebookButton:true,popupInstant:false}");
    // Set while the popup is up: the next read builds the data afresh. The move now gives the text
    // and the icon, the item moves from the subtitle to itemName, and showStars goes from 1 to 2.
    shopfake::Get().trainingUnlocks = {{"Moves", "sword", "TXT_MOVE"}};
    EXPECT_EQ(Data("scr_levelup"),
              "{itemName:\"name_kick\",moveName:\"TXT_MOVE\",popupTitle:\"TXT_NEWSTARMOVE\",popupSubtitle:undefined,"
              "popupType:\"skill\",rewardLarge:\"icon_sword\",showStars:2,showFacebookButton:true,"
              "popupInstant:false}");
}

TEST_F(LevelUpTest, AStarMoveLiftsItsOwnPauseWhenItCloses)
{
    shopfake::AddItem("Training", "kick");
    Start();
    Find<ScreenLevelUp>().ShowNewStarMove(TavStringT("kick"), 3, 0);
    Advance();
    // Both flags are raised by showing the popup, and after "ok" they are down again with no help
    // from the test.
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(GameFlags::IsTouchBlocked());
    Press("ok");
    EXPECT_FALSE(Find<ScreenLevelUp>().IsShown());
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
}

TEST_F(LevelUpTest, MasteredAndEnvironmentAnnouncements)
{
    shopfake::AddItem("Training", "kick");
    shopfake::Get().textIds["Environments/Hills"] = "TXT_HILLS";
    shopfake::Get().level = 6;
    Start();
    Find<ScreenLevelUp>().ShowMastered(TavStringT("kick"), 0);
    Advance();
    EXPECT_EQ(Data("scr_levelup"), "{popupTitle:\"TXT_MASTERED_TITLE\",itemName:\"name_kick\",popupType:\"master\","
                                   "rewardLarge:\"icon_Mastered\",showFacebookButton:true,popupInstant:false}");
    // Refused while shown unless forced.
    EXPECT_EQ(Find<ScreenLevelUp>().ShowEnvironmentUnlocked(TavStringT("Hills"), 0), 0);
    // The refused call must leave the popup as it was, still announcing the mastered item.
    EXPECT_EQ(Find<ScreenLevelUp>().GetPopupType(), ScreenLevelUp::kMastered);
    // The last argument forces the change in place. No Advance is needed before the data is read,
    // and popupInstant turns true.
    Find<ScreenLevelUp>().ShowEnvironmentUnlocked(TavStringT("Hills"), 1);
    EXPECT_EQ(Data("scr_levelup"),
              "{popupTitle:\"TXT_ENVIRONMENTUNLOCKED_TITLE\",moveName:\"TXT_HILLS\","
              "itemName:\"TXT_ENVIRONMENTUNLOCKED_SUBTITLE\",rewardLarge:\"icon_Hills\",popupType:\"environment\","
              "showFacebookButton:true,popupInstant:true}");
}

TEST_F(LevelUpTest, SharesSendTheTextsOfTheAnnouncement)
{
    ShopView::Item& belt = shopfake::AddItem("customisation_belt", "belt_blue");
    // Matches the level 4 passed to ShowLevelUp, which is how the belt's name gets into the
    // Twitter text.
    belt.prices[0].unlockLevel = 4;
    Start();
    Find<ScreenLevelUp>().ShowLevelUp(TavStringT("gems"), 5, 1, 4, 0);
    Advance();
    Press("twitter");
    Press("facebook");
    Press("email");
    // One log for all three presses, so the order of the calls is checked as well as their texts.
    EXPECT_EQ(Log(), (Lines{"sharePhotoOnTwitter(6,BELTNAME=name_belt_blue,none)", "postLevelUp()",
                            "checkFacebookSupported()", "postToFacebookWall(1,LEVEL=4)", "sharePhotoByEmail(1)"}));
}

TEST_F(LevelUpTest, OkGrantsAPendingRewardOnceAndOnlyWhenShown)
{
    Start();
    Find<ScreenLevelUp>().ShowLevelUp(TavStringT("gems"), 5, 1, 4, 0);
    Advance();
    // Drops what showing the popup posted, so that only the event of "ok" is compared.
    Events().clear();
    Press("ok");
    EXPECT_EQ(Log(), (Lines{"grantPendingReward(gems,5)"}));
    EXPECT_EQ(Events(), (Lines{"68,2"}));
    EXPECT_FALSE(Find<ScreenLevelUp>().IsShown());
    // The movie answers late, after the screen went: nothing more is granted,
    // but it is still taken down and the event posted.
    Log().clear();
    Events().clear();
    // Called on the screen object, because the movie that Press would go through has been taken
    // down.
    Find<ScreenLevelUp>().ButtonClicked("ok");
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Events(), (Lines{"68,2"}));
}

} // namespace
