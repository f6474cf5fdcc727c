/*
 * Keeps the markers that lead the player to shop items, in a tree of section, category and list of
 * item names. Quest crumbs are rebuilt from the highlighted quest ids, while a gem crumb is
 * awarded one at a time when Update or a game event finds that the conditions hold. HUD queries go
 * through a cache of pointers into the tree, so code that changes the tree must also drop the
 * cache. Load and Save carry the tree and the award counters in the profile. Facts about the
 * player come from a Facts object that the caller supplies and keeps alive.
 */
#include "Breadcrumbs.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "InventoryManager.h"
#include "ProfileSource.h"
#include "Progression.h"
#include "ShoppingInventory.h"
#include "HudLink.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kBreadCrumbsSection = 18;
constexpr const char* kSectionNames[Breadcrumbs::kSectionCount] = {"quest", "gems", "level"};
constexpr const char* kCustomisationCategories[] = {"Belts", "Suit", "Headbands", "Outfits"};
constexpr float kTickSeconds = 5.0f;

// Either bit is enough: quest refreshes and game events are ignored while both are clear.
constexpr uint32_t kFlagWorld = 1;
constexpr uint32_t kFlagProfile = 2;

uint32_t g_flags = 0;
Breadcrumbs::Tunables g_tunables;
Breadcrumbs::Facts* g_facts = nullptr;
Breadcrumbs::Counters g_counters;
// Stays true once the quest named by minQuest was found done, so later checks below minLevel skip
// the lookup. Load works it out again.
bool g_questGate = false;
float g_accumulator = 0.0f;
// Clock value at which Update last sent purchase data; -1 makes the next Update send it whatever
// the time is.
int64_t g_lastRefresh = -1;
int32_t g_searches = 0;

// Holds the answer for one category in the three sections at once. The lists point into the crumb
// tree and dangle after a deletion there, so valid must be cleared with each change.
struct LookupCache {
    bool valid = false;
    TavStringT category;
    const TavDictionaryEntry* lists[Breadcrumbs::kSectionCount] = {};
    int32_t counts[Breadcrumbs::kSectionCount] = {};
};
LookupCache g_cache;

// The tree sits behind a pointer so that ResetAll can destroy it, and Crumbs makes a new one on
// the next use.
std::unique_ptr<TavDictionary>& CrumbsPointer()
{
    static std::unique_ptr<TavDictionary> s_crumbs;
    return s_crumbs;
}

TavDictionary& Crumbs()
{
    std::unique_ptr<TavDictionary>& crumbs = CrumbsPointer();
    if (!crumbs)
        crumbs = std::make_unique<TavDictionary>();
    return *crumbs;
}

void DropCache()
{
    g_cache.valid = false;
}

bool ValidSection(int32_t section)
{
    return section >= 0 && section < Breadcrumbs::kSectionCount;
}

// Gives null for a bad index, a section not yet created and an entry that is not an object, so
// callers need one check.
TavDictionaryEntry* SectionEntry(int32_t section)
{
    if (!ValidSection(section))
        return nullptr;
    TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(Crumbs().GetRoot(), kSectionNames[section], 1);
    return entry && entry->type == kTavDictionaryObject ? entry : nullptr;
}

// A category counts even when its list is empty, because a crumb for a whole category is stored as
// a list without items.
bool SectionHasCategory(int32_t section)
{
    const TavDictionaryEntry* entry = SectionEntry(section);
    return entry && TavDictionaryEntry::GetEntryByIndex(entry, 0) != nullptr;
}

int32_t CountChildren(const TavDictionaryEntry* entry)
{
    int32_t count = 0;
    for (const TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(entry, 0); child;
         child = TavDictionaryEntry::GetNext(child))
        ++count;
    return count;
}

int32_t PlayerLevel()
{
    return Progression::GetLevel();
}

int32_t Sessions()
{
    return g_facts ? g_facts->GetSessionCount() : 0;
}

bool QuestDone(const TavStringT& quest)
{
    return g_facts && g_facts->IsQuestCompleteOrResolved(quest.CStr());
}

