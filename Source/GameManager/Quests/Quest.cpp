/*
 * Builds a quest from its data records, measures its progress and carries its state to and from
 * the save. The constructor reads texts, rewards and components, and links components only after
 * their whole list exists. Game events reach the requirements through OnGameEvent, while Update
 * lets them measure themselves and sets the complete flag, which no method here takes back.
 * SaveState and LoadState match requirements by position, so their order in the data is part of
 * the save format. Being active or collected is not stored here; the manager's lists hold that.
 */
#include "Quests/Quest.h"

#include "Quests/Component/QuestComponent.h"

#include "GameEvents.h"
#include "ProfileSync.h"
#include "SubScreenQuests.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavHashId.h"
#include "Timer/GameTime.h"

#include <cstring>

namespace {

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The loop stops at the first terminator, and the last comparison is true only if both strings end
// there: "Quest1" against "quest12" stops with '\0' against '2' and gives false.
bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    return *a == *b;
}

// A missing key adds no reward at all, while a key that is present with 0 still adds an entry of
// value 0.
void AppendNumericReward(std::vector<QuestReward>& rewards, const TavDictionaryEntry* tuning, const char* key,
                         const char* typeName)
{
    int32_t value = 0;
    if (!TavDictionaryUtils::GetInt(tuning, key, &value))
        return;
    QuestReward reward;
    reward.type = QuestReward::GetTypeFromName(typeName);
    reward.value = value;
    rewards.push_back(reward);
}

void AppendNamedReward(std::vector<QuestReward>& rewards, const TavDictionaryEntry* tuning, const char* key,
                       const char* typeName)
{
    TavStringT item("");
    if (!TavDictionaryUtils::GetString(tuning, key, &item))
        return;
    QuestReward reward;
    reward.type = QuestReward::GetTypeFromName(typeName);
    reward.itemName = item;
    rewards.push_back(reward);
}

// Builds every entry of the array; false when one yields no component.
bool BuildComponents(const TavDictionaryEntry* array, std::vector<QuestComponent*>& out, const TavStringT& id,
                     const ProfileSource& profile, const PlayerSource& player, const PlayerRoutines& routines)
{
    // A failed entry does not stop the loop, so each bad one is logged. The components that were
    // built stay in the list, and the quest's destructor frees them even when the quest is
    // refused.
    bool ok = true;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(array, 0); e;
         e = TavDictionaryEntry::GetNext(e)) {
        QuestComponent* c = QuestComponent::CreateComponentFromData(e, profile, player, routines);
        if (!c) {
            TavStringT type("");
            TavDictionaryUtils::GetString(e, "requirement_type", &type);
            TavDebug::Printf("Quest %s: requirement type \"%s\" gives no component; the quest is refused",
                             id.CStr(), type.CStr());
            ok = false;
            continue;
        }
        out.push_back(c);
    }
    return ok;
}

} // namespace

