/*
 * Turns training events into flags and counters and measures them against goals read from a
 * quest's JSON, where -1 leaves a numeric goal out. Create builds the component and LoadData
 * settles which skill type counts. From then on OnGameEvent passes an event through TakeIn, which
 * checks the item and remembers the skill being trained, and then through a skill filter before a
 * counter changes. IsComplete and GetCurrentValue read those counters separately, the first as a
 * strict test of every goal, the second as a mean of fractions. Events without an item name are
 * judged by the skill remembered from an earlier one, so the order of events matters.
 */
#include "Quests/Component/QuestComponentTraining.h"

#include "Minigames/MinigameManager.h"
#include "Minigames/TrainingData.h"

#include "GameEvents.h"
#include "GameRecordHooks.h"
#include "ObjectUsage.h"
#include "ProfileSource.h"
#include "Progression.h"
#include "ShoppingInventory.h"
#include "TrainingProgressionData.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavDictionary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Leaves *out alone if the key is absent or has another type, so the caller's default stands. A
// float is cut toward zero: 2.9 gives 2.
void ReadInt(const TavDictionaryEntry* parameters, const char* key, int32_t* out)
{
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(parameters, key, 1);
    if (!value)
        return;
    if (value->type == kTavDictionaryInt)
        *out = static_cast<int32_t>(value->intValue);
    else if (value->type == kTavDictionaryFloat && std::isfinite(value->floatValue))
        *out = static_cast<int32_t>(std::trunc(value->floatValue));
}

// Only a real JSON boolean counts; a number such as 1 leaves the default in place.
void ReadBool(const TavDictionaryEntry* parameters, const char* key, bool* out)
{
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(parameters, key, 1);
    if (value && value->type == kTavDictionaryBool)
        *out = value->boolValue != 0;
}

// The result tells whether the key held a string, even an empty one. LoadData relies on this to
// let a skill_type take precedence over an item_id.
bool ReadString(const TavDictionaryEntry* parameters, const char* key, TavStringT* out)
{
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(parameters, key, 1);
    if (!value || value->type != kTavDictionaryString)
        return false;
    *out = value->stringValue ? *value->stringValue : TavStringT("");
    return true;
}

// The numbers are shared with GetSkillTypeOfItem, CountMasteredItems and the category table in
// GetRequiredItemId, so they must change together. An unknown name gives -1.
int32_t TypeOfSkillName(const TavStringT& name)
{
    struct Row {
        const char* name;
        int32_t type;
    };
    static constexpr Row kRows[] = {{"PunchBag", 0}, {"Trampoline", 1}, {"Dummy", 2},  {"Deflect", 3},
                                    {"deflect", 3},  {"kumbara", 4},    {"Kumbara", 4}};
    for (const Row& row : kRows)
        if (name == row.name)
            return row.type;
    return -1;
}

// Null stands for an index past the end, a null argument or one of another type, as dynamic_cast
// gives null for the last two.
const char* StringArgument(GameEventValue* const* args, int32_t count, int32_t index)
{
    const auto* value = index < count ? dynamic_cast<const GameEventString*>(args[index]) : nullptr;
    return value ? value->value.CStr() : nullptr;
}

// On failure *out keeps its value, so callers set a default first.
bool IntArgument(GameEventValue* const* args, int32_t count, int32_t index, int32_t* out)
{
    const auto* value = index < count ? dynamic_cast<const GameEventInt*>(args[index]) : nullptr;
    if (value)
        *out = value->value;
    return value != nullptr;
}

// The mean of the fractions; an undefined one (a zero requirement) makes
// the whole value 0.
struct Mean {
    float sum = 0.0f;
    int32_t count = 0;
    bool undefined = false;

    void Add(float fraction)
    {
        sum += fraction;
        ++count;
    }
    // A zero requirement can't be divided by. It still adds to the count, so Value sees that a
    // goal exists and gives 0 rather than the 1 of an empty mean.
    void AddRatio(float counter, float required)
    {
        if (required == 0.0f)
            undefined = true;
        else
            sum += counter / required;
        ++count;
    }
    float Value() const
    {
        // With no goals there is nothing left to do, which reads as full progress.
        if (count == 0)
            return 1.0f;
        if (undefined)
            return 0.0f;
        const float v = sum / static_cast<float>(count);
        // The comparison is false for NaN as well as for negative means, so both become 0.
        return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    }
};

} // namespace

