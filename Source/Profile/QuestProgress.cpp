/*
 * Moves quest progress and the tutorial position between the profile's records and the save. Quest
 * terms, quest lists and running tutorials belong to other systems, reached through hook objects;
 * without a hook those steps are skipped and the plain members are still handled. Loading quest
 * progress depends on order: the term is found first, then its elapsed time and the pause are
 * restored, and only then may an unstarted quest line drop its term. The static operations work on
 * the current profile's record and do nothing without one.
 */
#include "QuestProgress.h"

#include "ProfileClock.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

namespace {

// A missing line, term or name becomes "", which Load takes as no active term.
const char* TermName(QuestLineHooks* line, const QuestTerm* term)
{
    const char* name = term && line ? line->TermName(term) : nullptr;
    return name ? name : "";
}

QuestProgress* Record()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->questProgress : nullptr;
}

} // namespace

bool TutorialHooks::IsRunning(TutorialHooks* tutorials)
{
    return tutorials && tutorials->IsTutorialRunning();
}

void QuestProgress::Clear()
{
    activeQuests.clear();
    completeQuests.clear();
    resolvedQuests.clear();
    if (m_line)
        m_line->ResetAllQuestComponents();
}

bool QuestProgress::Save(TavDictionaryEntry* root) const
{
    TavDictionaryEntry* lists = TavDictionaryUtils::GetOrCreateObject(root, "quest_progress");
    // The answer reports the lists alone: the other members are written even when the lists fail,
    // and without a quest line it is true.
    const bool listsSaved = !m_line || m_line->SaveQuestLists(lists);
    TavDictionary* document = root->dictionary;
    document->AddStringUtf8(root, "active_term", TermName(m_line, activeTerm));
    document->AddFloat(root, "term_elapsed_time",
                       activeTerm && m_line ? m_line->TermElapsed(activeTerm) : 0.0f);
    document->AddBool(root, "seen_story_popup", seenStoryPopup);
    document->AddInt(root, "quest_paused_timestamp", questPausedTimestamp);
    return listsSaved;
}

void QuestProgress::Load(const TavDictionaryEntry* root, bool defaults)
{
    if (const TavDictionaryEntry* lists = TavDictionaryEntry::GetEntry(root, "quest_progress", 1))
        if (m_line)
            m_line->LoadQuestLists(lists, defaults);
    TavStringT termName("");
    TavDictionaryUtils::GetString(root, "active_term", &termName);
    activeTerm = termName.IsEmpty() || !m_line ? nullptr : m_line->FindTerm(termName.CStr());
    TavDictionaryUtils::GetBool(root, "seen_story_popup", &seenStoryPopup);
    // Elapsed time belongs to a term, so it is read only when one was found.
    if (activeTerm) {
        float elapsed = 0.0f;
        TavDictionaryUtils::GetFloat(root, "term_elapsed_time", &elapsed);
        if (m_line)
            m_line->SetTermElapsed(activeTerm, elapsed);
    }
    // Set to 0 first so that a pause from an earlier load cannot carry over.
    questPausedTimestamp = 0;
    TavDictionaryUtils::GetInt(root, "quest_paused_timestamp", &questPausedTimestamp);
    // Needs both the term and the timestamp, so it runs after they are read and before the term
    // may be dropped below.
    RestorePause();
    // A quest line not yet begun starts from nothing: its first term is made
    // active again by the quest manager's update.
    if (activeTerm && m_line && activeTerm == m_line->GetFirstTerm() && completeQuests.empty() &&
        resolvedQuests.empty())
        activeTerm = nullptr;
}

void QuestProgress::RestorePause() const
{
    // A timestamp below 1 means no pause was recorded.
    if (questPausedTimestamp < 1 || !activeTerm)
        return;
    const int64_t since = ProfileTime::Now(m_clock) - questPausedTimestamp;
    if (!m_line)
        return;
    const float pause = m_line->TermPauseTime(activeTerm);
    // Time spent away counts toward the pause: with a pause of 300, a timestamp of 1000 and a
    // clock at 1120, 180 remain. A longer absence gives a negative number, which is passed on as
    // it is.
    m_line->SetRemainingPauseTime(pause - static_cast<float>(since));
}

// True means that no term was active on entry, not that one was found: without a quest line the
// term stays null and the answer is still true.
bool QuestProgress::ActivateFirstTermIfNone()
{
    if (activeTerm)
        return false;
    activeTerm = m_line ? m_line->GetFirstTerm() : nullptr;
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
    if (!record->m_line || !record->m_line->IsTermResolved(record->activeTerm))
        return;
    // The quest line does the advancing; this record's activeTerm is not written here.
    record->m_line->FinishAndAdvanceTerm();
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
    // Without an active tutorial no "active" member is written, while the "complete" list always
    // is.
    if (!id.IsEmpty()) {
        TavDictionaryEntry* active = TavDictionaryUtils::GetOrCreateObject(tutorial, "active");
        document->AddString(active, "id", id);
        // A running tutorial names its pending, else current, else first
        // state; without one the stored state stays ("" resumes at the
        // beginning too).
        TavStringT running("");
        // The running state is also kept in the record, so a later save without a running tutorial
        // writes the same one; this is why Save is not const.
        if (m_tutorials && m_tutorials->StateToSave(&running))
            state = running;
        document->AddString(active, "state", state);
    }
    TavDictionaryEntry* complete = document->AddArray(tutorial, "complete");
    for (const TavStringT& name : completed)
        document->AddString(complete, nullptr, name);
}

void TutorialData::Load(const TavDictionaryEntry* root)
{
    const TavDictionaryEntry* tutorial = TavDictionaryUtils::GetObject(root, "tutorial");
    // A document without "tutorial" leaves the whole record as it was, the completed names
    // included.
    if (!tutorial)
        return;
    if (const TavDictionaryEntry* active = TavDictionaryUtils::GetObject(tutorial, "active")) {
        TavDictionaryUtils::GetString(active, "id", &id);
        TavDictionaryUtils::GetString(active, "state", &state);
        if (!id.IsEmpty())
            if (m_tutorials)
                m_tutorials->StartTutorial(id.CStr(), state.CStr());
    }
    // Emptied before reading so that a second load replaces the names instead of doubling them.
    completed.clear();
    if (const TavDictionaryEntry* complete = TavDictionaryEntry::GetEntry(tutorial, "complete", 1))
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(complete, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            TavStringT name("");
            TavDictionaryEntry::GetString(element, &name);
            completed.push_back(name);
        }
}

// A null name clears both members, whatever state is passed, and the next Save then leaves out
// "active".
void TutorialData::SetActive(const char* name, const char* currentState)
{
    id = TavStringT(name ? name : "");
    state = TavStringT(name && currentState ? currentState : "");
}

// Names are not compared with those already listed, so adding one twice stores and saves it twice.
void TutorialData::AddCompleted(const TavStringT& name)
{
    completed.push_back(name);
}