Quest::Quest(const TavDictionaryEntry* definition, const TavDictionaryEntry* tuning, const ProfileSource& profile,
             const PlayerSource& player, const PlayerRoutines& routines)
{
    TavStringT id("");
    const bool hasId = TavDictionaryUtils::GetString(definition, "id", &id) != 0;
    SetId(id);
    // The text ids keep the id's own case and drop its first five bytes
    // ("Quest12" -> "..._12").
    const char* suffix = std::strlen(id.CStr()) > 5 ? id.CStr() + 5 : "";
    m_titleTextId = TavStringT("TXT_QUEST_TITLE_");
    // For an id of five characters or fewer the suffix is empty, and the text id is then just its
    // prefix.
    m_titleTextId.AppendCString(suffix);
    m_descTextId = TavStringT("TXT_QUEST_DESC_");
    m_descTextId.AppendCString(suffix);

    bool iconOk = true;
    if (TavDictionaryEntry::GetEntry(definition, "icon_url", 1)) {
        m_hasIconUrl = true;
        iconOk = hasId && TavDictionaryUtils::GetString(definition, "icon_url", &m_iconUrl);
    }
    TavDictionaryUtils::GetBool(definition, "display_progress_in_integers", &m_displayProgressInIntegers);

    AppendNumericReward(m_rewards, tuning, "xp_reward", "xp");
    AppendNumericReward(m_rewards, tuning, "coins_reward", "soft_cash");
    AppendNumericReward(m_rewards, tuning, "gems_reward", "gems");
    AppendNamedReward(m_rewards, tuning, "unlock_reward", "unlock");
    AppendNamedReward(m_rewards, tuning, "unlock_consumable", "consumable");

    if (!hasId) {
        TavDebug::Printf("Quest: a record without \"id\" is refused");
        m_refused = true;
    }
    const TavDictionaryEntry* requirements = TavDictionaryEntry::GetEntry(definition, "requirements", 1);
    // Requirements are built only for a record with an id and, where "icon_url" is present, a
    // readable one.
    if (hasId && iconOk && requirements) {
        // The call stands left of the || so that it runs even if the quest is already refused; the
        // other way round the components would not be built.
        m_refused = !BuildComponents(requirements, m_requirements, m_id, profile, player, routines) || m_refused;
        // A separate loop, because a component may link to one that comes later in the list.
        for (QuestComponent* c : m_requirements)
            c->ResolveLinks(this);
    }
    // True when the data names no item; GetHighlightItemId then picks one from the open
    // requirements.
    m_noItemHighlight = !TavDictionaryUtils::GetString(definition, "item_highlight", &m_itemHighlight);
    TavDictionaryUtils::GetBool(definition, "free_repairs_for_highlighted_item", &m_freeRepairsForHighlightedItem);
    const TavDictionaryEntry* prerequisites = TavDictionaryEntry::GetEntry(definition, "prerequisites", 1);
    if (!m_requirements.empty() && prerequisites)
        m_refused = !BuildComponents(prerequisites, m_prerequisites, m_id, profile, player, routines) || m_refused;
    // Without the key the price keeps the default from the class, 100.
    TavDictionaryUtils::GetInt(tuning, "skip_gems", &m_skipGems);
    TavDictionaryUtils::GetString(definition, "help_text", &m_helpText);
    for (QuestComponent* c : m_prerequisites)
        c->ResolveLinks(this);
}

Quest::~Quest()
{
    for (QuestComponent* c : m_requirements)
        delete c;
    for (QuestComponent* c : m_prerequisites)
        delete c;
}

// HasId compares against this hash, so the hash must be taken from the lower-cased text, and the
// id must not be changed without it.
void Quest::SetId(const TavStringT& id)
{
    m_id = id;
    m_id.ToLower();
    m_idHash = TavHashId(m_id.CStr()).GetId();
}

// The hash turns away most other ids cheaply; the text comparison then rules out two ids that
// share a hash. A null id matches nothing.
bool Quest::HasId(const char* id) const
{
    if (!id)
        return false;
    TavStringT lower(id);
    lower.ToLower();
    return TavHashId(lower.CStr()).GetId() == m_idHash && EqualIgnoringAsciiCase(m_id.CStr(), id);
}

// The first call marks the quest as started, which the manager's activation relies on. Once the
// quest is complete the requirements are no longer updated, but progress reports and elapsed time
// go on.
void Quest::Update(float dt)
{
    m_started = true;
    if (!m_complete) {
        // A quest with no requirements completes on its first update.
        if (m_requirements.empty()) {
            m_complete = true;
            m_changed = true;
            // Completing by its own progress clears the forced mark. A quest finished by
            // ForceComplete does not get here, since it is already complete, and so keeps the
            // mark.
            m_forceComplete = false;
        } else {
            bool allMet = true;
            for (QuestComponent* c : m_requirements) {
                // This test comes before the parent test, so a hidden required child also keeps
                // the quest open. A hidden optional component passes on and may still be updated.
                if (!c->IsVisible() && c->IsRequired()) {
                    allMet = false;
                    continue;
                }
                if (c->GetParent())
                    continue;
                c->Update(dt);
                // Optional components are updated like the others but have no say in completion.
                if (c->IsRequired() && !c->IsMet())
                    allMet = false;
            }
            if (allMet) {
                m_complete = true;
                m_changed = true;
                m_forceComplete = false;
            }
        }
    }
    const float progress = GetProgress();
    // The step is measured from the last report, not from fixed tenths: after a report at 0.12 the
    // next one comes at about 0.22, and 0.2 sends nothing.
    if (progress - m_lastReportedProgress >= 0.1f) {
        m_lastReportedProgress = progress;
        GameEventString idValue(m_id);
        GameEventFloat progressValue(progress);
        GameEvents::Broadcast2(kProgressEvent, &idValue, &progressValue);
    } else if (progress == 0.0f && m_lastReportedProgress > 0.0f) {
        // Only a fall to exactly 0 lowers the mark, so that a fresh climb is reported again. A
        // smaller fall, say from 0.5 to 0.3, leaves it at 0.5 and the next report at about 0.6.
        m_lastReportedProgress = 0.0f;
    }
    m_timeElapsed += dt;
}