// Whether a listed name begins with item; for "CartUpgrades" with item less
// its last character.
bool ListHasPrefix(const TavDictionaryEntry* list, const char* category, const char* item)
{
    if (!list || !item)
        return false;
    size_t length = std::strlen(item);
    // For this category, names that differ in their last character match: "Wheel2" is compared
    // over five characters and so finds "Wheel3". With a length of 0 the first string in the list
    // matches.
    if (std::strcmp(category, "CartUpgrades") == 0 && length > 0)
        --length;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        if (element->type != kTavDictionaryString || !element->stringValue)
            continue;
        if (std::strncmp(element->stringValue->CStr(), item, length) == 0)
            return true;
    }
    return false;
}

// Whether a soft (coin) and a hard (gem) price can be paid at the level.
void PayableAt(const ShoppingItem& item, int32_t level, bool* outCoins, bool* outGems)
{
    bool softExists = false, hardExists = false;
    item.GetPriceAvailabilityAt(level, &softExists, outCoins, &hardExists, outGems);
}

bool IsGemOnly(const ShoppingItem& item, int32_t level)
{
    bool coins = false, gems = false;
    PayableAt(item, level, &coins, &gems);
    return gems && !coins;
}

bool Listed(const std::vector<TavStringT>& names, const std::string& id)
{
    for (const TavStringT& name : names)
        if (id == name.CStr())
            return true;
    return false;
}

// Marks the item crumbs as seen, which silences HasNewItemCrumbs until the next award. Quest
// crumbs are rebuilt if the quests screen was viewed and removed otherwise.
void AfterItemEvent()
{
    g_counters.seen = true;
    if (g_facts && g_facts->WasQuestsScreenViewed())
        Breadcrumbs::RefreshQuestCrumbs();
    else
        Breadcrumbs::ClearSection(Breadcrumbs::kQuest);
    HudLink::InventoryHighlight();
}

} // namespace

void Breadcrumbs::SetFacts(Facts* facts)
{
    g_facts = facts;
}

void Breadcrumbs::Initialise()
{
    LoadMetadata(GameMetadata::GetSection(kBreadCrumbsSection, LoadMetadata));
}

void Breadcrumbs::LoadMetadata(const TavDictionaryEntry* section)
{
    // Pairs a metadata key with the field it fills, so a new integer tunable needs one more row
    // and no further code.
    struct Key {
        const char* name;
        int32_t Tunables::*member;
    };
    static constexpr Key kKeys[] = {
        {"timeGame", &Tunables::timeGame},         {"timeReal", &Tunables::timeReal},
        {"numSessions", &Tunables::numSessions},   {"taskTime", &Tunables::taskTime},
        {"trainingTime", &Tunables::trainingTime}, {"levelProgress", &Tunables::levelProgress},
        {"minLevel", &Tunables::minLevel},         {"minPlayTime", &Tunables::minPlayTime},
        {"minSessions", &Tunables::minSessions},   {"maxPerLevel", &Tunables::maxPerLevel},
        {"gemCrumbLife", &Tunables::gemCrumbLife}, {"maxLevelForQuest", &Tunables::maxLevelForQuest},
        {"maxLevelForGems", &Tunables::maxLevelForGems},
    };
    // The result is ignored on purpose: when a key is missing or has an unfit type, GetInt leaves
    // the field with the value it had.
    for (const Key& key : kKeys)
        TavDictionaryUtils::GetInt(section, key.name, &(g_tunables.*key.member));
    TavDictionaryUtils::GetString(section, "minQuest", &g_tunables.minQuest);
}

const Breadcrumbs::Tunables& Breadcrumbs::GetTunables()
{
    return g_tunables;
}

void Breadcrumbs::OnWorldCreated()
{
    g_flags |= kFlagWorld;
}

// Empties the tree and clears the world bit. The counters and the profile bit stay, so with a
// profile loaded game events are still handled.
void Breadcrumbs::Reset()
{
    Crumbs().Clear();
    DropCache();
    g_flags &= ~kFlagWorld;
}

// Creates the section and the category list when they are missing, then adds the item unless the
// list already has it. A null or empty item stops after the list is made, which marks the category
// as a whole.
void Breadcrumbs::AddCrumb(int32_t section, const char* category, const char* item)
{
    if (!ValidSection(section) || !category)
        return;
    TavDictionary& crumbs = Crumbs();
    // Dropped before the tree is touched, so the early returns below cannot leave an old answer in
    // the cache.
    DropCache();
    TavDictionaryEntry* sectionEntry = SectionEntry(section);
    if (!sectionEntry)
        sectionEntry = crumbs.AddObject(crumbs.GetRoot(), kSectionNames[section]);
    TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(sectionEntry, category, 1);
    if (!list || list->type != kTavDictionaryArray)
        list = crumbs.AddArray(sectionEntry, category);
    if (!list || !item || item[0] == '\0')
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element))
        if (element->type == kTavDictionaryString && element->stringValue &&
            std::strcmp(element->stringValue->CStr(), item) == 0)
            return;
    crumbs.AddStringUtf8(list, nullptr, item);
}

