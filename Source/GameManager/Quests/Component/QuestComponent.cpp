/*
 * Builds quest requirements from their JSON records, links them into trees and moves them forward
 * each update. CreateComponentFromData picks the concrete class by requirement type; ResolveLinks
 * then turns the ids in the records into pointers, which needs the quest's requirement list to be
 * filled already. Update runs a component and, while it is met, its dependents, and reports
 * whole-unit changes that can reset, lock, show or hide other components. The enabled, visible and
 * locked flags together decide whether a component updates at all.
 */
#include "Quests/Component/QuestComponent.h"

#include "Quests/Component/QuestComponentEnergy.h"
#include "Quests/Component/QuestComponentEnvironment.h"
#include "Quests/Component/QuestComponentInteraction.h"
#include "Quests/Component/QuestComponentInventory.h"
#include "Quests/Component/QuestComponentKumbara.h"
#include "Quests/Component/QuestComponentLocomotion.h"
#include "Quests/Component/QuestComponentRepair.h"
#include "Quests/Component/QuestComponentRoutines.h"
#include "Quests/Component/QuestComponentPlayer.h"
#include "Quests/Component/QuestComponentTime.h"
#include "Quests/Component/QuestComponentToys.h"
#include "Quests/Component/QuestComponentTraining.h"
#include "Quests/Component/QuestComponentUi.h"
#include "Quests/Component/QuestComponentUniform.h"
#include "Quests/Quest.h"

#include "GameEvents.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "ProfileSource.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <cmath>
#include <cstring>

namespace {

// The profile's game knows the object specs a record may name.
using Creator = QuestComponent* (*)(const TavDictionaryEntry* json, const ProfileSource& profile);

// For classes that accept any record: new gives a component or throws, so these rows do not refuse
// a quest. The caller takes ownership.
template <class T>
QuestComponent* Make(const TavDictionaryEntry* json, const ProfileSource&)
{
    return new T(json);
}

// Fits a class's own Create(json) to the Creator signature by dropping the profile. Unlike Make,
// it passes on a null when Create refuses the record.
template <QuestComponent* (*create)(const TavDictionaryEntry*)>
QuestComponent* MakeBy(const TavDictionaryEntry* json, const ProfileSource&)
{
    return create(json);
}

// One requirement type. IsKnownType and CreateComponentFromData both walk the same table, so a new
// type needs just one new row to be known and creatable.
struct TypeRow {
    const char* type;
    // Makes the component; null for a record it refuses, and the quest
    // holding that record is refused.
    Creator create;
};

// The requirement types in the order they are compared.
constexpr TypeRow kTypes[] = {
    {"locomotion", MakeBy<QuestComponentLocomotion::Create>},
    {"training", QuestComponentTraining::Create},
    {"time", Make<QuestComponentTime>},
    {"inventory", MakeBy<QuestComponentInventory::Create>},
    {"energy", Make<QuestComponentEnergy>},
    {"pvp", Make<QuestComponentPvp>},
    {"balloon", Make<QuestComponentBalloon>},
    {"uniform", Make<QuestComponentUniform>},
    {"quest", Make<QuestComponentQuest>},
    {"kumbara", Make<QuestComponentKumbara>},
    {"progression", Make<QuestComponentProgression>},
    {"interaction", Make<QuestComponentInteraction>},
    {"repair", Make<QuestComponentRepair>},
    {"routines", Make<QuestComponentRoutines>},
    {"ui", Make<QuestComponentUi>},
    {"environment", Make<QuestComponentEnvironment>},
    {"ballgun", Make<QuestComponentBallGun>},
    {"animals", Make<QuestComponentAnimals>},
    {"PhysicsEvent", Make<QuestComponentPhysicsEvent>},
};

// Replaces the list's contents, so a missing key or a value that is no array leaves it empty.
// Entries that are neither int nor float are skipped, floats lose their fraction (3.9 becomes 3,
// -2.7 becomes -2), and repeated ids stay in the list.
void ReadIds(const TavDictionaryEntry* json, const char* key, std::vector<int32_t>& out)
{
    out.clear();
    const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(json, key, 1);
    if (!array || array->type != kTavDictionaryArray)
        return;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(array, 0); e;
         e = TavDictionaryEntry::GetNext(e)) {
        if (e->type == kTavDictionaryInt)
            out.push_back(static_cast<int32_t>(e->intValue));
        // A float id no 32-bit integer holds (or NaN) names no object: left out.
        else if (e->type == kTavDictionaryFloat && e->floatValue >= -2147483648.0f && e->floatValue < 2147483648.0f)
            out.push_back(static_cast<int32_t>(std::trunc(e->floatValue)));
    }
}

} // namespace

