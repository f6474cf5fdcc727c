/*
 * Tracks play with animals, ball guns and balloons as three separate quest requirements. Each
 * reads its goals from JSON, lets OnGameEvent set flags or counters for matching events, and has
 * IsComplete compare these with the goals. Lifting an animal and counting attached balloons are
 * read from the live world instead, the first on each update and the second on request. The ball
 * gun and balloon requirements can also name the shop item the player still needs.
 */
#include "Quests/Component/QuestComponentToys.h"

#include "Quests/Component/QuestEventArgs.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Entity.h"

#include "AnimalManager.h"
#include "Balloon/Balloon.h"
#include "ShoppingInventory.h"
#include "PlayerSource.h"

#include "TavDictionaryUtils.h"
#include "TavHashId.h"

#include <algorithm>
#include <vector>

namespace {

// Written so that a value that is not above 0, NaN included, gives 0.
float Clamp01(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Returns a reference, either to the event's own string or to a shared empty one, so callers can
// compare without testing for null.
const TavStringT& StringOrEmpty(GameEventValue* const* args, int32_t count, int32_t index)
{
    static const TavStringT kEmpty("");
    const TavStringT* s = questargs::String(args, count, index);
    return s ? *s : kEmpty;
}

// An item placed in the world with a ready instance there.
bool ReadyInWorld(const char* itemId)
{
    return ShoppingInventory::IsItemInWorld(itemId) && ShoppingInventory::HasWorldInstanceOnScreen(itemId);
}

// An empty id is not looked up, and an unknown one is of no kind.
bool IsPlacementItem(const TavStringT& itemId, const char* kind)
{
    const ShoppingItem* item = itemId.IsEmpty() ? nullptr : ShoppingInventory::GetItem(itemId.CStr());
    return item && item->type == kind;
}

} // namespace

// ---- animals

QuestComponentAnimals::QuestComponentAnimals(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetString(p, "required_animal", &m_data.requiredAnimal);
        TavDictionaryUtils::GetBool(p, "require_prod", &m_data.requireProd);
        TavDictionaryUtils::GetBool(p, "require_lift", &m_data.requireLift);
        TavDictionaryUtils::GetFloat(p, "required_lift_height", &m_data.requiredLiftHeight);
        TavDictionaryUtils::GetFloat(p, "required_lift_duration", &m_data.requiredLiftDuration);
    }
    m_liftTimer.Stop();
    ResetTree(false);
}

void QuestComponentAnimals::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != kEventProd)
        return;
    // With no animal named, a prod of any animal counts.
    if (!m_data.requiredAnimal.IsEmpty() && !(StringOrEmpty(args, count, 0) == m_data.requiredAnimal))
        return;
    if (m_data.requireProd)
        m_prodded = true;
}

// Works out the lift goals, height and duration. Each set goal adds up to 1 to sum, and the
// progress is their mean. With a height of 2 and a duration of 4, an animal held at 2.5 for 1
// second gives (1 + 0.25) / 2 = 0.625 before the conversion to a percentage.
void QuestComponentAnimals::UpdateRequirement(float dt)
{
    QuestComponent::UpdateRequirement(dt);
    // The timer moves before it is read below, so this frame's time is included.
    m_liftTimer.Update(dt);
    if (!m_data.requireLift)
        return;
    const char* kind = m_data.requiredAnimal.CStr();
    int32_t goals = 0;
    float sum = 0.0f;
    // Stays true without a height goal, so that a duration goal then needs just a held animal.
    bool atHeight = true;
    if (m_data.requiredLiftHeight > 0.0f) {
        goals = 1;
        float position[3];
        // The animal must be in hand: one that stands on something high enough earns no height
        // share.
        if (AnimalManager::IsAnimalHeld(kind) && AnimalManager::GetAnimalPosition(kind, position)) {
            if (position[1] >= m_data.requiredLiftHeight) {
                sum = 1.0f;
            } else {
                sum = std::min(1.0f, position[1] / m_data.requiredLiftHeight);
                atHeight = false;
            }
        } else {
            atHeight = false;
        }
    }
    if (m_data.requiredLiftDuration > 0.0f) {
        ++goals;
        float position[3];
        if (!AnimalManager::GetAnimalPosition(kind, position)) {
            m_liftTimer.Stop();
        } else if (AnimalManager::IsAnimalHeld(kind) && atHeight) {
            // Started once and then left to run, so time adds up over the updates of one hold.
            // Letting go or sinking below the height stops it.
            if (!m_liftTimer.IsRunning())
                m_liftTimer.Start();
            if (m_liftTimer.GetElapsed() >= m_data.requiredLiftDuration) {
                sum += 1.0f;
                // Stays set until Activate clears it, so the lift remains done after the animal is
                // put down.
                m_liftDone = true;
            } else {
                sum += std::min(1.0f, m_liftTimer.GetElapsed() / m_data.requiredLiftDuration);
            }
        } else {
            m_liftTimer.Stop();
        }
    } else if (atHeight) {
        m_liftDone = true;
    }
    // The mean is taken over the goals set, which also avoids dividing by 0 when there are none.
    if (goals > 0)
        m_progress =
            static_cast<float>(GetProgressPercentQuarters(std::min(1.0f, sum / static_cast<float>(goals)))) / 100.0f;
}

