#pragma once

// The quest manager's line as the profile's quest-progress record asks it
// (QuestLineHooks); the game installs one at start-up.

#include "QuestProgress.h"

namespace QuestLine {

class ProfileLine final : public QuestLineHooks {
public:
    bool SaveQuestLists(TavDictionaryEntry* lists) override;
    void LoadQuestLists(const TavDictionaryEntry* lists, bool defaults) override;
    void ResetAllQuestComponents() override;
    QuestTerm* FindTerm(const char* name) override;
    QuestTerm* GetFirstTerm() override;
    const char* TermName(const QuestTerm* term) override;
    float TermElapsed(const QuestTerm* term) override;
    void SetTermElapsed(QuestTerm* term, float seconds) override;
    float TermPauseTime(const QuestTerm* term) override;
    bool IsTermResolved(const QuestTerm* term) override;
    void FinishAndAdvanceTerm() override;
    void SetRemainingPauseTime(float seconds) override;
};

} // namespace QuestLine
