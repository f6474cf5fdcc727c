#pragma once

// Where the player stands in the quests and in the first-run tutorial, so
// both resume after a restart. The quest and tutorial managers own the logic;
// these records store, restore and hand back their state.
//
// Quest members of the save: "quest_progress" (the three lists, written and
// read by the quest manager), "active_term" ("" without one),
// "term_elapsed_time" (0.0 without one), "seen_story_popup",
// "quest_paused_timestamp". Tutorial member: "tutorial": {"active": {"id",
// "state"}, "complete": [names]}, "active" only while a tutorial runs.
// Main thread only.

#include "TavString.h"

#include <cstdint>
#include <vector>

class Quest;
class ProfileClock;
class QuestTerm;
struct TavDictionaryEntry;

// The quest manager sits above the profile: the game implements its quest
// line once (GameMain) and hands it to the profile it makes. Without one no
// lists are saved or restored and no term is found.
class QuestLineHooks {
public:
    virtual ~QuestLineHooks() = default;

    // The three lists into / out of the "quest_progress" object; save false
    // when a quest could not be saved.
    virtual bool SaveQuestLists(TavDictionaryEntry* lists) = 0;
    virtual void LoadQuestLists(const TavDictionaryEntry* lists, bool defaults) = 0;
    virtual void ResetAllQuestComponents() = 0;
    virtual QuestTerm* FindTerm(const char* name) = 0;
    virtual QuestTerm* GetFirstTerm() = 0;
    // Of a term the line gave out.
    virtual const char* TermName(const QuestTerm* term) = 0;
    virtual float TermElapsed(const QuestTerm* term) = 0;
    virtual void SetTermElapsed(QuestTerm* term, float seconds) = 0;
    virtual float TermPauseTime(const QuestTerm* term) = 0;
    // Whether every quest of the term is resolved.
    virtual bool IsTermResolved(const QuestTerm* term) = 0;
    // Finishes the current term, advances to the next, holds the quest
    // updates and shows the quests notification.
    virtual void FinishAndAdvanceTerm() = 0;
    virtual void SetRemainingPauseTime(float seconds) = 0;
};

class QuestProgress {
public:
    // The quest manager's lists, owned and filled by it.
    std::vector<Quest*> activeQuests;
    std::vector<Quest*> completeQuests;
    std::vector<Quest*> resolvedQuests;
    QuestTerm* activeTerm = nullptr;
    bool seenStoryPopup = false;
    // Game clock seconds at which the active term's pause began; 0: none.
    int32_t questPausedTimestamp = 0;

    // Empties the lists and resets every quest's requirement components; the
    // term, the flag and the timestamp stay.
    void Clear();
    // False when a quest of the lists could not be saved.
    bool Save(TavDictionaryEntry* root) const;
    void Load(const TavDictionaryEntry* root, bool defaults);
    // True when no term was active and the first term became active.
    bool ActivateFirstTermIfNone();
    // The clock the pause is measured by, handed by the profile (null: the
    // system time).
    void SetClock(ProfileClock* clock) { m_clock = clock; }
    // The quest line the lists and the term are kept by, handed by the
    // profile (not owned; null: none).
    void SetQuestLine(QuestLineHooks* line) { m_line = line; }

    // The profile's record (no profile: each does nothing).
    // The remaining pause becomes the term's pause less the time since the
    // stamp, when a stamp is set and a term is active.
    static void RestorePauseTime();
    // A server copy whose active term is fully resolved moves on at once.
    static void CompleteTermIfResolved();
    static bool EnsureActiveTerm();

private:
    void RestorePause() const;

    ProfileClock* m_clock = nullptr;
    QuestLineHooks* m_line = nullptr;
};

// The tutorial manager sits above the profile too: the game implements it
// once and hands it to the profile it makes. Without one no tutorial runs
// and none starts.
class TutorialHooks {
public:
    virtual ~TutorialHooks() = default;

    virtual bool IsTutorialRunning() = 0;
    // Starts the named tutorial at the stored state.
    virtual void StartTutorial(const char* id, const char* state) = 0;
    // With a current tutorial: the state a save stores (its pending state,
    // else its current one, else its first) and true; false without one.
    virtual bool StateToSave(TavStringT* outState) = 0;

    // Whether a tutorial runs: false without tutorials (null).
    static bool IsRunning(TutorialHooks* tutorials);
};

class TutorialData {
public:
    // The state to resume in and the running tutorial ("" when none).
    TavStringT state;
    TavStringT id;
    // In completion order; duplicates possible.
    std::vector<TavStringT> completed;

    void Clear();
    // The stored state is refreshed from the running tutorial first.
    void Save(TavDictionaryEntry* root);
    // A stored id starts that tutorial at the stored state.
    void Load(const TavDictionaryEntry* root);
    // Null name: none runs (id and state emptied); otherwise its name and
    // current state.
    void SetActive(const char* name, const char* state);
    void AddCompleted(const TavStringT& name);
    // The tutorials a stored one starts in, handed by the profile (not
    // owned; null: none).
    void SetTutorials(TutorialHooks* tutorials) { m_tutorials = tutorials; }

private:
    TutorialHooks* m_tutorials = nullptr;
};
