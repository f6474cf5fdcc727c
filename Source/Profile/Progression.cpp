/*
 * Turns earned experience and promised rewards into changes of the current profile's record, and
 * keeps the level table shared by the whole process. Experience goes through ChangeXp, which posts
 * the event; AddXp then asks the game for a level-up check, which can queue more rewards. Queued
 * rewards leave through GrantEntry, which pays out coins, gems, xp and inventory items at once,
 * while eggs and acorns stay listed until they can drop beside the player's character. A payout
 * can change the list it came from, so entries are copied and found again by name.
 */
#include "Progression.h"

#include "Customisation.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "GameRecordHooks.h"
#include "GameEvents.h"
#include "GameMetadata.h"
#include "PlayerSource.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavRandom.h"

#include <algorithm>

namespace {

constexpr int32_t kReasonLevelUp = 3;
constexpr int32_t kCurrencySourceReward = 2;
// Seconds the record's timer must exceed before UpdatePendingItemRewards drops an item;
// GrantAllPendingRewards does not wait for it.
constexpr float kItemSpawnInterval = 0.01f;

// Both tables are indexed by level and kept at the same length by SetLevelTable.
std::vector<int32_t> g_thresholds;
std::vector<int32_t> g_featCaps;
int32_t g_featXpDivider = 10;
Progression::Game* g_progressionGame = nullptr;

// Falls back to a shared base Game whose methods do nothing or answer 0, so the callers need no
// null test.
Progression::Game& ProgressionGame()
{
    static Progression::Game none;
    return g_progressionGame ? *g_progressionGame : none;
}
// Gate for UpdatePendingItemRewards: a listed egg or acorn stays listed there until a grant raises
// this.
bool g_itemSpawnPending = false;

// Looked up afresh on each call, since the profile can be deleted and made again; a kept pointer
// would dangle after that.
Progression* Record()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->progression : nullptr;
}

// The game of the profile the record belongs to; null without one.
GameRecordHooks::Game* RecordGame()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->GetGame() : nullptr;
}

bool IsSpawnedItem(const TavStringT& name)
{
    return name == "egg" || name == "acorn";
}

void RunLevelUpCheck(int32_t reason)
{
    // A level reached during training is announced when the session ends.
    if (!ProgressionGame().IsMinigameRunning())
        ProgressionGame().CheckForLevelUp(reason);
}

// An integer or a float (truncated toward zero); false for anything else.
bool ReadNumber(const TavDictionaryEntry* entry, int32_t* out)
{
    // When the answer is false, out is untouched, so the value a caller put there beforehand
    // serves as the default.
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryInt) {
        *out = static_cast<int32_t>(entry->intValue);
        return true;
    }
    if (entry->type == kTavDictionaryFloat) {
        // Converting a float beyond the int32 range is undefined in C++, so 3000000000.0 or a NaN
        // becomes 0 and still counts as read; 2.9 gives 2.
        const float value = entry->floatValue;
        *out = value > -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
        return true;
    }
    return false;
}

} // namespace

void Progression::Initialise()
{
    // The section answered now is applied at once; a null one leaves the tables as they are.
    SetMetadata(GameMetadata::GetSection(kLevelSection, SetMetadata));
}

