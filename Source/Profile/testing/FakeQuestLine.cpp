/*
 * Answers the quest line and tutorial hooks from a small model that a test fills. The accessors
 * hand out references to the same variables the hooks read, so a change made by the test shows at
 * the next hook call. Saving, loading, resetting, finishing a term and starting a tutorial go to
 * the call log, while the queries and time setters leave no entry there. The state lasts for the
 * process, so each namespace needs its own Reset between tests.
 */
#include "FakeQuestLine.h"

#include "QuestProgress.h"
#include "StandInRecord.h"

namespace fakequests {

namespace {
// Neither list owns what it points to: the test must keep its terms and quests alive while they
// are listed, and Reset drops only the pointers.
std::vector<QuestTerm*> g_terms;
std::vector<const Quest*> g_resolved;
float g_remainingPause = 0.0f;
bool g_hold = false;

// Valid only for pointers that began as model terms. The game's type merely carries the address
// across the interface, so a real game term would be read with the wrong layout.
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

namespace {
class RecordingLine final : public QuestLineHooks {
public:
    bool SaveQuestLists(TavDictionaryEntry*) override
    {
        standins::Record("QuestManager::SaveQuestLists");
        return true;
    }
    void LoadQuestLists(const TavDictionaryEntry*, bool defaults) override
    {
        standins::RecordF("QuestManager::LoadQuestLists", "%d", defaults ? 1 : 0);
    }
    void ResetAllQuestComponents() override { standins::Record("QuestManager::ResetAllQuestComponents"); }
    ::QuestTerm* FindTerm(const char* name) override
    {
        // Null entries and a null name match nothing; of two terms with one name, the earlier is
        // returned.
        for (QuestTerm* term : g_terms)
            if (term && name && term->name == name)
                return Game(term);
        return nullptr;
    }
    ::QuestTerm* GetFirstTerm() override { return g_terms.empty() ? nullptr : Game(g_terms.front()); }
    const char* TermName(const ::QuestTerm* term) override { return Model(term)->name.c_str(); }
    float TermElapsed(const ::QuestTerm* term) override { return Model(term)->elapsedTime; }
    void SetTermElapsed(::QuestTerm* term, float seconds) override { Model(term)->elapsedTime = seconds; }
    float TermPauseTime(const ::QuestTerm* term) override { return Model(term)->pauseTime; }
    // Quests are matched by address, not by name, and empty places are skipped. With quests {A,
    // null, B} and only A listed as resolved, B makes the answer false; a term without quests
    // counts as resolved.
    bool IsTermResolved(const ::QuestTerm* term) override
    {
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
    }
    // The term list stays as it is, so GetFirstTerm gives the same term afterwards. The hold set
    // here lasts until Reset.
    void FinishAndAdvanceTerm() override
    {
        standins::Record("QuestManager::FinishCurrentTerm");
        standins::Record("QuestManager::AdvanceToNextTerm");
        g_hold = true;
        // The real finish asks the quests panel for its notification.
        standins::Record("SubScreenQuests::ShowNotification");
    }
    void SetRemainingPauseTime(float seconds) override { g_remainingPause = seconds; }
};
} // namespace

QuestLineHooks& RecordingHooks()
{
    static RecordingLine s_line;
    return s_line;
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

namespace {
class RecordingTutorials final : public TutorialHooks {
public:
    bool IsTutorialRunning() override { return standins::GetAnswers().tutorialRunning; }
    void StartTutorial(const char* id, const char* state) override
    {
        standins::RecordF("TutorialManager::StartTutorial", "%s,%s", id, state);
    }
    // The requested state goes before the current one, and the first state is the fallback: with
    // none requested, current "b" and first "a", the result is "b". Without a tutorial it returns
    // false and leaves the output alone.
    bool StateToSave(TavStringT* out) override
    {
        const Tutorial* current = CurrentTutorial();
        if (!current)
            return false;
        const std::string& state = !current->requestedState.empty() ? current->requestedState
                                   : !current->currentState.empty() ? current->currentState
                                                                    : current->firstState;
        *out = TavStringT(state.c_str());
        return true;
    }
};
} // namespace

TutorialHooks& RecordingHooks()
{
    static RecordingTutorials s_tutorials;
    return s_tutorials;
}

} // namespace faketutorials