// Takes a spec name or a shop item id, finds the factory type behind it and maps that to a skill
// type. -1 means that it is no training item.
int32_t QuestComponentTraining::GetSkillTypeOfItem(GameRecordHooks::Game* game, const char* name)
{
    if (!name)
        return -1;
    // A spec of that name, else one of that shop item id.
    const char* itemId = GameRecordHooks::ItemIdForName(game, name);
    // If the name isn't a known spec, it is tried as an item id itself.
    const char* factoryType = GameRecordHooks::FactoryTypeForItemId(game, itemId ? itemId : name);
    // Kumbara is recognised by its bare name when neither lookup finds anything.
    if (!itemId && !factoryType)
        return std::strcmp(name, "Kumbara") == 0 ? 4 : -1;
    if (!factoryType)
        return -1;
    struct Row {
        const char* factoryType;
        int32_t type;
    };
    // Factory types differ from skill names here: "Ball" is type 3, which the skill name table
    // calls "Deflect".
    static constexpr Row kRows[] = {{"PunchBag", 0}, {"Dummy", 2}, {"Trampoline", 1}, {"Ball", 3}};
    for (const Row& row : kRows)
        if (std::strcmp(factoryType, row.factoryType) == 0)
            return row.type;
    return -1;
}

// Returns null if the item can't be trained with; otherwise the caller gets a component made with
// new. The validity test is made only for an item_id given without a skill_type.
QuestComponent* QuestComponentTraining::Create(const TavDictionaryEntry* json, const ProfileSource& profile)
{
    // Without a current profile the component is built with a null game.
    const UserProfile* current = profile.Current();
    auto* component = new QuestComponentTraining(json, current ? current->GetGame() : nullptr);
    if (component->IsItemValid())
        return component;
    // Must come before the delete, since the text is read from the component.
    TavDebug::Printf("QuestComponentTraining: \"item_id\" \"%s\" names no training item; the requirement is refused",
                     component->m_data.itemId.CStr());
    delete component;
    return nullptr;
}

QuestComponentTraining::QuestComponentTraining(const TavDictionaryEntry* json, GameRecordHooks::Game* game)
    : m_game(game)
{
    // LoadData looks items up through m_game, so the initialiser list has to set it first.
    LoadData(json);
}

// Reads the goals, then derives the skill filter from them. Keys that are absent leave the fields
// at their defaults.
void QuestComponentTraining::LoadData(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    const TavDictionaryEntry* p = json ? TavDictionaryEntry::GetEntry(json, "parameters", 1) : nullptr;
    if (p && p->type == kTavDictionaryObject) {
        m_data.hasSkillType = ReadString(p, "skill_type", &m_data.skillType);
        ReadString(p, "item_id", &m_data.itemId);
        ReadBool(p, "require_boredom", &m_data.requireBoredom);
        ReadBool(p, "require_interrupt", &m_data.requireInterrupt);
        ReadBool(p, "require_fail", &m_data.requireFail);
        ReadBool(p, "require_any_skill", &m_data.requireAnySkill);
        ReadBool(p, "require_participate", &m_data.requireParticipate);
        ReadBool(p, "require_finish", &m_data.requireFinish);
        ReadInt(p, "required_skill_points", &m_data.requiredSkillPoints);
        ReadInt(p, "required_success", &m_data.requiredSuccess);
        ReadInt(p, "required_consecutive_success", &m_data.requiredConsecutiveSuccess);
        ReadInt(p, "required_critical_success", &m_data.requiredCriticalSuccess);
        ReadInt(p, "required_consecutive_critical_success", &m_data.requiredConsecutiveCriticalSuccess);
        ReadString(p, "required_move", &m_data.requiredMove);
        ReadInt(p, "required_move_by_index", &m_data.requiredMoveByIndex);
        ReadInt(p, "required_skill_level", &m_data.requiredSkillLevel);
        ReadString(p, "required_move_unlocked", &m_data.requiredMoveUnlocked);
        ReadInt(p, "required_move_unlocked_by_index", &m_data.requiredMoveUnlockedByIndex);
        ReadInt(p, "required_misses", &m_data.requiredMisses);
        ReadInt(p, "required_consecutive_misses", &m_data.requiredConsecutiveMisses);
        ReadInt(p, "required_knocked_outs", &m_data.requiredKnockedOuts);
        ReadInt(p, "required_attempts", &m_data.requiredAttempts);
        // The key's presence alone sets this; its value isn't read.
        m_data.requireMasterAllItems = TavDictionaryEntry::GetEntry(p, "require_master_all_items", 1) != nullptr;
    }
    // skill_type wins over item_id. With both given, the type comes from the skill name, while
    // TakeIn still compares named events with the item.
    if (m_data.hasSkillType) {
        m_data.trainingType = TypeOfSkillName(m_data.skillType);
    } else if (!m_data.itemId.IsEmpty()) {
        m_data.trainingType = GetSkillTypeOfItem(m_game, m_data.itemId.CStr());
        m_itemValid = m_data.trainingType != -1;
        // Knockdown events carry no item name, so the skill filter is lifted to let them count
        // whatever was trained last. Named events are still held to the item id by TakeIn.
        if (m_data.requiredKnockedOuts >= 1)
            m_data.requireAnySkill = true;
    } else {
        // With neither key given, training of every kind counts.
        m_data.trainingType = -1;
        m_data.requireAnySkill = true;
    }
    // -1 means no mastery goal, 0 that there is one but nothing has been counted yet.
    // CountMasteredItems only counts up from 0, so the goal can't be switched off by accident.
    m_itemsToMaster = m_data.requireMasterAllItems ? 0 : -1;
}

