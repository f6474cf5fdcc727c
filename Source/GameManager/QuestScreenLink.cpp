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

namespace QuestScreenLink {

namespace {

using Flow = SubScreenQuests::Flow;

// The icon keys of the term described last (the panel reads them at once).
TavStringT g_rewardKeys[2] = {TavStringT(""), TavStringT("")};

// Training types that keep progress notices back.
constexpr int32_t kTrainingTrampoline = 1;
constexpr int32_t kTrainingDeflect = 3;

bool DescribeTerm(const QuestTerm* term, SubScreenQuests::TermFacts* out)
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
    for (size_t i = 0; i < 2; ++i) {
        if (i < term->rewards.size()) {
            g_rewardKeys[i] = QuestReward::GetIconKey(term->rewards[i].type, term->rewards[i]);
            out->rewardIconKeys[i] = g_rewardKeys[i].CStr();
        } else {
            out->rewardIconKeys[i] = nullptr;
        }
    }
    out->slotCount = term->GetSlotCount();
    return true;
}

bool DescribeQuest(const Quest* quest, SubScreenQuests::QuestFacts* out)
{
    if (!quest)
        return false;
    out->id = quest->GetId().CStr();
    out->title = quest->GetTitleTextId().CStr();
    out->description = quest->GetDescriptionTextId().CStr();
    out->helpText = quest->GetHelpText().IsEmpty() ? "TXT_MENTORQUESTHELP" : quest->GetHelpText().CStr();
    out->skipGems = quest->GetSkipGems();
    out->progressInIntegers = quest->DisplaysProgressInIntegers();
    out->hasProgressDisplay = quest->HasProgressDisplay();
    out->progress = quest->GetProgress();
    out->progressSum = quest->GetProgressSum();
    out->skipFree = quest->IsSkipFree(QuestManager::GetSkipFreeSeconds(), GameTime::GetCurrentTime());
    out->rewardXp = out->rewardCoins = out->rewardGems = 0;
    for (const QuestReward& reward : quest->GetRewards()) {
        if (reward.type == kRewardXp)
            out->rewardXp = reward.value;
        else if (reward.type == kRewardSoftCash)
            out->rewardCoins = reward.value;
        else if (reward.type == kRewardGems)
            out->rewardGems = reward.value;
    }
    out->active = QuestManager::IsQuestActive(quest);
    // A quest done this frame (help bought, its last step made) moves to the
    // complete list only on the quest line's next update: the panel shows
    // it done at once, so its Collect comes up and its help is not sold
    // again.
    out->completeOrResolved = QuestManager::IsQuestCompleteOrResolved(quest) || quest->IsComplete();
    out->resolved = QuestManager::IsQuestResolved(quest);
    return true;
}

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
    return nullptr;
}

bool ScreenShown(const char* className)
{
    auto* screen = dynamic_cast<ScreenInterface*>(UICanvas::GetScreenInstance(className));
    return screen && screen->IsShown();
}

bool MinigameForbidsProgress()
{
    const Minigame* minigame = MinigameManager::GetActiveMinigame();
    if (!minigame)
        return false;
    const int32_t type = minigame->GetTrainingType();
    return type == kTrainingDeflect || (type == kTrainingTrampoline && minigame->IsHintPending());
}

} // namespace

void Install()
{
    SubScreenQuests::QuestLine line;
    line.activeTerm = [] { return QuestManager::Exists() ? QuestManager::GetCurrentTerm() : nullptr; };
    line.ensureActiveTerm = QuestProgress::EnsureActiveTerm;
    line.describeTerm = DescribeTerm;
    line.termSlot = [](const QuestTerm* term, int32_t slot) -> Quest* {
        return term && slot >= 0 && slot < term->GetSlotCount() ? term->GetQuestInSlot(slot) : nullptr;
    };
    line.describeQuest = DescribeQuest;
    line.resolveQuest = QuestManager::ResolveQuest;
    line.completeBySkip = QuestManager::CompleteBySkip;
    line.currentQuest = [] { return QuestManager::Exists() ? QuestManager::GetCurrentQuest() : nullptr; };
    line.newTermFlag = [] { return QuestManager::Exists() && QuestManager::GetHold(); };
    line.setNewTermFlag = [](bool on) {
        if (QuestManager::Exists())
            QuestManager::SetHold(on);
    };
    line.setListViewed = [](bool viewed) {
        if (QuestManager::Exists())
            QuestManager::SetViewed(viewed);
    };
    line.focusOnQuestObjects = [] {
        if (QuestManager::Exists())
            QuestManager::FocusOnQuestObjects();
    };
    line.refreshBreadcrumbs = Breadcrumbs::Refresh;
    line.requestPushPermission = [](const char* termName) {
        return Notifications::RequestPermissionIfNeeded(termName) ? 1 : 0;
    };
    line.pauseTime = [] { return QuestManager::Exists() ? QuestManager::GetRemainingPauseTime() : 0.0f; };
    line.startTermPause = QuestManager::StartTermPause;
    line.finishCurrentTerm = QuestManager::FinishCurrentTerm;
    line.advanceToNextTerm = QuestManager::AdvanceToNextTerm;
    line.resetReminderClock = [] {
        if (QuestManager::Exists())
            QuestManager::ResetNotificationIdle();
    };
    // The placement mode and the customisation view have no query yet; the
    // belt screen is asked through the canvas.
    line.notificationsBlocked = [] { return ScreenShown("ScreenBeltProgress"); };
    line.trainingProgressExists = [] { return MinigameManager::GetActiveTrainingProgress() != nullptr; };
    line.minigameForbidsProgress = MinigameForbidsProgress;
    line.queueFlow = [](Flow kind, const char* a, const char* b, const char* c) {
        if (FlowEvent* event = MakeFlow(kind, a, b, c))
            FlowManager::QueueEvent(event);
    };
    line.pushFlow = [](Flow kind) {
        if (FlowEvent* event = MakeFlow(kind, "", "", ""))
            FlowManager::PushEvent(event);
    };
    line.countFlowEvents = FlowManager::CountEventsNamed;
    line.gems = CurrencyManager::GetGems;
    line.spendGems = [](int32_t amount) { CurrencyManager::SpendGems(amount); };
    line.playAudio = [](const char* name) { NamedSounds::Play(name); };
    line.closeCollectPanel = ScreenGeneratorCollect::Close;
    line.updateInventoryTutorialData = SubScreenInventory::UpdateTutorialData;
    // The term's story goes out only through the share dialog, where the
    // player sees it and confirms or cancels; nothing without Facebook.
    line.offerSocialPost = [](const char* postType, const char* termTitle) {
        SocialNetworkingManager::PublishOpenGraphStory(SocialNetworkingManager::GetPostTypeByName(postType), termTitle,
                                                       true, nullptr);
    };
    line.hidden = [] { return TutorialManager::HudFlags().questHidden; };
    line.registerSituation = [](const char* name) {
        Notifications::RegisterSituation(name, [](const TavDictionaryEntry*) { SubScreenQuests::OnQuestFreeToSkip(); });
    };
    SubScreenQuests::SetQuestLine(line);
}

void Remove()
{
    SubScreenQuests::SetQuestLine({});
}

} // namespace QuestScreenLink