// The comparison is case-sensitive. True means that a row exists, not that a component can be
// made: the row's creator may still refuse the record.
bool QuestComponent::IsKnownType(const char* type)
{
    if (!type)
        return false;
    for (const TypeRow& row : kTypes)
        if (std::strcmp(row.type, type) == 0)
            return true;
    return false;
}

QuestComponent* QuestComponent::CreateComponentFromData(const TavDictionaryEntry* json, const ProfileSource& profile,
                                                        const PlayerSource& player,
                                                        const PlayerRoutines& routines)
{
    TavStringT type("");
    if (!json || !TavDictionaryUtils::GetString(json, "requirement_type", &type))
        return nullptr;
    QuestComponent* component = nullptr;
    for (const TypeRow& row : kTypes) {
        if (std::strcmp(row.type, type.CStr()) != 0)
            continue;
        // The search ends at the matching row even when its creator returns null, so a refused
        // record is not offered to another type.
        component = row.create(json, profile);
        break;
    }
    if (!component)
        return nullptr;
    // The sources are set after construction, so a component's constructor cannot rely on them.
    // They are kept as plain pointers and must outlive the component.
    component->m_profile = &profile;
    component->m_player = &player;
    component->m_routines = &routines;
    TavStringT text("");
    if (TavDictionaryUtils::GetString(json, "text", &text))
        component->SetText(text);
    return component;
}

const ProfileSource& QuestComponent::GetProfileSource() const
{
    return m_profile ? *m_profile : ProfileSource::None();
}

const PlayerSource& QuestComponent::GetPlayerSource() const
{
    return m_player ? *m_player : PlayerSource::None();
}

const PlayerRoutines& QuestComponent::GetPlayerRoutines() const
{
    return m_routines ? *m_routines : PlayerRoutines::None();
}

void QuestComponent::ReadCommonData(QuestComponentData& record, const TavDictionaryEntry* json)
{
    record.dependents.clear();
    record.enabledBy.clear();
    record.disabledBy.clear();
    if (!json)
        return;
    // A missing id, one of another type, or a NaN or infinite float leaves record.id at the value
    // it came with, whereas the three lists were emptied above.
    if (const TavDictionaryEntry* id = TavDictionaryEntry::GetEntry(json, "id", 1)) {
        if (id->type == kTavDictionaryInt)
            record.id = static_cast<int32_t>(id->intValue);
        else if (id->type == kTavDictionaryFloat && std::isfinite(id->floatValue))
            record.id = static_cast<int32_t>(std::trunc(id->floatValue));
    }
    ReadIds(json, "dependents", record.dependents);
    TavDictionaryUtils::GetBool(json, "required_for_completion", &record.requiredForCompletion);
    TavDictionaryUtils::GetBool(json, "lock_on_completion", &record.lockOnCompletion);
    TavDictionaryUtils::GetBool(json, "enabled_at_start", &record.enabledAtStart);
    ReadIds(json, "enabled_by", record.enabledBy);
    ReadIds(json, "disabled_by", record.disabledBy);
}

int32_t QuestComponent::GetProgressPercentQuarters(float fraction)
{
    // Written as a negated comparison so that NaN also ends here as 0. Below 1.0 the result is
    // rounded down to a quarter: 0.6 gives 50 and 0.99 still gives 75, so 100 is kept for a full
    // fraction.
    if (!(fraction > 0.0f))
        return 0;
    if (fraction >= 1.0f)
        return 100;
    if (fraction < 0.25f)
        return 0;
    if (fraction < 0.5f)
        return 25;
    if (fraction < 0.75f)
        return 50;
    return 75;
}

