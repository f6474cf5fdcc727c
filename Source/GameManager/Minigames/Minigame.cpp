/*
 * Carries one training session from start to finish. Begin resets the counters and notes the
 * item's state, Update follows the item, RecordSuccessfulMove counts the training record down, and
 * End decides whether the training was completed. They share m_trainingRecord, a cached pointer
 * into the item's inventory entry that GetTrainingProgress finds on demand. A completed training
 * raises the session count, may throw coins and may refill the record, and a full record makes the
 * next fresh lookup work out a new number of moves. The concrete minigames join in through
 * OnBegin, OnUpdate and OnEnd, so the steps around those hooks must keep their order.
 */
#include "Minigames/Minigame.h"

#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "Minigames/TrainingData.h"

#include "Routines/PlayerRoutines.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameCenter.h"
#include "GameEvents.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ObjectUsage.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "Progression.h"
#include "Quests/ResourceSources.h"
#include "ShoppingInventory.h"
#include "SubScreenXP.h"
#include "Character/Tumbo/Emotion/ThoughtManager.h"
#include "Timer/TimerManager.h"
#include "TrainingProgressionData.h"
#include "PlayerSource.h"
#include "UnlockManager.h"
#include "UserProfile.h"
#include "VariationTracker.h"

#include "TavDictionary.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kCoinsSpec = "Media/Objects/Collectables/Coins/Coins.spec";
// The share of the zone's radius an object must lie within to count as in it.
constexpr float kInsideZoneFactor = 0.85f;
constexpr int32_t kActivityTrained = 5;

// The training group of a shop name; "" for an item without one.
TavStringT GroupOf(const char* shopName)
{
    TavStringT group;
    TrainingData::GetItemGroup(shopName, &group);
    return group;
}

// An item the shop does not know gets 0, so shop items with a positive unlock level rank above it
// in the comparisons below.
int32_t FirstUnlockLevel(const char* shopName)
{
    const ShoppingItem* item = ShoppingInventory::GetItem(shopName);
    return item ? item->GetFirstIndexUnlockLevel() : 0;
}

// Only GetPosition's return value matters here; the position itself is thrown away.
bool TumboExists(const PlayerSource& player)
{
    float position[3];
    return player.GetPosition(position);
}

} // namespace

Minigame::Minigame()
{
    // The link points into this very object. Copying is deleted in the class, so no second
    // minigame can end up with a link to this one's frame target.
    m_frameTargetLink.target = &m_frameTarget;
}

Minigame::~Minigame()
{
    // The link and its target are members, so the link must leave the camera's list before their
    // memory goes.
    UnregisterFrameTarget();
}

MinigameZone& Minigame::GetSharedZone()
{
    // Built on the first call. A colour set by one minigame stays in the zone until another call
    // changes it.
    static MinigameZone zone;
    return zone;
}

const char* Minigame::GetItemName() const
{
    const DynamicObject* item = GetItem();
    return item && item->HasSpecification() ? item->GetSpecificationName() : kDefaultItemName;
}

bool Minigame::HasItemSpec() const
{
    const DynamicObject* item = GetItem();
    return item && item->HasSpecification();
}

const char* Minigame::GetItemShopName() const
{
    return HasItemSpec() ? GetItem()->GetShopName() : "";
}

bool Minigame::PlayItemXpEffect()
{
    DynamicObject* item = GetItem();
    if (!item)
        return false;
    item->PlayXpEffects();
    return true;
}