void Breadcrumbs::RemoveCrumb(int32_t section, const char* category, const char* item)
{
    TavDictionaryEntry* sectionEntry = SectionEntry(section);
    if (!sectionEntry || !category || !item)
        return;
    TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(sectionEntry, category, 1);
    if (!list || list->type != kTavDictionaryArray)
        return;
    for (TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        if (element->type == kTavDictionaryString && element->stringValue &&
            std::strcmp(element->stringValue->CStr(), item) == 0) {
            // The loop must end after this, since GetNext would read the deleted element. An
            // emptied list is deleted too, because a list without items would still count as a
            // crumb for its category.
            TavDictionaryEntry::Delete(element);
            if (!TavDictionaryEntry::GetEntryByIndex(list, 0))
                TavDictionaryEntry::Delete(list);
            DropCache();
            return;
        }
    }
}

// Tells the HUD even when the section was already empty, and turns the camera highlight off
// whichever section is cleared.
void Breadcrumbs::ClearSection(int32_t section)
{
    if (TavDictionaryEntry* entry = SectionEntry(section))
        TavDictionaryEntry::Delete(entry);
    DropCache();
    HudLink::InventoryHighlight();
    HudLink::HighlightCamera(false);
}

// Returns a pointer into the tree that holds until the next change, or null when the section has
// no list for the category. A list with a count of 0 is a valid answer and differs from null.
const TavDictionaryEntry* Breadcrumbs::FindCrumbList(int32_t section, const char* category, int32_t* outCount)
{
    if (outCount)
        *outCount = 0;
    if (!ValidSection(section) || !category)
        return nullptr;
    if (!g_cache.valid || std::strcmp(g_cache.category.CStr(), category) != 0) {
        ++g_searches;
        g_cache.category = TavStringT(category);
        // Fills in the three sections although one was asked for, so asking about "Belts" in quest
        // and then in gems costs one search. Missing lists are stored as null and so are
        // remembered too.
        for (int32_t s = 0; s < kSectionCount; ++s) {
            const TavDictionaryEntry* sectionEntry = SectionEntry(s);
            const TavDictionaryEntry* list =
                sectionEntry ? TavDictionaryEntry::GetEntry(sectionEntry, category, 1) : nullptr;
            if (list && list->type != kTavDictionaryArray)
                list = nullptr;
            g_cache.lists[s] = list;
            g_cache.counts[s] = list ? CountChildren(list) : 0;
        }
        g_cache.valid = true;
    }
    if (outCount)
        *outCount = g_cache.counts[section];
    return g_cache.lists[section];
}

// With excludeCustomisation set, the first category in the section decides the answer.
bool Breadcrumbs::HasQuestCrumb(bool excludeCustomisation)
{
    const TavDictionaryEntry* quest = SectionEntry(kQuest);
    const TavDictionaryEntry* first = quest ? TavDictionaryEntry::GetEntryByIndex(quest, 0) : nullptr;
    if (!first)
        return false;
    if (excludeCustomisation)
        for (const char* name : kCustomisationCategories)
            if (std::strcmp(first->name.CStr(), name) == 0)
                return false;
    return true;
}

bool Breadcrumbs::HasQuestCrumbUnlessSuppressed()
{
    if (g_facts && g_facts->IsMinigameActive())
        return false;
    return HasQuestCrumb(true);
}

// Quest crumbs come first: while one is showing, or once the items were seen, new items are not
// announced.
bool Breadcrumbs::HasNewItemCrumbs()
{
    if (HasQuestCrumb(true) || g_counters.seen)
        return false;
    return HasLevelOrGemCrumbs();
}

bool Breadcrumbs::HasLevelOrGemCrumbs()
{
    return SectionHasCategory(kLevel) || SectionHasCategory(kGems);
}