float Quest::GetProgress() const
{
    int32_t n = 0;
    float sum = 0.0f;
    for (const QuestComponent* c : m_requirements) {
        if (c->GetParent() || !c->IsRequired())
            continue;
        ++n;
        // A hidden component counts in n but adds nothing: one at 0.5 beside a hidden one gives
        // 0.25.
        if (c->IsVisible())
            sum += c->GetProgressFraction();
    }
    if (n == 0)
        return m_complete ? 1.0f : 0.0f;
    return sum / static_cast<float>(n);
}

// Adds up target values, not what has been reached. Hidden components count in full here, unlike
// in GetProgress.
float Quest::GetProgressSum() const
{
    float sum = 0.0f;
    for (const QuestComponent* c : m_requirements)
        if (!c->GetParent() && c->IsRequired())
            sum += c->GetTargetValueTree();
    return sum;
}

bool Quest::HasProgressDisplay() const
{
    if (m_requirements.size() > 1)
        return true;
    return m_requirements.size() == 1 && m_requirements.front()->HasProgressDisplay();
}

// Visibility goes back to its starting state whichever way active is set. The time stamp is taken
// once, while it is still negative, so a time restored by LoadState survives later calls.
void Quest::Activate(bool active)
{
    for (QuestComponent* c : m_requirements) {
        if (c->GetParent())
            continue;
        c->SetEnabled(active);
        c->SetVisibleTree(c->StartsVisible());
    }
    if (m_timeActivated < 0)
        m_timeActivated = static_cast<int32_t>(GameTime::GetCurrentTime());
}

// Children are not looked at, because Activate enables only top-level components; testing them
// here could make the manager activate the quest on every update. An empty list counts as active.
bool Quest::AreComponentsActive() const
{
    for (const QuestComponent* c : m_requirements)
        if (!c->IsEnabled() && !c->GetParent())
            return false;
    return true;
}

void Quest::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    for (QuestComponent* c : m_requirements) {
        if (!c->IsVisible())
            continue;
        // A child hears events only after its parent is complete, which makes a chain of
        // requirements run in order.
        if (!c->GetParent() || c->GetParent()->IsComplete())
            c->OnGameEvent(id, args, count);
    }
}

// An item named in the data wins. Otherwise the first visible, unlocked and incomplete requirement
// in data order decides, even if its item id is empty.
TavStringT Quest::GetHighlightItemId() const
{
    if (!m_noItemHighlight)
        return m_itemHighlight;
    for (const QuestComponent* c : m_requirements)
        if (!c->IsComplete() && !c->IsLocked() && c->IsVisible())
            return c->GetRequiredItemId();
    return TavStringT("");
}

TavStringT Quest::GetFreeRepairItemId(const std::vector<TavStringT>& repairQueue) const
{
    if (!m_freeRepairsForHighlightedItem)
        return TavStringT("");
    const TavStringT highlight = GetHighlightItemId();
    if (highlight.GetLength() == 0)
        return highlight;
    // This comparison respects case, unlike the one for quest ids.
    for (const TavStringT& queued : repairQueue)
        if (queued.GetLength() > 0 && std::strcmp(queued.CStr(), highlight.CStr()) == 0)
            return highlight;
    return TavStringT("");
}

