/*
 * Sends numbered game events with argument arrays to the profile's FTUE metrics and compares the
 * analytics calls that the test log recorded. A logged line holds the step name, a category, the
 * active term, the total time in game and a success number. Once-only steps leave their name in
 * loggedEvents, which is saved with the profile and silences them later, while other steps report
 * each time. Reporting also depends on the FTUE state and on whether the analytics are loaded,
 * both of which the tests set by hand.
 */
#include "ProfileFixture.h"

#include "FtueMetrics.h"
#include "UserProfile.h"

#include "GameEvents.h"
#include "StandInLog.h"
#include "ShoppingInventory.h"
#include "StandInRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using profiletest::ProfileFixture;

class FtueMetricsTest : public ProfileFixture {
protected:
    // State 3 lets steps through, while state 5 holds them back. The 12.5 set here is the fourth
    // field of the expected log lines.
    void SetUp() override
    {
        ProfileFixture::SetUp();
        m_ftue.state = 3;
        standins::GetAnswers().analyticsLoaded = true;
        Profile().stats.totalTimeInGame = 12.5f;
    }
    FtueMetrics& Ftue() { return *Profile().ftueMetrics; }
    static std::vector<std::string> Logged() { return standins::CallsStartingWith("Metrics::LogEvent"); }
};

TEST_F(FtueMetricsTest, OnceOnlyStepsAreLoggedOncePerProfile)
{
    GameEventString item("lamp");
    GameEventBool failed(false);
    GameEventBool succeeded(true);
    GameEventValue* first[] = {&item, &succeeded};
    GameEventValue* second[] = {&item, &failed};
    // The step name decides what counts as a repeat, not the arguments: the second event carries
    // false instead of true and is still dropped. The logged 1 comes from the first event's true.
    Ftue().ApplyGameEvent(59, first, 2);
    Ftue().ApplyGameEvent(59, second, 2);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Metrics::LogEvent(FTUE_Repair,,,12.5,1)"});
    EXPECT_EQ(Ftue().loggedEvents, std::vector<std::string>{"FTUE_Repair"});

    standins::Clear();
    GameEventInt punchBag(1);
    GameEventInt trampoline(3);
    // Event 102 reports the trampoline step for the value 3 and nothing for 1. The temporary
    // vector lives until the end of the full statement, so its data stays valid during the call.
    Ftue().ApplyGameEvent(102, std::vector<GameEventValue*>{&punchBag}.data(), 1);
    EXPECT_TRUE(Logged().empty());
    Ftue().ApplyGameEvent(102, std::vector<GameEventValue*>{&trampoline}.data(), 1);
    Ftue().ApplyGameEvent(102, std::vector<GameEventValue*>{&trampoline}.data(), 1);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Metrics::LogEvent(FTUE_StartTrainingTrampoline,,,12.5,0)"});
}

TEST_F(FtueMetricsTest, AStepNotHandedToTheAnalyticsIsReportedAgain)
{
    // The call is made even while the analytics are not loaded, but the name is not remembered.
    // Three events therefore give two logged calls: the first is not accepted, the second is
    // accepted and remembered, the third is silenced.
    standins::GetAnswers().analyticsLoaded = false;
    Ftue().ApplyGameEvent(69, nullptr, 0);
    EXPECT_TRUE(Ftue().loggedEvents.empty());
    standins::GetAnswers().analyticsLoaded = true;
    Ftue().ApplyGameEvent(69, nullptr, 0);
    Ftue().ApplyGameEvent(69, nullptr, 0);
    EXPECT_EQ(Ftue().loggedEvents, std::vector<std::string>{"FTUE_QuestMenu1"});
    EXPECT_EQ(Logged().size(), 2u);
}

TEST_F(FtueMetricsTest, RowsFillNameCategoryAndSuccess)
{
    GameEventString tumbo("Tumbo");
    GameEventString lamp("lamp");
    GameEventInt zero(0);
    GameEventInt two(2);
    GameEventString balloon("balloon_red");
    // For event 40 the first value must name the character, and for event 42 it must be 2 and not
    // 0. A purchase (34) with the value 2 logs success 1, and with 0 it logs success 2. With no
    // active term these rows log "undefined" in the term field.
    const struct {
        const char* name;
        int32_t event;
        std::vector<GameEventValue*> values;
        const char* expected; // null: nothing logged
    } cases[] = {
        {"balloon on the character", 40, {&tumbo, &zero, &balloon}, "FTUE_BalloonAttached,balloon_red,undefined,12.5,0"},
        {"balloon on an object", 40, {&lamp, &zero, &balloon}, nullptr},
        {"balloon torn from the character", 42, {&two, &zero, &balloon}, "FTUE_BalloonPopped,balloon_red,undefined,12.5,0"},
        {"balloon torn from an object", 42, {&zero, &zero, &balloon}, nullptr},
        {"balloon pops", 43, {&balloon}, "FTUE_BalloonInflated,balloon_red,undefined,12.5,0"},
        {"buy with 2", 34, {&lamp, &two}, "FTUE_BuyItem,lamp,undefined,12.5,1"},
        {"buy with 0", 34, {&lamp, &zero}, "FTUE_BuyItem,lamp,undefined,12.5,2"},
        {"how-to without arguments", 77, {}, nullptr},
        {"task complete", 140, {&lamp}, "FTUE_TaskComplete,,undefined,12.5,1"},
        {"first move other pop-up", 68, {&two}, nullptr},
        {"unknown event", 1, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standins::Clear();
        // An empty row passes a count of 0, so its data pointer, which may be null, must not be
        // read.
        Ftue().ApplyGameEvent(c.event, c.values.data(), static_cast<int32_t>(c.values.size()));
        if (c.expected)
            EXPECT_EQ(Logged(), std::vector<std::string>{std::string("Metrics::LogEvent(") + c.expected + ")"});
        else
            EXPECT_TRUE(Logged().empty());
    }
    // Balloons tied to the character log every time; the active term names
    // the category; once-only rows leave it empty.
    standins::Clear();
    m_ftue.term = "Q01_T02";
    GameEventValue* tied[] = {&tumbo, &zero, &balloon};
    Ftue().ApplyGameEvent(40, tied, 3);
    Ftue().ApplyGameEvent(40, tied, 3);
    GameEventInt okButton(1);
    GameEventValue* firstMove[] = {&okButton};
    // Event 68 reports for the value 1, while the table above shows that 2 logs nothing. Its term
    // field stays empty although a term is active.
    Ftue().ApplyGameEvent(68, firstMove, 1);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Metrics::LogEvent(FTUE_BalloonAttached,balloon_red,Q01_T02,12.5,0)",
                                                  "Metrics::LogEvent(FTUE_BalloonAttached,balloon_red,Q01_T02,12.5,0)",
                                                  "Metrics::LogEvent(FTUE_FirstMove,,,12.5,0)"}));
    // The balloon steps that report are counted for the analytics: the
    // table's one of each, then the two ties; a profile reset clears them.
    EXPECT_EQ(Ftue().balloonsInflated, 1);
    EXPECT_EQ(Ftue().balloonsAttached, 3);
    EXPECT_EQ(Ftue().balloonsPopped, 1);
    Ftue().Reset();
    EXPECT_EQ(Ftue().balloonsInflated + Ftue().balloonsAttached + Ftue().balloonsPopped, 0);
}

