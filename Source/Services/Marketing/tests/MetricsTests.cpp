/*
 * Drives Metrics with direct calls and numbered game events against a fake game, then checks the
 * event names and parameter texts that reach the log. A test usually applies a section, sets the
 * fake's state, sends an event and reads Logged(). The section decides which parameters an event
 * carries, so a field can be checked only if its event lists it. Metrics and the shopping
 * inventory are static state, so the fixture clears both around each test; the parameter count at
 * the end runs outside the fixture and resets Metrics itself.
 */
#include "Metrics.h"

#include "MarketingFixture.h"
#include "MarketingManager.h"
#include "MarketingGameAbsent.h"
#include "MarketingSettings.h"

#include "GameEvents.h"
#include "ShoppingInventory.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace marketingtest;

namespace {

// Every event carries the fields the event code fills, through one group.
constexpr const char* kSection = R"({"events":{
  "!fields":["name","category","dur","success","dHrd","dSft","dXP"],
  "sesStrt":["!fields"],"sesEnd":["!fields"],"getItm":["!fields"],"destItm":["!fields"],
  "perfMove":["!fields"],"unlockMove":["!fields"],"purIAP":["!fields"],"purItm":["!fields"],
  "chngCust":["!fields"],"perfIdle":["!fields"],"cleanUp":["!fields"],"lvlUp":["!fields"],
  "repItm":["!fields"],"mgEnd":["!fields"],"socShr":["!fields"],"colRes":["!fields"],
  "adView":["!fields"],"specOffer":["!fields","iapID"]},
  "ftue":{"intro":"FTUE_Intro","intro":"FTUE_IntroAgain","bad":3}})";

// Gives each test a reset Metrics, a fake game and a catalogue of three items. Only bag_a is a
// training item, and the tests for suppressed events depend on that difference.
class MetricsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Metrics::Reset();
        InstallFakeGame();
        ShoppingInventory::Clear();
        auto& catalogue = ShoppingInventory::GetCatalogue();
        AddItem(catalogue, "Shop", "PunchingBags", "bag_a", true);
        AddItem(catalogue, "Shop", "Decor", "lamp", false);
        AddItem(catalogue, "Shop", "Belts", "belt_red", false);
    }
    void TearDown() override
    {
        ShoppingInventory::Clear();
        Metrics::Reset();
    }
    static ShoppingItem& AddItem(ShoppingCatalogue& catalogue, const char* group, const char* category,
                                 const char* id, bool training)
    {
        auto item = std::make_unique<ShoppingItem>();
        item->identifier = TavStringT(id);
        item->training = training;
        // Ownership passes to the catalogue here, so the item lives until the inventory is cleared
        // and callers get only a reference.
        return catalogue.AddItem(group, category, std::move(item));
    }
    void Apply(const char* text)
    {
        // The dictionary stays in the fixture so that the root handed over below remains valid
        // until the next Apply or the end of the test. TearDown resets Metrics before this member
        // is destroyed.
        m_section = Json(text);
        Metrics::SetMetadata(m_section->GetRoot());
    }
    std::unique_ptr<TavDictionary> m_section;
};

// ---- Analytics events ----

TEST_F(MetricsTest, WithoutASectionNothingIsLoggedButTheParametersChange)
{
    MetricsEventParams params;
    params.name = TavStringT("lamp");
    params.success = 4;
    params.pairs.Add("type", "x");
    Metrics::LogEvent("lvlUp", params);
    EXPECT_TRUE(Logged().empty());
    EXPECT_FALSE(Metrics::IsAnalyticsLoaded());
    // The parameters are stored even when no event goes out, so later getters see the values of
    // the last call.
    EXPECT_STREQ(Metrics::GetCurrentParams().name.CStr(), "lamp");
    EXPECT_EQ(Metrics::GetCurrentParams().success, 4);
    ASSERT_NE(Metrics::GetCurrentParams().pairs.Find("type"), nullptr);
    // A section without "events" logs nothing either.
    Apply(R"({"ftue":{}})");
    Metrics::LogEvent("lvlUp", params);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(MetricsTest, EventListsExpandGroupsInPlaceAndRepeatNames)
{
    Apply(R"({"events":{"lvlUp":["!G1","level"],"!G1":["level","!G2","!unknown",5,"nonsense"],
              "!G2":["cohort"],"twice":["level","level"]}})");
    MetricsEventParams params;
    Metrics::LogEvent("lvlUp", params);
    Metrics::LogEvent("twice", params);
    Metrics::LogEvent("notListed", params);
    ASSERT_EQ(Logged().size(), 3u);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // !G1 gives level and, through !G2, cohort; the unknown group, the number and the unknown name
    // add nothing. The event's own level then follows, because a name met twice is written twice.
    EXPECT_EQ(Logged()[0].parameters, (Pairs{{"level", "2"}, {"cohort", "400"}, {"level", "2"}}));
    EXPECT_EQ(Logged()[1].parameters, (Pairs{{"level", "2"}, {"level", "2"}}));
    // An event the section does not list is still logged, only without parameters.
    EXPECT_EQ(Logged()[2].name, "notListed");
    EXPECT_TRUE(Logged()[2].parameters.empty());
}

