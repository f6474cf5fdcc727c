// Loading the feats file, requirements and feat evaluation, completion and
// combos.

#include "KumbaraTestSupport.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "ProfileManager.h"

#include "Kumbara/KumbaraCombo.h"
#include "Quests/Component/QuestComponentKumbara.h"
#include "TavHashId.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

using kumbaratest::KumbaraTest;

// Filters and reports are compared by these hash ids, not by text, so the tests hash their strings
// the same way before comparing.
uint32_t Id(const char* text)
{
    return TavHashId(text).GetId();
}

// The feat used where a count matters: three prods of the Tumbo, closed, with the same requirement
// chosen as the text tracker so that the combo entry carries the count.
constexpr const char* kPokeThree =
    R"({"Name": "Poke", "TextID": "T", "InactiveResetDuration": 5, "TextTracker": "Prod",
        "Trackers": [{"Event": "Prod", "TrackerStyle": "Closed", "RequiredValue": 3,
                      "UserDataList": [["UserData", "Tumbo"]]}]})";

// Pastes its pieces into the JSON unchecked. The tracker text goes between the brackets as it is,
// so it may be empty or hold several trackers parted by commas, and extra has to begin with its
// own comma. The reset duration is fixed at 1, which the idle test below counts on.
std::string OneTracker(const char* name, const char* tracker, const char* extra = "")
{
    return std::string(R"({"Name": ")") + name + R"(", "TextID": "T", "InactiveResetDuration": 1, "Trackers": [)" +
           tracker + "]" + extra + "}";
}

} // namespace

// ---- Loading ----------------------------------------------------------------

TEST_F(KumbaraTest, RequiredValuesAreTruncatedForIntegerTrackersOnly)
{
    // Prod and Hit count whole numbers, Airtime is a float. Truncation goes toward zero: 2.9
    // becomes 2 and -1.7 becomes -1, where rounding down would give -2.
    Load(OneTracker("a", R"({"Event": "Prod", "RequiredValue": 2.9})") + "," +
         OneTracker("b", R"({"Event": "Airtime", "RequiredValue": 2.9})") + "," +
         OneTracker("c", R"({"Event": "Hit", "RequiredValue": -1.7})"));
    ASSERT_EQ(KumbaraManager::GetFeatCount(), 3);
    EXPECT_EQ(IntReq(0, 0).GetRequired(), 2);
    EXPECT_FLOAT_EQ(FloatReq(1, 0).GetRequired(), 2.9f);
    EXPECT_EQ(IntReq(2, 0).GetRequired(), -1);
    // Two prods meet "2.9".
    Prod();
    EXPECT_FALSE(IntReq(0, 0).IsMet());
    Prod();
    EXPECT_TRUE(IntReq(0, 0).IsMet());
}

TEST_F(KumbaraTest, EventsAndRemovalsBeforeInitialiseReachNoTracker)
{
    // Load is what initialises the manager, so these three calls arrive too early. The feat needs
    // a single prod, so one that slipped through would complete it in the frame below.
    Prod();
    KumbaraManager::OnObjectRemoved(&world);
    KumbaraManager::Update(0.1f);
    Load(OneTracker("a", R"({"Event": "Prod", "TrackerStyle": "Closed", "RequiredValue": 1})"));
    Frames(1);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 0);
    EXPECT_TRUE(Completed().empty());
    KumbaraManager::Deinitialise();
    EXPECT_FALSE(KumbaraManager::IsInitialised());
    Prod();
    EXPECT_EQ(KumbaraManager::GetTracker(kKumbaraProd), nullptr);
}

