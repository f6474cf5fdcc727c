/*
 * Remembers in m_entered that the wanted level was entered, either from a level-changed event or
 * because the player was already there when the component was enabled. IsComplete combines that
 * memory with a fresh question to the game about the current level. Leaving the level does not
 * clear m_entered, but Activate(false) does.
 */
#include "Quests/Component/QuestComponentEnvironment.h"

#include "GameEvents.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <cstring>

namespace {

// Null when no level is current.
const char* CurrentLevel()
{
    const char* name = QuestComponent::Game().GetCurrentLevelName();
    return name && name[0] ? name : nullptr;
}

} // namespace

QuestComponentEnvironment::QuestComponentEnvironment(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetString(p, "environment_name", &m_data.environmentName);
        TavDictionaryUtils::GetBool(p, "require_enter", &m_data.requireEnter);
        TavDictionaryUtils::GetBool(p, "require_in", &m_data.requireIn);
    }
}

void QuestComponentEnvironment::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    if (id != kLevelChanged)
        return;
    const auto* name = count > 0 ? dynamic_cast<const GameEventString*>(args[0]) : nullptr;
    if (m_data.environmentName.IsEmpty() || (name && name->value == m_data.environmentName))
        m_entered = true;
}

bool QuestComponentEnvironment::IsComplete() const
{
    if (m_data.requireEnter && !m_entered)
        return false;
    if (!m_data.requireIn)
        return true;
    const char* level = CurrentLevel();
    return level && m_data.environmentName == level;
}

void QuestComponentEnvironment::SetEnabled(bool enabled)
{
    const char* level = CurrentLevel();
    // While no level is current, m_entered keeps its value; otherwise it is decided anew. With an
    // empty environmentName it starts false, so an entry counts only from a level change after
    // this.
    if (enabled && level)
        m_entered = !m_data.environmentName.IsEmpty() && m_data.environmentName == level;
    QuestComponent::SetEnabled(enabled);
}