TEST_F(MetricsTest, AGroupIsNotExpandedInsideItselfAndNestingStopsAtEight)
{
    Apply(R"({"events":{"self":["!A"],"!A":["level","!A","!B"],"!B":["cohort","!A"],
              "deep":["!g1"],"!g1":["!g2"],"!g2":["!g3"],"!g3":["!g4"],"!g4":["!g5"],"!g5":["!g6"],
              "!g6":["!g7"],"!g7":["!g8"],"!g8":["level","!g9"],"!g9":["cohort"]}})");
    MetricsEventParams params;
    Metrics::LogEvent("self", params);
    Metrics::LogEvent("deep", params);
    ASSERT_EQ(Logged().size(), 2u);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // !A gives level and refuses the nested !A, since that group is already open. !B then gives
    // cohort and refuses !A for the same reason, which ends the cycle.
    EXPECT_EQ(Logged()[0].parameters, (Pairs{{"level", "2"}, {"cohort", "400"}}));
    // Eight groups deep is the limit: the ninth is left out.
    EXPECT_EQ(Logged()[1].parameters, (Pairs{{"level", "2"}}));
}

TEST_F(MetricsTest, AfterStopEventsAreDroppedUntilTheSectionAndTheSessionReturn)
{
    Apply(kSection);
    Metrics::LogEvent("lvlUp", MetricsEventParams{});
    Metrics::Stop();
    Metrics::LogEvent("lvlUp", MetricsEventParams{});
    EXPECT_EQ(LoggedNames(), std::vector<std::string>{"lvlUp"});
    // The section does map intro to a name, so null here shows that the stop dropped the section's
    // FTUE names as well as the events.
    EXPECT_EQ(Metrics::GetFtueEventName("intro"), nullptr);
    // The section back, the analytics client is still out of the session
    // the stop ended; the next start brings it back (the new session opens
    // with the metrics service's connectivity event).
    Apply(kSection);
    Metrics::LogEvent("lvlUp", MetricsEventParams{});
    EXPECT_EQ(LoggedNames(), std::vector<std::string>{"lvlUp"});
    Metrics::Start();
    Metrics::LogEvent("lvlUp", MetricsEventParams{});
    EXPECT_EQ(LoggedNames(), (std::vector<std::string>{"lvlUp", "connectivity", "lvlUp"}));
}

TEST_F(MetricsTest, FtueNamesTakeTheLastStringChild)
{
    Apply(kSection);
    // The section holds intro twice and the later text wins. The number under "bad" does not count
    // as a name, and the lookup respects case.
    EXPECT_STREQ(Metrics::GetFtueEventName("intro"), "FTUE_IntroAgain");
    EXPECT_EQ(Metrics::GetFtueEventName("bad"), nullptr);
    EXPECT_EQ(Metrics::GetFtueEventName("Intro"), nullptr);
}

TEST_F(MetricsTest, ACleanUpRightAfterAnotherReportsItsCountAndNoTime)
{
    Apply(kSection);
    // The clock does not move between the two calls, so the second finds 0 seconds since the
    // first. The argument of each call goes out as success.
    Fake().now = 5000;
    Metrics::LogCleanUpEvent(1);
    Metrics::LogCleanUpEvent(3);
    ASSERT_EQ(Logged().size(), 2u);
    EXPECT_EQ(Logged()[1].Get("success"), "3");
    EXPECT_EQ(Logged()[1].Get("dur"), "0.000000");
    EXPECT_EQ(Fake().stats.cleanupTime, 5000);
}