TEST_F(FtueMetricsTest, PurchasesNameTheCategorysProductAndStepsAreLookedUp)
{
    standins::AddShopItem("GemPack", "gems_small", 1, 1);
    // The purchase event carries a category name. "GemPack" has a category, so its product id is
    // logged, while "lamp" has none and is logged as it came.
    const_cast<ShoppingCategory*>(ShoppingInventory::GetCategory("GemPack"))->iapId = TavStringT("com.tumbo.gems1");
    GameEventString pack("GemPack");
    GameEventString other("lamp");
    GameEventValue* bought[] = {&pack};
    GameEventValue* boughtOther[] = {&other};
    Ftue().ApplyGameEvent(35, bought, 1);
    Ftue().ApplyGameEvent(35, boughtOther, 1);
    // Events 139 and 76 look their step up in this table. "outro" is not in it and logs nothing,
    // and "intro_done" is logged by both events, so these steps are not once-only.
    standins::GetAnswers().ftueEventNames["intro_done"] = "FTUE_IntroDone";
    GameEventString known("intro_done");
    GameEventString unknown("outro");
    GameEventValue* step[] = {&known};
    GameEventValue* unknownStep[] = {&unknown};
    Ftue().ApplyGameEvent(139, step, 1);
    Ftue().ApplyGameEvent(139, unknownStep, 1);
    Ftue().ApplyGameEvent(76, step, 1);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Metrics::LogEvent(FTUE_ConfirmBuyItem,com.tumbo.gems1,undefined,12.5,1)",
                                                  "Metrics::LogEvent(FTUE_ConfirmBuyItem,lamp,undefined,12.5,1)",
                                                  "Metrics::LogEvent(FTUE_IntroDone,,,12.5,0)",
                                                  "Metrics::LogEvent(FTUE_IntroDone,,,12.5,0)"}));
}

TEST_F(FtueMetricsTest, NothingIsReportedWhileTheGameShutsDown)
{
    // Event 69 reports in state 3, as shown above. Here it must also stay out of loggedEvents, or
    // the step would be silenced for good without having been reported.
    m_ftue.state = 5;
    Ftue().ApplyGameEvent(69, nullptr, 0);
    Ftue().ApplyGameEvent(118, nullptr, 0);
    EXPECT_TRUE(Logged().empty());
    EXPECT_TRUE(Ftue().loggedEvents.empty());
}

TEST_F(FtueMetricsTest, TheSavedListSilencesItsSteps)
{
    // The number in the list is skipped, but the duplicate name is kept: loading does not make the
    // entries unique.
    ASSERT_TRUE(LoadText(R"({"ftue_metrics":{"loggedEvents":["FTUE_QuestMenu1",4,"FTUE_QuestMenu1"]}})", 1));
    EXPECT_EQ(Ftue().loggedEvents, (std::vector<std::string>{"FTUE_QuestMenu1", "FTUE_QuestMenu1"}));
    standins::Clear();
    // The static entry point reaches the same profile metrics, so the loaded name silences event
    // 69.
    FtueMetrics::OnGameEvent(69, nullptr, 0);
    EXPECT_TRUE(Logged().empty());
    // The direct call does not look at the saved list and logs each time.
    Ftue().LogQuestMenuOpened();
    Ftue().LogQuestMenuOpened();
    EXPECT_EQ(Logged().size(), 2u);
    // A document without the section empties the list instead of keeping the old one, and the next
    // save still writes it as an empty array.
    ASSERT_TRUE(LoadText("{}", 1));
    EXPECT_TRUE(Ftue().loggedEvents.empty());
    EXPECT_NE(SaveText(2).find(R"("ftue_metrics":{"loggedEvents":[]})"), std::string::npos);
}

} // namespace
