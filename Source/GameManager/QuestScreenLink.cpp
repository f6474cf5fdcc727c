/*
 * Answers the quests panel's questions and carries out its commands by passing them on to the
 * managers for quests, flow, currency, minigames, tutorial and sound. Terms and quests go out as
 * pointers; DescribeTerm and DescribeQuest turn them into plain facts for display, and the action
 * calls take the same quest pointers back. Apart from the reward icon keys and the notifications
 * reference nothing is stored here, so an answer holds for the moment of the call. Several queries
 * test QuestManager::Exists first and fall back to null, false or zero.
 */
#include "QuestScreenLink.h"

#include "Breadcrumbs.h"
#include "Currency/CurrencyManager.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestReward.h"
#include "Quests/QuestTerm.h"
#include "Timer/GameTime.h"
#include "Tutorial/TutorialManager.h"

#include "Audio/NamedSounds.h"
#include "Notifications.h"
#include "QuestProgress.h"
#include "ScreenGeneratorCollect.h"
#include "ScreenInterface.h"
#include "SocialNetworkingManager.h"
#include "SubScreenInventory.h"
#include "SubScreenQuests.h"
#include "UICanvas.h"

#include "TavString.h"

namespace {

using Flow = SubScreenQuests::Flow;

// Training types that keep progress notices back.
constexpr int32_t kTrainingTrampoline = 1;
constexpr int32_t kTrainingDeflect = 3;

// How many of the three texts count depends on the kind: QuestIntro uses a, b and c, Cutscene and
// Picture use a alone, and the other three kinds ignore them. The switch has no default, so a
// compiler that warns about unhandled enumerators can point here when a kind is added.
FlowEvent* MakeFlow(Flow kind, const char* a, const char* b, const char* c)
{
    switch (kind) {
    case Flow::Term:
        return FlowEvents::CreateTermEvent();
    case Flow::QuestPopup:
        return FlowEvents::CreateQuestPopupEvent();
    case Flow::QuestPause:
        return FlowEvents::CreateQuestPauseEvent();
    case Flow::Cutscene:
        return FlowEvents::CreateCutsceneEvent(TavStringT(a));
    case Flow::Picture:
        return FlowEvents::CreatePictureEvent(TavStringT(a));
    case Flow::QuestIntro:
        return FlowEvents::CreateQuestIntroEvent(TavStringT(a), TavStringT(b), TavStringT(c));
    }
    // Reached only with a value outside the listed kinds. QueueFlow and PushFlow both test for
    // null and then send nothing.
    return nullptr;
}

// A null instance and an instance that is no ScreenInterface both come out of the dynamic_cast as
// null, and both count as not shown.
bool ScreenShown(const char* className)
{
    auto* screen = dynamic_cast<ScreenInterface*>(UICanvas::GetScreenInstance(className));
    return screen && screen->IsShown();
}

} // namespace

QuestTerm* QuestScreenLink::ActiveTerm() const
{
    return QuestManager::Exists() ? QuestManager::GetCurrentTerm() : nullptr;
}

bool QuestScreenLink::EnsureActiveTerm()
{
    return QuestProgress::EnsureActiveTerm();
}

// Fills out and returns true, or returns false for a null term and leaves out untouched, so the
// result must be tested before the facts are read. The texts are taken through CStr() from the
// term's own strings; treat them as borrowed and read them while the term is alive and unchanged.
bool QuestScreenLink::DescribeTerm(const QuestTerm* term, SubScreenQuests::TermFacts* out)
{
    if (!term)
        return false;
    out->name = term->GetName().CStr();
    out->title = term->title.CStr();
    out->description = term->description.CStr();
    out->character = term->character.CStr();
    out->storyMovie = term->storyMovie.CStr();
    out->storyPicture = term->storyPicture.CStr();
    for (int i = 0; i < 3; ++i) {
        out->popupText[i] = term->storyPopupText[i].CStr();
        out->popupCharacter[i] = term->storyPopupCharacter[i].CStr();
    }
    out->socialPostType = term->socialNetworkPostTypeId.CStr();
    out->pauseTime = term->pauseTime;
    out->autostartNextTerm = term->autostartNextTerm;
    out->showNewQuestNotifications = term->showNewQuestNotifications;
    // The panel has two reward icons: a term with one reward gets a key in the first and null in
    // the second, and a third reward gets no icon. GetIconKey's result is kept in m_rewardKeys
    // because the pointer handed out must outlive this call. Describing another term overwrites
    // those strings, so icon keys from an earlier call must not be kept.
    for (size_t i = 0; i < 2; ++i) {
        if (i < term->rewards.size()) {
            m_rewardKeys[i] = QuestReward::GetIconKey(term->rewards[i].type, term->rewards[i]);
            out->rewardIconKeys[i] = m_rewardKeys[i].CStr();
        } else {
            out->rewardIconKeys[i] = nullptr;
        }
    }
    out->slotCount = term->GetSlotCount();
    return true;
}