TEST_F(MetricsTest, AnAdViewReportsTheLocationProviderClickAndSeconds)
{
    Apply(kSection);
    auto event = Json(R"({"Ad provider":"Video","Clicked":"True","Location":"Default"})");
    Metrics::LogAdView(event->GetRoot(), 12);
    // Only the text "True" is shown to count as a click: "yes" gives 0. The missing location
    // leaves an empty name instead of holding the event back.
    auto other = Json(R"({"Clicked":"yes"})");
    Metrics::LogAdView(other->GetRoot(), 0);
    ASSERT_EQ(Logged().size(), 2u);
    EXPECT_EQ(Logged()[0].Get("name"), "Default");
    EXPECT_EQ(Logged()[0].Get("category"), "Video");
    EXPECT_EQ(Logged()[0].Get("success"), "1");
    EXPECT_EQ(Logged()[0].Get("dur"), "12.000000");
    EXPECT_EQ(Logged()[1].Get("name"), "");
    EXPECT_EQ(Logged()[1].Get("success"), "0");
}

// ---- Game events ----

struct Values {
    // Owns the values, while raw holds the plain pointer array that OnGameEvent takes. The objects
    // sit on the heap, so the raw pointers stay valid when either vector grows.
    std::vector<std::unique_ptr<GameEventValue>> owned;
    std::vector<GameEventValue*> raw;
    Values& Int(int32_t v) { return Add(std::make_unique<GameEventInt>(v)); }
    Values& Float(float v) { return Add(std::make_unique<GameEventFloat>(v)); }
    Values& Bool(bool v) { return Add(std::make_unique<GameEventBool>(v)); }
    Values& Text(const char* v) { return Add(std::make_unique<GameEventString>(v)); }
    Values& Add(std::unique_ptr<GameEventValue> value)
    {
        // The pointer must be taken before the move, which leaves value null.
        raw.push_back(value.get());
        owned.push_back(std::move(value));
        return *this;
    }
};

void Send(int32_t id, const Values& values = {})
{
    // An event without values is sent as a null array with a count of 0.
    Metrics::OnGameEvent(id, values.raw.empty() ? nullptr : values.raw.data(), static_cast<int32_t>(values.raw.size()));
}

TEST_F(MetricsTest, WhileTheGameDeinitialisesOnlySessionEventsLog)
{
    Apply(kSection);
    Fake().gameState = 5;
    Send(64, Values().Text("lamp"));
    Send(6, Values().Text("x"));
    Send(116);
    Send(117, Values().Text("notification_key"));
    Send(118);
    // Events 64 and 6 are dropped in this state; 116 and 117 both open a session and 118 ends it.
    EXPECT_EQ(LoggedNames(), (std::vector<std::string>{"sesStrt", "sesStrt", "sesEnd"}));
    // The text sent with 117 becomes the name of the session start.
    EXPECT_EQ(Logged()[1].Get("name"), "notification_key");
    EXPECT_EQ(Logged()[1].Get("success"), "1");
    EXPECT_EQ(Logged()[2].Get("category"), "quit");
    Fake().gameState = 1;
    // The same event takes its category from the game state: "quit" in state 5, "background" in
    // state 1.
    Send(118);
    EXPECT_EQ(Logged().back().Get("category"), "background");
}

TEST_F(MetricsTest, EventsThatLogNothing)
{
    Apply(kSection);
    // The unlock is present from the start, so the first event 123 is held back by its missing
    // second value and not by a failed lookup. The same event with both values logs further down.
    Fake().unlocks["moves|kick"] = MarketingUnlock{2, TavStringT("kick"), TavStringT("bag_a")};
    Fake().routines = {6, 24};
    Send(123, Values().Text("moves"));                       // one value
    Send(67, Values().Text("bag_a"));                        // a training item
    Send(49, Values().Text("kick").Bool(false).Bool(true));  // not counting
    Send(106, Values().Int(6));                              // IDLE is no idle performance
    Send(106, Values().Int(25));                             // above the listed kinds
    Send(2, Values().Float(10.0f).Float(12.5f));             // only remembers dXP
    EXPECT_TRUE(Logged().empty());
    // The delta is the second value less the first, 12.5 - 10 = 2.5, and it is kept for later
    // events although none was logged here.
    EXPECT_FLOAT_EQ(Metrics::GetDeltaXP(), 2.5f);
    Send(123, Values().Text("moves").Text("kick"));
    Send(106, Values().Int(24));
    EXPECT_EQ(LoggedNames(), (std::vector<std::string>{"unlockMove", "perfIdle"}));
    EXPECT_EQ(Logged()[1].Get("name"), "SCRUB_FLOOR");
}