void Progression::SetMetadata(const TavDictionaryEntry* section)
{
    if (!section)
        return;
    // The divider is applied before the "Levels" check, so a section without levels can still
    // change it.
    int32_t divider = 0;
    if (ReadNumber(TavDictionaryEntry::GetEntry(section, "FeatXpDivider", 1), &divider))
        g_featXpDivider = divider;
    const TavDictionaryEntry* levels = TavDictionaryEntry::GetEntry(section, "Levels", 1);
    if (!levels || levels->type != kTavDictionaryArray) {
        TavDebug::Printf("Progression: the Level section has no \"Levels\" array; the level table stays");
        return;
    }
    // Gathered in local lists and installed together at the end, so the old table stays whole
    // until the new one is complete.
    std::vector<int32_t> thresholds;
    std::vector<int32_t> featCaps;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(levels, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        // A level without a readable "XP" keeps -1, which an experience of 0 or more already
        // reaches, so ComputeLevel passes it at once. The element is still appended, because
        // skipping it would shift the levels after it.
        int32_t threshold = -1;
        int32_t featCap = 0;
        ReadNumber(TavDictionaryEntry::GetEntry(element, "XP", 1), &threshold);
        ReadNumber(TavDictionaryEntry::GetEntry(element, "FeatCap", 1), &featCap);
        thresholds.push_back(threshold);
        featCaps.push_back(featCap);
    }
    SetLevelTable(thresholds, featCaps);
}

void Progression::SetLevelTable(const std::vector<int32_t>& thresholds, const std::vector<int32_t>& featCaps)
{
    g_thresholds = thresholds;
    g_featCaps = featCaps;
    // Caps are padded with 0 or cut to the number of thresholds: three thresholds with the single
    // cap 5 give 5, 0, 0.
    g_featCaps.resize(g_thresholds.size(), 0);
    // The belt table spans the levels of the level table.
    Customisation::BuildBeltTable();
}

const std::vector<int32_t>& Progression::LevelTable()
{
    return g_thresholds;
}

const std::vector<int32_t>& Progression::FeatCaps()
{
    return g_featCaps;
}

int32_t Progression::GetLevelCount()
{
    return static_cast<int32_t>(g_thresholds.size());
}

int32_t Progression::GetFeatXpDivider()
{
    return g_featXpDivider;
}

int32_t Progression::GetLevel()
{
    const Progression* record = Record();
    return record ? record->level : 0;
}

int32_t Progression::GetXp()
{
    const Progression* record = Record();
    return record ? record->xp : 0;
}

// The old value is captured before the write and the event goes out after it, so a listener that
// reads GetXp finds the new value. Setting the same value again still posts the event.
void Progression::ChangeXp(int32_t value)
{
    GameEventInt before(xp);
    xp = value;
    GameEventInt after(xp);
    GameEvents::Broadcast2(kEventXpChanged, &before, &after);
}

int32_t Progression::AddXp(int32_t amount, int32_t bonus, int32_t reason, const PlayerSource& player)
{
    Progression* record = Record();
    if (!record)
        return 0;
    if (bonus == 1) {
        const int32_t percent = player.GetXpBoostPercent();
        // The product is taken in 64 bits so that a large amount cannot overflow before the
        // division. An amount of 15 with a 50 percent boost adds 750 / 100 = 7, so 22 is gained
        // and returned.
        if (percent > 0)
            amount += static_cast<int32_t>(static_cast<int64_t>(amount) * percent / 100);
    }
    record->ChangeXp(record->xp + amount);
    RunLevelUpCheck(reason);
    return amount;
}

// Posts the event through ChangeXp but, unlike AddXp, asks for no level-up check.
void Progression::SetXp(int32_t value)
{
    if (Progression* record = Record())
        record->ChangeXp(value);
}

void Progression::SetLevel(int32_t value)
{
    Progression* record = Record();
    if (!record)
        return;
    // Stored before the unlocking, so code reached from there reads the new level from GetLevel;
    // xp is not lowered here.
    record->level = value;
    UnlockManager::UnlockForLevel(value);
}

// Only computes; storing the result is left to SetLevel. With thresholds 100, 250, 400, level 1
// and 300 xp, entry 1 (250) is reached and entry 2 (400) is not, so the answer is 2.
int32_t Progression::ComputeLevel()
{
    const Progression* record = Record();
    if (!record)
        return -1;
    const int32_t count = GetLevelCount();
    int32_t level = record->level;
    if (level > count)
        return -1;
    // The bounds are tested before the table is read: a level equal to the count has no entry and
    // is returned as it stands, and so is a negative level.
    while (level >= 0 && level < count && record->xp >= g_thresholds[static_cast<size_t>(level)])
        ++level;
    return level;
}