TEST_F(KumbaraTest, BreadcrumbShopIdIsTheFirstSameNamedFeatsAndEmptyForUnknownNames)
{
    Load(OneTracker("Bounce", R"({"Event": "Prod", "RequiredValue": 1})", R"(, "BreadcrumbShopID": "trampoline")") +
         "," + OneTracker("Bounce", R"({"Event": "Prod", "RequiredValue": 1})", R"(, "BreadcrumbShopID": "awning")") +
         "," + OneTracker("Plain", R"({"Event": "Prod", "RequiredValue": 1})"));
    // Two feats are named Bounce and the earlier one in the file wins. The match is
    // case-sensitive, and an unknown name, a null one and a feat without the key give the same
    // empty string, so a caller cannot tell them apart.
    EXPECT_STREQ(KumbaraManager::GetBreadcrumbShopId("Bounce").CStr(), "trampoline");
    EXPECT_STREQ(KumbaraManager::GetFeatBreadcrumbShopId("Bounce").CStr(), "trampoline");
    EXPECT_STREQ(KumbaraManager::GetBreadcrumbShopId("bounce").CStr(), "");
    EXPECT_STREQ(KumbaraManager::GetBreadcrumbShopId("Nobody").CStr(), "");
    EXPECT_STREQ(KumbaraManager::GetBreadcrumbShopId("Plain").CStr(), "");
    EXPECT_STREQ(KumbaraManager::GetBreadcrumbShopId(nullptr).CStr(), "");
}

TEST_F(KumbaraTest, TheTextTrackerPicksTheFirstRequirementOfItsKind)
{
    const char* trackers = R"({"Event": "Prod", "RequiredValue": 1}, {"Event": "Throw", "RequiredValue": 1},
                              {"Event": "Throw", "RequiredValue": 2})";
    Load(OneTracker("twice", trackers, R"(, "TextTracker": "Throw")") + "," +
         OneTracker("unused", trackers, R"(, "TextTracker": "Hit")") + "," +
         OneTracker("unknown", trackers, R"(, "TextTracker": "Juggle")"));
    // Index 1 is the first Throw; the later one at index 2 is passed over. Hit is a real kind that
    // no requirement here has, and Juggle is no kind at all; both leave the feat loaded with a
    // null text requirement, which callers have to expect.
    EXPECT_EQ(Feat(0).GetTextRequirement(), Feat(0).GetRequirement(1));
    EXPECT_EQ(Feat(1).GetTextRequirement(), nullptr);
    EXPECT_EQ(Feat(2).GetTextRequirement(), nullptr);
}

