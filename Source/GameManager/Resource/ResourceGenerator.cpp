/*
 * Runs the production of resources that are sold for coins. Each name in a delivery group has a
 * record that waits on a timer, becomes ready with a coin amount, and is paid out by Collect.
 * Update drives the cycle: it compares the owned cart level with that of the previous pass, starts
 * missing timers and cuts the wait short on an upgrade, while the timer's expiry leads to
 * MakeReady. Collect destroys the timer, so a later Update can start the next round. Timers are
 * found by resource name alone, so records of one name in both groups share a timer. ResourceData
 * must be loaded before Initialise, which builds the records from its tables.
 */
#include "Resource/ResourceGenerator.h"

#include "AnimalManager.h"
#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "Currency/CurrencyManager.h"
#include "GameEvents.h"
#include "Audio/NamedSounds.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "ProfileManager.h"
#include "Resource/ResourceData.h"
#include "TavDebug.h"
#include "TavString.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include <algorithm>
#include <memory>
#include <string.h>


namespace {
// The owned cart upgrade level of a generator (0 without a profile).
int32_t CartLevel(const TavStringT& name)
{
    const UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->cartUpgrades->GetLevel(name) : 0;
}
} // namespace

namespace {

constexpr int32_t kEventResourceReady = 30;
constexpr int32_t kEventResourceCollected = 29;
constexpr int32_t kCoinSourceGenerator = 2;

// Per group, in table order (the order the updates walk).
std::vector<std::unique_ptr<GeneratedResource>> g_records[ResourceData::kGroupCount];

// Adds only events the record does not have yet and keeps their order. Own events "A" and "B"
// followed by defaults "B" and "C" give A, B, C.
void AddEvents(GeneratedResource& record, const ResourceAudioEvents& list)
{
    for (const std::string& event : list.events)
        if (std::find(record.audio.begin(), record.audio.end(), event) == record.audio.end())
            record.audio.push_back(event);
}

void PlayAudio([[maybe_unused]] const GeneratedResource& record, const char* event)
{
    NamedSounds::Play(event);
}

// A level without upgrade data is worth 0 coins.
int32_t CoinValue(const CartUpgrade* upgrade)
{
    return upgrade ? upgrade->coinvalue : 0;
}

} // namespace

// One expiry serves both groups, as the timer knows only the name. MakeReady returns null for an
// unknown or already ready record, so nothing is announced twice.
void GeneratedResourceTimer::OnExpired(int64_t remaining, [[maybe_unused]] const PlayerSource& player,
                                       [[maybe_unused]] const PlayerRoutines& routines)
{
    if (GeneratedResource* record = ResourceGenerator::MakeReady(0, name.CStr())) {
        record->announced = true;
        PlayAudio(*record, "Produce");
    }
    Animal* animal = AnimalManager::FindAnimalByName(name.CStr());
    // The animal is tested first: without one to drop it, the world resource is not made ready.
    // The last argument is 1 only when the timer is overdue by more than 1, so -5 gives 1 while -1
    // and 0 give 0.
    if (animal && ResourceGenerator::MakeReady(1, name.CStr()))
        AnimalManager::AnnounceResource(animal, remaining < -1 ? 1 : 0);
}

// Expects a ready record and does not check it; an unready one would still be broadcast and lose
// its running timer. The event goes out before the amount and flags are reset.
void GeneratedResource::Collect(GeneratedResource& record)
{
    GameEventString name(record.name);
    GameEventInt group(record.group);
    GameEvents::Broadcast2(kEventResourceCollected, &name, &group);
    CurrencyManager::AddCoins(record.amount, kCoinSourceGenerator);
    record.amount = 0;
    record.ready = false;
    record.announced = false;
    PlayAudio(record, "Collected");
    const int32_t timer = GameTime::FindEventTimer(kTimerGeneratedResource, record.name.CStr());
    // With the timer gone, UpdateGroup finds none for this name and starts the next production.
    if (timer != -1)
        GameTime::DestroyEventTimer(timer);
}

// Returns 0 both when no timer exists and when one has just run out, so use the ready flag to tell
// whether something can be collected.
int64_t GeneratedResource::GetTimeRemaining(const GeneratedResource& record)
{
    const int32_t timer = GameTime::FindEventTimer(kTimerGeneratedResource, record.name.CStr());
    return timer == -1 ? 0 : GameTime::GetTimeRemaining(timer);
}