void Progression::AddPendingReward(const TavStringT& name, int32_t amount, int32_t value)
{
    Progression* record = Record();
    if (!record || amount <= 0)
        return;
    // Merging by name keeps the names distinct, which matters because Save uses them as member
    // keys. Adding 50 with value 5 to an entry of 100 with value 0 leaves 150 with value 5, so the
    // new value also applies to the units already waiting.
    for (PendingReward& entry : record->pendingRewards)
        if (entry.name == name) {
            entry.amount += amount;
            entry.value = value;
            return;
        }
    record->pendingRewards.push_back(PendingReward{name, amount, value});
}

void Progression::AddPendingReward(const char* name, int32_t amount, int32_t value)
{
    AddPendingReward(TavStringT(name ? name : ""), amount, value);
}

void Progression::GrantEntry(size_t index, int32_t amount)
{
    // A copy, because the calls below can append to the list and move its entries; a reference
    // could dangle.
    const TavStringT name = pendingRewards[index].name;
    // An entry of 30 asked for 50 grants 30 and goes; asked for 10 it grants 10 and keeps 20.
    const int32_t granted = std::min(pendingRewards[index].amount, amount);
    if (granted < 1)
        return;
    // Nothing is paid here: the entry stays listed in full and only the flag is raised.
    if (IsSpawnedItem(name)) {
        g_itemSpawnPending = true;
        return;
    }
    // 12000000 coins, for example, go out as 5000000, 5000000 and 2000000.
    if (name == "coins") {
        // The currency takes at most kMaxCoinGrant at once.
        for (int32_t left = granted; left > 0; left -= std::min(left, kMaxCoinGrant))
            ProgressionGame().GrantCoins(std::min(left, kMaxCoinGrant), kCurrencySourceReward);
    } else if (name == "gems") {
        ProgressionGame().GrantGems(granted, kCurrencySourceReward);
    } else if (name == "xp") {
        ChangeXp(xp + granted);
    } else if (UserProfile* profile = ProfileManager::GetProfile()) {
        profile->inventory->AddItemToInventory(name, granted, 1);
    }
    // Granting xp may level up, which appends rewards: find the entry again.
    for (auto it = pendingRewards.begin(); it != pendingRewards.end(); ++it)
        if (it->name == name) {
            it->amount -= granted;
            if (it->amount <= 0)
                pendingRewards.erase(it);
            // Erasing invalidates the iterator, so the walk has to end here.
            break;
        }
    // The grant's own saves (the balance's, the inventory's) ran before the
    // pending entry went down: this one keeps it granted, so a start after
    // a kill does not grant it again.
    ProfileSync::RequestSave();
    // Checked last, once the entry has gone down: a level-up that adds or grants rewards would
    // otherwise find this same xp still pending.
    if (name == "xp")
        RunLevelUpCheck(kReasonLevelUp);
}

void Progression::GrantPendingReward(const TavStringT& name, int32_t amount)
{
    Progression* record = Record();
    if (!record)
        return;
    for (size_t i = 0; i < record->pendingRewards.size(); ++i)
        if (record->pendingRewards[i].name == name) {
            record->GrantEntry(i, amount);
            // GrantEntry may have erased or appended entries, so the walk does not go on with this
            // index.
            return;
        }
}