// Feats that cannot be evaluated are refused whole; the rest load, and no
// tracker keeps a requirement of a refused feat.
TEST_F(KumbaraTest, MalformedFeatsAreRefusedAndTheOthersLoad)
{
    const std::string prod = R"({"Event": "Prod", "RequiredValue": 1})";
    // One tracker plus six more makes seven, one past the most a feat may hold.
    std::string seven = prod;
    for (int i = 0; i < 6; ++i)
        seven += "," + prod;
    struct Row {
        const char* why;
        std::string feat;
    } rows[] = {
        {"no trackers", R"({"Name": "x", "TextID": "T", "InactiveResetDuration": 1})"},
        {"empty trackers", OneTracker("x", "")},
        {"seven trackers", OneTracker("x", seven.c_str())},
        {"unknown event", OneTracker("x", (prod + R"(, {"Event": "Juggle", "RequiredValue": 1})").c_str())},
        {"no event", OneTracker("x", R"({"RequiredValue": 1})")},
        {"tracker not an object", OneTracker("x", R"("Prod")")},
        {"no required value", OneTracker("x", R"({"Event": "Prod"})")},
        {"required value a string", OneTracker("x", R"({"Event": "Prod", "RequiredValue": "3"})")},
        {"no reset duration", R"({"Name": "x", "TextID": "T", "Trackers": [{"Event": "Prod", "RequiredValue": 1}]})"},
        {"feat not an object", "7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Load(row.feat + "," + OneTracker("good", prod.c_str()));
        ASSERT_EQ(KumbaraManager::GetFeatCount(), 1);
        EXPECT_STREQ(Feat(0).GetName().CStr(), "good");
        // In the unknown event row a valid Prod comes before the bad tracker. A requirement
        // registered from it and not taken back would make this 2.
        EXPECT_EQ(KumbaraManager::GetTracker(kKumbaraProd)->GetRequirements().size(), 1u);
        KumbaraManager::Deinitialise();
    }
    Load(OneTracker("six", (prod + "," + prod + "," + prod + "," + prod + "," + prod + "," + prod).c_str()));
    ASSERT_EQ(KumbaraManager::GetFeatCount(), 1);
    EXPECT_EQ(Feat(0).GetRequirementCount(), 6);
}

TEST_F(KumbaraTest, OptionalKeysTakeTheirDefaults)
{
    // The empty second argument leaves LevelSkewMultiplier out of the file, giving 0.5. Bonus and
    // Shut are no known styles and fall back to none and other instead of getting the feat
    // refused.
    Load(R"({"InactiveResetDuration": 0.5, "ScoreData": {"Style": "Bonus"},
             "Trackers": [{"Event": "Prod", "TrackerStyle": "Shut", "RequiredValue": 1,
                           "UserDataList": [["UserData", "!Tumbo"], "loose", ["HitPart"], ["HitPart", "Face"]]}]})",
         "");
    EXPECT_FLOAT_EQ(KumbaraManager::GetLevelSkewMultiplier(), 0.5f);
    ASSERT_EQ(KumbaraManager::GetFeatCount(), 1);
    const KumbaraFeat& feat = Feat(0);
    EXPECT_STREQ(feat.GetName().CStr(), "");
    EXPECT_STREQ(feat.GetTextId().CStr(), "");
    EXPECT_EQ(feat.GetScoreStyle(), kKumbaraScoreNone);
    EXPECT_EQ(feat.GetScoreValue(), 0.0f);
    const KumbaraRequirement& r = *feat.GetRequirement(0);
    EXPECT_EQ(r.GetStyle(), kKumbaraStyleOther);
    EXPECT_TRUE(r.KeepsFeatActive());
    // Of the four entries, the bare string and the one-element list are skipped, so the HitPart
    // pair ends up at index 1.
    ASSERT_EQ(r.GetFilters().size(), 2u);
    EXPECT_EQ(r.GetFilters()[0].key, Id("UserData"));
    EXPECT_EQ(r.GetFilters()[0].value, Id("Tumbo"));
    EXPECT_TRUE(r.GetFilters()[0].negate);
    EXPECT_FALSE(r.GetFilters()[1].negate);

    Load(OneTracker("s", R"({"Event": "Prod", "RequiredValue": 1, "UpdateKeepsFeatActive": false})",
                    R"(, "ScoreData": {"Style": "Multiplier", "Value": 4})"),
         R"("LevelSkewMultiplier": 0.75,)");
    EXPECT_FLOAT_EQ(KumbaraManager::GetLevelSkewMultiplier(), 0.75f);
    EXPECT_EQ(Feat(0).GetScoreStyle(), kKumbaraScoreMultiplier);
    EXPECT_EQ(Feat(0).GetScoreValue(), 4.0f);
    EXPECT_FALSE(Feat(0).GetRequirement(0)->KeepsFeatActive());
}

TEST_F(KumbaraTest, KindNamesAndStylesMatchExactly)
{
    const char* names[] = {"Prod", "Throw", "Dragged", "Airtime", "Distance", "HandGrab", "Flip", "Pose",
                           "Hit", "Launched", "Balance", "FeatComplete", "PunchedEntity", "Waypoints", "Land"};
    // A kind's number is its position in names. The loop runs to kKumbaraTrackerKindCount and not
    // to the length of the array, so a kind added to the enum needs its name here at the same
    // place.
    for (int32_t k = 0; k < kKumbaraTrackerKindCount; ++k) {
        EXPECT_EQ(KumbaraTrackerKinds::FindByName(names[k]), k);
        EXPECT_STREQ(KumbaraTrackerKinds::GetName(k), names[k]);
    }
    EXPECT_EQ(KumbaraTrackerKinds::FindByName("prod"), -1);
    EXPECT_EQ(KumbaraTrackerKinds::FindByName(nullptr), -1);
    EXPECT_STREQ(KumbaraTrackerKinds::GetName(15), "");
    EXPECT_EQ(KumbaraTrackerKinds::GetStyle("Closed"), kKumbaraStyleClosed);
    EXPECT_EQ(KumbaraTrackerKinds::GetStyle("Open"), kKumbaraStyleOpen);
    EXPECT_EQ(KumbaraTrackerKinds::GetStyle("closed"), kKumbaraStyleOther);
    EXPECT_EQ(KumbaraTrackerKinds::GetScoreStyle("Points"), kKumbaraScorePoints);
    EXPECT_EQ(KumbaraTrackerKinds::GetScoreStyle(nullptr), kKumbaraScoreNone);
}

// ---- Requirements and feat evaluation ----------------------------------------