bool Quest::GetFocusObjectName(TavStringT& outName) const
{
    for (const QuestComponent* c : m_requirements)
        if (c->IsVisible() && !c->IsLocked() && !c->IsComplete() && c->GetFocusObjectName(outName))
            return true;
    return false;
}

// Pays on every call and keeps no record of it; the manager's ResolveQuest limits it to quests
// waiting in the complete list.
void Quest::GiveRewards(const ProfileSource& profile) const
{
    for (const QuestReward& reward : m_rewards)
        QuestReward::Give(reward, profile);
}

void Quest::CompleteComponents()
{
    for (QuestComponent* c : m_requirements)
        c->OnQuestCompleted();
}

// Only the components are reset. The quest's own complete and started flags and its times stay as
// they are.
void Quest::ResetComponents()
{
    for (QuestComponent* c : m_requirements)
        c->ResetTree(false);
}

// Zero or -1 comes back unchanged, meaning there is no such time. Activated at 1000 with 86400
// seconds to wait gives 87400.
int64_t Quest::GetFreeSkipTime(int64_t freeAfterSeconds) const
{
    return m_timeActivated <= 0 ? m_timeActivated : m_timeActivated + freeAfterSeconds;
}

bool Quest::IsSkipFree(int64_t freeAfterSeconds, int64_t now) const
{
    if (m_timeActivated <= 0 || m_timeActivated + freeAfterSeconds <= 0)
        return false;
    // Strictly later: with a free time of 87400 the skip still costs at 87400 and is free from
    // 87401.
    return m_timeActivated + freeAfterSeconds < now;
}

// Marks the quest but moves it between no lists; the manager's CompleteBySkip does that.
void Quest::ForceComplete()
{
    m_complete = true;
    m_forceComplete = true;
    ProfileSync::RequestSave();
    SubScreenQuests::UpdateTasks(true);
}

bool Quest::SaveState(TavDictionaryEntry* record) const
{
    if (!record || m_id.IsEmpty())
        return false;
    TavDictionary* document = record->dictionary;
    document->AddString(record, "id", m_id);
    document->AddBool(record, "force_complete", m_forceComplete);
    document->AddInt(record, "time_activated", m_timeActivated);
    document->AddFloat(record, "time_elapsed", m_timeElapsed);
    TavDictionaryEntry* saved = TavDictionaryUtils::GetOrCreateArray(record, "saved_quest_data");
    // Emptied first, since the record may hold entries from an earlier save and LoadState needs
    // exactly one per requirement.
    TavDictionaryEntry::Clear(saved);
    bool ok = true;
    for (QuestComponent* c : m_requirements) {
        TavDictionaryEntry* entry = document->AddObject(saved, nullptr);
        // After the first failure the remaining components are not asked to save, and the result
        // is false.
        ok = ok && c->SaveState(entry);
    }
    return ok;
}

// The forced mark and the times are read before the component data is checked, so they hold even
// when the result is false.
bool Quest::LoadState(const TavDictionaryEntry* record)
{
    TavDictionaryUtils::GetBool(record, "force_complete", &m_forceComplete);
    // Help the player paid for has finished the quest, wherever it was kept.
    if (m_forceComplete)
        m_complete = true;
    m_timeActivated = -1;
    TavDictionaryUtils::GetInt(record, "time_activated", &m_timeActivated);
    m_timeElapsed = 0.0f;
    TavDictionaryUtils::GetFloat(record, "time_elapsed", &m_timeElapsed);
    const TavDictionaryEntry* saved = TavDictionaryEntry::GetEntry(record, "saved_quest_data", 1);
    if (!saved || saved->type != kTavDictionaryArray)
        return false;
    size_t count = 0;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(saved, 0); e;
         e = TavDictionaryEntry::GetNext(e))
        ++count;
    // A quest whose number of requirements has changed since the save is rejected before any
    // component is touched, because entries are matched by position alone.
    if (count != m_requirements.size())
        return false;
    size_t i = 0;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(saved, 0); e;
         e = TavDictionaryEntry::GetNext(e), ++i)
        if (!m_requirements[i]->LoadState(e))
            return false;
    return true;
}