bool QuestComponentAnimals::IsComplete() const
{
    return (!m_data.requireProd || m_prodded) && (!m_data.requireLift || m_liftDone);
}

void QuestComponentAnimals::Activate(bool)
{
    m_prodded = m_liftDone = false;
    m_progress = 0.0f;
}

// ---- ball gun

QuestComponentBallGun::QuestComponentBallGun(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetString(p, "item_id", &m_data.itemId);
        TavDictionaryUtils::GetBool(p, "require_change_mode", &m_data.requireChangeMode);
        TavDictionaryUtils::GetBool(p, "require_tap_fire", &m_data.requireTapFire);
        TavDictionaryUtils::GetInt(p, "require_tumbo_hit_by_balls", &m_data.requiredHits);
        TavDictionaryUtils::GetInt(p, "require_fired_balls", &m_data.requiredFired);
    }
    ResetTree(false);
}

void QuestComponentBallGun::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    // Mode changes and taps count for any gun, as they return before the gun's id is compared.
    if (id == kEventModeChanged) {
        if (m_data.requireChangeMode)
            m_modeChanged = true;
        return;
    }
    if (id == kEventTapped) {
        if (m_data.requireTapFire)
            m_tapFired = true;
        return;
    }
    if (id != kEventFired && id != kEventHit && id != kEventHitOther)
        return;
    // The gun's id comes first in a fired event and second in both hit events.
    const TavStringT& gun = StringOrEmpty(args, count, id == kEventFired ? 0 : 1);
    if (!m_data.itemId.IsEmpty() && !(gun == m_data.itemId))
        return;
    if (id == kEventFired) {
        if (m_data.requiredFired != 0)
            ++m_fired;
    } else if (m_data.requiredHits != 0 && m_hitCooldown <= 0.0f) {
        // A counted hit starts the cooldown, and hits during it are ignored, so several balls
        // landing together count as one.
        ++m_hits;
        m_hitCooldown = kHitCooldown;
    }
}

void QuestComponentBallGun::UpdateRequirement(float dt)
{
    // The cooldown runs down here and not in OnGameEvent, so without updates a second hit would
    // not be counted.
    QuestComponent::UpdateRequirement(dt);
    if (m_hitCooldown > 0.0f)
        m_hitCooldown -= dt;
}

// The goals set must all hold together. A count goal of 0 or less is met by the counter's initial
// 0.
bool QuestComponentBallGun::IsComplete() const
{
    return (!m_data.requireChangeMode || m_modeChanged) && (!m_data.requireTapFire || m_tapFired) &&
           m_hits >= m_data.requiredHits && m_fired >= m_data.requiredFired;
}

void QuestComponentBallGun::Activate(bool)
{
    m_modeChanged = m_tapFired = false;
    m_hits = m_fired = 0;
    m_hitCooldown = 0.0f;
}

// Hits come before shots, in the same order as in GetCurrentValue, so that target and share speak
// of the same goal.
float QuestComponentBallGun::GetTargetValue() const
{
    if (m_data.requiredHits >= 1)
        return static_cast<float>(m_data.requiredHits);
    if (m_data.requiredFired >= 1)
        return static_cast<float>(m_data.requiredFired);
    return 1.0f;
}

// A share of the target: 3 hits of 4 give 0.75. Completion is tested first, so goals without a
// count, such as a mode change, go from 0 straight to 1.
float QuestComponentBallGun::GetCurrentValue() const
{
    if (IsComplete())
        return 1.0f;
    if (m_data.requiredHits >= 1)
        return static_cast<float>(m_hits) / static_cast<float>(m_data.requiredHits);
    if (m_data.requiredFired >= 1)
        return static_cast<float>(m_fired) / static_cast<float>(m_data.requiredFired);
    return 0.0f;
}

TavStringT QuestComponentBallGun::GetRequiredItemId() const
{
    // A named placement gun is needed until it is ready in the world. Otherwise any item of the
    // ball gun category will do, and "BallGun" is asked for when there is none.
    if (IsPlacementItem(m_data.itemId, "placement"))
        return ReadyInWorld(m_data.itemId.CStr()) ? TavStringT("") : m_data.itemId;
    return TavStringT(ShoppingInventory::GetWorldItemInCategory("BallGuns").empty() ? "BallGun" : "");
}

