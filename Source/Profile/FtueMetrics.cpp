/*
 * Turns numbered game events into first-run analytics reports, driven by a table with one row per
 * event id. ApplyGameEvent finds the row, tests its condition, advances the balloon counters,
 * drops a once-only step already listed in loggedEvents, then fills name, category and success by
 * the row's rules and hands the result to the game. The game is one pointer shared by the whole
 * program, while the list and counters belong to the current profile. Write and Read carry only
 * the list through the saved document.
 */
#include "FtueMetrics.h"

#include "ProfileManager.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "GameEvents.h"
#include "ShoppingInventory.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <algorithm>

namespace {

constexpr int32_t kStateDeinitialiseGame = 5;
constexpr int32_t kTrampoline = 3;
constexpr const char* kPlayerCharacter = "Tumbo";

FtueMetrics::Game* g_ftueGame = nullptr;

// Gives callers an object even before SetGame or after SetGame(nullptr): the static default
// answers state -1, no term and no event name, and its LogEvent does nothing. That is why no
// caller here tests for null.
FtueMetrics::Game& FtueGame()
{
    static FtueMetrics::Game none;
    return g_ftueGame ? *g_ftueGame : none;
}

// Where the reported name comes from: nothing, the first or third argument, or the first argument
// swapped for its shopping category's IAP id.
enum class Name { kNone, kFirst, kThird, kIapOfFirst };
enum class Category { kNone, kActiveTerm };
// kSecondIsTwo reports 1 or 2, never 0; kSecondFlag reports 0 or 1.
enum class Success { kZero, kOne, kSecondIsTwo, kSecondFlag };
// A failed condition drops the event before it is counted or logged.
enum class Condition { kNone, kFirstIsTumbo, kFirstIsTwo, kFirstIsOne, kFirstIsThree, kHasArguments, kLookedUp };

// One event id's reporting rule. Ids in kRows are unique, and since the search stops at the first
// match, a second row for the same id would never be used.
struct Row {
    int32_t event;
    const char* analyticsEvent; // null: looked up in the analytics section
    bool once;
    Condition condition;
    Name name;
    Category category;
    Success success;
};

// The steps reported. The balloon names are the ones the analytics back end
// knows the two events by.
constexpr Row kRows[] = {
    {32, "FTUE_ShopCategory", false, Condition::kNone, Name::kFirst, Category::kActiveTerm, Success::kZero},
    {33, "FTUE_ShopItem", false, Condition::kNone, Name::kFirst, Category::kActiveTerm, Success::kZero},
    {34, "FTUE_BuyItem", false, Condition::kNone, Name::kFirst, Category::kActiveTerm, Success::kSecondIsTwo},
    {35, "FTUE_ConfirmBuyItem", false, Condition::kNone, Name::kIapOfFirst, Category::kActiveTerm, Success::kOne},
    {36, "FTUE_ConfirmBuyItem", false, Condition::kNone, Name::kFirst, Category::kActiveTerm, Success::kZero},
    {37, "FTUE_BuyItem", false, Condition::kNone, Name::kFirst, Category::kActiveTerm, Success::kZero},
    {40, "FTUE_BalloonAttached", false, Condition::kFirstIsTumbo, Name::kThird, Category::kActiveTerm, Success::kZero},
    {42, "FTUE_BalloonPopped", false, Condition::kFirstIsTwo, Name::kThird, Category::kActiveTerm, Success::kZero},
    {43, "FTUE_BalloonInflated", false, Condition::kNone, Name::kFirst, Category::kActiveTerm, Success::kZero},
    {59, "FTUE_Repair", true, Condition::kNone, Name::kNone, Category::kNone, Success::kSecondFlag},
    {62, "FTUE_Shop", false, Condition::kNone, Name::kNone, Category::kActiveTerm, Success::kZero},
    {68, "FTUE_FirstMove", true, Condition::kFirstIsOne, Name::kNone, Category::kNone, Success::kZero},
    {69, "FTUE_QuestMenu1", true, Condition::kNone, Name::kNone, Category::kNone, Success::kZero},
    {76, nullptr, false, Condition::kLookedUp, Name::kNone, Category::kNone, Success::kZero},
    {77, "FTUE_HowToOK", false, Condition::kHasArguments, Name::kFirst, Category::kActiveTerm, Success::kZero},
    {93, "FTUE_TaskCollected", false, Condition::kNone, Name::kFirst, Category::kActiveTerm, Success::kZero},
    {94, "FTUE_QuestProgressChanged", false, Condition::kNone, Name::kNone, Category::kActiveTerm, Success::kZero},
    {102, "FTUE_StartTrainingTrampoline", true, Condition::kFirstIsThree, Name::kNone, Category::kNone,
     Success::kZero},
    {118, "FTUE_Quit", false, Condition::kNone, Name::kNone, Category::kActiveTerm, Success::kZero},
    {139, nullptr, false, Condition::kLookedUp, Name::kNone, Category::kNone, Success::kZero},
    {140, "FTUE_TaskComplete", false, Condition::kNone, Name::kNone, Category::kActiveTerm, Success::kOne},
    {141, "FTUE_TaskComplete", false, Condition::kNone, Name::kNone, Category::kActiveTerm, Success::kZero},
};

// Answers null for a missing argument array or an index past the end; the readers below turn that
// null into empty text, a failed match or 0.
const GameEventValue* Argument(GameEventValue* const* values, int32_t count, int32_t index)
{
    return values && index < count ? values[index] : nullptr;
}

std::string TextOf(const GameEventValue* value)
{
    // dynamic_cast on a null or differently typed value yields null, so both cases end as an empty
    // string.
    const auto* text = dynamic_cast<const GameEventString*>(value);
    return text ? std::string(text->value.CStr()) : std::string();
}

bool IntIs(const GameEventValue* value, int32_t expected)
{
    const auto* number = dynamic_cast<const GameEventInt*>(value);
    return number && number->value == expected;
}

// A flag argument as 0 or 1 (a boolean or an integer).
int32_t FlagOf(const GameEventValue* value)
{
    if (const auto* flag = dynamic_cast<const GameEventBool*>(value))
        return flag->value ? 1 : 0;
    if (const auto* number = dynamic_cast<const GameEventInt*>(value))
        return number->value != 0 ? 1 : 0;
    return 0;
}

float PlayTime()
{
    const UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->stats.totalTimeInGame : 0.0f;
}

std::string ActiveTerm()
{
    std::string term;
    if (!FtueGame().GetActiveTerm(&term))
        term = "undefined";
    return term;
}

} // namespace