namespace ResourceGenerator {

void Initialise()
{
    for (int32_t group = 0; group < ResourceData::kGroupCount; ++group)
        InitialiseResources(group);
}

// Adds records only for names not yet present. Calling it again keeps the state of existing
// records, including those whose name has left the table.
void InitialiseResources(int32_t group)
{
    if (group < 0 || group >= ResourceData::kGroupCount)
        return;
    for (int32_t i = 0; i < ResourceData::GetTableCount(group); ++i) {
        const TavStringT& name = *ResourceData::GetTableName(group, i);
        if (FindResource(group, name.CStr())) {
            TavDebug::Printf("ResourceGenerator: \"%s\" is listed twice in delivery group %d; one record kept",
                             name.CStr(), group);
            continue;
        }
        // Each record is allocated on its own, so pointers from FindResource stay valid when the
        // vector grows; Deinitialise ends them.
        auto record = std::make_unique<GeneratedResource>();
        record->name = name;
        record->group = group;
        if (const ResourceAudioEvents* own = ResourceData::GetAudioEventList(name.CStr()))
            AddEvents(*record, *own);
        // Added after the resource's own events, so those come first and shared ones are not
        // repeated.
        AddEvents(*record, ResourceData::GetDefaultAudioEvents());
        g_records[group].push_back(std::move(record));
    }
}

void Deinitialise()
{
    for (auto& records : g_records)
        records.clear();
}

void Update()
{
    for (int32_t group = 0; group < ResourceData::kGroupCount; ++group)
        UpdateGroup(group);
}

void UpdateGroup(int32_t group)
{
    for (const std::unique_ptr<GeneratedResource>& owned : g_records[group]) {
        GeneratedResource& record = *owned;
        const int32_t last = record.lastLevel;
        const int32_t level = CartLevel(record.name);
        // A negative last level means no level has been noted yet. Such a pass only stores the
        // level, so going from -1 to an owned level of 3 does not count as an upgrade; going from
        // 3 to 4 later does.
        if (last >= 0 && level > 0) {
            // A resource still waiting to be collected takes the new level's value: ready at level
            // 2 and upgraded to 3, it pays the level 3 coins.
            if (record.ready && last < level)
                record.amount = CoinValue(CraftingManager::GetCartUpgrade(record.name.CStr(), level));
            if (!record.ready) {
                int32_t timer = GameTime::FindEventTimer(kTimerGeneratedResource, record.name.CStr());
                // A running timer is left as it is, so a new cadence takes effect with the next
                // timer.
                if (timer == -1) {
                    const CartUpgrade* upgrade = CraftingManager::GetCartUpgrade(record.name.CStr(), level);
                    timer = GameTime::StartEventTimer(kTimerGeneratedResource, upgrade ? upgrade->cadence : -1,
                                                      record.name.CStr(), 0);
                }
                // An upgrade completes the waiting production at once. A
                // generator's timer acts on no Tumbo.
                if (group == 0 && last < level)
                    GameTime::ExpireEventTimer(timer, PlayerSource::None(), PlayerRoutines::None());
            }
        }
        // Stored after both comparisons, so an upgrade is acted on in one pass only.
        record.lastLevel = level;
    }
}

GeneratedResource* FindResource(int32_t group, const char* name)
{
    if (group < 0 || group >= ResourceData::kGroupCount || !name)
        return nullptr;
    for (const std::unique_ptr<GeneratedResource>& record : g_records[group])
        if (strcmp(record->name.CStr(), name) == 0)
            return record.get();
    return nullptr;
}

// Looks at announced, not ready. OnExpired sets both for group 0, but a group 1 record counts only
// after PlayResourceAudio has run for it.
bool HasResource(const char* name)
{
    for (int32_t group = 0; group < ResourceData::kGroupCount; ++group)
        if (const GeneratedResource* record = FindResource(group, name); record && record->announced)
            return true;
    return false;
}

bool PlayerOwnsItem(const char* name)
{
    return name && CartLevel(TavStringT(name)) > 0;
}

// Uses the level owned at the time of the call, not the one at which production began.
int32_t GetCoinValue(const char* name)
{
    return CoinValue(name ? CraftingManager::GetCartUpgrade(name, CartLevel(TavStringT(name))) : nullptr);
}

int32_t GetCoinValueByItem(const char* name)
{
    return CoinValue(name ? CraftingManager::GetOwnedCartUpgradeByName(name, CartLevel(TavStringT(name))) : nullptr);
}

// Returns the record only when it changes from waiting to ready, so callers can treat a non-null
// result as the moment to announce it.
GeneratedResource* MakeReady(int32_t group, const char* name)
{
    GeneratedResource* record = FindResource(group, name);
    if (!record || record->ready)
        return nullptr;
    record->ready = true;
    // Set before the broadcast, so the amount is already in the record when the event goes out.
    record->amount = GetCoinValue(name);
    GameEventString eventName(record->name);
    GameEventInt eventGroup(group);
    GameEvents::Broadcast2(kEventResourceReady, &eventName, &eventGroup);
    return record;
}

// Besides playing the sound it marks the record as announced, the step OnExpired leaves out for
// group 1. Returns 0 for an unknown name.
int32_t PlayResourceAudio(int32_t group, const char* name)
{
    GeneratedResource* record = FindResource(group, name);
    if (!record)
        return 0;
    record->announced = true;
    PlayAudio(*record, "Produce");
    return 1;
}

} // namespace ResourceGenerator