TEST_F(MetricsTest, ObjectsPlacedAndDestroyed)
{
    Apply(kSection);
    Send(64, Values().Text("unknown_item"));
    Send(64, Values().Text("lamp"));
    Send(67, Values().Text("lamp"));
    ASSERT_EQ(LoggedNames(), (std::vector<std::string>{"getItm", "getItm", "destItm"}));
    // An item the catalogue does not hold is still reported, with name and category empty. For
    // lamp, the category comes from the catalogue entry made in SetUp.
    EXPECT_EQ(Logged()[0].Get("name"), "");
    EXPECT_EQ(Logged()[0].Get("category"), "");
    EXPECT_EQ(Logged()[1].Get("name"), "lamp");
    EXPECT_EQ(Logged()[1].Get("category"), "Decor");
    EXPECT_EQ(Logged()[2].Get("category"), "Decor");
}

TEST_F(MetricsTest, PurchasesSetTheCurrencyDeltasAndTheRepairName)
{
    Apply(kSection);
    Fake().now = 2000;
    // The timer is set 10 seconds before the fake clock, so the purchase reports 2000 - 1990 = 10
    // as its duration.
    Metrics::SetPurchaseTimer(1990);
    Send(138, Values().Text("gems_pack").Text("gems").Int(500));
    ASSERT_EQ(Logged().size(), 1u);
    // The second text, "gems", books the amount of 500 under dHrd and leaves dSft at 0.
    EXPECT_EQ(Logged()[0].Get("dHrd"), "500");
    EXPECT_EQ(Logged()[0].Get("dSft"), "0");
    EXPECT_EQ(Logged()[0].Get("success"), "0");
    EXPECT_EQ(Logged()[0].Get("dur"), "10.000000");

    // With lamp marked as broken, event 36 is reported as a repair: the name gains the suffix
    // "_repair" and the category is "repair" instead of the catalogue's Decor.
    Fake().broken.insert("lamp");
    Send(36, Values().Text("lamp"));
    EXPECT_EQ(Logged()[1].name, "purItm");
    EXPECT_EQ(Logged()[1].Get("name"), "lamp_repair");
    EXPECT_EQ(Logged()[1].Get("category"), "repair");
    EXPECT_EQ(Logged()[1].Get("success"), "0");

    struct Case {
        int32_t kind;
        const char* dHrd;
        const char* dSft;
    };
    // The third value of event 35 selects the currency for the amount of 50: kind 1 books it under
    // dHrd, kind 2 under dSft, and kind 3 leaves both at 0.
    for (const Case& c : {Case{1, "50", "0"}, Case{2, "0", "50"}, Case{3, "0", "0"}}) {
        Send(35, Values().Text("bag_a").Int(0).Int(c.kind).Int(50));
        EXPECT_EQ(Logged().back().Get("category"), "PunchingBags") << c.kind;
        EXPECT_EQ(Logged().back().Get("dHrd"), c.dHrd) << c.kind;
        EXPECT_EQ(Logged().back().Get("dSft"), c.dSft) << c.kind;
        EXPECT_EQ(Logged().back().Get("success"), "1") << c.kind;
    }
}

TEST_F(MetricsTest, CustomisationChangesLogOncePerChangedSlotBeltFirst)
{
    Apply(kSection);
    Fake().customisation.belt = TavStringT("white");
    Fake().customisation.suit = TavStringT("blue");
    // Event 99 remembers the current customisation and event 100 compares against it, so the two
    // have to come as a pair in this order.
    Send(99);
    Send(100);
    ASSERT_EQ(Logged().size(), 1u);
    // Nothing changed between the two events, yet one event still goes out, with success 0 and no
    // name.
    EXPECT_EQ(Logged()[0].Get("success"), "0");
    EXPECT_EQ(Logged()[0].Get("name"), "");

    Send(99);
    // The suit changes before the belt, so the order checked below comes from the logging and not
    // from the order of the changes.
    Fake().customisation.suit = TavStringT("red");
    Fake().customisation.belt = TavStringT("black");
    Send(100);
    // One event from the unchanged visit plus one for each of the two changed slots.
    ASSERT_EQ(Logged().size(), 3u);
    EXPECT_EQ(Logged()[1].Get("category"), "belt");
    EXPECT_EQ(Logged()[1].Get("name"), "black");
    EXPECT_EQ(Logged()[2].Get("category"), "suit");
    EXPECT_EQ(Logged()[2].Get("name"), "red");
    EXPECT_EQ(Logged()[2].Get("success"), "1");
}