void Minigame::Begin()
{
    m_active = true;
    // A snapshot for the session: items or potions gained later count only once SetCompetency
    // stores a new value.
    m_competency = ComputeCompetency();
    m_sessionMoves = m_consecutiveMoves = 0;
    // Dropping the cached pointer makes the lookup below go by the item of this session.
    m_trainingRecord = nullptr;
    std::fill(m_itemPosition, m_itemPosition + 4, 0.0f);
    m_elapsed = 0.0f;
    if (const ObjectUsage* record = GetTrainingProgress()) {
        // The two flags differ for a used-up record. At 12 moves left the target is not reached
        // and completion counts; at 1 both are true; at 0 the target is reached but this session
        // cannot complete the training again.
        m_targetReached = record->GetUsageValue() <= 1.0f;
        m_countsCompletion = record->GetUsageValue() > 0.0f;
    } else {
        m_targetReached = false;
        m_countsCompletion = true;
    }
    // The hook runs after the resets, so that a position or flag it sets is not wiped by them.
    OnBegin();
    if (TimerManager* timers = UserProfile::GetTimerManager()) {
        timers->BeginTrainingTime();
        timers->ClearLastTrainingDuration();
    }
}

void Minigame::Update(float dt)
{
    // Without an item the last known position stays, and the completion coins still have a place
    // to appear.
    if (const DynamicObject* item = GetItem())
        item->GetRootPosition(m_itemPosition);
    m_elapsed += dt;
    OnUpdate(dt);
}

const ProfileSource& Minigame::GetProfileSource() const
{
    return m_profile ? *m_profile : ProfileSource::None();
}

const PlayerSource& Minigame::GetPlayerSource() const
{
    return m_player ? *m_player : PlayerSource::None();
}

const PlayerRoutines& Minigame::GetPlayerRoutines() const
{
    return m_routines ? *m_routines : PlayerRoutines::None();
}

// More than a getter: a lookup that finds no cached record may give the record a new maximum and
// value, and refreshes its xpCap from the shop. Callers must accept null.
ObjectUsage* Minigame::GetTrainingProgress()
{
    // Once cached, the record keeps its maximum for the session even if the player's level or
    // practice changes meanwhile.
    if (m_trainingRecord)
        return m_trainingRecord;
    if (TavStringT(GetItemName()) == kDefaultItemName || !HasItemSpec())
        return nullptr;
    InventoryManager* inventory = GetProfileSource().GetInventory();
    InventoryItem* entry = inventory ? inventory->GetItem(TavStringT(GetItemShopName())) : nullptr;
    if (!entry)
        return nullptr;
    // Points into the inventory entry and is not owned, so it must be forgotten before that entry
    // goes away.
    m_trainingRecord = &entry->usage;
    // A record still full has not been trained since its last full training:
    // the next training takes as many moves as the player's practice says.
    if (m_trainingRecord->GetUsageValue() == m_trainingRecord->GetUsageMax()) {
        const float progress = static_cast<float>(BuildTrainingProgress());
        m_trainingRecord->SetUsageMax(progress);
        m_trainingRecord->SetUsageValue(progress);
    }
    if (const ShoppingItem* shopItem = ShoppingInventory::GetItem(entry->name.CStr()))
        m_trainingRecord->xpCap = static_cast<int32_t>(shopItem->xpcap);
    return m_trainingRecord;
}

// Better items the player's level has already opened take precedence: two or more, or exactly one,
// select a fixed number of moves. Only without any does the player's own practice with the item
// decide.
uint32_t Minigame::BuildTrainingProgress() const
{
    if (!HasItemSpec())
        return 0;
    const char* name = GetItemShopName();
    const TavStringT group = GroupOf(name);
    const int32_t ownLevel = FirstUnlockLevel(name);
    const int32_t playerLevel = Progression::GetLevel();
    int32_t better = 0;
    ShoppingInventory::GetCatalogue().ForEachItem([&](const ShoppingItem& item, const ShoppingCategory&) {
        // Both bounds matter. With the item opening at level 3 and the player at level 10, group
        // members opening at 5 and 8 count and one at 12 does not. The strict lower bound also
        // keeps the item from counting itself.
        const int32_t unlock = item.GetFirstIndexUnlockLevel();
        if (GroupOf(item.identifier.CStr()) == group && unlock > ownLevel && unlock <= playerLevel)
            ++better;
    });
    if (better >= 2)
        return TrainingData::GetItemPlus2NumSuccessfulMoves(name);
    if (better == 1)
        return TrainingData::GetItemPlus1NumSuccessfulMoves(name);
    // From the first training's moves down to the practised item's.
    const float fraction = static_cast<float>(TrainingProgressionData::GetSessionCount(name)) /
                           static_cast<float>(TrainingData::GetNumSessions(name));
    // The comparison also settles a session number of zero: 0 / 0 is NaN, fails the test and gives
    // 0, while 3 / 0 is infinite and is capped at 1.
    const float t = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    const float most = static_cast<float>(TrainingData::GetMaxNumSuccessfulMoves(name));
    const float least = static_cast<float>(TrainingData::GetMinNumSuccessfulMoves(name));
    // With 20 moves at first, 10 at the end and 3 of 6 sessions done, t is 0.5 and the result 15.
    // Fractions are cut off.
    return static_cast<uint32_t>(most + (least - most) * t);
}

