#pragma once

// Stand-in for QuestManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>
#include <vector>

class GameEventValue;
struct TavDictionaryEntry;

// What the quest progress record reaches of the quest manager.
struct Quest {
    std::string name;
};
struct QuestTerm {
    std::string name;
    float elapsedTime = 0.0f; // seconds
    float pauseTime = 0.0f;   // seconds
    std::vector<Quest*> quests; // empty places are null
};
namespace QuestManager {
void Initialise();
void LoadGlobalData();
void Deinitialise();
void Update(float dt);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

// The quest line's terms in order and the quests held as resolved (set by
// tests; emptied by ResetStandIn).
std::vector<QuestTerm*>& Terms();
std::vector<const Quest*>& ResolvedQuests();
// The three lists into / from the record's "quest_progress" object.
void SaveQuestLists(TavDictionaryEntry* questProgress);
void LoadQuestLists(const TavDictionaryEntry* questProgress, bool defaults);
// The term of that name, or null.
QuestTerm* FindTerm(const char* name);
QuestTerm* GetFirstTerm();
void ResetAllQuestComponents();
bool IsQuestResolved(const Quest* quest);
void FinishCurrentTerm();
void AdvanceToNextTerm();
void SetRemainingPauseTime(float seconds);
float GetRemainingPauseTime();
// Quest updates wait while the hold is set.
void SetNotificationHold(bool hold);
bool GetNotificationHold();
void ResetStandIn();
} // namespace QuestManager
