#pragma once

// Puts the quest line behind the quests panel: the panel's QuestLine over the
// quest manager, its terms and quests, the profile's quest record, the flow,
// the balances and the minigames. The screens' composition owns one and makes
// the panel with it. Main thread only.

#include "SubScreenQuests.h"

#include "TavString.h"

class NotificationManager;

class QuestScreenLink final : public SubScreenQuests::QuestLine {
public:
    // The push prompt and the situations are the notifications'.
    explicit QuestScreenLink(NotificationManager& notifications) : m_notifications(notifications) {}
    QuestScreenLink(const QuestScreenLink&) = delete;
    QuestScreenLink& operator=(const QuestScreenLink&) = delete;

    QuestTerm* ActiveTerm() const override;
    bool EnsureActiveTerm() override;
    bool DescribeTerm(const QuestTerm* term, SubScreenQuests::TermFacts* out) override;
    Quest* TermSlot(const QuestTerm* term, int32_t slot) const override;
    bool DescribeQuest(const Quest* quest, SubScreenQuests::QuestFacts* out) const override;
    bool ResolveQuest(Quest* quest) override;
    void CompleteBySkip(Quest* quest) override;
    Quest* CurrentQuest() const override;
    bool NewTermFlag() const override;
    void SetNewTermFlag(bool on) override;
    void SetListViewed(bool viewed) override;
    void FocusOnQuestObjects() override;
    void RefreshBreadcrumbs() override;
    float PauseTime() const override;
    void StartTermPause() override;
    void FinishCurrentTerm() override;
    void AdvanceToNextTerm() override;
    void ResetReminderClock() override;
    bool NotificationsBlocked() const override;
    bool TrainingProgressExists() const override;
    bool MinigameForbidsProgress() const override;
    void QueueFlow(SubScreenQuests::Flow kind, const char* a, const char* b, const char* c) override;
    void PushFlow(SubScreenQuests::Flow kind) override;
    int32_t CountFlowEvents(const char* name) const override;
    bool TutorialRunning() const override;
    int32_t Gems() const override;
    void SpendGems(int32_t amount) override;
    void PlayAudio(const char* event) override;
    void CloseCollectPanel() override;
    void UpdateInventoryTutorialData() override;
    int32_t RequestPushPermission(const char* termName) override;
    void OfferSocialPost(const char* postType, const char* termTitle) override;
    void RegisterSituation(const char* name) override;
    bool Hidden() const override;

private:
    NotificationManager& m_notifications;
    // The icon keys of the term described last (the panel reads them at
    // once).
    TavStringT m_rewardKeys[2] = {TavStringT(""), TavStringT("")};
};