// ---- balloon


QuestComponentBalloon::QuestComponentBalloon(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetString(p, "required_entity", &m_data.requiredEntity);
        TavDictionaryUtils::GetString(p, "item_id", &m_data.itemId);
        TavDictionaryUtils::GetString(p, "balloon_id", &m_data.balloonId);
        TavDictionaryUtils::GetInt(p, "required_added_balloons", &m_data.requiredAdded);
        TavDictionaryUtils::GetInt(p, "required_minimum_total_balloons", &m_data.requiredMinimum);
        TavDictionaryUtils::GetInt(p, "required_maximum_total_balloons", &m_data.requiredMaximum);
        TavDictionaryUtils::GetInt(p, "require_pop_balloons", &m_data.requiredPops);
        TavDictionaryUtils::GetInt(p, "required_tumbo_limb", &m_data.requiredLimbMask);
    }
    ResetTree(false);
}

// Counts the balloons now attached to the watched holder: the Tumbo, which is passed as null, an
// entity of the given kind, or the object with the given item id. The entity takes precedence over
// the item. When the holder is not there it returns false and the count is 0.
bool QuestComponentBalloon::WatchedCount(int32_t* out) const
{
    *out = 0;
    const char* balloon = m_data.balloonId.CStr();
    if (m_data.requiredEntity == "Tumbo") {
        float position[3];
        if (!GetPlayerSource().GetPosition(position))
            return false;
        *out = Balloon::CountAttachedBalloons(nullptr, balloon);
        return true;
    }
    const void* holder = !m_data.requiredEntity.IsEmpty()
                             ? static_cast<const void*>(Entity::FindByKind(TavHashId(m_data.requiredEntity.CStr()).GetId()))
                             : static_cast<const void*>(DynamicObject::FindByItemId(m_data.itemId.CStr()));
    if (!holder)
        return false;
    *out = Balloon::CountAttachedBalloons(holder, balloon);
    return true;
}

void QuestComponentBalloon::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != kEventAttached && id != kEventDetached && id != kEventBurst)
        return;
    // A burst skips the holder, limb and balloon filters used for attaching and detaching.
    if (id == kEventBurst) {
        if (m_data.requiredPops >= 1)
            ++m_pops; // every tapped balloon counts
    } else {
        const TavStringT& holder = StringOrEmpty(args, count, 0);
        const int32_t limb = questargs::Int(args, count, 1, -1);
        const TavStringT& balloon = StringOrEmpty(args, count, 2);
        // The event may name its holder by object name or by item id. Both are turned into the
        // factory type, which is what the entity goal is compared with; the item goal is compared
        // with the name as sent.
        TavStringT resolved("");
        if (holder == "Tumbo") {
            resolved = holder;
        } else {
            const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(holder.CStr());
            if (!spec)
                spec = DynamicObjectSpecification::FindByItemId(holder.CStr());
            if (spec)
                resolved = spec->factoryType;
        }
        // An empty entity names no type: an unknown holder (resolved to
        // nothing) must not match it.
        const bool holderMatches = (!m_data.requiredEntity.IsEmpty() && m_data.requiredEntity == resolved) ||
                                   (!m_data.itemId.IsEmpty() && m_data.itemId == holder);
        const bool limbMatches = questargs::LimbInMask(m_data.requiredLimbMask, limb);
        const bool balloonMatches = m_data.balloonId.IsEmpty() || m_data.balloonId == balloon;
        // Attached balloons add one and detached ones take one away, but not below 0, since a
        // balloon that was there before counting began may come off. Two on and one off leaves 1,
        // short of a goal of 2.
        if (holderMatches && limbMatches && balloonMatches) {
            if (id == kEventAttached)
                ++m_added;
            else
                m_added = std::max(0, m_added - 1);
        }
    }
    int32_t watched = 0;
    // Taken once after a reset, at the first balloon event that finds the holder present. It
    // serves as the starting point for the progress toward a maximum.
    if (m_startCount == -1 && WatchedCount(&watched))
        m_startCount = watched;
}

bool QuestComponentBalloon::IsComplete() const
{
    int32_t c = 0;
    float position[3];
    if (GetPlayerSource().GetPosition(position)) {
        // The result is ignored on purpose of the count: a holder that is not there has 0
        // balloons, which misses a minimum of 1 and meets any maximum.
        WatchedCount(&c);
        if (m_data.requiredMinimum >= 0 && c < m_data.requiredMinimum)
            return false;
        // A negative limit is off, but a maximum of 0 is a real goal: no balloons left.
        if (m_data.requiredMaximum >= 0 && c > m_data.requiredMaximum)
            return false;
    }
    if (m_data.requiredAdded >= 0 && m_added < m_data.requiredAdded)
        return false;
    return m_data.requiredPops < 0 || m_pops >= m_data.requiredPops;
}