void Progression::GrantAllPendingRewards(const PlayerSource& player)
{
    Progression* record = Record();
    if (!record)
        return;
    float position[3];
    size_t index = 0;
    // The index moves on only past eggs and acorns that have to wait. A removed entry is followed
    // by its successor at the same index, and rewards appended during the walk are reached too,
    // since the size is read anew each time.
    while (index < record->pendingRewards.size()) {
        // A copy, needed after the list has changed to compare the entry with what is left.
        const PendingReward entry = record->pendingRewards[index];
        if (IsSpawnedItem(entry.name)) {
            // Tested before any drop, because SpawnPendingItemReward makes nothing without a
            // position and the entry is erased afterwards; without this test the reward would be
            // lost.
            if (!player.GetPosition(position)) {
                // No character to drop them by: they wait for the world.
                g_itemSpawnPending = true;
                ++index;
                continue;
            }
            // One object per unit, all in this call: an entry of 3 acorns drops three, with no
            // timer between them.
            for (int32_t i = 0; i < entry.amount; ++i)
                record->SpawnPendingItemReward(entry, entry.value, player);
            record->pendingRewards.erase(record->pendingRewards.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        const size_t before = record->pendingRewards.size();
        record->GrantEntry(index, entry.amount);
        const bool unchanged = index < record->pendingRewards.size() && record->pendingRewards.size() == before &&
                               record->pendingRewards[index].name == entry.name &&
                               record->pendingRewards[index].amount == entry.amount;
        if (unchanged) {
            // Nothing could be granted: dropped so that the walk ends.
            TavDebug::Printf("Progression: pending reward %s %d grants nothing; dropped", entry.name.CStr(),
                             entry.amount);
            record->pendingRewards.erase(record->pendingRewards.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}

void Progression::UpdatePendingItemRewards(float frameSeconds, const PlayerSource& player)
{
    Progression* record = Record();
    if (!record)
        return;
    float position[3];
    std::vector<PendingReward>& list = record->pendingRewards;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!IsSpawnedItem(list[i].name)) {
            g_itemSpawnPending = false;
            continue;
        }
        // The timer is tested before the frame's time is added. With a single waiting entry and
        // frames of 0.016 s, the call after a drop lifts the timer from 0 to 0.016 and the next
        // one drops again, so an item falls every second call.
        if (record->itemSpawnTimer > kItemSpawnInterval && g_itemSpawnPending && player.GetPosition(position)) {
            record->SpawnPendingItemReward(list[i], list[i].value, player);
            if (--list[i].amount <= 0)
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            record->itemSpawnTimer = 0.0f;
            // Returning here limits the call to one drop and keeps the loop from going on after
            // the erase.
            return;
        }
        record->itemSpawnTimer += frameSeconds;
    }
}

void Progression::SpawnPendingItemReward(const PendingReward& entry, int32_t value, const PlayerSource& player)
{
    const int32_t coinValue = ProgressionGame().CoinValue(entry.name.CStr());
    g_itemSpawnPending = true;
    float position[3] = {0.0f, 0.0f, 0.0f};
    if (!player.GetPosition(position))
        return;
    const float r1 = TavRandom::GlobalGetFloatSigned();
    const float r2 = TavRandom::GlobalGetFloatSigned();
    // Drops 6 above the character with a small sideways scatter; z is capped at 4.5 before its
    // scatter is added. From (2, 0, 6) with r1 0.5 and r2 -1 the item appears at (2.05, 6, 4.4).
    const float at[3] = {position[0] + 0.1f * r1, position[1] + 6.0f, std::min(position[2], 4.5f) + 0.1f * r2};
    TavDictionary settings(nullptr, kTavDictionaryObject);
    settings.AddInt(settings.GetRoot(), "COLLECT_VALUE", value != 0 ? value : coinValue);
    settings.AddFloat(settings.GetRoot(), "AUTO_COLLECT_TIME", 60.0f);
    settings.AddFloat(settings.GetRoot(), "COLLISION_COLLECTION_ACTIVE_TIME", 15.0f);
    GameRecordHooks::Game* game = RecordGame();
    GameRecordHooks::CreateObject(game, GameRecordHooks::ItemSpecification(game, entry.name.CStr()), at,
                                  settings.GetRoot());
}

void Progression::SetGame(Game* game)
{
    g_progressionGame = game;
    // Whether an item reward waits to drop is the game's that granted it: the
    // next game in the same process starts without one, as the program's
    // first game does (its drops were measured from that).
    g_itemSpawnPending = false;
}

bool Progression::IsItemSpawnPending()
{
    return g_itemSpawnPending;
}

// Touches module state only; level, xp and pending rewards belong to the profile's record and
// stay.
void Progression::ResetModule()
{
    g_thresholds.clear();
    g_featCaps.clear();
    g_featXpDivider = 10;
    g_progressionGame = nullptr;
    g_itemSpawnPending = false;
}

void Progression::Save(TavDictionaryEntry* root) const
{
    TavDictionary* document = root->dictionary;
    document->AddInt(root, "xp", xp);
    document->AddInt(root, "level", level);
    document->AddInt(root, "investigatory_xp", investigatoryXp);
    TavDictionaryEntry* pending = document->AddObject(root, "pending_rewards_array");
    // 150 coins with value 0 become "coins": [150, 0]. The order is fixed, since Load takes
    // element 0 as the amount and element 1 as the value.
    for (const PendingReward& entry : pendingRewards) {
        TavDictionaryEntry* pair = document->AddArray(pending, entry.name.CStr());
        document->AddInt(pair, nullptr, entry.amount);
        document->AddInt(pair, nullptr, entry.value);
    }
}

void Progression::Load(const TavDictionaryEntry* root, bool)
{
    // Read straight into the fields rather than through ChangeXp, so a load posts no experience
    // event and starts no level-up check.
    TavDictionaryUtils::GetInt(root, "xp", &xp);
    TavDictionaryUtils::GetInt(root, "level", &level);
    TavDictionaryUtils::GetInt(root, "investigatory_xp", &investigatoryXp);
    // Emptied whichever member follows, so loading again replaces the rewards instead of adding to
    // them.
    pendingRewards.clear();
    if (const TavDictionaryEntry* pending = TavDictionaryEntry::GetEntry(root, "pending_rewards_array", 1)) {
        for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(pending, 0); member;
             member = TavDictionaryEntry::GetNext(member)) {
            int32_t amount = 0;
            int32_t value = 0;
            // Exactly two numbers are accepted: [5, 0] passes, while [5] and [5, 0, 1] are
            // skipped.
            const bool pair = member->type == kTavDictionaryArray &&
                              ReadNumber(TavDictionaryEntry::GetEntryByIndex(member, 0), &amount) &&
                              ReadNumber(TavDictionaryEntry::GetEntryByIndex(member, 1), &value) &&
                              !TavDictionaryEntry::GetEntryByIndex(member, 2);
            if (!pair) {
                TavDebug::Printf("Progression: pending reward \"%s\" is not [amount, value]; skipped",
                                 member->name.CStr());
                continue;
            }
            // Keeps the rule that listed amounts are above 0; GrantEntry would return from such an
            // entry without doing anything.
            if (amount <= 0) {
                TavDebug::Printf("Progression: pending reward \"%s\" of %d is never granted; dropped",
                                 member->name.CStr(), amount);
                continue;
            }
            pendingRewards.push_back(PendingReward{member->name, amount, value});
        }
        // The newer member wins even when it is empty. Reading the older one as well could bring
        // back rewards already handed out.
        return;
    }
    if (const TavDictionaryEntry* older = TavDictionaryUtils::GetObject(root, "pending_rewards")) {
        constexpr const char* kOlder[][2] = {{"pending_coins", "coins"}, {"pending_gems", "gems"}, {"pending_xp", "xp"}};
        for (const auto& [key, name] : kOlder) {
            int32_t amount = 0;
            // The older form carries no collect value, so 0 is stored; 200 pending coins and 0
            // gems give a single coins entry.
            if (TavDictionaryUtils::GetInt(older, key, &amount) && amount >= 1)
                pendingRewards.push_back(PendingReward{TavStringT(name), amount, 0});
        }
    }
}