// The one-off flags are cleared in both directions, but participation, session progress and
// streaks only on deactivation. The plain totals, such as successes and misses, aren't touched
// here.
void QuestComponentTraining::Activate(bool active)
{
    m_moveDone = m_interrupted = m_bored = m_failed = m_finished = false;
    if (!active) {
        m_participated = false;
        m_finishFraction = 0.0f;
        m_consecutiveSuccesses = 0;
        m_consecutiveCriticalSuccesses = 0;
    }
}

void QuestComponentTraining::SetEnabled(bool enabled)
{
    // Counted before the base class acts, so that it already finds current mastery numbers. This
    // also picks up unlocks made while no event reached this component.
    if (m_itemsToMaster != -1)
        CountMasteredItems();
    QuestComponent::SetEnabled(enabled);
}

// Decides whether the event concerns this component and stores what it carries. The skill type is
// checked afterwards by OnGameEvent.
bool QuestComponentTraining::TakeIn(int32_t id, GameEventValue* const* args, int32_t count)
{
    // Cleared first so that no text from an earlier event can match a move.
    m_eventText = TavStringT("");
    switch (id) {
    case kSkillPoints: {
        int32_t type = -1;
        // Stays 0 if the event brings no points argument, since IntArgument then writes nothing.
        m_eventPoints = 0;
        if (!IntArgument(args, count, 0, &type))
            return false;
        IntArgument(args, count, 1, &m_eventPoints);
        m_currentSkill = type;
        return true;
    }
    case kSessionStarted:
    case kSuccess:
    case kCriticalSuccess:
    case kSessionFailed:
    case kInterrupted:
    case kBored:
    case kDeflectEnded:
    case kTrainingCompleted: {
        const char* name = StringArgument(args, count, 0);
        if (!name)
            return false;
        // Set before the item check, so training with another item also changes the remembered
        // skill. A later attempt, miss or knockdown is then filtered by that other skill.
        m_currentSkill = GetSkillTypeOfItem(m_game, name);
        if (m_data.itemId.IsEmpty())
            return true;
        // The item may be named by its spec name or its shop item id.
        const char* shopId = GameRecordHooks::ItemIdForName(m_game, name);
        return m_data.itemId == name || (shopId && m_data.itemId == shopId);
    }
    // These bring nothing that names an item, so m_currentSkill from an earlier event decides
    // whether they count.
    case kAttempt:
    case kMoveMissed:
    case kKnockedDown:
        return true;
    case kMovePerformed:
    case kUnlocked: {
        const char* text = StringArgument(args, count, 0);
        m_eventText = TavStringT(text ? text : "");
        return true;
    }
    default:
        return false;
    }
}