void QuestComponentBalloon::Activate(bool active)
{
    // Switching on keeps the counts; they are cleared when the component is switched off.
    if (active)
        return;
    m_added = 0;
    m_startCount = -1;
    m_pops = 0;
}

float QuestComponentBalloon::GetTargetValue() const
{
    // The first goal of at least 1 in this order wins: with no minimum or maximum and 3 to add,
    // the target is 3.
    for (int32_t goal : {m_data.requiredMinimum, m_data.requiredMaximum, m_data.requiredAdded, m_data.requiredPops})
        if (goal >= 1)
            return static_cast<float>(goal);
    return 1.0f;
}

float QuestComponentBalloon::GetCurrentValue() const
{
    int32_t c = 0;
    WatchedCount(&c);
    if (m_data.requiredMinimum >= 1)
        return Clamp01(static_cast<float>(c) / static_cast<float>(m_data.requiredMinimum));
    // Progress toward a maximum is the share of surplus balloons removed. With a maximum of 2, 6
    // at the start and 3 now, it is 1 - 1 / 4 = 0.75.
    if (m_data.requiredMaximum >= 0) {
        if (m_startCount == -1)
            return 0.0f;
        if (m_startCount <= m_data.requiredMaximum)
            return 1.0f;
        // The divisor is above 0, because a start within the maximum has already returned 1.
        return Clamp01(1.0f - static_cast<float>(c - m_data.requiredMaximum) /
                                  static_cast<float>(m_startCount - m_data.requiredMaximum));
    }
    if (m_data.requiredAdded >= 1)
        return Clamp01(static_cast<float>(m_added) / static_cast<float>(m_data.requiredAdded));
    if (m_data.requiredPops >= 1)
        return Clamp01(static_cast<float>(m_pops) / static_cast<float>(m_data.requiredPops));
    return 0.0f;
}

TavStringT QuestComponentBalloon::GetRequiredItemId() const
{
    // The holder first: its item bought and placed, or its kind's.
    if (!m_data.itemId.IsEmpty()) {
        if (!ReadyInWorld(m_data.itemId.CStr()))
            return m_data.itemId;
    } else if (!m_data.requiredEntity.IsEmpty() && !(m_data.requiredEntity == "Tumbo")) {
        // Without an item id, the entity's type leads to its shop entry. A matching item that is
        // in the world but not on screen is named itself; if none is there, the entry is named.
        const std::string entry = ShoppingInventory::GetShopNameForObjectType(m_data.requiredEntity.CStr());
        const std::string placed = ShoppingInventory::GetWorldItemInCategory(entry.c_str());
        if (!placed.empty()) {
            if (!ShoppingInventory::HasWorldInstanceOnScreen(placed.c_str()))
                return TavStringT(placed.c_str());
        } else if (!entry.empty()) {
            // A Chicken or Squirrel also counts as present through its own "SK_" item, so the shop
            // entry is not asked for then.
            const bool pet = (m_data.requiredEntity == "Chicken" && ShoppingInventory::IsItemInWorld("SK_Chicken")) ||
                             (m_data.requiredEntity == "Squirrel" && ShoppingInventory::IsItemInWorld("SK_Squirrel"));
            if (!pet)
                return TavStringT(entry.c_str());
        }
    }
    // Then the balloons.
    if ((m_data.requiredAdded < 1 && m_data.requiredMinimum < 1) || QuestComponent::Game().IsPlacingBalloon())
        return TavStringT("");
    // Reached for an add or minimum goal while no balloon is being placed. A balloon id that is a
    // shop item of type "balloon" asks for that one; anything else accepts all balloons.
    const bool colour = IsPlacementItem(m_data.balloonId, "balloon");
    const TavStringT wanted = colour ? m_data.balloonId : TavStringT("Balloons");
    int32_t n = 0;
    if (!colour) {
        n = DynamicObject::CountByFactoryType("Balloons");
    } else {
        std::vector<DynamicObject*> balloons;
        DynamicObject::FindAllByFactoryType(&balloons, "Balloons");
        // Balloons of another colour do not help when one colour is wanted, so the list is counted
        // by colour name.
        n = static_cast<int32_t>(std::count_if(balloons.begin(), balloons.end(), [&wanted](const DynamicObject* b) {
            return wanted == Balloon::GetColourName(b);
        }));
    }
    // Counts balloon objects that exist, attached or not. With 3 to add, 2 balloons still ask for
    // more and 3 do not.
    return n < m_data.requiredAdded || n < m_data.requiredMinimum ? wanted : TavStringT("");
}