int32_t QuestComponent::GetProgressPercentTenths(float fraction)
{
    if (!(fraction > 0.0f))
        return 0;
    if (fraction >= 1.0f)
        return 100;
    // The last tenth counts in single percents, cut off and not rounded: 0.957 gives 95. Below it
    // the steps take over, so 0.85 gives 80.
    if (fraction >= 0.9f)
        return static_cast<int32_t>(fraction * 100.0f);
    // Whole tenths below 0.9: 0.25 shows 20, the tenth it is in.
    constexpr float kSteps[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    int32_t percent = 0;
    for (float step : kSteps) {
        if (fraction < step)
            break;
        percent += 10;
    }
    return percent;
}

// Returns the first requirement with that id, so a duplicate id later in the quest is not reached
// by links. Requirements without data are passed over.
QuestComponent* QuestComponent::FindInQuest(int32_t id) const
{
    if (!m_quest)
        return nullptr;
    for (QuestComponent* c : m_quest->GetRequirements()) {
        const QuestComponentData* data = c->GetData();
        if (data && data->id == id)
            return c;
    }
    return nullptr;
}

// Climbs the parent chain. The climb ends because ResolveLinks refuses a link that would close a
// loop.
bool QuestComponent::IsAncestorOrSelf(const QuestComponent* other) const
{
    for (const QuestComponent* c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

// Meant to run once per component: a second run would add the enabled_by and disabled_by links
// again, and enabling would then reset its targets twice.
void QuestComponent::ResolveLinks(Quest* quest)
{
    // The lookups below search the quest's requirements.
    m_quest = quest;
    const QuestComponentData* r = GetData();
    if (!r)
        return;
    m_requiredForCompletion = r->requiredForCompletion;
    m_lockOnCompletion = r->lockOnCompletion;
    m_startVisible = r->enabledAtStart;
    for (int32_t id : r->dependents) {
        QuestComponent* c = FindInQuest(id);
        if (!c) {
            TavDebug::Printf("QuestComponent %d: dependent %d names no requirement; skipped", r->id, id);
            continue;
        }
        // The tree functions recurse through m_dependents, so a cycle would never end. If 1 lists
        // 2 and 2 lists 1, resolving 1 makes 2 its child, and resolving 2 then finds 1 among its
        // ancestors and drops it. A component that already has a parent stays with it, so the
        // first to claim it wins.
        if (IsAncestorOrSelf(c) || c->m_parent) {
            TavDebug::Printf("QuestComponent %d: dependent %d would close a cycle or has a parent; dropped",
                             r->id, id);
            continue;
        }
        m_dependents.push_back(c);
        c->m_parent = this;
    }
    // Both ends are recorded, because Update works from the other side: the component that gets
    // met walks its own m_enables. These links need no cycle check, since Update follows them one
    // step and then goes down dependents only.
    for (int32_t id : r->enabledBy) {
        QuestComponent* c = FindInQuest(id);
        if (!c) {
            TavDebug::Printf("QuestComponent %d: enabled_by %d names no requirement; skipped", r->id, id);
            continue;
        }
        m_enabledBy.push_back(c);
        c->m_enables.push_back(this);
    }
    for (int32_t id : r->disabledBy) {
        QuestComponent* c = FindInQuest(id);
        if (!c) {
            TavDebug::Printf("QuestComponent %d: disabled_by %d names no requirement; skipped", r->id, id);
            continue;
        }
        m_disabledBy.push_back(c);
        c->m_disables.push_back(this);
    }
}

void QuestComponent::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    for (QuestComponent* d : m_dependents)
        d->SetEnabled(enabled);
}

void QuestComponent::SetVisibleTree(bool visible)
{
    m_visible = visible;
    for (QuestComponent* d : m_dependents)
        d->SetVisibleTree(visible);
}

// Locking freezes a subtree as done: Update returns early, GetProgressFraction gives 1 and IsMet
// gives true, whatever the values do afterwards.
void QuestComponent::SetLockedTree(bool locked)
{
    m_locked = locked;
    for (QuestComponent* d : m_dependents)
        d->SetLockedTree(locked);
}

void QuestComponent::ResetTree(bool active)
{
    Activate(active);
    // Clearing the timer holds back the next report until it has passed 0.5 again. The last
    // reported value is kept, so later changes are still measured from it.
    m_reportTimer = 0.0f;
    for (QuestComponent* d : m_dependents)
        d->ResetTree(active);
}

// Adds this component's target to those of its direct dependents; deeper levels are not counted.
// GetProgressFraction and IsMet look equally far.
float QuestComponent::GetTargetValueTree() const
{
    float total = GetTargetValue();
    for (const QuestComponent* d : m_dependents)
        total += d->GetTargetValue();
    return total;
}

float QuestComponent::GetProgressFraction() const
{
    if (m_locked)
        return 1.0f;
    float sum = GetCurrentValue();
    for (const QuestComponent* d : m_dependents)
        sum += d->GetCurrentValue();
    // The plain mean of the current values: 1.0 here and 0.5 in a single dependent give 0.75.
    // Counting this component keeps the divisor at 1 or more.
    return sum / static_cast<float>(m_dependents.size() + 1);
}

bool QuestComponent::IsMet() const
{
    if (!IsComplete() && !m_locked)
        return false;
    for (const QuestComponent* d : m_dependents)
        if (!d->IsComplete() && !m_locked)
            return false;
    return true;
}

void QuestComponent::MarkQuestChanged()
{
    if (m_quest)
        m_quest->SetChanged();
}

void QuestComponent::Update(float dt)
{
    // Dependents are updated from the end of this function, so a disabled, hidden or locked
    // component also holds up its whole subtree.
    if (!m_enabled || !m_visible || m_locked)
        return;
    UpdateRequirement(dt);
    const bool met = IsComplete();
    const float value = GetCurrentValue();
    // Whole units only: partial progress is shown by the quest's own
    // tenth-step report, and a partial fall must not reset trees.
    const float d = std::trunc(m_lastReportedValue - value);
    // The change is measured from the last reported value, so small steps add up: from 2.0, a
    // value of 2.6 reports nothing, and 3.1 reports and becomes the new base. While the timer is
    // still short the base stays put, so the change is looked at again in a later update.
    if (std::fabs(d) > 0.00001f && m_reportTimer > 0.5f) {
        m_reportTimer = 0.0f;
        const float old = m_lastReportedValue;
        m_lastReportedValue = value;
        MarkQuestChanged();
        // Not met yet: a rise only marks the quest as changed, while a fall, say from 3 to 1,
        // deactivates the tree and broadcasts the event. Returning here skips no dependents, as
        // they run only when this component is met.
        if (!met) {
            if (value - old >= 0.0f)
                return;
            ResetTree(false);
            GameEvents::Broadcast(QuestEvents::kComponentFell, nullptr, 0);
            return;
        }
        // Restarts the dependents now that their condition holds. This comes before the
        // completeness check below, so they are judged by their state after the reset.
        if (!m_dependents.empty())
            ResetTree(true);
        bool allDependents = true;
        for (const QuestComponent* dep : m_dependents)
            allDependents = allDependents && dep->IsComplete();
        // Without dependents allDependents stays true, so such a component locks as soon as it
        // reports being met. Otherwise the lock needs the direct dependents to be complete at that
        // same report.
        if (allDependents && m_lockOnCompletion)
            SetLockedTree(true);
        // Showing alone would not be enough, because Update also returns for a locked component.
        // The two resets switch the tree off and then on, leaving it active.
        for (QuestComponent* c : m_enables) {
            c->SetVisibleTree(true);
            c->SetLockedTree(false);
            c->ResetTree(false);
            c->ResetTree(true);
        }
        // Runs after the enabling loop, so a component found in both lists ends up hidden.
        for (QuestComponent* c : m_disables)
            c->SetVisibleTree(false);
        GameEvents::Broadcast(QuestEvents::kComponentMet, nullptr, 0);
    }
    // Uses the result taken before the resets above. If the tree was locked in this update, the
    // dependents return at once.
    if (met)
        for (QuestComponent* dep : m_dependents)
            dep->Update(dt);
}

namespace {
// Shared by all components and not owned: nothing here deletes it, so whoever sets it must keep it
// alive while it is in use.
QuestComponentGame* g_questComponentGame = nullptr;
} // namespace

void QuestComponent::SetGame(QuestComponentGame* game)
{
    g_questComponentGame = game;
}

// Falls back to a default QuestComponentGame when none is set, or after SetGame(nullptr), so
// callers always get an object. Ask again instead of keeping the reference, as SetGame does not
// redirect one already handed out.
QuestComponentGame& QuestComponent::Game()
{
    static QuestComponentGame none;
    return g_questComponentGame ? *g_questComponentGame : none;
}
