#include "QuestProgress.h"

#include "ProfileClock.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "QuestManager.h"
#include "SubScreenQuests.h"
#include "TutorialManager.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

namespace {

QuestProgress* Record()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->questProgress : nullptr;
}

} // namespace

void QuestProgress::Clear()
{
    activeQuests.clear();
    completeQuests.clear();
    resolvedQuests.clear();
    QuestManager::ResetAllQuestComponents();
}

void QuestProgress::Save(TavDictionaryEntry* root) const
{
    TavDictionaryEntry* lists = TavDictionaryUtils::GetOrCreateObject(root, "quest_progress");
    QuestManager::SaveQuestLists(lists);
    TavDictionary* document = root->dictionary;
    document->AddStringUtf8(root, "active_term", activeTerm ? activeTerm->name.c_str() : "");
    document->AddFloat(root, "term_elapsed_time", activeTerm ? activeTerm->elapsedTime : 0.0f);
    document->AddBool(root, "seen_story_popup", seenStoryPopup);
    document->AddInt(root, "quest_paused_timestamp", questPausedTimestamp);
}

void QuestProgress::Load(const TavDictionaryEntry* root, bool defaults)
{
    if (const TavDictionaryEntry* lists = TavDictionaryEntry::GetEntry(root, "quest_progress", 1))
        QuestManager::LoadQuestLists(lists, defaults);
    TavStringT termName("");
    TavDictionaryUtils::GetString(root, "active_term", &termName);
    activeTerm = termName.IsEmpty() ? nullptr : QuestManager::FindTerm(termName.CStr());
    TavDictionaryUtils::GetBool(root, "seen_story_popup", &seenStoryPopup);
    if (activeTerm) {
        float elapsed = 0.0f;
        TavDictionaryUtils::GetFloat(root, "term_elapsed_time", &elapsed);
        activeTerm->elapsedTime = elapsed;
    }
    questPausedTimestamp = 0;
    TavDictionaryUtils::GetInt(root, "quest_paused_timestamp", &questPausedTimestamp);
    RestorePause();
    // A quest line not yet begun starts from nothing: its first term is made
    // active again by the quest manager's update.
    if (activeTerm && activeTerm == QuestManager::GetFirstTerm() && completeQuests.empty() &&
        resolvedQuests.empty())
        activeTerm = nullptr;
}

void QuestProgress::RestorePause() const
{
    if (questPausedTimestamp < 1 || !activeTerm)
        return;
    const int64_t since = ProfileClock::Now() - questPausedTimestamp;
    QuestManager::SetRemainingPauseTime(activeTerm->pauseTime - static_cast<float>(since));
}

bool QuestProgress::ActivateFirstTermIfNone()
{
    if (activeTerm)
        return false;
    activeTerm = QuestManager::GetFirstTerm();
    return true;
}

void QuestProgress::RestorePauseTime()
{
    if (const QuestProgress* record = Record())
        record->RestorePause();
}

void QuestProgress::CompleteTermIfResolved()
{
    const QuestProgress* record = Record();
    if (!record || !record->activeTerm)
        return;
    for (const Quest* quest : record->activeTerm->quests)
        if (quest && !QuestManager::IsQuestResolved(quest))
            return;
    QuestManager::FinishCurrentTerm();
    QuestManager::AdvanceToNextTerm();
    QuestManager::SetNotificationHold(true);
    SubScreenQuests::ShowNotification();
}

bool QuestProgress::EnsureActiveTerm()
{
    QuestProgress* record = Record();
    return record && record->ActivateFirstTermIfNone();
}

void TutorialData::Clear()
{
    completed.clear();
    state = TavStringT("");
    id = TavStringT("");
}

void TutorialData::Save(TavDictionaryEntry* root)
{
    TavDictionary* document = root->dictionary;
    TavDictionaryEntry* tutorial = document->AddObject(root, "tutorial");
    if (!id.IsEmpty()) {
        TavDictionaryEntry* active = TavDictionaryUtils::GetOrCreateObject(tutorial, "active");
        document->AddString(active, "id", id);
        const TutorialManager::Tutorial* current = TutorialManager::CurrentTutorial();
        if (current)
            state = TavStringT(current->requestedState.empty() ? current->currentState.c_str()
                                                                : current->requestedState.c_str());
        // Without a stored state the tutorial resumes at its beginning; with
        // no tutorial running there is no first state to name, so "" says the
        // same.
        if (state.IsEmpty() && current)
            document->AddStringUtf8(active, "state", current->firstState.c_str());
        else
            document->AddString(active, "state", state);
    }
    TavDictionaryEntry* complete = document->AddArray(tutorial, "complete");
    for (const TavStringT& name : completed)
        document->AddString(complete, nullptr, name);
}

void TutorialData::Load(const TavDictionaryEntry* root)
{
    const TavDictionaryEntry* tutorial = TavDictionaryUtils::GetObject(root, "tutorial");
    if (!tutorial)
        return;
    if (const TavDictionaryEntry* active = TavDictionaryUtils::GetObject(tutorial, "active")) {
        TavDictionaryUtils::GetString(active, "id", &id);
        TavDictionaryUtils::GetString(active, "state", &state);
        if (!id.IsEmpty())
            TutorialManager::StartTutorial(id.CStr(), state.CStr());
    }
    completed.clear();
    if (const TavDictionaryEntry* complete = TavDictionaryEntry::GetEntry(tutorial, "complete", 1))
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(complete, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            TavStringT name("");
            TavDictionaryEntry::GetString(element, &name);
            completed.push_back(name);
        }
}

void TutorialData::SetActive(const TutorialManager::Tutorial* tutorial)
{
    id = TavStringT(tutorial ? tutorial->name.c_str() : "");
    state = TavStringT(tutorial ? tutorial->currentState.c_str() : "");
}

void TutorialData::AddCompleted(const TavStringT& name)
{
    completed.push_back(name);
}