void FtueMetrics::SetGame(Game* game)
{
    g_ftueGame = game;
}

FtueMetrics* FtueMetrics::Get()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->ftueMetrics : nullptr;
}

void FtueMetrics::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (FtueMetrics* metrics = Get())
        metrics->ApplyGameEvent(id, values, count);
}

void FtueMetrics::ApplyGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Tested first, so during deinitialising the balloon counters stand still too.
    if (FtueGame().CurrentState() == kStateDeinitialiseGame)
        return;
    const Row* row = std::find_if(std::begin(kRows), std::end(kRows), [id](const Row& r) { return r.event == id; });
    if (row == std::end(kRows))
        return;
    const GameEventValue* first = Argument(values, count, 0);
    const char* analyticsEvent = row->analyticsEvent;
    switch (row->condition) {
    case Condition::kNone:
        break;
    case Condition::kFirstIsTumbo:
        if (TextOf(first) != kPlayerCharacter)
            return;
        break;
    case Condition::kFirstIsTwo:
        if (!IntIs(first, 2))
            return;
        break;
    case Condition::kFirstIsOne:
        if (!IntIs(first, 1))
            return;
        break;
    case Condition::kFirstIsThree:
        if (!IntIs(first, kTrampoline))
            return;
        break;
    case Condition::kHasArguments:
        if (count <= 0)
            return;
        break;
    case Condition::kLookedUp:
        // The key is a temporary that dies with this statement, so the returned name must not
        // point into it and must stay valid until LogEvent below.
        analyticsEvent = FtueGame().FtueEventName(TextOf(first).c_str());
        if (!analyticsEvent)
            return;
        break;
    }
    // Counted after the condition and before the once-only test; none of these three rows is
    // once-only, so each counted step also reaches LogEvent.
    switch (id) {
    case 40:
        ++balloonsAttached;
        break;
    case 42:
        ++balloonsPopped;
        break;
    case 43:
        ++balloonsInflated;
        break;
    default:
        break;
    }
    // Example: event 68 with first argument 1 logs "FTUE_FirstMove" and adds the name; a second
    // one finds it and returns. With the analytics not loaded, LogEvent is still called below but
    // the name stays out of the list.
    if (row->once) {
        if (std::find(loggedEvents.begin(), loggedEvents.end(), analyticsEvent) != loggedEvents.end())
            return;
        // Noted only when the analytics take it, so it is not lost.
        if (FtueGame().IsAnalyticsLoaded())
            loggedEvents.emplace_back(analyticsEvent);
    }
    AnalyticsParams params;
    params.dur = PlayTime();
    switch (row->name) {
    case Name::kNone:
        break;
    case Name::kFirst:
        params.name = TextOf(first);
        break;
    case Name::kThird:
        params.name = TextOf(Argument(values, count, 2));
        break;
    case Name::kIapOfFirst: {
        params.name = TextOf(first);
        // A first argument that names no category, or a category without an IAP id, keeps the
        // argument's own text.
        const ShoppingCategory* category = ShoppingInventory::GetCategory(params.name.c_str());
        if (category && !category->iapId.IsEmpty())
            params.name = category->iapId.CStr();
        break;
    }
    }
    if (row->category == Category::kActiveTerm)
        params.category = ActiveTerm();
    switch (row->success) {
    case Success::kZero:
        break;
    case Success::kOne:
        params.success = 1;
        break;
    case Success::kSecondIsTwo:
        // Event 34 with second argument 2 sends 1; with 5, or with no second argument, it sends 2.
        params.success = IntIs(Argument(values, count, 1), 2) ? 1 : 2;
        break;
    case Success::kSecondFlag:
        params.success = FlagOf(Argument(values, count, 1));
        break;
    }
    FtueGame().LogEvent(analyticsEvent, params);
}

