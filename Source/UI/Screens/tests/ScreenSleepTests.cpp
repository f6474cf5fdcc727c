// The sleep popup on the shipped canvas: the seven days of the streak,
// their states and rewards, and the one collection per day.

#include "ShopScreensTestKit.h"

#include "ScreenSleep.h"

namespace {

using namespace shoptest;
using Lines = std::vector<std::string>;

// Sets the streak in the fake shop, opens the popup and reads its data as short texts, one per
// day. Claims are checked in the fake's log.
class SleepTest : public ShopScreensTest {
protected:
    // All four are absolute day numbers, while the popup counts from the first: with first 10 and
    // today 15 the current day is 15 - 10 + 1 = 6. It is due for collection while `awarded` lies
    // below today.
    void Streak(int32_t first, int32_t last, int32_t awarded, int32_t today)
    {
        shopfake::Get().sleepFirst = first;
        shopfake::Get().sleepLast = last;
        shopfake::Get().sleepAwarded = awarded;
        shopfake::Get().sleepToday = today;
    }
    void OpenSleep()
    {
        Find<ScreenSleep>().Open();
        Advance();
    }
    // Per day: "<day>:<state>:<reward>".
    std::vector<std::string> Days()
    {
        // The first element of the result is the description of the first day, so the days
        // themselves start at index 1 and a full answer has eight elements.
        const Value data = Call("scr_sleep", "GetSleepData");
        Value days;
        std::vector<std::string> out;
        if (!data.GetMember("sleepDays", &days))
            return out;
        for (uint32_t i = 0; i < days.GetArraySize(); ++i) {
            Value day, v;
            days.GetElement(i, &day);
            std::string text;
            day.GetMember("tTitle", &v);
            text = v.GetString();
            // A day still to come has none of these flags, so its text is the bare title.
            for (const char* state : {"tCollectible", "tCompleted", "tActive"})
                if (day.GetMember(state, &v) && v.GetBool())
                    text += std::string(":") + state;
            for (const char* reward : {"tRewardXP", "tRewardCoins", "tRewardGems"})
                if (day.GetMember(reward, &v))
                    text += std::string(":") + reward + "=" + std::to_string(v.GetInt());
            day.GetMember("tDesc", &v);
            if (i == 0)
                out.push_back(v.GetString());
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(SleepTest, TheStreakShowsSevenDaysAroundTheCurrentOne)
{
    Streak(10, 15, 14, 15);
    Start();
    Texts({{"TXT_SLEEP_DAY", "Day %d"}});
    OpenSleep();
    // The current day 6 stands fourth, with three days before it and three after.
    EXPECT_EQ(Days(), (Lines{"TXT_SLEEP_DAY_TODAY_DESC", "Day 3:tCompleted", "Day 4:tCompleted", "Day 5:tCompleted",
                             "Day 6:tCollectible", "Day 7", "Day 8", "Day 9"}));
}

TEST_F(SleepTest, AfterCollectingTodayTheNextDayIsActive)
{
    // Today is already awarded: day 6 turns from collectible to completed, and the description
    // speaks of tomorrow.
    Streak(10, 15, 15, 15);
    Start();
    OpenSleep();
    const std::vector<std::string> days = Days();
    ASSERT_EQ(days.size(), 8u);
    EXPECT_EQ(days[0], "TXT_SLEEP_DAY_TOMORROW_DESC");
    EXPECT_EQ(days[4], "TXT_SLEEP_DAY:tCompleted");  // day 6
    EXPECT_EQ(days[5], "TXT_SLEEP_DAY:tActive");     // day 7
}

TEST_F(SleepTest, EachDayPaysTheEntryOfTheLargestDayNotAboveIt)
{
    Streak(1, 1, 0, 1);
    // The kinds 0, 1 and 2 appear as XP, coins and gems, and 10.7 is cut to 10. Days 4 to 6 have
    // no entry and use that of day 3. On the first day of a streak the row begins at day 1, since
    // there are no earlier days to show.
    shopfake::Get().sleepTable = {{1, {0, 10.7f}}, {3, {1, 20.0f}}, {7, {2, 3.0f}}};
    Start();
    Texts({{"TXT_SLEEP_DAY", "%d"}});
    OpenSleep();
    EXPECT_EQ(Days(), (Lines{"TXT_SLEEP_DAY_TODAY_DESC", "1:tCollectible:tRewardXP=10", "2:tRewardXP=10",
                             "3:tRewardCoins=20", "4:tRewardCoins=20", "5:tRewardCoins=20", "6:tRewardCoins=20",
                             "7:tRewardGems=3"}));
}

TEST_F(SleepTest, ATitleTextIsNeverUsedAsAFormatBeyondItsDay)
{
    Streak(1, 1, 0, 1);
    Start();
    // Only the day number and the doubled percent sign are replaced. %s and %n must come through
    // as plain text, because no arguments exist for them.
    Texts({{"TXT_SLEEP_DAY", "%s %n 100%% day %i"}});
    OpenSleep();
    EXPECT_EQ(Days()[1], "%s %n 100% day 1:tCollectible");
}

TEST_F(SleepTest, TheRewardIsCollectedOncePerDayAndOnlyWhenDue)
{
    Streak(10, 15, 14, 15);
    Start();
    OpenSleep();
    Call("scr_sleep", "CollectSleepReward");
    // The first claim settles the day, so the second call must not reach the shop.
    Call("scr_sleep", "CollectSleepReward");
    EXPECT_EQ(Log(), (Lines{"claimSleepReward()"}));
    Log().clear();
    Streak(0, 0, -1, 15);  // never slept
    Call("scr_sleep", "CollectSleepReward");
    EXPECT_TRUE(Log().empty());
}

TEST_F(SleepTest, TheDataAnswersOnlyWhileOpenAndTheEventEndsWhenClosed)
{
    Streak(10, 15, 14, 15);
    Start();
    OpenSleep();
    EXPECT_FALSE(Find<ScreenSleep>().IsClosed());
    Call("scr_sleep", "SleepClosed");
    // The data stops as soon as the movie reports closing, but IsClosed turns true only after the
    // next frame.
    EXPECT_TRUE(Call("scr_sleep", "GetSleepData").IsUndefined());
    Advance();
    EXPECT_TRUE(Find<ScreenSleep>().IsClosed());
}

// The canvas shows a loaded screen only on a later frame: the popup's flow
// event stays open from the request on, and ends when the screen goes.
TEST_F(SleepTest, TheEventStaysOpenWhileTheScreenIsStillComing)
{
    Streak(10, 15, 14, 15);
    Start();
    Find<ScreenSleep>().Open();
    EXPECT_FALSE(Find<ScreenSleep>().IsClosed());
    Advance();
    EXPECT_FALSE(Find<ScreenSleep>().IsClosed());
    // The screen goes without the movie having called SleepClosed, and the event must end all the
    // same, or the flow would wait forever.
    UICanvas::UnloadScreen("scr_sleep");
    Advance();
    EXPECT_TRUE(Find<ScreenSleep>().IsClosed());
}

} // namespace