// Takes the highest competency among the item itself and the better items of its group that the
// player owns, so another item can raise the result but never lower it.
float Minigame::ComputeCompetency() const
{
    // Tested before the item, so the potion gives full competency even to a session without an
    // object spec.
    if (GetPlayerSource().GetConsumableEffectTime("TumboJuice") > 0.0f)
        return 1.0f;
    if (!HasItemSpec())
        return 0.0f;
    const char* name = GetItemShopName();
    float competency = TrainingData::GetItemCompetency(name);
    // Training on a better item of the group counts for the lesser ones.
    InventoryManager* inventory = GetProfileSource().GetInventory();
    if (!inventory)
        return competency;
    const TavStringT group = GroupOf(name);
    const int32_t ownLevel = FirstUnlockLevel(name);
    for (size_t i = 0; i < inventory->GetItemListCount(); ++i) {
        const InventoryItem* entry = inventory->GetItemAt(i);
        const ShoppingItem* shopItem = ShoppingInventory::GetItem(entry->name.CStr());
        // Owning the better item is what counts here, whereas BuildTrainingProgress goes by the
        // player's level alone.
        if (entry->quantity <= 0 || !shopItem || shopItem->GetFirstIndexUnlockLevel() <= ownLevel ||
            !(GroupOf(entry->name.CStr()) == group))
            continue;
        competency = std::max(competency, TrainingData::GetItemCompetency(entry->name.CStr()));
    }
    return competency;
}

void Minigame::RecordSuccessfulMove(const float position[4], bool showFeedback)
{
    // Both counters rise even when there is no record to use up, since they describe the session
    // and not the item.
    ++m_sessionMoves;
    ++m_consecutiveMoves;
    ObjectUsage* record = GetTrainingProgress();
    if (!record)
        return;
    // Kept because the record is lowered on the next line, while the experience count further down
    // needs the value from before the move.
    const float before = record->GetUsageValue();
    // Stops at 0, so moves made after the training is used up do not drive the record negative.
    record->SetUsageValue(std::max(0.0f, record->GetUsageValue() - 1.0f));
    // Reached with one move still to go: a record falling from 2 to 1 sets it.
    if (record->GetUsageValue() <= 1.0f)
        m_targetReached = true;
    if (!HasItemSpec())
        return;
    const char* name = GetItemShopName();
    TrainingProgressionData::AddSuccessfulMoves(name, 1);
    TavStringT group;
    // The group's total is read after this move was added, so the achievements are checked with
    // the move included.
    if (TrainingData::GetItemGroup(name, &group))
        GameCenter::CheckTrainingAchievements(group.CStr(),
                                              static_cast<int32_t>(TrainingData::GetGroupSuccessfulMoves(group.CStr())),
                                              0, 1);
    if (showFeedback) {
        SubScreenXP::DamageFlash();
        PlayItemXpEffect();
    }
    if (record->active) {
        const int32_t xp = record->CountUsesForHits(1, static_cast<int32_t>(before));
        // A move whose count comes to less than one point awards nothing.
        if (xp >= 1)
            ResourceSources::AwardXp(xp, kReasonUseObject, position, ResourceSources::kAwardFlyUp,
                                     GetType() != kMinigameTrampoline ? 1 : 0);
    }
}