void QuestComponentTraining::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (!TakeIn(id, args, count))
        return;
    // m_currentSkill may have been set by this event or by an earlier one.
    if (!m_data.requireAnySkill && m_data.trainingType != m_currentSkill)
        return;
    // Streaks are counted only when a goal asks for them; otherwise they stay idle.
    const bool consecutiveSuccess = m_data.requiredConsecutiveSuccess != -1;
    const bool consecutiveCritical = m_data.requiredConsecutiveCriticalSuccess != -1;
    switch (id) {
    case kSkillPoints:
        m_skillPoints += m_eventPoints;
        break;
    case kSessionStarted:
        ResetTree(true);
        // Set after the reset, so it holds whatever the reset clears.
        m_participated = true;
        break;
    // A plain success extends the success streak but breaks the critical one. With both goals set,
    // critical, critical, success, critical gives 4 successes in a row, 3 criticals in total and a
    // critical streak of 1.
    case kSuccess:
        ++m_successes;
        if (consecutiveSuccess)
            ++m_consecutiveSuccesses;
        if (consecutiveCritical)
            m_consecutiveCriticalSuccesses = 0;
        break;
    case kCriticalSuccess:
        ++m_successes;
        ++m_criticalSuccesses;
        if (consecutiveSuccess)
            ++m_consecutiveSuccesses;
        if (consecutiveCritical)
            ++m_consecutiveCriticalSuccesses;
        break;
    case kSessionFailed:
        // A failed session costs the streaks and the skill points, while the totals of successes
        // and criticals remain.
        m_consecutiveSuccesses = m_consecutiveCriticalSuccesses = m_skillPoints = 0;
        m_failed = true;
        break;
    case kInterrupted:
        m_interrupted = true;
        break;
    case kBored:
        m_bored = true;
        break;
    case kDeflectEnded:
        // A requirement that is already met keeps its counters, so the end of the session can't
        // undo it.
        if (!IsComplete())
            ResetTree(true);
        break;
    case kTrainingCompleted:
        if (!IsComplete())
            m_consecutiveSuccesses = m_consecutiveCriticalSuccesses = m_skillPoints = 0;
        m_finished = true;
        break;
    case kAttempt:
        if (m_data.requiredAttempts != -1)
            ++m_attempts;
        break;
    case kMovePerformed:
        // Once the move is done, a different move must not clear the flag. A move given by name
        // takes precedence over one given by index.
        if (!m_moveDone) {
            if (!m_data.requiredMove.IsEmpty())
                m_moveDone = m_eventText == m_data.requiredMove;
            else if (m_data.requiredMoveByIndex != -1)
                m_moveDone = m_eventText == GetMoveNameByIndex(m_data.requiredMoveByIndex);
        }
        // Any performed move ends a run of misses, not just the required one.
        if (m_data.requiredConsecutiveMisses != -1)
            m_consecutiveMisses = 0;
        break;
    // A miss breaks both success streaks, while the totals stay.
    case kMoveMissed:
        if (m_data.requiredMisses != -1)
            ++m_misses;
        if (m_data.requiredConsecutiveMisses != -1)
            ++m_consecutiveMisses;
        if (consecutiveSuccess)
            m_consecutiveSuccesses = 0;
        if (consecutiveCritical)
            m_consecutiveCriticalSuccesses = 0;
        break;
    case kKnockedDown:
        if (m_data.requiredKnockedOuts != -1)
            ++m_knockedOuts;
        break;
    case kUnlocked:
        // Recounting walks the whole shop catalogue, so it is done only for a mastery goal and
        // these three texts.
        if (m_itemsToMaster != -1 &&
            (m_eventText == "TrampolineMoves" || m_eventText == "PunchbagMoves" || m_eventText == "DeflectSpecial"))
            CountMasteredItems();
        break;
    default:
        break;
    }
    // Runs after the switch, so that a completion has already set m_finished and gives the full 1.
    if (id == kSessionStarted || id == kSuccess || id == kCriticalSuccess || id == kTrainingCompleted)
        UpdateFinishFraction();
    if (id == kSessionStarted)
        MarkQuestChanged();
}