bool Breadcrumbs::HasQuestCrumbFor(const char* category)
{
    return FindCrumbList(kQuest, category, nullptr) != nullptr;
}

bool Breadcrumbs::HasQuestCrumbForCategory(int32_t index)
{
    const char* category = HudLink::InventoryCategory(index);
    return category && HasQuestCrumbFor(category);
}

bool Breadcrumbs::HasGemCrumbForCategory(int32_t index)
{
    // A gem crumb gives way while a quest crumb outside the customisation categories is showing.
    if (HasQuestCrumb(true))
        return false;
    const char* category = HudLink::InventoryCategory(index);
    if (!category)
        return false;
    int32_t count = 0;
    const TavDictionaryEntry* list = FindCrumbList(kGems, category, &count);
    if (!list)
        return false;
    if (count > 0)
        return true;
    // This query also tidies up: a gem list without items is removed here. The cache still holds
    // the pointer just deleted, so it has to be dropped at once.
    TavDictionaryEntry::Delete(const_cast<TavDictionaryEntry*>(list));
    DropCache();
    return false;
}

bool Breadcrumbs::HasGemCrumb(const char* category, const char* item)
{
    return category && ListHasPrefix(FindCrumbList(kGems, category, nullptr), category, item);
}

bool Breadcrumbs::HasQuestItemCrumb(const char* category, const char* item)
{
    return category && ListHasPrefix(FindCrumbList(kQuest, category, nullptr), category, item);
}

void Breadcrumbs::Refresh()
{
    RefreshQuestCrumbs();
}

void Breadcrumbs::RemoveGemCrumb(const char* category, const char* item)
{
    RemoveCrumb(kGems, category, item);
}

void Breadcrumbs::RefreshQuestCrumbs()
{
    if (g_flags == 0)
        return;
    // Clearing comes before the level check, so a player who has passed maxLevelForQuest loses the
    // quest crumbs that were left.
    ClearSection(kQuest);
    if (PlayerLevel() > g_tunables.maxLevelForQuest)
        return;
    std::vector<TavStringT> ids;
    if (g_facts)
        g_facts->GetQuestHighlightIds(&ids);
    for (const TavStringT& id : ids) {
        if (id.GetLength() == 0)
            continue;
        const ShoppingItem* item = nullptr;
        const ShoppingCategory* category = nullptr;
        // An id is tried as an item, then as a category, then as "Cleanup". What is left switches
        // the camera highlight on for "camera" and off for other names, and with several ids the
        // last call to HighlightCamera decides.
        ShoppingInventory::FindItem(id.CStr(), &item, &category);
        if (item && category) {
            AddCrumb(kQuest, category->identifier.CStr(), item->identifier.CStr());
            HudLink::HighlightCamera(false);
        } else if (ShoppingInventory::GetCategory(id.CStr())) {
            AddCrumb(kQuest, id.CStr(), "");
        } else if (std::strcmp(id.CStr(), "Cleanup") == 0) {
            AddCrumb(kQuest, "Cleanup", "");
        } else {
            HudLink::HighlightCamera(std::strcmp(id.CStr(), "camera") == 0);
        }
    }
    HudLink::InventoryHighlight();
}

void Breadcrumbs::RefreshPurchaseDataNow()
{
    g_lastRefresh = -1;
}

// Sends the remaining life of the gem crumb when the clock has changed, and does the slower work
// once more than kTickSeconds have gathered.
void Breadcrumbs::Update(float dt)
{
    const int64_t now = GameTime::GetCurrentTime();
    if (g_lastRefresh == -1 || g_lastRefresh != now) {
        // For an award at 1000 with a life of 600, a clock of 1100 sends 500.
        HudLink::InventoryPurchaseData(g_counters.clockAtAward + g_tunables.gemCrumbLife - now);
        g_lastRefresh = now;
    }
    g_accumulator += dt;
    if (g_accumulator <= kTickSeconds)
        return;
    // Whole seconds are moved to playSeconds and the rest is kept: 5.3 adds 5 and leaves 0.3, so
    // no time is lost between ticks.
    const int32_t whole = static_cast<int32_t>(g_accumulator);
    g_counters.playSeconds += whole;
    g_accumulator -= static_cast<float>(whole);
    // Expiry runs before the award check, so one tick can remove an old gem crumb and award the
    // next.
    if (HasLevelOrGemCrumbs() && now - g_counters.clockAtAward >= g_tunables.gemCrumbLife) {
        HudLink::InventoryPurchaseData(0);
        ClearSection(kGems);
    }
    if (ShouldAwardGemCrumb(false))
        AwardGemCrumb();
}

