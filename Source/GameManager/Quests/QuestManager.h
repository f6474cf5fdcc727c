#pragma once

// Owns every quest and every term. At start-up it reads the quest global data
// and builds quests and terms from the metadata sections 3-8 ("QuestAct1" to
// "QuestAct6"; "Media/Quest/<name>.dat" holds the definitions of a section
// whose "version" is above 1) and 9 ("Term"). During play it keeps the
// profile's three quest lists (active, complete, resolved; QuestProgress),
// activates the current term's quests one at a time in slot order, updates
// the active quests each frame, announces completions (89), forwards game
// events to the active quests, runs the pause between terms and moves the
// game from one term to the next. Main thread only.
//
// Game events posted: 86 (a quest became active; its id), 89 (a quest
// completed: id, term name, forced, seconds, coins, gems paid, experience),
// 91 (a pause began; term name), 92 (a pause ended; term name, false), 95 (a
// term finished: name, any quest forced, seconds).

#include <cstddef>
#include <cstdint>
#include <vector>

class GameEventValue;
class PlayerRoutines;
class PlayerSource;
class ProfileSource;
class Quest;
class QuestTerm;
struct TavDictionaryEntry;
class TavStringT;

class QuestManager {
public:
    static constexpr int32_t kQuestActivated = 86;
    static constexpr int32_t kQuestCompleted = 89;
    static constexpr int32_t kPauseStarted = 91;
    static constexpr int32_t kPauseEnded = 92;
    static constexpr int32_t kTermFinished = 95;
    static constexpr int64_t kDefaultSkipFreeSeconds = 259200;

    // The quests read and write the profile's quest progress, inventory and
    // rewards through profile and watch the player's Tumbo through player and
    // its routines through routines (not owned; all outlive the manager).
    static void Initialise(const ProfileSource& profile, const PlayerSource& player, const PlayerRoutines& routines);
    static void Deinitialise();
    static bool Exists();
    // "Media/GlobalData/QuestGlobalData.json", then LoadTermData.
    static void LoadGlobalData();
    // Builds quests and terms from the metadata sections. A missing or empty
    // act is skipped with a log; a term without a complete header ends the
    // term list there.
    static void LoadTermData();

    static void Update(float dt);
    static void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count);
    static void ActivateNextQuests(float dt, int32_t limit, bool notify);
    // Pays a quest of the complete list and moves it to the resolved list;
    // any other quest is ignored (false).
    static bool ResolveQuest(Quest* quest);
    // Completes an active quest the player bought help for (its gems just
    // spent) and moves it to the complete list at once.
    static void CompleteBySkip(Quest* quest);
    static void FinishCurrentTerm();
    static void AdvanceToNextTerm();
    static void StartTermPause();

    // The three lists into / out of the profile's "quest_progress" object.
    // Save: false (and the quest's entry left out) when a quest cannot be
    // saved. Load empties the lists first.
    static bool SaveQuestLists(TavDictionaryEntry* record);
    static bool LoadQuestLists(const TavDictionaryEntry* record);
    static void ResetAllQuestComponents();
    static void FocusOnQuestObjects();

    static Quest* FindQuest(const char* id);
    static Quest* FindQuestInList(const char* id, const std::vector<Quest*>& list);
    static bool IsQuestActive(const Quest* quest);
    static bool IsQuestResolved(const Quest* quest);
    static bool IsQuestCompleteOrResolved(const Quest* quest);
    static Quest* GetCurrentQuest();
    static QuestTerm* GetFirstTerm();
    static QuestTerm* FindTerm(const char* name);
    static QuestTerm* GetCurrentTerm();
    static bool MoveQuestBetweenLists(Quest* quest, std::vector<Quest*>& from, std::vector<Quest*>& to);

    static const std::vector<Quest*>& GetQuests();
    static const std::vector<QuestTerm*>& GetTerms();
    // The profile's lists (empty lists without a profile).
    static std::vector<Quest*>& ActiveList();
    static std::vector<Quest*>& CompleteList();
    static std::vector<Quest*>& ResolvedList();

    // The pause between terms: above 0 while it runs. A value of 0 or less
    // given while a pause is stamped ends the pause on the next update.
    static void SetRemainingPauseTime(float seconds);
    static float GetRemainingPauseTime();
    static bool IsPauseRunning();
    static void SetHold(bool hold);
    static bool GetHold();
    static void SetViewed(bool viewed);
    static bool GetViewed();
    static int64_t GetSkipFreeSeconds();
    // The overlay's quest line: "Term1  quest1 40%" (the current term, the
    // current quest and its progress; "No term" or "-" without them), cut
    // to fit size bytes.
    static void FormatStatus(char* out, size_t size);
    // Resets the notification idle timer (the quests sub-screen showed one).
    static void ResetNotificationIdle();
};