// Slots run from 0 to GetSlotCount() - 1. With three slots, slot 3 or -1 gives null, as does a
// null term, so a caller may probe without checking the range first.
Quest* QuestScreenLink::TermSlot(const QuestTerm* term, int32_t slot) const
{
    return term && slot >= 0 && slot < term->GetSlotCount() ? term->GetQuestInSlot(slot) : nullptr;
}

bool QuestScreenLink::DescribeQuest(const Quest* quest, SubScreenQuests::QuestFacts* out) const
{
    if (!quest)
        return false;
    out->id = quest->GetId().CStr();
    out->title = quest->GetTitleTextId().CStr();
    out->description = quest->GetDescriptionTextId().CStr();
    // A quest without help text of its own gets the general mentor text key.
    out->helpText = quest->GetHelpText().IsEmpty() ? "TXT_MENTORQUESTHELP" : quest->GetHelpText().CStr();
    out->skipGems = quest->GetSkipGems();
    out->progressInIntegers = quest->DisplaysProgressInIntegers();
    out->hasProgressDisplay = quest->HasProgressDisplay();
    out->progress = quest->GetProgress();
    out->progressSum = quest->GetProgressSum();
    out->skipFree = quest->IsSkipFree(QuestManager::GetSkipFreeSeconds(), GameTime::GetCurrentTime());
    // The amounts are cleared first because the loop writes only the kinds it finds, and out may
    // still hold another quest's numbers. Values are assigned, not added up: with two coin rewards
    // of 50 and 20 the facts carry 20. Reward types other than these three are passed over.
    out->rewardXp = out->rewardCoins = out->rewardGems = 0;
    for (const QuestReward& reward : quest->GetRewards()) {
        if (reward.type == kRewardXp)
            out->rewardXp = reward.value;
        else if (reward.type == kRewardSoftCash)
            out->rewardCoins = reward.value;
        else if (reward.type == kRewardGems)
            out->rewardGems = reward.value;
    }
    // This may still be true together with completeOrResolved below, during the frame in which a
    // quest is finished but not yet moved between the lists. Code reading the facts should not
    // take the two as exclusive.
    out->active = QuestManager::IsQuestActive(quest);
    // A quest done this frame (help bought, its last step made) moves to the
    // complete list only on the quest line's next update: the panel shows
    // it done at once, so its Collect comes up and its help is not sold
    // again.
    out->completeOrResolved = QuestManager::IsQuestCompleteOrResolved(quest) || quest->IsComplete();
    out->resolved = QuestManager::IsQuestResolved(quest);
    return true;
}

bool QuestScreenLink::ResolveQuest(Quest* quest)
{
    return QuestManager::ResolveQuest(quest);
}

// SpendGems is not called from here; paying for the skip and completing the quest are two separate
// calls on this interface.
void QuestScreenLink::CompleteBySkip(Quest* quest)
{
    QuestManager::CompleteBySkip(quest);
}

Quest* QuestScreenLink::CurrentQuest() const
{
    return QuestManager::Exists() ? QuestManager::GetCurrentQuest() : nullptr;
}

// The flag has no storage in this class: it is the quest manager's hold, which SetNewTermFlag
// writes. Any other code that changes the hold therefore changes what the panel reads here.
bool QuestScreenLink::NewTermFlag() const
{
    return QuestManager::Exists() && QuestManager::GetHold();
}

void QuestScreenLink::SetNewTermFlag(bool on)
{
    if (QuestManager::Exists())
        QuestManager::SetHold(on);
}