// Estimates how far the session has come, keeping 1 for a session that really finished.
void QuestComponentTraining::UpdateFinishFraction()
{
    if (m_finished) {
        m_finishFraction = 1.0f;
        return;
    }
    const ObjectUsage* record = MinigameManager::GetActiveTrainingProgress();
    if (!record) {
        m_finishFraction = 0.0f;
        return;
    }
    // The check on usageMax avoids a division by zero; such a record counts as having no usage
    // left.
    const float usageMax = record->GetUsageMax();
    const float share = usageMax > 0.0f ? std::clamp(record->GetUsageValue() / usageMax, 0.0f, 1.0f) : 0.0f;
    // The part used up is what is passed on: a usage value of 30 out of 100 gives a share of 0.3
    // and an argument of 0.7. A result of 50 would become 0.5, while 100 would be held at 0.75.
    const int32_t quarter = GetQuarterPercent(1.0f - share);
    m_finishFraction = std::min(0.75f, static_cast<float>(quarter) / 100.0f);
}

// Every goal that is set must be met; the first one that isn't ends the test.
bool QuestComponentTraining::IsComplete() const
{
    const QuestComponentTrainingData& d = m_data;
    if ((d.requireBoredom && !m_bored) || (d.requireInterrupt && !m_interrupted) || (d.requireFail && !m_failed))
        return false;
    // A goal of -1 never blocks, and a goal of 0 is met from the start.
    const auto below = [](int32_t required, int32_t counter) { return required != -1 && counter < required; };
    if (below(d.requiredSuccess, m_successes) || below(d.requiredConsecutiveSuccess, m_consecutiveSuccesses) ||
        below(d.requiredCriticalSuccess, m_criticalSuccesses) ||
        below(d.requiredConsecutiveCriticalSuccess, m_consecutiveCriticalSuccesses) ||
        below(d.requiredSkillPoints, m_skillPoints))
        return false;
    if ((!d.requiredMove.IsEmpty() || d.requiredMoveByIndex != -1) && !m_moveDone)
        return false;
    if (below(d.requiredMisses, m_misses) || below(d.requiredConsecutiveMisses, m_consecutiveMisses) ||
        below(d.requiredKnockedOuts, m_knockedOuts))
        return false;
    if ((d.requireParticipate && !m_participated) || (d.requireFinish && !m_finished) ||
        below(d.requiredAttempts, m_attempts))
        return false;
    // Asked of the unlock state itself and not of an event, so a move unlocked before the quest
    // began counts too. The name takes precedence over the index.
    if (!d.requiredMoveUnlocked.IsEmpty()) {
        if (!UnlockManager::IsUnlockedInAnyGroup(d.requiredMoveUnlocked))
            return false;
    } else if (d.requiredMoveUnlockedByIndex != -1) {
        if (!UnlockManager::IsUnlockedInAnyGroup(GetMoveNameByIndex(d.requiredMoveUnlockedByIndex)))
            return false;
    }
    // Having no items to master doesn't pass as mastery: 0 of 0 stays incomplete until at least
    // one item is counted.
    return m_itemsToMaster == -1 || (m_itemsMastered != 0 && m_itemsMastered >= m_itemsToMaster);
}

// Adds 1 for a yes-or-no goal and the required number for a counted one: require_finish with
// required_success 5 gives 6. GetCurrentValue isn't measured in these units; it is already a
// fraction from 0 to 1.
float QuestComponentTraining::GetTargetValue() const
{
    const QuestComponentTrainingData& d = m_data;
    float total = 0.0f;
    for (const bool one : {d.requireBoredom, d.requireInterrupt, d.requireFail, d.requireParticipate, d.requireFinish,
                           !d.requiredMove.IsEmpty(), !d.requiredMoveUnlocked.IsEmpty(),
                           d.requiredMoveUnlockedByIndex != -1})
        total += one ? 1.0f : 0.0f;
    for (const int32_t required :
         {d.requiredSkillPoints, d.requiredSuccess, d.requiredConsecutiveSuccess, d.requiredCriticalSuccess,
          d.requiredConsecutiveCriticalSuccess, d.requiredKnockedOuts, d.requiredMisses, d.requiredConsecutiveMisses,
          d.requiredAttempts})
        if (required != -1)
            total += static_cast<float>(required);
    // At least 1, so a mastery goal weighs something even before the items are counted.
    if (m_itemsToMaster != -1)
        total += m_itemsToMaster > 1 ? static_cast<float>(m_itemsToMaster) : 1.0f;
    return total;
}

