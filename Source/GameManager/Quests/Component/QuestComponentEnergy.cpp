/*
 * Compares the asked level anew on each update, so for a level of 100 or less a reset through
 * Activate lasts only until the next UpdateRequirement.
 */
#include "Quests/Component/QuestComponentEnergy.h"

#include "TavDebug.h"
#include "TavDictionaryUtils.h"

QuestComponentEnergy::QuestComponentEnergy(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (!TavDictionaryUtils::GetInt(json, "required_energy", &m_data.requiredEnergy))
        TavDebug::Printf("QuestComponentEnergy %d: no \"required_energy\"; 0 is asked for", m_data.id);
}

void QuestComponentEnergy::UpdateRequirement(float dt)
{
    QuestComponent::UpdateRequirement(dt);
    if (m_data.requiredEnergy <= kFullEnergy)
        m_met = true;
}
