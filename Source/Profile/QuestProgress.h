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
class QuestTerm;
struct TavDictionaryEntry;

// The quest manager sits above the profile: the game installs its operations
// at start-up (GameMain). A hook left null is skipped (no quest line: no
// lists saved or restored, no term found).
struct QuestLineHooks {
    // The three lists into / out of the "quest_progress" object; save false
    // when a quest could not be saved.
    bool (*saveQuestLists)(TavDictionaryEntry* lists) = nullptr;
    void (*loadQuestLists)(const TavDictionaryEntry* lists, bool defaults) = nullptr;
    void (*resetAllQuestComponents)() = nullptr;
    QuestTerm* (*findTerm)(const char* name) = nullptr;
    QuestTerm* (*getFirstTerm)() = nullptr;
    const char* (*termName)(const QuestTerm* term) = nullptr;
    float (*termElapsed)(const QuestTerm* term) = nullptr;
    void (*setTermElapsed)(QuestTerm* term, float seconds) = nullptr;
    float (*termPauseTime)(const QuestTerm* term) = nullptr;
    // Whether every quest of the term is resolved.
    bool (*isTermResolved)(const QuestTerm* term) = nullptr;
    // Finishes the current term, advances to the next, holds the quest
    // updates and shows the quests notification.
    void (*finishAndAdvanceTerm)() = nullptr;
    void (*setRemainingPauseTime)(float seconds) = nullptr;

    // Installs a copy; empty hooks remove them.
    static void Install(const QuestLineHooks& hooks);
    static const QuestLineHooks& Get();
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

    // The profile's record (no profile: each does nothing).
    // The remaining pause becomes the term's pause less the time since the
    // stamp, when a stamp is set and a term is active.
    static void RestorePauseTime();
    // A server copy whose active term is fully resolved moves on at once.
    static void CompleteTermIfResolved();
    static bool EnsureActiveTerm();

private:
    void RestorePause() const;
};

// The tutorial manager sits above the profile too: the game installs these.
// Null hooks: no tutorial runs, none starts.
struct TutorialHooks {
    bool (*isRunning)() = nullptr;
    // Starts the named tutorial at the stored state.
    void (*startTutorial)(const char* id, const char* state) = nullptr;
    // With a current tutorial: the state a save stores (its pending state,
    // else its current one, else its first) and true; false without one.
    bool (*stateToSave)(TavStringT* outState) = nullptr;

    static void Install(const TutorialHooks& hooks);
    static const TutorialHooks& Get();
    // Whether a tutorial runs (false without hooks).
    static bool IsRunning();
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
};
