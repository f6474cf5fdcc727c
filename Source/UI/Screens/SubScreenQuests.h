#pragma once

// The quests panel ("quest/quests.swf"): the active term (a group of quests
// one character gives), its tasks with their progress, rewards and help
// price; collecting a finished task, buying help for one, finishing the
// term. The same movie shows a notification strip about one task (or a
// general one, with or without the pause icon) and intros in which a
// character speaks. It reads everything from the quest line at the moment
// the movie asks and keeps no copy of it.
//
// The quest line, the flow, the balances and the world facts sit above the
// screens: the game installs them as a QuestLine, which hands out terms and
// quests as opaque pointers and describes them on request. Without one every
// question answers "nothing" (no term, no quest, no gems, nothing blocked).
//
// Term completion ("term" flow event) plays the finished term's story
// through the flow: the pause, or the finish, the next term and the story
// (the cut-scene, intros and picture). Main thread only.

#include "SubScreen.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class Quest;
class QuestTerm;

class SubScreenQuests final : public SubScreen {
public:
    static constexpr const char* kClassName = "SubScreenQuests";

    class QuestLine;

    // Not yet a listener. The panel's state is the module's (its class functions are the game's way in), so one panel
    // at a time. The line the panel reads (null: none, every answer "nothing") outlives the panel; the class
    // functions read it while the panel exists.
    explicit SubScreenQuests(QuestLine* line);
    // Lets the movie go.
    ~SubScreenQuests() override;

    // Game events this panel posts.
    static constexpr int32_t kQuestMenuOpening = 69;
    static constexpr int32_t kQuestHelpBought = 90;
    static constexpr int32_t kTaskCollected = 93;
    static constexpr int32_t kIntroOpened = 75;
    static constexpr int32_t kIntroClosed = 76;
    // The hold after a completion notice, seconds.
    static constexpr float kCompletionHold = 10.0f;

    // A term as the panel reads it; the texts belong to the quest line.
    struct TermFacts {
        const char* name = "";
        const char* title = "";
        const char* description = "";
        const char* character = "";
        const char* storyMovie = "";
        const char* storyPicture = "";
        const char* popupText[3] = {"", "", ""};
        const char* popupCharacter[3] = {"", "", ""};
        const char* socialPostType = "";
        float pauseTime = 0.0f;
        bool autostartNextTerm = false;
        bool showNewQuestNotifications = false;
        // The icon keys of the term's first two rewards (null: no such
        // reward).
        const char* rewardIconKeys[2] = {nullptr, nullptr};
        int32_t slotCount = 0;
    };
    struct QuestFacts {
        const char* id = "";
        const char* title = "";
        const char* description = "";
        const char* helpText = "TXT_MENTORQUESTHELP";
        int32_t skipGems = 100;
        bool progressInIntegers = false;
        bool hasProgressDisplay = false;
        float progress = 0.0f;     // 0 to 1
        float progressSum = 0.0f;
        bool skipFree = false;     // active longer than the free-skip time
        // The amounts of its experience, coin and gem rewards (0: none).
        int32_t rewardXp = 0;
        int32_t rewardCoins = 0;
        int32_t rewardGems = 0;
        // The quest manager's lists.
        bool active = false;
        bool completeOrResolved = false;
        bool resolved = false;
    };
    // The flow events this panel queues or pushes.
    enum class Flow { Term, QuestPopup, QuestPause, Cutscene, Picture, QuestIntro };

    // What the panel asks of the quest line and the game above it; the
    // game implements it once, tests their own.
    class QuestLine : public SubScreen::TutorialState {
    public:

        virtual QuestTerm* ActiveTerm() const = 0;
        // Makes the first term active when none is; true when it did.
        virtual bool EnsureActiveTerm() = 0;
        virtual bool DescribeTerm(const QuestTerm* term, TermFacts* out) = 0;
        virtual Quest* TermSlot(const QuestTerm* term, int32_t slot) const = 0;
        virtual bool DescribeQuest(const Quest* quest, QuestFacts* out) const = 0;
        // Pays a waiting quest once and moves it to the resolved list.
        virtual bool ResolveQuest(Quest* quest) = 0;
        virtual void CompleteBySkip(Quest* quest) = 0;
        // The first active quest neither complete nor resolved.
        virtual Quest* CurrentQuest() const = 0;
        virtual bool NewTermFlag() const = 0;
        virtual void SetNewTermFlag(bool on) = 0;
        virtual void SetListViewed(bool viewed) = 0;
        virtual void FocusOnQuestObjects() = 0;
        virtual void RefreshBreadcrumbs() = 0;
        virtual float PauseTime() const = 0;
        virtual void StartTermPause() = 0;
        virtual void FinishCurrentTerm() = 0;
        virtual void AdvanceToNextTerm() = 0;
        virtual void ResetReminderClock() = 0;
        // Placement, the belt screen or the customisation view is open.
        virtual bool NotificationsBlocked() const = 0;
        virtual bool TrainingProgressExists() const = 0;
        // A running deflect minigame, or a trampoline one with its hint
        // pending.
        virtual bool MinigameForbidsProgress() const = 0;
        virtual void QueueFlow(Flow kind, const char* a, const char* b, const char* c) = 0;
        virtual void PushFlow(Flow kind) = 0;
        virtual int32_t Gems() const = 0;
        virtual void SpendGems(int32_t amount) = 0;
        virtual void PlayAudio(const char* event) = 0;
        virtual void CloseCollectPanel() = 0;
        virtual void UpdateInventoryTutorialData() = 0;
        // The push-permission prompt after the term the configuration names;
        // 1 when it showed.
        virtual int32_t RequestPushPermission(const char* termName) = 0;
        // A finished term's post is only offered; the player confirms it.
        virtual void OfferSocialPost(const char* postType, const char* termTitle) = 0;
        // Registers the notification situation of that name, whose callback
        // is OnQuestFreeToSkip.
        virtual void RegisterSituation(const char* name) = 0;
        // Whether the tutorial hides the panel.
        virtual bool Hidden() const = 0;
    };
    using IntroClosedCallback = void (*)();

    static void UpdateTasks(bool forced);
    static void ShowMe();
    static void HideMe();
    static void ShowQuests();

    // The quest line's per-frame call: the first active quest (null: none),
    // whether a quest's progress and whether a completion changed.
    static void UpdateNotification(float dt, Quest* quest, bool progressChanged, bool completionChanged);
    static void ShowTaskNotification(Quest* quest, bool plain, int32_t wiggleCount);
    static void ShowNotification();
    static void ShowPauseNotification(bool pauseIcon);
    // Opens an intro (only with the movie up); the callback is called when
    // the player closes it.
    static void ShowIntro(const char* title, const char* text, const char* head, IntroClosedCallback onClosed);
    static void HideIntro();
    static bool IsIntroOpen();
    // The panel is made but its movie is not up yet (the start of a run): an
    // intro asked for now would not show.
    static bool IsMovieLoading();
    // Fewer than two "questintro" flow events current or queued.
    static bool HasFewQuestIntros();

    // Flow event starts and finished tests.
    static void StartQuestIntroEvent(const char* title, const char* body, const char* giver);
    static bool IsQuestIntroFinished() { return !IsIntroOpen(); }
    static void StartTermEvent();
    static void StartQuestPopupEvent() { ShowQuests(); }
    // The "questFreeToSkip" situation: the list opens once.
    static void OnQuestFreeToSkip();

    // The movie's callbacks, for the registration and tests.
    static platform::flashui::Value GetTermData(platform::flashui::Movie* movie);
    static void CollectTask(int32_t slot);
    static bool BuyHelp(int32_t slot);
    static void QuestMenuOpening();
    static void IntroClosed(bool flag);
    static void MenuClosed();
    static void NotificationHidden();

    // Hears every game-facing call as "SubScreenQuests::Name(args)" before
    // it runs (the callers' tests and diagnostics; null: none).
    // optional: the callers' tests watch the calls; the program has no watcher
    static void SetCallObserver(void (*observer)(const char* call));
    // The notification state back to its start (a new game, tests).
    static void ResetNotificationState();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:
};