void QuestScreenLink::SetListViewed(bool viewed)
{
    if (QuestManager::Exists())
        QuestManager::SetViewed(viewed);
}

void QuestScreenLink::FocusOnQuestObjects()
{
    if (QuestManager::Exists())
        QuestManager::FocusOnQuestObjects();
}

void QuestScreenLink::RefreshBreadcrumbs()
{
    Breadcrumbs::Refresh();
}

float QuestScreenLink::PauseTime() const
{
    return QuestManager::Exists() ? QuestManager::GetRemainingPauseTime() : 0.0f;
}

void QuestScreenLink::StartTermPause()
{
    QuestManager::StartTermPause();
}

void QuestScreenLink::FinishCurrentTerm()
{
    QuestManager::FinishCurrentTerm();
}

void QuestScreenLink::AdvanceToNextTerm()
{
    QuestManager::AdvanceToNextTerm();
}

void QuestScreenLink::ResetReminderClock()
{
    if (QuestManager::Exists())
        QuestManager::ResetNotificationIdle();
}

// The placement mode and the customisation view have no query yet; the belt
// screen is asked through the canvas.
bool QuestScreenLink::NotificationsBlocked() const
{
    return ScreenShown("ScreenBeltProgress");
}

bool QuestScreenLink::TrainingProgressExists() const
{
    return MinigameManager::GetActiveTrainingProgress() != nullptr;
}

// The deflect training forbids progress for as long as it is the active minigame, the trampoline
// training only while its hint is pending. Other training types, and having no active minigame,
// forbid nothing.
bool QuestScreenLink::MinigameForbidsProgress() const
{
    const Minigame* minigame = MinigameManager::GetActiveMinigame();
    if (!minigame)
        return false;
    const int32_t type = minigame->GetTrainingType();
    return type == kTrainingDeflect || (type == kTrainingTrampoline && minigame->IsHintPending());
}

void QuestScreenLink::QueueFlow(Flow kind, const char* a, const char* b, const char* c)
{
    if (FlowEvent* event = MakeFlow(kind, a, b, c))
        FlowManager::QueueEvent(event);
}

// Carries no texts, so it fits the kinds whose events take none: Term, QuestPopup and QuestPause.
// The kinds built from a name go through QueueFlow.
void QuestScreenLink::PushFlow(Flow kind)
{
    if (FlowEvent* event = MakeFlow(kind, "", "", ""))
        FlowManager::PushEvent(event);
}

int32_t QuestScreenLink::CountFlowEvents(const char* name) const
{
    return FlowManager::CountEventsNamed(name);
}

bool QuestScreenLink::TutorialRunning() const
{
    return TutorialManager::IsRunning();
}

int32_t QuestScreenLink::Gems() const
{
    return CurrencyManager::GetGems();
}

void QuestScreenLink::SpendGems(int32_t amount)
{
    CurrencyManager::SpendGems(amount);
}

void QuestScreenLink::PlayAudio(const char* event)
{
    NamedSounds::Play(event);
}

void QuestScreenLink::CloseCollectPanel()
{
    if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
        panel->Close();
}

void QuestScreenLink::UpdateInventoryTutorialData()
{
    SubScreenInventory::UpdateTutorialData();
}

int32_t QuestScreenLink::RequestPushPermission(const char* termName)
{
    return m_notifications.RequestPermissionIfNeeded(termName) ? 1 : 0;
}

// The term's story goes out only through the share dialog, where the player
// sees it and confirms or cancels; nothing without Facebook.
void QuestScreenLink::OfferSocialPost(const char* postType, const char* termTitle)
{
    SocialNetworkingManager::PublishOpenGraphStory(SocialNetworkingManager::GetPostTypeByName(postType), termTitle,
                                                   true, nullptr);
}

void QuestScreenLink::RegisterSituation(const char* name)
{
    // The callback captures nothing and calls a static function, so it does not depend on this
    // link still being alive when the situation comes up.
    m_notifications.RegisterSituation(name, [](const TavDictionaryEntry*) { SubScreenQuests::OnQuestFreeToSkip(); });
}

bool QuestScreenLink::Hidden() const
{
    return TutorialManager::HudFlags().questHidden;
}