TEST_F(MetricsTest, SpecialOffersReportTheProductOfTheItemOrCategory)
{
    Apply(kSection);
    ShoppingInventory::GetItem("lamp");
    // The getter returns a const pointer, but AddItem created the item as a non-const object, so
    // writing through the cast is well defined.
    const_cast<ShoppingItem*>(ShoppingInventory::GetItem("lamp"))->iapId = TavStringT("com.tumbo.lamp");
    Send(146, Values().Text("lamp").Bool(true).Int(30));
    Send(146, Values().Text("nothing").Bool(false).Int(0));
    ASSERT_EQ(Logged().size(), 2u);
    EXPECT_EQ(Logged()[0].Get("iapID"), "com.tumbo.lamp");
    EXPECT_EQ(Logged()[0].Get("category"), "Decor");
    EXPECT_EQ(Logged()[0].Get("dHrd"), "30");
    // "nothing" matches no catalogue item, so the text is reported as the category, and the name
    // and product id stay empty.
    EXPECT_EQ(Logged()[1].Get("name"), "");
    EXPECT_EQ(Logged()[1].Get("category"), "nothing");
    EXPECT_EQ(Logged()[1].Get("iapID"), "");
}

// ---- Parameters ----

std::string ParameterOf(const char* event, const char* parameter)
{
    TavDictionary out(nullptr, kTavDictionaryObject);
    Metrics::BuildParameters(TavStringT(event), out);
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(out.GetRoot(), parameter, 1);
    return entry && entry->stringValue ? entry->stringValue->CStr() : "<none>";
}

TEST_F(MetricsTest, ExperienceParameters)
{
    Apply(R"({"events":{"lvlUp":["xpNext","xpPcnt"],"other":["xpNext","xpPcnt","dXP"]}})");
    Fake().level = 0;
    EXPECT_EQ(ParameterOf("other", "xpPcnt"), "0.000000");
    Fake().level = 2; // target 100
    Fake().xp = 50;
    // 50 of the target of 100 is 50 percent, and 100 - 50 = 50 is what remains.
    EXPECT_EQ(ParameterOf("other", "xpPcnt"), "50.000000");
    EXPECT_EQ(ParameterOf("other", "xpNext"), "50");
    // For the level-up event the same 50 points are measured against a further target, so 150
    // remain instead of 50.
    EXPECT_EQ(ParameterOf("lvlUp", "xpNext"), "150");
    // A table entry of 0 as the target gives 0, not nan or inf.
    Fake().levels = {0, 0, 0};
    EXPECT_EQ(ParameterOf("other", "xpPcnt"), "0.000000");
    // At the top level the level-up's next target is the player's own total.
    Fake().levels = {0, 40, 100};
    Fake().level = 2;
    Fake().xp = 120;
    // The target here equals the 120 points the player has, and 120 - 120 = 0.
    EXPECT_EQ(ParameterOf("lvlUp", "xpNext"), "0");
    // The delta is cut toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would give
    // -3.
    for (const auto& [dXP, text] : std::vector<std::pair<float, const char*>>{{2.9f, "2"}, {-2.9f, "-2"}, {0.0f, "0"}}) {
        MetricsEventParams params;
        Metrics::LogEvent("none", params);
        Values v;
        // With 0 as the first value, the second is itself the delta.
        v.Float(0.0f).Float(dXP);
        Send(2, v);
        EXPECT_EQ(ParameterOf("other", "dXP"), text) << dXP;
    }
}