// Sessions with the item divided by the level that unlocks the move: 2 sessions toward level 4
// give 0.5. A level below 1 gives 0, which also keeps the division valid.
float QuestComponentTraining::UnlockFraction(const TavStringT& move) const
{
    const int32_t level = UnlockManager::GetUnlockLevel(move);
    if (level < 1)
        return 0.0f;
    return static_cast<float>(TrainingProgressionData::GetSessionCount(m_data.itemId.CStr())) /
           static_cast<float>(level);
}

// Each goal weighs the same, whatever its size. With 2 of 4 successes and a required failure still
// to come, the result is (0.5 + 0) / 2 = 0.25.
float QuestComponentTraining::GetCurrentValue() const
{
    const QuestComponentTrainingData& d = m_data;
    Mean mean;
    const auto flag = [&mean](bool required, bool done) {
        if (required)
            mean.Add(done ? 1.0f : 0.0f);
    };
    flag(d.requireBoredom, m_bored);
    flag(d.requireInterrupt, m_interrupted);
    flag(d.requireFail, m_failed);
    flag(d.requireParticipate, m_participated);
    // Uses the session estimate and not the flag, so the value can move before the session ends.
    if (d.requireFinish)
        mean.Add(m_finishFraction);
    flag(!d.requiredMove.IsEmpty() || d.requiredMoveByIndex != -1, m_moveDone);
    if (!d.requiredMoveUnlocked.IsEmpty())
        mean.Add(UnlockFraction(d.requiredMoveUnlocked));
    if (d.requiredMoveUnlockedByIndex != -1)
        mean.Add(UnlockFraction(GetMoveNameByIndex(d.requiredMoveUnlockedByIndex)));
    if (d.requiredSkillPoints != -1)
        mean.AddRatio(static_cast<float>(m_skillPoints), static_cast<float>(d.requiredSkillPoints));
    // The cap keeps a surplus from making up for another goal: 7 of 5 successes add 1, not 1.4.
    const auto capped = [&mean](int32_t required, int32_t counter) {
        if (required != -1)
            mean.AddRatio(static_cast<float>(std::min(counter, required)), static_cast<float>(required));
    };
    capped(d.requiredSuccess, m_successes);
    capped(d.requiredConsecutiveSuccess, m_consecutiveSuccesses);
    capped(d.requiredCriticalSuccess, m_criticalSuccesses);
    capped(d.requiredConsecutiveCriticalSuccess, m_consecutiveCriticalSuccesses);
    const auto uncapped = [&mean](int32_t required, int32_t counter) {
        if (required != -1)
            mean.AddRatio(static_cast<float>(counter), static_cast<float>(required));
    };
    uncapped(d.requiredKnockedOuts, m_knockedOuts);
    uncapped(d.requiredMisses, m_misses);
    uncapped(d.requiredConsecutiveMisses, m_consecutiveMisses);
    uncapped(d.requiredAttempts, m_attempts);
    // If no items were counted, the zero requirement makes the whole value 0, in line with
    // IsComplete, which refuses that case.
    if (m_itemsToMaster != -1)
        mean.AddRatio(static_cast<float>(m_itemsMastered), static_cast<float>(m_itemsToMaster));
    return mean.Value();
}

bool QuestComponentTraining::HasProgressDisplay() const
{
    const QuestComponentTrainingData& d = m_data;
    // A goal of 1 is either done or not, so only goals from 2 up have steps worth showing.
    for (const int32_t required :
         {d.requiredSuccess, d.requiredConsecutiveSuccess, d.requiredCriticalSuccess,
          d.requiredConsecutiveCriticalSuccess, d.requiredSkillLevel, d.requiredSkillPoints, d.requiredMisses,
          d.requiredConsecutiveMisses, d.requiredKnockedOuts, d.requiredAttempts})
        if (required >= 2)
            return true;
    // Unlock goals and a finished session advance by fractions, so they show progress without a
    // count.
    if (!d.requiredMoveUnlocked.IsEmpty() || d.requiredMoveUnlockedByIndex != -1)
        return true;
    return d.requireFinish;
}