// Settles the session in a fixed order: the result is read, rewards and events go out, the item is
// worn out, the hook runs, and only then are the session's values cleared.
void Minigame::End()
{
    // Cleared first, so that a stop reached from inside the events below finds the session no
    // longer active and does not end it twice.
    m_active = false;
    m_targetReached = false;
    TavStringT group;
    if (HasItemSpec() && TrainingData::GetItemGroup(GetItemShopName(), &group))
        GameCenter::ReportAchievementProgress(group.CStr(), 0);

    ObjectUsage* record = GetTrainingProgress();
    // Must be read before WearOutTrainedItem, which may refill the record and make it look unused.
    const bool completed = record && record->IsUsedUp();
    // A training already used up when the session began, or when its item was swapped in, takes
    // the other branch and earns no second reward.
    if (completed && m_countsCompletion) {
        QueueSessionEndEvent();
        if (HasItemSpec()) {
            GameEventString name(GetItemName());
            GameEvents::Broadcast1(17, &name);
        }
        // Before OnEnd, which forgets the item.
        WearOutTrainedItem(GetItem(), record);
    } else {
        GameEventInt type(GetType());
        GameEventString item(HasItemSpec() ? GetItemShopName() : GetRememberedItemId());
        GameEventFloat elapsed(m_elapsed);
        GameEventInt zero(0);
        GameEvents::Broadcast4(105, &type, &item, &elapsed, &zero);
    }

    OnEnd();

    if (TumboExists(GetPlayerSource())) {
        if (TimerManager* timers = UserProfile::GetTimerManager())
            timers->EndTrainingTime();
        if (completed)
            VariationTracker::QueueHighFiveInRange(1, Progression::GetLevel());
        // A single successful move is not enough for the Tumbo to count as having trained.
        if (m_sessionMoves >= 2)
            ThoughtManager::SetActivity(kActivityTrained);
    }
    // Dropped so that the next lookup starts afresh and can give a refilled record its new number
    // of moves.
    m_trainingRecord = nullptr;
    m_competency = 0.0f;
    m_sessionMoves = m_consecutiveMoves = 0;
    ProfileSync::RequestSave();
}

void Minigame::WearOutTrainedItem(DynamicObject* item, ObjectUsage* record)
{
    // A bought training item is worn out by a whole training: the placed one
    // breaks (its own uses run out, and its next update takes it out of the
    // world, as any used-up object goes), and the inventory's record starts
    // over, so that the next one the player places or buys trains afresh
    // with as many moves as the player's practice then asks. A repairable
    // item's record is the object's own and breaks it by itself; an
    // infinite one never wears out.
    if (!item || item->IsDestroyed() || !record)
        return;
    const DynamicObjectSpecification* spec = item->GetSpecification();
    ObjectUsage* uses = item->GetObjectUsage();
    if (!spec || spec->shop.repairable || spec->shop.infinite || !uses || uses == record)
        return;
    uses->SetUsageValue(0.0f);
    // Full again, which is the mark GetTrainingProgress looks for. It then replaces both value and
    // maximum, using the session count that QueueSessionEndEvent has already raised.
    record->SetUsageValue(record->GetUsageMax());
}

void Minigame::QueueSessionEndEvent()
{
    const char* name = GetItemShopName();
    const ShoppingItem* shopItem = HasItemSpec() ? ShoppingInventory::GetItem(name) : nullptr;
    GameEventInt type(GetType());
    GameEventString item(name);
    GameEventFloat elapsed(m_elapsed);
    GameEventInt xpTotal(shopItem ? static_cast<int32_t>(shopItem->xpcap) : 0);
    GameEvents::Broadcast4(104, &type, &item, &elapsed, &xpTotal);
    SubScreenXP::ShowDamage(name, 0.0f, 100.0f, true, true);
    if (!HasItemSpec())
        return;

    const uint32_t sessions = TrainingProgressionData::GetSessionCount(name) + 1;
    // Stored before the unlocks and the coins. ThrowCompletionCoins comes last because it asks
    // whether a training unlock is still locked, and that answer must include the ones this
    // session opens.
    TrainingProgressionData::SetSessionCount(name, sessions);
    UnlockManager::UnlockTrainingSessionItems(name, static_cast<int32_t>(sessions));
    FlowManager::QueueEvent(FlowEvents::CreateSessionEndEvent(TavStringT(name), 2.0f));
    ThrowCompletionCoins(name);
}