// The checks down to the force test must all pass. After them a single reason is enough: sessions,
// training, play time or a paused quest. With force set no such reason is needed, but the earlier
// checks still apply.
bool Breadcrumbs::ShouldAwardGemCrumb(bool force)
{
    const int64_t now = GameTime::GetCurrentTime();
    const int32_t level = PlayerLevel();
    const int32_t sessions = Sessions();
    if (HasLevelOrGemCrumbs())
        return false;
    // Enough play time or enough sessions will do; the award is refused when both fall short.
    if (g_counters.playSeconds < g_tunables.minPlayTime && sessions < g_tunables.minSessions)
        return false;
    // The limit is raised to at least 0 before the cast, as a negative number would turn into a
    // huge unsigned one.
    if (g_counters.levelList.size() > static_cast<size_t>(std::max(g_tunables.maxPerLevel, 0)))
        return false;
    if (level < g_tunables.minLevel && !g_questGate) {
        if (!QuestDone(g_tunables.minQuest))
            return false;
        g_questGate = true;
    }
    // Progress through the level; a level whose table value is 0 shows none.
    int64_t progress = 100;
    // A level outside the table keeps 100. Otherwise 30 points of a needed 120 give 100 * 30 / 120
    // = 25. The 64-bit cast is made before the multiplication so that a large score does not
    // overflow.
    const std::vector<int32_t>& table = Progression::LevelTable();
    if (level >= 0 && static_cast<size_t>(level) < table.size()) {
        const int32_t needed = table[static_cast<size_t>(level)];
        progress = needed != 0 ? 100 * static_cast<int64_t>(Progression::GetXp()) / needed : 0;
    }
    if (progress < g_tunables.levelProgress)
        return false;
    if (now - g_counters.clockAtAward <= g_tunables.timeReal)
        return false;

    if (force)
        return true;
    if (sessions - g_counters.sessionsAtAward >= g_tunables.numSessions)
        return true;
    const int64_t training = g_facts ? g_facts->GetLastTrainingSeconds() : 0;
    const int64_t completed = g_facts ? g_facts->GetLastQuestCompletionTime() : 0;
    // Both parts must hold: long enough training and enough time since a quest was completed.
    if (training > g_tunables.trainingTime && now - completed > g_tunables.taskTime)
        return true;
    if (g_counters.playSeconds - g_counters.playSecondsAtAward > g_tunables.timeGame)
        return true;
    return g_facts && g_facts->GetQuestPauseRemaining() > 0;
}