TEST_F(KumbaraTest, AClosedRequirementCompletesOnTheThirdReportAndTakesNoFourth)
{
    Load(kPokeThree);
    Prod();
    Prod();
    EXPECT_FALSE(IntReq(0, 0).IsCompleted());
    Prod();
    EXPECT_TRUE(IntReq(0, 0).IsCompleted());
    EXPECT_FALSE(IntReq(0, 0).IsActive());
    // The requirement closed itself during the third report, without waiting for a frame, so this
    // prod is ignored and the total stays at 3.
    Prod();
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 3);
    // The feat completes in that frame, with the total before its reset.
    Frames(1);
    EXPECT_EQ(Completed(), (std::vector<std::string>{"s:Poke"}));
    ASSERT_EQ(KumbaraManager::GetCombo().GetEntries().size(), 1u);
    // The entry has to hold the 3 on its own, since the reset in that same frame puts the
    // requirement back to 0 and active for the next try.
    EXPECT_EQ(KumbaraManager::GetCombo().GetEntries()[0].intValue, 3);
    EXPECT_EQ(IntReq(0, 0).GetCurrent(), 0);
    EXPECT_TRUE(IntReq(0, 0).IsActive());
}

TEST_F(KumbaraTest, AnOpenRequirementKeepsAddingAndTheFeatCompletesWhenIdle)
{
    KumbaraFeatSettings settings;
    settings.inactiveResetDuration = 0.5f;
    // Built without the manager, so time passes by the arguments of Update alone. The totals run
    // 1.5, 2.5, 2.75: meeting 2.0 neither completes nor deactivates an open requirement. The feat
    // then completes once the time since the last report passes 0.5.
    KumbaraFeat feat(settings);
    feat.AddRequirement(std::make_unique<KumbaraRequirementFloat>(kKumbaraAirtime, kKumbaraStyleOpen, 2.0f, true));
    auto& r = *feat.GetRequirement(0)->AsFloat();
    r.AddValue(1.5f);
    feat.Update(0.1f);
    r.AddValue(1.0f);
    feat.Update(0.1f);
    EXPECT_TRUE(r.IsMet());
    EXPECT_TRUE(r.IsActive());
    EXPECT_FALSE(r.IsCompleted());
    r.AddValue(0.25f);
    feat.Update(0.1f);
    EXPECT_FLOAT_EQ(r.GetCurrent(), 2.75f);
    EXPECT_FALSE(feat.IsComplete());
    feat.Update(0.3f);
    EXPECT_FALSE(feat.IsComplete()); // idle 0.3 s
    feat.Update(0.3f);
    EXPECT_TRUE(feat.IsComplete()); // idle 0.6 s
    EXPECT_FALSE(feat.ShouldReset());
}