// The coin reward of a completed training, thrown away from the Tumbo; the
// item's last training unlock ends its coin rewards.
void Minigame::ThrowCompletionCoins(const char* shopName)
{
    InventoryManager* inventory = GetProfileSource().GetInventory();
    InventoryItem* entry = inventory ? inventory->GetItem(TavStringT(shopName)) : nullptr;
    // An item that is not in the inventory, or is already mastered, pays nothing.
    if (!entry || entry->mastered)
        return;
    const ShoppingItem* shopItem = ShoppingInventory::GetItem(shopName);
    TavDictionary settings;
    TavDictionaryEntry* root = settings.GetRoot();
    settings.AddInt(root, "COLLECT_VALUE", shopItem ? shopItem->coinvalue : 0);
    settings.AddFloat(root, "AUTO_COLLECT_TIME", 10.0f);
    settings.AddFloat(root, "COLLISION_COLLECTION_ACTIVE_TIME", 2.0f);
    DynamicObject* coins = DynamicObject::CreateFromSpecification(kCoinsSpec, m_itemPosition, root);
    if (coins) {
        // Starts as zeros, so the direction below is defined even if no position is written.
        float tumbo[3] = {};
        GetPlayerSource().GetPosition(tumbo);
        float away[3] = {m_itemPosition[0] - tumbo[0], 0.0f, m_itemPosition[2] - tumbo[2]};
        const float length = std::sqrt(away[0] * away[0] + away[2] * away[2]);
        if (length > 0.0f) {
            away[0] /= length;
            away[2] /= length;
        } else {
            // The item stands exactly on the Tumbo, so there is no direction to take and the coins
            // go straight up.
            away[0] = away[2] = 0.0f;
        }
        away[1] = 5.0f;
        const float up = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
        // The total strength is 300 whatever the distance. An item 3 and 4 units away along the
        // two ground axes gives (0.6, 5, 0.8) before scaling and a force of about (35, 294, 47),
        // which is mostly upwards.
        const float force[3] = {away[0] / up * 300.0f, away[1] / up * 300.0f, away[2] / up * 300.0f};
        coins->ApplyForceToAllBodies(force);
    }
    TavStringT group;
    // Marked only after the coins are thrown, so the training that opens the last unlock still
    // pays.
    if (GetUnlockGroupName(&group) && !UnlockManager::HasLockedTrainingUnlock(group, TavStringT(shopName)))
        entry->mastered = true;
}

float Minigame::GetProgressPercent(const ObjectUsage& record)
{
    // What is left is turned into what is done: 3 moves left of 12 gives 75 percent. A value above
    // the maximum is held at 0 percent.
    const float share = record.GetUsageValue() / record.GetUsageMax();
    // A record of no moves (0 / 0) counts as done.
    const float clamped = share > 0.0f ? std::min(share, 1.0f) : 0.0f;
    return 100.0f * (1.0f - clamped);
}

