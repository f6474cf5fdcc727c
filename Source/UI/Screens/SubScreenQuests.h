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
// quests as opaque pointers and describes them on request. Null entries
// answer "nothing" (no term, no quest, no gems, nothing blocked).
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

    struct QuestLine {
        QuestTerm* (*activeTerm)() = nullptr;
        // Makes the first term active when none is; true when it did.
        bool (*ensureActiveTerm)() = nullptr;
        bool (*describeTerm)(const QuestTerm* term, TermFacts* out) = nullptr;
        Quest* (*termSlot)(const QuestTerm* term, int32_t slot) = nullptr;
        bool (*describeQuest)(const Quest* quest, QuestFacts* out) = nullptr;
        // Pays a waiting quest once and moves it to the resolved list.
        bool (*resolveQuest)(Quest* quest) = nullptr;
        void (*completeBySkip)(Quest* quest) = nullptr;
        // The first active quest neither complete nor resolved.
        Quest* (*currentQuest)() = nullptr;
        bool (*newTermFlag)() = nullptr;
        void (*setNewTermFlag)(bool on) = nullptr;
        void (*setListViewed)(bool viewed) = nullptr;
        void (*focusOnQuestObjects)() = nullptr;
        void (*refreshBreadcrumbs)() = nullptr;
        float (*pauseTime)() = nullptr;
        void (*startTermPause)() = nullptr;
        void (*finishCurrentTerm)() = nullptr;
        void (*advanceToNextTerm)() = nullptr;
        void (*resetReminderClock)() = nullptr;
        // Placement, the belt screen or the customisation view is open.
        bool (*notificationsBlocked)() = nullptr;
        bool (*trainingProgressExists)() = nullptr;
        // A running deflect minigame, or a trampoline one with its hint
        // pending.
        bool (*minigameForbidsProgress)() = nullptr;
        void (*queueFlow)(Flow kind, const char* a, const char* b, const char* c) = nullptr;
        void (*pushFlow)(Flow kind) = nullptr;
        int32_t (*countFlowEvents)(const char* name) = nullptr;
        int32_t (*gems)() = nullptr;
        void (*spendGems)(int32_t amount) = nullptr;
        void (*playAudio)(const char* event) = nullptr;
        void (*closeCollectPanel)() = nullptr;
        void (*updateInventoryTutorialData)() = nullptr;
        // The push-permission prompt after the term the configuration names;
        // 1 when it showed.
        int32_t (*requestPushPermission)(const char* termName) = nullptr;
        // A finished term's post is only offered; the player confirms it.
        void (*offerSocialPost)(const char* postType, const char* termTitle) = nullptr;
        // Registers the notification situation of that name, whose callback
        // is OnQuestFreeToSkip.
        void (*registerSituation)(const char* name) = nullptr;
        // Whether the tutorial hides the panel.
        bool (*hidden)() = nullptr;
    };
    static void SetQuestLine(const QuestLine& line);

    using IntroClosedCallback = void (*)();

    static SubScreenQuests* Create();
    static void Destroy();
    static SubScreenQuests* GetInstance() { return s_instance; }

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
    static void SetCallObserver(void (*observer)(const char* call));
    // The notification state back to its start (a new game, tests).
    static void ResetNotificationState();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:
    SubScreenQuests();
    static SubScreenQuests* s_instance;
};