TEST_F(MetricsTest, PairParametersDefaultToZeroAndQuestIdEmptiesTheNameOnce)
{
    Apply(R"({"events":{"e":["type","xpReq","itm"],"FTUE_TaskCollected":["qstID","name"],"purIAP":["itm"]}})");
    MetricsEventParams params;
    params.pairs.Add("xpReq", "40");
    params.name = TavStringT("Q01_T03");
    Metrics::LogEvent("e", params);
    // No pair was added for "type", so it reads "0", while xpReq returns its pair's text. A
    // missing itm is different again: empty here, but "Null" for purIAP below.
    EXPECT_EQ(Logged().back().Get("type"), "0");
    EXPECT_EQ(Logged().back().Get("xpReq"), "40");
    EXPECT_EQ(Logged().back().Get("itm"), "");
    Metrics::LogEvent("purIAP", params);
    EXPECT_EQ(Logged().back().Get("itm"), "Null");
    Metrics::LogEvent("FTUE_TaskCollected", params);
    // qstID stands before name in this event's list and empties the name once it has taken it, so
    // the name entry that follows finds nothing.
    EXPECT_EQ(Logged().back().Get("qstID"), "Q01_T03");
    EXPECT_EQ(Logged().back().Get("name"), "");
}

TEST_F(MetricsTest, TheSocialProfileIsSentOnlyWithConsent)
{
    Apply(R"({"events":{"e":["fb","fbGender","fbAge","fbLocation","fbDOB","fbNumFriends"]}})");
    // The whole profile is filled in before the first event, so the blanks checked below come from
    // the missing consent and not from missing data.
    Fake().socialOpen = true;
    Fake().social.gender = TavStringT("female");
    Fake().social.age = 31;
    Fake().social.location = TavStringT("Leeds");
    Fake().social.dateOfBirth = TavStringT("01/02/1993");
    Fake().social.flags = 3;
    Fake().social.friendCount = 12;
    Metrics::LogEvent("e", MetricsEventParams{});
    EXPECT_EQ(Logged().back().Get("fb"), "TRUE");
    // An open session is reported without consent, as the TRUE above shows, but the profile fields
    // are blanked. The friend count is withheld as "0" rather than as empty text.
    for (const char* name : {"fbGender", "fbAge", "fbLocation", "fbDOB"})
        EXPECT_EQ(Logged().back().Get(name), "") << name;
    EXPECT_EQ(Logged().back().Get("fbNumFriends"), "0");

    // Consent is the only thing that changes between the two events.
    Fake().settings.shareSocialProfile = true;
    Metrics::LogEvent("e", MetricsEventParams{});
    EXPECT_EQ(Logged().back().Get("fbGender"), "female");
    EXPECT_EQ(Logged().back().Get("fbAge"), "31");
    EXPECT_EQ(Logged().back().Get("fbLocation"), "Leeds");
    EXPECT_EQ(Logged().back().Get("fbNumFriends"), "12");
}

TEST(MetricsParameterTable, HoldsSeventySixDistinctNames)
{
    Metrics::Reset();
    auto section = Json(R"({"events":{"all":["cohort","sesCnt","level","cProg","fProg","itmCnt","qstCount","qstID",
      "mgCount","mgSes","IAPses","hrdBal","hrdWon","hrdEarn","hrdBuy","hrdSpent","sftBal","sftWon","sftEarn",
      "sftBuy","sftSpent","xpBal","xpNext","xpPcnt","fb","gc","name","category","dur","success","mmVer","dlcID",
      "metaID","shopID","movCnt","movThis","trnCnt","mstCnt","env","itmEnv","hitCnt","dscCnt","thsCnt","misCnt",
      "notfCnt","paused","breadcrumb","itm","movPerf","boostValue","dHrd","dSft","dXP","pcntProg",
      "numBalloonsInflated","numBalloonsAttached","numBalloonsPopped","lastNotTime","lastNotName","lstItem",
      "bstItm","repCnt","bckt","fbGender","fbAge","fbLocation","fbDOB","fbNumFriends","type","xpShort",
      "sftShort","hrdShort","xpReq","sftReq","hrdReq","iapID","notAParameter"]}})");
    // With a game that knows nothing (no profile, no clock, no screens)
    // every getter still answers.
    static MarketingGameAbsent nothing;
    // The game object is static, so a reference to it that is still held after this test ends
    // stays valid.
    MarketingManager::Connect(nothing);
    Metrics::SetMetadata(section->GetRoot());
    TavDictionary out(nullptr, kTavDictionaryObject);
    Metrics::BuildParameters(TavStringT("all"), out);
    int32_t count = 0;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(out.GetRoot(), 0); e;
         e = TavDictionaryEntry::GetNext(e))
        ++count;
    // The section lists 77 names and notAParameter is left out, which gives 76. A new parameter
    // has to be added to the list and to this number to be covered.
    EXPECT_EQ(count, 76);
    Metrics::Reset();
}

} // namespace