// Works on the manager's active minigame, not on a given one, and returns 0 if that has no object
// spec or record. The result can be -1 when no interval is complete and the training is nearly
// over.
int32_t Minigame::GetCompletedMoveIntervals(uint32_t moves)
{
    Minigame* active = MinigameManager::GetActiveMinigame();
    if (!active || !active->HasItemSpec())
        return 0;
    const char* name = active->GetItemShopName();
    const float size = static_cast<float>(TrainingData::GetConsecutiveMoveIntervalSize(active->GetType()));
    const float start = static_cast<float>(TrainingData::GetNumSessionsStartMastery(name));
    const float finish = static_cast<float>(TrainingData::GetNumSessionsFinishMastery(name));
    const float sessions = static_cast<float>(TrainingProgressionData::GetSessionCount(name));
    const float ratio = (sessions - start) / (finish - start);
    // NaN (an empty mastery range at its start) reads as no mastery.
    const float mastery = ratio > 0.0f ? std::min(ratio, 1.0f) : 0.0f;
    // The interval shrinks from its full size to 2 as mastery grows. With size 6, a mastery range
    // of 2 to 10 sessions and 6 sessions done, mastery is 0.5 and the interval 4.
    const int32_t interval = static_cast<int32_t>(std::ceil(size + (2.0f - size) * mastery));
    const ObjectUsage* record = active->GetTrainingProgress();
    if (!record || interval <= 0)
        return 0;
    // Only whole intervals count: 9 moves at an interval of 4 give 2. With 2 moves of training
    // left, the test below lowers that to 1.
    int32_t completed = static_cast<int32_t>(static_cast<float>(moves) / static_cast<float>(interval));
    // With less than half an interval of training left, one interval fewer.
    if (interval >= 2 * static_cast<int32_t>(record->GetUsageValue()))
        --completed;
    return completed;
}

bool Minigame::IsMoveIntervalComplete(uint32_t moves)
{
    const int32_t completed = GetCompletedMoveIntervals(moves);
    // True only on the move that closes an interval: at an interval of 4, move 8 qualifies and
    // move 9 does not. Testing for more than 0 first also keeps moves - 1 from wrapping round when
    // moves is 0.
    return completed > 0 && GetCompletedMoveIntervals(moves - 1) < completed;
}

bool Minigame::IsInsideZone(const DynamicObject* object) const
{
    if (!m_active || !object)
        return false;
    float position[4];
    object->GetRootPosition(position);
    return GetSharedZone().Contains(position, 0.0f, kInsideZoneFactor);
}

// Only the record and the completion flag follow the new item; the move counters and the elapsed
// time run on.
void Minigame::OnItemChanged()
{
    m_trainingRecord = nullptr;
    const ObjectUsage* record = GetTrainingProgress();
    m_countsCompletion = record ? record->GetUsageValue() > 0.0f : true;
}

void Minigame::SetItemPosition(const float position[4])
{
    std::copy(position, position + 4, m_itemPosition);
}

void Minigame::RegisterFrameTarget()
{
    // Read before registering, while the newest link is still the framing the camera had until
    // now. Without a registered target, m_frameTarget keeps its own values.
    const auto* newest = CameraFrameTargetLink::GetRegisteredLinks().GetTail();
    if (newest && newest->item && newest->item->target)
        m_frameTarget = *newest->item->target;
    CameraFrameTargetLink::Register(&m_frameTargetLink);
}

void Minigame::UnregisterFrameTarget()
{
    CameraFrameTargetLink::Unregister(&m_frameTargetLink);
}

void Minigame::PostWhileRoutine(int32_t routineKind, int32_t id, const char* name) const
{
    if (GetPlayerRoutines().GetCurrentRoutineKind() != routineKind)
        return;
    GameEventString value(name);
    GameEvents::Broadcast1(id, &value);
}

void Minigame::BlendZoneColour(const float wanted[4], float k)
{
    MinigameZone& zone = GetSharedZone();
    const float* current = zone.GetColour();
    float colour[4];
    // A k of 0 changes nothing and 1 jumps to the wanted colour; going from 0.2 to 1.0 with k at
    // 0.25 gives 0.4.
    for (int i = 0; i < 4; ++i)
        colour[i] = current[i] + (wanted[i] - current[i]) * k;
    zone.SetColour(colour);
}

int32_t TrainingSessionFilterNone(const ObjectUsage*, uint32_t)
{
    return 0;
}