void Breadcrumbs::AwardGemCrumb()
{
    // The old crumb goes before the level check, so a player above maxLevelForGems ends up with
    // none.
    ClearSection(kGems);
    const int32_t level = PlayerLevel();
    if (level > g_tunables.maxLevelForGems)
        return;
    const InventoryManager* inventory = g_facts ? g_facts->GetProfileSource().GetInventory() : nullptr;
    struct Candidate {
        const ShoppingItem* item;
        const ShoppingCategory* category;
    };
    std::vector<Candidate> candidates;
    // Collects highlighted items that are unlocked, not owned and payable in coins or gems. The
    // candidates point into the catalogue and are not kept after this function. Without an
    // inventory the ownership check is skipped.
    ShoppingInventory::GetCatalogue().ForEachItem([&](const ShoppingItem& item, const ShoppingCategory& category) {
        if (item.highlight == 0 || item.GetMinUnlockLevel() > level)
            return;
        if (inventory && inventory->GetItemCount(item.identifier, false) > 0)
            return;
        bool coins = false, gems = false;
        PayableAt(item, level, &coins, &gems);
        if (!coins && !gems)
            return;
        // A cart upgrade must be better than what the player has, and without facts none is
        // offered.
        if (category.identifier == "CartUpgrades" &&
            !(g_facts && g_facts->IsCartUpgradeBetter(item.identifier.CStr())))
            return;
        candidates.push_back({&item, &category});
    });
    if (candidates.empty())
        return;
    // Narrows the candidates to items that only gems can buy and that were not awarded on this
    // level. Since awarded items are also in levelList, dropLast matters after that list was
    // cleared: it stops the same item from coming twice in a row.
    const auto pick = [&](bool dropLast) {
        std::vector<Candidate> kept;
        for (const Candidate& candidate : candidates) {
            const ShoppingItem* item = candidate.item;
            if (!IsGemOnly(*item, level) || Listed(g_counters.levelList, item->identifier.CStr()))
                continue;
            if (dropLast && item->identifier == g_counters.lastItem)
                continue;
            kept.push_back(candidate);
        }
        return kept;
    };
    // If the last item is the sole one left, the first pass is empty and the second lets it
    // through.
    std::vector<Candidate> left = pick(true);
    if (left.empty())
        left = pick(false);
    if (left.empty())
        return;
    // Highest highlight first. The stable sort keeps catalogue order among equals, so of 1, 3, 3
    // the earlier 3 is chosen each time.
    std::stable_sort(left.begin(), left.end(),
                     [](const Candidate& a, const Candidate& b) { return a.item->highlight > b.item->highlight; });
    const ShoppingItem& chosen = *left.front().item;
    g_counters.levelList.push_back(chosen.identifier);
    g_counters.lastItem = chosen.identifier;
    AddCrumb(kGems, left.front().category->identifier.CStr(), chosen.identifier.CStr());
    // These three values are the starting points for the differences that ShouldAwardGemCrumb
    // checks next time. Clearing seen lets HasNewItemCrumbs announce the new item.
    g_counters.playSecondsAtAward = g_counters.playSeconds;
    g_counters.clockAtAward = GameTime::GetCurrentTime();
    g_counters.sessionsAtAward = Sessions();
    g_counters.seen = false;
    HudLink::InventoryHighlight();
}

void Breadcrumbs::OnGameEvent(int32_t id, GameEventValue* const*, int32_t)
{
    if (g_flags == 0)
        return;
    switch (id) {
    case 7:
        // Items awarded before can be chosen again from here on; lastItem is kept, so the latest
        // one is still avoided when there is another.
        g_counters.levelList.clear();
        ClearSection(kGems);
        break;
    case 35:
    case 62:
    case 64:
    case 87:
    case 88:
        AfterItemEvent();
        break;
    case 89:
        ClearSection(kQuest);
        break;
    case 102:
        HudLink::InventoryHighlight();
        break;
    case 137:
        // Force leaves out the waiting reasons, not the limits on level, progress and time since
        // the last award.
        if (ShouldAwardGemCrumb(true))
            AwardGemCrumb();
        break;
    default:
        break;
    }
}

// Copies the saved crumbs into the module's own tree, so they don't depend on the profile document
// afterwards. Entries of an unexpected type are skipped at each level.
void Breadcrumbs::Load(const TavDictionaryEntry* root)
{
    TavDictionary& crumbs = Crumbs();
    crumbs.Clear();
    DropCache();
    if (const TavDictionaryEntry* saved = TavDictionaryUtils::GetObject(root, "crumbs")) {
        for (const TavDictionaryEntry* section = TavDictionaryEntry::GetEntryByIndex(saved, 0); section;
             section = TavDictionaryEntry::GetNext(section)) {
            if (section->type != kTavDictionaryObject)
                continue;
            TavDictionaryEntry* sectionCopy = crumbs.AddObject(crumbs.GetRoot(), section->name.CStr());
            for (const TavDictionaryEntry* list = TavDictionaryEntry::GetEntryByIndex(section, 0); list;
                 list = TavDictionaryEntry::GetNext(list)) {
                if (list->type != kTavDictionaryArray)
                    continue;
                // The list is made even when it has no items, which keeps crumbs for whole
                // categories.
                TavDictionaryEntry* listCopy = crumbs.AddArray(sectionCopy, list->name.CStr());
                for (const TavDictionaryEntry* item = TavDictionaryEntry::GetEntryByIndex(list, 0); item;
                     item = TavDictionaryEntry::GetNext(item))
                    if (item->type == kTavDictionaryString && item->stringValue)
                        crumbs.AddString(listCopy, nullptr, *item->stringValue);
            }
        }
    }
    // A profile without counters (a new player's, one reset) counts from
    // nothing, not on from the profile loaded before it.
    g_counters = Breadcrumbs::Counters{};
    g_accumulator = 0.0f;
    g_questGate = false;
    g_counters.seen = false;
    if (const TavDictionaryEntry* state = TavDictionaryUtils::GetObject(root, "crumbsState")) {
        const TavDictionaryEntry* lvl = TavDictionaryEntry::GetEntry(state, "lvl", 1);
        if (lvl && lvl->type == kTavDictionaryArray)
            for (const TavDictionaryEntry* item = TavDictionaryEntry::GetEntryByIndex(lvl, 0); item;
                 item = TavDictionaryEntry::GetNext(item))
                if (item->type == kTavDictionaryString && item->stringValue)
                    g_counters.levelList.push_back(*item->stringValue);
        TavDictionaryUtils::GetString(state, "lst", &g_counters.lastItem);
        TavDictionaryUtils::GetInt(state, "sss", &g_counters.sessionsAtAward);
        // The file holds 64 bits and the counter 32, so the value passes through a local. It
        // starts at 0 because GetInt64 leaves it untouched when the key is missing.
        int64_t tot = 0;
        g_counters.clockAtAward = 0;
        g_counters.playSecondsAtAward = 0;
        TavDictionaryUtils::GetInt64(state, "tot", &tot);
        g_counters.playSeconds = static_cast<int32_t>(tot);
        TavDictionaryUtils::GetInt64(state, "tmr", &g_counters.clockAtAward);
        TavDictionaryUtils::GetInt64(state, "tmg", &g_counters.playSecondsAtAward);
        TavDictionaryUtils::GetBool(state, "inv", &g_counters.seen);
        // The gate is not saved but asked for again. SetFacts should therefore come before Load;
        // without facts it stays false until ShouldAwardGemCrumb finds the quest done.
        g_questGate = QuestDone(g_tunables.minQuest);
    }
    HudLink::InventoryHighlight();
    g_flags |= kFlagProfile;
}