// Called directly instead of through the table, so neither the deinitialise state nor loggedEvents
// holds it back.
void FtueMetrics::LogQuestMenuOpened()
{
    AnalyticsParams params;
    params.dur = PlayTime();
    FtueGame().LogEvent("FTUE_QuestMenuOpened", params);
}

// Adds the list even when it is empty. Array elements carry no key, hence the null passed for each
// name.
void FtueMetrics::Write(TavDictionaryEntry* root) const
{
    if (!root || !root->dictionary)
        return;
    TavDictionary* document = root->dictionary;
    TavDictionaryEntry* object = document->AddObject(root, "ftue_metrics");
    TavDictionaryEntry* list = document->AddArray(object, "loggedEvents");
    for (const std::string& name : loggedEvents)
        document->AddStringUtf8(list, nullptr, name.c_str());
}

void FtueMetrics::Read(const TavDictionaryEntry* root)
{
    // Cleared before anything is looked up, so a document without the list leaves no names and the
    // once-only steps can be reported again. The balloon counters are not touched.
    loggedEvents.clear();
    const TavDictionaryEntry* object = TavDictionaryEntry::GetEntry(root, "ftue_metrics", 1);
    const TavDictionaryEntry* list = object ? TavDictionaryEntry::GetEntry(object, "loggedEvents", 1) : nullptr;
    if (!list || list->type != kTavDictionaryArray)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element))
        if (element->type == kTavDictionaryString && element->stringValue)
            loggedEvents.emplace_back(element->stringValue->CStr());
}
