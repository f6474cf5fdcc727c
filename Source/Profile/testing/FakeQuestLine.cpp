#include "FakeQuestLine.h"

#include "QuestProgress.h"
#include "StandInRecord.h"

namespace fakequests {

namespace {
std::vector<QuestTerm*> g_terms;
std::vector<const Quest*> g_resolved;
float g_remainingPause = 0.0f;
bool g_hold = false;

QuestTerm* Model(::QuestTerm* term)
{
    return reinterpret_cast<QuestTerm*>(term);
}
const QuestTerm* Model(const ::QuestTerm* term)
{
    return reinterpret_cast<const QuestTerm*>(term);
}
::QuestTerm* Game(QuestTerm* term)
{
    return reinterpret_cast<::QuestTerm*>(term);
}
} // namespace

std::vector<QuestTerm*>& Terms()
{
    return g_terms;
}

std::vector<const Quest*>& ResolvedQuests()
{
    return g_resolved;
}

float GetRemainingPauseTime()
{
    return g_remainingPause;
}

void SetRemainingPauseTime(float seconds)
{
    g_remainingPause = seconds;
}

bool GetNotificationHold()
{
    return g_hold;
}

void Reset()
{
    g_terms.clear();
    g_resolved.clear();
    g_remainingPause = 0.0f;
    g_hold = false;
}

QuestLineHooks RecordingHooks()
{
    QuestLineHooks hooks;
    hooks.saveQuestLists = [](TavDictionaryEntry*) {
        standins::Record("QuestManager::SaveQuestLists");
        return true;
    };
    hooks.loadQuestLists = [](const TavDictionaryEntry*, bool defaults) {
        standins::RecordF("QuestManager::LoadQuestLists", "%d", defaults ? 1 : 0);
    };
    hooks.resetAllQuestComponents = [] { standins::Record("QuestManager::ResetAllQuestComponents"); };
    hooks.findTerm = [](const char* name) -> ::QuestTerm* {
        for (QuestTerm* term : g_terms)
            if (term && name && term->name == name)
                return Game(term);
        return nullptr;
    };
    hooks.getFirstTerm = []() -> ::QuestTerm* { return g_terms.empty() ? nullptr : Game(g_terms.front()); };
    hooks.termName = [](const ::QuestTerm* term) { return Model(term)->name.c_str(); };
    hooks.termElapsed = [](const ::QuestTerm* term) { return Model(term)->elapsedTime; };
    hooks.setTermElapsed = [](::QuestTerm* term, float seconds) { Model(term)->elapsedTime = seconds; };
    hooks.termPauseTime = [](const ::QuestTerm* term) { return Model(term)->pauseTime; };
    hooks.isTermResolved = [](const ::QuestTerm* term) {
        for (const Quest* quest : Model(term)->quests) {
            if (!quest)
                continue;
            bool resolved = false;
            for (const Quest* r : g_resolved)
                resolved = resolved || r == quest;
            if (!resolved)
                return false;
        }
        return true;
    };
    hooks.finishAndAdvanceTerm = [] {
        standins::Record("QuestManager::FinishCurrentTerm");
        standins::Record("QuestManager::AdvanceToNextTerm");
        g_hold = true;
        // The real finish asks the quests panel for its notification.
        standins::Record("SubScreenQuests::ShowNotification");
    };
    hooks.setRemainingPauseTime = [](float seconds) { g_remainingPause = seconds; };
    return hooks;
}

} // namespace fakequests

namespace faketutorials {

Tutorial*& CurrentTutorial()
{
    static Tutorial* s_current = nullptr;
    return s_current;
}

void Reset()
{
    CurrentTutorial() = nullptr;
}

TutorialHooks RecordingHooks()
{
    TutorialHooks hooks;
    hooks.isRunning = [] { return standins::GetAnswers().tutorialRunning; };
    hooks.startTutorial = [](const char* id, const char* state) {
        standins::RecordF("TutorialManager::StartTutorial", "%s,%s", id, state);
    };
    hooks.stateToSave = [](TavStringT* out) {
        const Tutorial* current = CurrentTutorial();
        if (!current)
            return false;
        const std::string& state = !current->requestedState.empty() ? current->requestedState
                                   : !current->currentState.empty() ? current->currentState
                                                                    : current->firstState;
        *out = TavStringT(state.c_str());
        return true;
    };
    return hooks;
}

} // namespace faketutorials
