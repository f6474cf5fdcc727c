#pragma once

// A recording quest line for the profile's tests: a quest line
// (QuestLineHooks) over a small term model the test fills. Each hook call
// goes to the call log under the quest manager's names. Tests name it with
// "namespace QuestManager = fakequests;".

#include <string>
#include <vector>

class Quest;
class QuestTerm;
class QuestLineHooks;
class TutorialHooks;

namespace fakequests {

struct Quest {
    std::string name;
};
struct QuestTerm {
    std::string name;
    float elapsedTime = 0.0f; // seconds
    float pauseTime = 0.0f;   // seconds
    std::vector<Quest*> quests; // empty places are null
};

// The terms in order and the quests held as resolved (emptied by Reset).
std::vector<QuestTerm*>& Terms();
std::vector<const Quest*>& ResolvedQuests();
float GetRemainingPauseTime();
void SetRemainingPauseTime(float seconds);
bool GetNotificationHold();
void Reset();
// The recording line (one for the process).
QuestLineHooks& RecordingHooks();

// The profile's lists hold the game's quest type; the model's quests pass
// through it unchanged.
inline ::Quest* AsListEntry(Quest* quest)
{
    return reinterpret_cast<::Quest*>(quest);
}
inline ::QuestTerm* AsTerm(QuestTerm* term)
{
    return reinterpret_cast<::QuestTerm*>(term);
}
inline std::vector<::Quest*> AsList(const std::vector<Quest*>& quests)
{
    std::vector<::Quest*> out;
    for (Quest* q : quests)
        out.push_back(AsListEntry(q));
    return out;
}

} // namespace fakequests

// A tutorial for the profile's tests: the tutorials (TutorialHooks) over the running
// tutorial the test sets; starts go to the call log as
// "TutorialManager::StartTutorial(id,state)", and a tutorial runs while the
// stand-in answer tutorialRunning says so. Tests name it with
// "namespace TutorialManager = faketutorials;".
namespace faketutorials {

struct Tutorial {
    std::string name;
    std::string currentState;
    std::string requestedState; // the next state asked for; empty: none
    std::string firstState;
};
// The running tutorial (null: none; emptied by Reset).
Tutorial*& CurrentTutorial();
void Reset();
// The recording tutorials (one for the process).
TutorialHooks& RecordingHooks();

} // namespace faketutorials