// Appends to root, which must belong to a dictionary because the new entries are made through it.
// The keys must match those in Load. "crumbs" is left out when the tree has no sections, and Load
// reads that as an empty tree.
void Breadcrumbs::Save(TavDictionaryEntry* root)
{
    if (!root || !root->dictionary)
        return;
    TavDictionary& document = *root->dictionary;
    const TavDictionaryEntry* crumbsRoot = Crumbs().GetRoot();
    if (TavDictionaryEntry::GetEntryByIndex(crumbsRoot, 0)) {
        TavDictionaryEntry* saved = document.AddObject(root, "crumbs");
        for (const TavDictionaryEntry* section = TavDictionaryEntry::GetEntryByIndex(crumbsRoot, 0); section;
             section = TavDictionaryEntry::GetNext(section))
            TavDictionaryEntry::AddCopy(saved, section);
    }
    TavDictionaryEntry* state = document.AddObject(root, "crumbsState");
    TavDictionaryEntry* lvl = document.AddArray(state, "lvl");
    for (const TavStringT& item : g_counters.levelList)
        document.AddString(lvl, nullptr, item);
    // The part of a tick still in g_accumulator is not saved, and Load starts it again at 0.
    document.AddString(state, "lst", g_counters.lastItem);
    document.AddInt64(state, "tot", g_counters.playSeconds);
    document.AddInt64(state, "tmr", g_counters.clockAtAward);
    document.AddInt64(state, "tmg", g_counters.playSecondsAtAward);
    document.AddInt(state, "sss", g_counters.sessionsAtAward);
    document.AddBool(state, "inv", g_counters.seen);
}

TavStringT Breadcrumbs::Describe()
{
    TavStringT text;
    Crumbs().WriteToString(&text, nullptr, 1);
    return text;
}

const Breadcrumbs::Counters& Breadcrumbs::GetCounters()
{
    return g_counters;
}

// Counts the times the cache could not answer, so two equal readings around a query mean that it
// was served from the cache.
int32_t Breadcrumbs::GetSearchCount()
{
    return g_searches;
}

// Goes further than Reset: tunables, counters and the Facts pointer are dropped too, so SetFacts
// and the metadata load are needed again before normal use.
void Breadcrumbs::ResetAll()
{
    CrumbsPointer().reset();
    DropCache();
    g_flags = 0;
    g_tunables = Tunables{};
    g_facts = nullptr;
    g_counters = Counters{};
    g_questGate = false;
    g_accumulator = 0.0f;
    g_lastRefresh = -1;
    g_searches = 0;
}
