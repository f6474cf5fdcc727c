/*
 * Turns touch events into a done flag that ends by itself. OnGameEvent compares each event with
 * the wanted kind, entity and limb and sets the flag through SetDone. A contrary event, or
 * UpdateRequirement once the time is up, takes it back through ResetTree(false), which also resets
 * the dependents.
 */
#include "Quests/Component/QuestComponentInteraction.h"

#include "Quests/Component/QuestEventArgs.h"

#include "GameEvents.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <cstring>

QuestComponentInteraction::QuestComponentInteraction(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavStringT type("");
        if (TavDictionaryUtils::GetString(p, "required_type", &type)) {
            // The index in this table is stored as the Kind, so the order must follow the enum. An
            // unknown name leaves -1, which no event satisfies.
            static constexpr const char* kNames[] = {"prod", "drag", "throw", "stroke"};
            for (int32_t k = 0; k < 4; ++k)
                if (type == kNames[k])
                    m_data.requiredType = k;
        }
        TavDictionaryUtils::GetInt(p, "required_tumbo_limb", &m_data.requiredLimbMask);
        TavDictionaryUtils::GetString(p, "required_entity", &m_data.requiredEntity);
    }
    ResetTree(false);
}

bool QuestComponentInteraction::EntityIsCharacter() const
{
    return m_data.requiredEntity.IsEmpty() || m_data.requiredEntity == "Tumbo";
}

bool QuestComponentInteraction::LimbPasses(int32_t limb) const
{
    return questargs::LimbInMask(m_data.requiredLimbMask, limb);
}

bool QuestComponentInteraction::MatchesObject(GameEventValue* const* args, int32_t count, int32_t nameIndex,
                                              int32_t objectIndex) const
{
    // The name the event carries is tried first; the game is asked for the object's spec name only
    // when that differs, so either name may satisfy requiredEntity.
    const TavStringT* name = questargs::String(args, count, nameIndex);
    if (name && *name == m_data.requiredEntity)
        return true;
    const void* object = questargs::Pointer(args, count, objectIndex);
    const char* spec = object ? QuestComponent::Game().GetSpecName(object) : nullptr;
    return spec && m_data.requiredEntity == spec;
}

bool QuestComponentInteraction::MatchesDrag(GameEventValue* const* args, int32_t count) const
{
    if (EntityIsCharacter())
        return LimbPasses(questargs::Int(args, count, 2, -1));
    return MatchesObject(args, count, 0, 1);
}

void QuestComponentInteraction::SetDone()
{
    // A repeat while done does not restart the clock: after prods at 0 s and 1.5 s the flag still
    // ends just past 2 s.
    if (!m_done) {
        m_done = true;
        m_doneTime = 0.0f;
    }
}

void QuestComponentInteraction::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    const int32_t k = m_data.requiredType;
    switch (id) {
    case kEventProd:
        if (k != kProd)
            return;
        if (EntityIsCharacter() ? LimbPasses(questargs::Int(args, count, 1, -1))
                                : MatchesObject(args, count, 0, 2))
            SetDone();
        return;
    case kEventDragStart:
        if (k == kDrag && MatchesDrag(args, count))
            SetDone();
        return;
    case kEventDragEnd:
    case kEventLetGo:
        if (k == kDrag)
            ResetTree(false);
        return;
    case kEventThrown:
        if (k == kThrow) {
            if (MatchesDrag(args, count))
                SetDone();
        } else {
            // For a drag this ends the hold, since a thrown object is no longer dragged; a prod or
            // stroke is reset as well.
            ResetTree(false);
        }
        return;
    case kEventStroke:
        if (k == kStroke) {
            const TavStringT* name = questargs::String(args, count, 0);
            if (EntityIsCharacter() || (name && *name == m_data.requiredEntity))
                SetDone();
        } else {
            ResetTree(false);
        }
        return;
    default:
        return;
    }
}

void QuestComponentInteraction::UpdateRequirement(float dt)
{
    QuestComponent::UpdateRequirement(dt);
    if (!m_done)
        return;
    m_doneTime += dt;
    // The comparison is strict, so a throw at exactly 5.0 s still counts and the first update
    // beyond it resets. Drag and stroke have no time limit here.
    if ((m_data.requiredType == kThrow && m_doneTime > kThrowSeconds) ||
        (m_data.requiredType == kProd && m_doneTime > kProdSeconds))
        ResetTree(false);
}
