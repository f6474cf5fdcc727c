/*
 * Measures the player's level and belt against quest goals and looks up whether another quest is
 * done. For levels, game events and enabling both run UpdateProgress, which turns the levels
 * gained plus the current xp into a share kept in m_progress, while IsComplete reads level and
 * belt afresh on each call. The starting level anchors that share: it is taken once, saved, and
 * not touched by a reset. The quest lookup keeps nothing but the id it searches for.
 */
#include "Quests/Component/QuestComponentPlayer.h"

#include "Quests/QuestManager.h"

#include "Customisation.h"
#include "Progression.h"
#include "PlayerSource.h"

#include "TavDictionaryUtils.h"

namespace {

bool HasTumbo(const PlayerSource& player)
{
    float position[3];
    return player.GetPosition(position);
}

} // namespace

QuestComponentProgression::QuestComponentProgression(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetInt(p, "required_level", &m_data.requiredLevel);
        TavDictionaryUtils::GetInt(p, "required_belt", &m_data.requiredBelt);
        TavDictionaryUtils::GetBool(p, "require_level_up", &m_data.requireLevelUp);
    }
}

bool QuestComponentProgression::LoadState(const TavDictionaryEntry* saved)
{
    TavDictionaryUtils::GetInt(saved, "starting_level", &m_startingLevel);
    return true;
}

bool QuestComponentProgression::SaveState(TavDictionaryEntry* entry)
{
    TavDictionaryUtils::SetInt(entry, "starting_level", m_startingLevel);
    return true;
}

// Any event refreshes the progress, whatever its id; the flag is set just when a level-up is asked
// for.
void QuestComponentProgression::OnGameEvent(int32_t id, GameEventValue* const*, int32_t)
{
    if (id == kEventLevelUp && m_data.requireLevelUp)
        m_levelUpSeen = true;
    UpdateProgress();
}

void QuestComponentProgression::SetEnabled(bool enabled)
{
    // 0 marks a starting level not taken yet, so one restored by LoadState is kept and progress
    // goes on from the same level.
    if (enabled && m_startingLevel == 0)
        m_startingLevel = Progression::GetLevel();
    UpdateProgress();
    QuestComponent::SetEnabled(enabled);
}

void QuestComponentProgression::UpdateProgress()
{
    const int32_t level = Progression::GetLevel();
    int32_t target = 0;
    // One goal drives the progress: level-up before level before belt. Without a Tumbo the belt
    // target is 0, which the starting-level check below rejects, leaving m_progress as it was.
    if (m_data.requireLevelUp)
        target = level + 1;
    else if (m_data.requiredLevel != -1)
        target = m_data.requiredLevel;
    else if (m_data.requiredBelt != -1)
        target = HasTumbo(GetPlayerSource()) ? Customisation::GetBeltIndexByOrdinal(m_data.requiredBelt) : 0;
    else
        return;
    if (m_startingLevel == 0)
        m_startingLevel = level;
    // The checks below also keep the loop in bounds: when target is cast it is above a start of at
    // least 0, and the highest index read is target - 1.
    const std::vector<int32_t>& table = Progression::LevelTable();
    // A target past the table's end cannot be reached: no progress toward it.
    if (m_startingLevel >= target || m_startingLevel < 0 || static_cast<size_t>(target) > table.size())
        return;
    // Each entry is its own level's need and xp is gathered within the
    // current level, so the levels done plus xp over the total is the share.
    float total = 0.0f;
    float done = 0.0f;
    // Start 3, target 5, level 4, needs of 100 and 200, xp 50: done is 100, total 300, and the
    // share 150 / 300 = 0.5.
    for (int32_t i = m_startingLevel; i < target; ++i) {
        total += static_cast<float>(table[static_cast<size_t>(i)]);
        if (i < level)
            done += static_cast<float>(table[static_cast<size_t>(i)]);
    }
    if (total < 1.0f)
        return;
    const float fraction = (done + static_cast<float>(Progression::GetXp())) / total;
    m_progress = static_cast<float>(GetProgressPercentTenths(fraction)) / 100.0f;
    // The share can reach 1 while a goal is still open, such as a belt or a level-up event yet to
    // come; a full 1 is kept for a met requirement.
    if (m_progress >= 1.0f && !IsComplete())
        m_progress = 0.99f;
}

bool QuestComponentProgression::IsComplete() const
{
    if (m_data.requireLevelUp && !m_levelUpSeen)
        return false;
    if (m_data.requiredLevel > Progression::GetLevel())
        return false;
    if (m_data.requiredBelt == -1)
        return true;
    // A belt is the Tumbo's: without one it is not worn.
    if (!HasTumbo(GetPlayerSource()))
        return false;
    UniformColour colour;
    // Stays 0, below the first belt, unless the call sets it.
    int32_t ordinal = 0;
    Customisation::GetBeltColour(Progression::GetLevel(), colour, &ordinal, 1);
    return ordinal >= m_data.requiredBelt;
}

QuestComponentQuest::QuestComponentQuest(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters"))
        TavDictionaryUtils::GetString(p, "quest_id", &m_data.questId);
}

bool QuestComponentQuest::IsComplete() const
{
    const char* id = m_data.questId.CStr();
    return QuestManager::FindQuestInList(id, QuestManager::CompleteList()) ||
           QuestManager::FindQuestInList(id, QuestManager::ResolvedList());
}