// Names what the player still has to bring into view: an item id, a category if nothing from it is
// placed, or an empty string if nothing is needed.
TavStringT QuestComponentTraining::GetRequiredItemId() const
{
    const char* itemId = m_data.itemId.CStr();
    // An item already placed and on screen needs no pointing out, so control goes on to the
    // category check.
    if (!m_data.itemId.IsEmpty() &&
        !(ShoppingInventory::IsItemInWorld(itemId) && ShoppingInventory::HasWorldInstanceOnScreen(itemId)))
        return m_data.itemId;
    static constexpr const char* kCategories[] = {"PunchingBags", "Trampolines", "PunchDummies", "DeflectionBalls"};
    const int32_t type = m_data.trainingType;
    if (type == -1)
        return TavStringT("");
    // The table is indexed by skill type. Type 4 has no entry and uses an empty category.
    const char* category = type >= 0 && type < 4 ? kCategories[type] : "";
    const std::string placed = ShoppingInventory::GetWorldItemInCategory(category);
    if (placed.empty())
        return TavStringT(category);
    // An item that is placed but off screen is named, so that it can be found.
    return ShoppingInventory::HasWorldInstanceOnScreen(placed.c_str()) ? TavStringT("") : TavStringT(placed.c_str());
}

// The index counts from 1 and skips levels that yield no name. If only levels 2 and 5 yield one,
// index 2 gives the move of level 5. Index 0 or one past the last move gives an empty string.
TavStringT QuestComponentTraining::GetMoveNameByIndex(int32_t index) const
{
    const int32_t levels = Progression::GetLevelCount();
    int32_t found = 0;
    for (int32_t level = 1; level < levels; ++level) {
        TavStringT name("");
        UnlockManager::GetNextUnlockForItem(&name, m_data.itemId, level, true);
        if (name.IsEmpty())
            continue;
        if (++found == index)
            return name;
    }
    return TavStringT("");
}

// Starts from zero each time, so repeated calls don't add up. A type outside 0 to 3 without
// requireAnySkill leaves both counts at 0.
void QuestComponentTraining::CountMasteredItems()
{
    m_itemsToMaster = 0;
    m_itemsMastered = 0;
    const bool any = m_data.requireAnySkill;
    const int32_t type = m_data.trainingType;
    if (any || type == 0)
        CountMasteredItemsOfGroup("Punchbag");
    if (any || type == 1)
        CountMasteredItemsOfGroup("Trampoline");
    if (any || type == 2)
        CountMasteredItemsOfGroup("Dummy");
    if (any || type == 3)
        CountMasteredItemsOfGroup("Deflect");
}

// Adds the group's items to both counts and doesn't reset them, which lets the caller sum several
// groups.
void QuestComponentTraining::CountMasteredItemsOfGroup(const char* group)
{
    std::vector<const ShoppingItem*> items;
    ShoppingInventory::GetCatalogue().ForEachItem(
        [&](const ShoppingItem& item, const ShoppingCategory&) { items.push_back(&item); });
    for (const ShoppingItem* item : items) {
        TavStringT itemGroup("");
        // Items without training, without a group or in another group aren't part of the goal.
        if (!item->training || !TrainingData::GetItemGroup(item->identifier.CStr(), &itemGroup) ||
            !(itemGroup == group))
            continue;
        ++m_itemsToMaster;
        std::vector<UnlockDescription*> descriptions;
        std::vector<UnlockGroup*> groups;
        UnlockManager::GetUnlocksForItem(descriptions, groups, item->identifier);
        // An item with no unlocks at all stays mastered, since the loop below never runs.
        bool mastered = true;
        // The two lists run in parallel: groups[k] belongs to descriptions[k]. A null group counts
        // as locked, and the first locked entry ends the search.
        for (size_t k = 0; k < descriptions.size() && mastered; ++k)
            mastered = groups[k] && UnlockManager::IsUnlocked(groups[k]->name, descriptions[k]->Name);
        if (mastered)
            ++m_itemsMastered;
    }
}