TEST_F(KumbaraTest, BeforeTheFeatOpensOnlyTheTriggerCounts)
{
    Load(OneTracker("pair", R"({"Event": "Prod", "TrackerStyle": "Closed", "RequiredValue": 1},
                               {"Event": "Dragged", "TrackerStyle": "Closed", "RequiredValue": 1})"));
    // The first requirement is the trigger and alone is active at the start. Dragged is counted
    // from kDrop events, and this one comes while that requirement is still inactive.
    Post(KumbaraEvents::kDrop, "Tumbo");
    EXPECT_EQ(IntReq(0, 1).GetCurrent(), 0);
    Prod();
    Post(KumbaraEvents::kDrop, "Tumbo"); // still closed until the next step
    EXPECT_EQ(IntReq(0, 1).GetCurrent(), 0);
    Frames(1);
    EXPECT_TRUE(Feat(0).IsOpened());
    Post(KumbaraEvents::kDrop, "Tumbo");
    Frames(1);
    EXPECT_EQ(Completed(), (std::vector<std::string>{"s:pair"}));
}

TEST_F(KumbaraTest, FiltersAcceptByKeyAndValueAndNegatedOnesByAbsence)
{
    const KumbaraUserData tumbo{Id("UserData"), Id("Tumbo"), false};
    const KumbaraUserData ball{Id("UserData"), Id("Ball"), false};
    const KumbaraUserData face{Id("HitPart"), Id("Face"), false};
    // A negated filter refuses a report that holds the pair and accepts one that lacks it, even an
    // empty one. Plain filters must each find their pair, so two values for one key are not
    // alternatives: both refuses a report with Tumbo alone, and no row carries the two together.
    KumbaraRequirementInt notTumbo(kKumbaraProd, kKumbaraStyleClosed, 1, true);
    notTumbo.AddFilter(Id("UserData"), Id("Tumbo"), true);
    KumbaraRequirementInt both(kKumbaraProd, kKumbaraStyleClosed, 1, true);
    both.AddFilter(Id("UserData"), Id("Tumbo"), false);
    both.AddFilter(Id("UserData"), Id("Ball"), false);
    KumbaraRequirementInt none(kKumbaraProd, kKumbaraStyleClosed, 1, true);
    struct Row {
        const char* what;
        std::vector<KumbaraUserData> report;
        bool notTumbo, both, none;
    } rows[] = {
        {"Tumbo", {tumbo}, false, false, true},
        {"another value", {ball}, true, false, true},
        {"no UserData pair", {face}, true, false, true},
        {"empty", {}, true, false, true},
        {"Tumbo among others", {face, tumbo}, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(notTumbo.Accepts(row.report), row.notTumbo);
        EXPECT_EQ(both.Accepts(row.report), row.both);
        EXPECT_EQ(none.Accepts(row.report), row.none);
    }
}

TEST_F(KumbaraTest, AStartedFeatIsResetOnlyWhileARequirementIsUnmet)
{
    // Open trigger met, closed second not yet: idle past the duration resets.
    Load(OneTracker("open", R"({"Event": "Prod", "TrackerStyle": "Open", "RequiredValue": 1},
                               {"Event": "Dragged", "TrackerStyle": "Closed", "RequiredValue": 5})") +
         "," +
         OneTracker("met", R"({"Event": "Prod", "TrackerStyle": "Open", "RequiredValue": 1},
                              {"Event": "Dragged", "TrackerStyle": "Open", "RequiredValue": 1})"));
    // The two feats share a trigger and get the same drop. It meets the second feat, 1 of 1, but
    // leaves the first at 1 of 5, so the same idle time has to end in a reset for one and
    // completion for the other.
    Prod();
    Frames(1);
    Post(KumbaraEvents::kDrop, "Tumbo");
    Frames(1);
    EXPECT_TRUE(Feat(0).IsStarted());
    EXPECT_TRUE(Feat(1).GetRequirement(1)->IsMet());
    // Before the idle time passes the duration, neither resets; the met one
    // is then complete, never reset.
    Frames(9);
    EXPECT_FALSE(Feat(0).ShouldReset());
    EXPECT_TRUE(Feat(0).IsStarted());
    // A frame is 0.1 s: nine idle frames give 0.9, under the duration of 1, and two more give 1.1.
    Frames(2);
    EXPECT_FALSE(Feat(0).IsStarted());
    EXPECT_EQ(IntReq(0, 1).GetCurrent(), 0);
    EXPECT_EQ(Completed(), (std::vector<std::string>{"s:met"}));
}

// ---- Completion and combos -----------------------------------------------------

TEST_F(KumbaraTest, AFeatWithinThreeSecondsJoinsTheComboAndOneLaterStartsANewOne)
{
    Load(OneTracker("poke", R"({"Event": "Prod", "TrackerStyle": "Closed", "RequiredValue": 1})"));
    const KumbaraCombo& combo = KumbaraManager::GetCombo();
    Prod();
    Frames(1);
    ASSERT_EQ(combo.GetEntries().size(), 1u);
    // The window is set to 3 s at completion and counted down in the same update, hence 2.9 after
    // one 0.1 s frame.
    EXPECT_FLOAT_EQ(combo.GetWindow(), 2.9f);
    KumbaraManager::Update(2.8f);
    Prod();
    Frames(1); // 2.9 s after the first
    EXPECT_EQ(combo.GetEntries().size(), 2u);
    // More time passes than the window has left. It has to stop at 0, not go negative, and the
    // entries go with it.
    KumbaraManager::Update(3.0f);
    EXPECT_TRUE(combo.GetEntries().empty());
    EXPECT_EQ(combo.GetWindow(), 0.0f);
    Prod();
    Frames(1); // 3.1 s after the second
    EXPECT_EQ(combo.GetEntries().size(), 1u);
}

TEST_F(KumbaraTest, FeatsCompletedInOneFrameShareOneWindowInFeatOrder)
{
    Load(OneTracker("first", R"({"Event": "Prod", "TrackerStyle": "Closed", "RequiredValue": 1})") + "," +
         OneTracker("second", R"({"Event": "Prod", "TrackerStyle": "Closed", "RequiredValue": 1})",
                    R"(, "TextTracker": "Prod")"));
    Prod();
    Frames(1);
    const auto& entries = KumbaraManager::GetCombo().GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].feat, &Feat(0));
    EXPECT_EQ(entries[1].feat, &Feat(1));
    EXPECT_FLOAT_EQ(KumbaraManager::GetCombo().GetWindow(), 2.9f);
    // No text requirement: -1 and -1.0.
    EXPECT_EQ(entries[0].intValue, -1);
    EXPECT_EQ(entries[0].floatValue, -1.0f);
    // The text requirement of the second feat counts integers, so intValue holds its total and
    // floatValue keeps the -1 that means no float value.
    EXPECT_EQ(entries[1].intValue, 1);
    EXPECT_EQ(entries[1].floatValue, -1.0f);
    EXPECT_STREQ(KumbaraManager::GetLastFeatName(), "second");
    char line[64];
    KumbaraManager::FormatStatus(line, sizeof line);
    EXPECT_STREQ(line, "Feat: second  Combo: 2");
    KumbaraManager::Update(3.0f);
    // Room for 11 characters and the terminator, so the text is cut after secon. The name also
    // shows that the last feat outlives its combo, which the update above has ended.
    char cut[12];
    KumbaraManager::FormatStatus(cut, sizeof cut);
    EXPECT_STREQ(cut, "Feat: secon");
    KumbaraManager::Deinitialise();
    KumbaraManager::FormatStatus(line, sizeof line);
    EXPECT_STREQ(line, "Feat: none  Combo: 0");
}

namespace {
// The listener table holds plain functions, so QuestHears finds the component under test through
// this pointer. While it is null, events are passed over.
QuestComponent* g_questComponent = nullptr;
void QuestHears(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (g_questComponent)
        g_questComponent->OnGameEvent(id, values, count);
}
const GameEvents::Listener kWithQuest[] = {
    {KumbaraManager::OnGameEvent, nullptr, true},
    {QuestHears, nullptr, false},
    {questtest::Hear, nullptr, true},
};
} // namespace

// 84 carries the name, "Tumbo" and the investigatory total even when the
// award pays nothing (outside the main game); the Kumbara quest and the
// feat-complete tracker hear it.
TEST_F(KumbaraTest, CompletionPostsEvent84ToQuestsAndTheFeatCompleteTracker)
{
    auto doc = questtest::Parse(
        R"({"id": 1, "requirement_type": "kumbara", "parameters": {"feat_id": "Poke"}})");
    std::unique_ptr<QuestComponent> quest(
        QuestComponent::CreateComponentFromData(doc->GetRoot(), ProfileManager::Source(), PlayerSource::None(),
                                                PlayerRoutines::None()));
    ASSERT_NE(quest, nullptr);
    g_questComponent = quest.get();
    GameEvents::SetListeners(kWithQuest);
    // After is a feat about another feat: the completed feat's name arrives as UserData, so its
    // filter matches Poke and not its own completion.
    Load(std::string(kPokeThree) + "," +
         OneTracker("After", R"({"Event": "FeatComplete", "TrackerStyle": "Closed", "RequiredValue": 1,
                                 "UserDataList": [["UserData", "Poke"]]})"));
    Prod();
    Prod();
    Prod();
    // The third prod completes the requirement, but the feat is judged in the update, so event 84
    // has not been posted yet.
    EXPECT_FALSE(quest->IsComplete());
    Frames(1);
    const auto& heard = questtest::Heard();
    const auto first84 = std::find_if(heard.begin(), heard.end(), [](const auto& e) { return e.id == 84; });
    ASSERT_NE(first84, heard.end());
    EXPECT_EQ(first84->values, (std::vector<std::string>{"s:Poke", "s:Tumbo", "i:0"}));
    EXPECT_TRUE(quest->IsComplete());
    Frames(1);
    EXPECT_EQ(Completed(), (std::vector<std::string>{"s:Poke", "s:After"}));
    g_questComponent = nullptr;
}

TEST_F(KumbaraTest, ThePlaceIsTheFirstEntityOfTheTriggersUserDataKindElseTheTumbo)
{
    kumbaratest::Entity chicken{"SK_Chicken", Id("Chicken"), {}, {5, 0, 1}, {}, false};
    kumbaratest::Entity chicken2{"SK_Chicken2", Id("Chicken"), {}, {9, 9, 9}, {}, false};
    world.tumbo.position = {1, 2, 3};
    // Two chickens with the same kind id: the list order decides, so (5, 0, 1) is expected and not
    // (9, 9, 9).
    world.entities = {&chicken, &chicken2};
    const auto feat = [](const char* filters) {
        return OneTracker("f", (std::string(R"({"Event": "Prod", "RequiredValue": 1, "UserDataList": )") + filters +
                                "}")
                                   .c_str());
    };
    // A filter on another key, such as HitPart, is stepped over, and so is a negated one, until a
    // plain UserData filter is found. A kind with no entity in the world, like Squirrel, falls
    // back to the Tumbo's place.
    struct Row {
        const char* filters;
        std::array<float, 3> place;
    } rows[] = {
        {R"([["UserData", "Chicken"]])", {5, 0, 1}},
        {R"([["HitPart", "Face"], ["UserData", "Chicken"]])", {5, 0, 1}},
        {R"([["UserData", "Squirrel"]])", {1, 2, 3}},
        {R"([])", {1, 2, 3}},
        // A negated filter names where the feat did not happen.
        {R"([["UserData", "!Chicken"]])", {1, 2, 3}},
        {R"([["UserData", "!Tumbo"], ["UserData", "Chicken"]])", {5, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filters);
        Load(feat(row.filters));
        // Starts at -1 so that a place left unwritten cannot pass for a real one. The last check
        // does the same, where a world without a Tumbo must give zeros.
        float place[3] = {-1, -1, -1};
        KumbaraManager::FindFeatPlace(Feat(0), place);
        EXPECT_EQ((std::array<float, 3>{place[0], place[1], place[2]}), row.place);
    }
    Load(feat("[]"));
    world.hasTumbo = false;
    float place[3] = {-1, -1, -1};
    KumbaraManager::FindFeatPlace(Feat(0), place);
    EXPECT_EQ((std::array<float, 3>{place[0], place[1], place[2]}), (std::array<float, 3>{0, 0, 0}));
}

TEST_F(KumbaraTest, DebugLinesSayMetOrNotWithTheTotalsAndAColourByState)
{
    KumbaraRequirementInt prod(kKumbaraProd, kKumbaraStyleClosed, 2, true);
    KumbaraRequirementFloat air(kKumbaraAirtime, kKumbaraStyleOpen, 1.5f, true);
    char line[64];
    float colour[4];
    float y = 10.0f;
    // N or Y says whether the requirement is met. Not active gives red, active but unmet orange,
    // met green. Each call moves y on by 15 so that lines can be stacked: 10, 25, 40, 55.
    prod.GetDebugText(y, line, sizeof line, colour);
    EXPECT_STREQ(line, "N Prod - Duration 0 of 2");
    EXPECT_EQ((std::array<float, 4>{colour[0], colour[1], colour[2], colour[3]}), (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(y, 25.0f);
    air.SetActive(true);
    air.AddValue(0.5f);
    air.GetDebugText(y, line, sizeof line, colour);
    EXPECT_STREQ(line, "N Airtime - Float 0.50 of 1.50");
    EXPECT_EQ((std::array<float, 4>{colour[0], colour[1], colour[2], colour[3]}), (std::array<float, 4>{1, 0.7f, 0, 1}));
    // A requirement outside a feat starts inactive and would ignore the reports, so it is switched
    // on by hand.
    prod.SetActive(true);
    prod.AddValue(1);
    prod.AddValue(1);
    // Two reports have closed this requirement, so it is inactive again; being met must therefore
    // take precedence over being inactive in the choice of colour.
    prod.GetDebugText(y, line, sizeof line, colour);
    EXPECT_STREQ(line, "Y Prod - Duration 2 of 2");
    EXPECT_EQ((std::array<float, 4>{colour[0], colour[1], colour[2], colour[3]}), (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(y, 55.0f);
}
