/*
 * Feeds the quest movie with the active term and its tasks, and turns the movie's clicks into
 * requests to the installed quest line. Nearly all state sits in the file-level variables below,
 * because the class functions are static; the constructor installs the line and OnMovieLoaded the
 * movie. Data is described afresh by the line for each request, so the panel holds quest pointers
 * only to compare or announce them. Traffic from the movie enters through the On... callbacks,
 * which read the arguments and mostly forward to a static function of the class.
 * UpdateNotification, called per frame, decides when the notification strip appears, while
 * StartTermEvent turns a finished term into queued flow events.
 */
#include "SubScreenQuests.h"

#include "GameEvents.h"
#include "IconForFlash.h"
#include "ScreenPopup.h"

#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include "TavScaleform.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace {

using screenkit::Value;
using TermFacts = SubScreenQuests::TermFacts;
using QuestFacts = SubScreenQuests::QuestFacts;
using Flow = SubScreenQuests::Flow;

// Borrowed, never deleted here. The helpers below test it, so without a line they answer null or
// false or do nothing.
SubScreenQuests::QuestLine* g_line = nullptr;
void (*g_observer)(const char* call) = nullptr;

// Class-wide state: the movie, the engine movie of the last load, the
// notification and intro state.
SubScreenMovieObject g_movie;
// Needed besides g_movie because new script objects are created through its kit movie. Set on
// load, cleared by OnHide and the destructor.
TavScaleformMovie* g_engineMovie = nullptr;
// The quest the strip is up to date with. A different pointer in UpdateNotification is what counts
// as a new quest.
const Quest* g_notified = nullptr;
// A completion that arrived while notifications were blocked. There is room for one, so a later
// completion replaces it.
Quest* g_pending = nullptr;
// Says that a completion waits. The pointer can't say it alone, since the quest passed in may be
// null.
bool g_pendingFlag = false;
// Seconds left before a new quest may be announced. It runs down only in frames where such a quest
// is waiting.
float g_hold = 0.0f;
// Together with the progress below, gives the movie the value its bar starts from when the same
// quest is shown again.
const Quest* g_lastShown = nullptr;
int32_t g_lastShownProgress = 0;
// Set by ShowIntro. HideIntro doesn't clear it; IntroClosed, OnHide and ResetNotificationState do.
bool g_introOpen = false;
SubScreenQuests::IntroClosedCallback g_introClosed = nullptr;

void Observe(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Observe(const char* format, ...)
{
    // Without an observer nothing is formatted, though the callers' arguments have been evaluated
    // by then.
    if (!g_observer)
        return;
    // Longer text is cut by vsnprintf to 511 characters plus the terminator.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    g_observer(text);
}

// Turns null into an empty string, so that callers can dereference the result to test for empty
// text.
const char* Safe(const char* text)
{
    return text ? text : "";
}

QuestTerm* ActiveTerm()
{
    return g_line ? g_line->ActiveTerm() : nullptr;
}

// On a null term or a missing line, out keeps the values the caller gave it, usually the struct's
// defaults.
bool Describe(const QuestTerm* term, TermFacts* out)
{
    return term && g_line && g_line->DescribeTerm(term, out);
}

bool Describe(const Quest* quest, QuestFacts* out)
{
    return quest && g_line && g_line->DescribeQuest(quest, out);
}

// Maps a slot number from the movie to a quest of the active term. With slotCount 3, slots 0 to 2
// are looked up; 3, or the -1 of SlotArgument, gives null.
Quest* SlotQuest(int32_t slot)
{
    QuestTerm* term = ActiveTerm();
    TermFacts facts;
    if (!Describe(term, &facts) || slot < 0 || slot >= facts.slotCount || !g_line)
        return nullptr;
    return g_line->TermSlot(term, slot);
}

bool NewTermFlag()
{
    return g_line && g_line->NewTermFlag();
}

void ResetReminder()
{
    if (g_line)
        g_line->ResetReminderClock();
}

// Takes a member pointer, so that simple requests need no null test at each call. It fits only
// non-const QuestLine methods without arguments or result.
void Call(void (SubScreenQuests::QuestLine::*request)())
{
    if (g_line)
        (g_line->*request)();
}

void QueueFlow(Flow kind, const char* a = "", const char* b = "", const char* c = "")
{
    if (g_line)
        g_line->QueueFlow(kind, a, b, c);
}

void BroadcastText(int32_t id, const char* text)
{
    GameEventString value(text);
    GameEvents::Broadcast1(id, &value);
}

// The list's progress pair: a quest whose total would be 0 shows at least
// one step.
void TaskProgress(const QuestFacts& q, int32_t* outProgress, int32_t* outTotal)
{
    // With progressSum 8 and progress 0.4, an integer quest shows 3 of 8 (3.2 cut down). With a
    // display only, 0.456 shows 45 of 100. With neither it is 0 of 1, or 1 of 1 once done.
    const bool done = q.completeOrResolved;
    float total = 1.0f;
    float progress = done ? 1.0f : 0.0f;
    if (q.progressInIntegers) {
        total = q.progressSum;
        progress = done ? std::trunc(total) : std::trunc(q.progress * total);
    } else if (q.hasProgressDisplay) {
        total = 100.0f;
        progress = done ? 100.0f : std::trunc(q.progress * 100.0f);
    }
    // An integer quest whose sum is 0 has progress 0 here, so it becomes 0 of 1.
    if (std::fabs(total) < std::numeric_limits<float>::epsilon())
        total = std::max(progress, 1.0f);
    *outProgress = static_cast<int32_t>(progress);
    *outTotal = static_cast<int32_t>(total);
}

// The notification's pair: out of 100 when the quest shows no progress, and
// a 0 total stays 0.
void NoticeProgress(const QuestFacts& q, int32_t* outProgress, int32_t* outTotal)
{
    // Differs from TaskProgress in the plain case: 0 of 100, or 100 of 100 once done, instead of 0
    // or 1 of 1.
    const bool done = q.completeOrResolved;
    float total = 100.0f;
    float progress = done ? 100.0f : 0.0f;
    if (q.progressInIntegers) {
        total = q.progressSum;
        progress = done ? std::trunc(total) : std::trunc(q.progress * total);
    } else if (q.hasProgressDisplay) {
        progress = done ? 100.0f : std::trunc(q.progress * 100.0f);
    }
    *outProgress = static_cast<int32_t>(progress);
    *outTotal = static_cast<int32_t>(total);
}

// A completed quest stays active until it is resolved, which is the span in which its reward waits
// to be collected.
bool TaskActive(const QuestFacts& q)
{
    return (q.active || q.completeOrResolved) && !q.resolved;
}

Value TaskObject(platform::flashui::Movie* movie, const QuestFacts& q)
{
    Value task = screenkit::NewObject(movie);
    int32_t progress = 0;
    int32_t total = 0;
    TaskProgress(q, &progress, &total);
    const bool active = TaskActive(q);
    task.SetMember("tTitle", Value(Safe(q.title)));
    task.SetMember("tDesc", Value(Safe(q.description)));
    task.SetMember("tProgress", Value(progress));
    task.SetMember("tTotal", Value(total));
    task.SetMember("tRewardCoins", Value(q.rewardCoins));
    task.SetMember("tRewardGems", Value(q.rewardGems));
    task.SetMember("tRewardXP", Value(q.rewardXp));
    task.SetMember("tActive", Value(active));
    task.SetMember("tCompleted", Value(q.resolved));
    task.SetMember("tHelp", Value(Safe(q.helpText)));
    // Shows 0 only for an active task whose free-skip time has passed; otherwise the full price.
    // BuyHelp doesn't rely on this figure but describes the quest again.
    task.SetMember("tHelpCost", Value(active && q.skipFree ? 0 : q.skipGems));
    task.SetMember("tHelpLocked", Value(false));
    return task;
}

// Reads the first argument as a slot, with -1 for a missing or non-numeric one. SlotQuest refuses
// -1, so callers need no check of their own.
int32_t SlotArgument(const Value* args, uint32_t count)
{
    if (!args || count == 0 || !args[0].IsNumeric())
        return -1;
    const double n = args[0].GetNumber();
    // Written as a negated range so that NaN fails too. Converting a double outside int32_t's
    // range would be undefined behaviour, so the test must precede the cast, which cuts 2.9 to 2.
    if (!(n > -2147483648.0 && n < 2147483648.0))
        return -1;
    return static_cast<int32_t>(n);
}

void OnGetTutorialData(SubScreenQuests&, TavScaleformMovie* movie, Value* outResult, platform::flashui::Movie*,
                       const Value&, const Value*, uint32_t)
{
    SubScreen::AnswerTutorialDataFull(g_line, movie, outResult, g_line && g_line->Hidden());
}

void OnGetTermData(SubScreenQuests&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* kitMovie,
                   const Value&, const Value*, uint32_t)
{
    Value data = SubScreenQuests::GetTermData(kitMovie);
    // Without an active term the data is undefined and the movie's result is left untouched.
    if (outResult && !data.IsUndefined())
        *outResult = data;
}

void OnCollectTask(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                   const Value* args, uint32_t count)
{
    SubScreenQuests::CollectTask(SlotArgument(args, count));
}

// Bound to the movie calls that need no action from the game, so that those names still exist on
// the code object.
void OnNothing(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
               uint32_t)
{
}

void OnBuyHelp(SubScreenQuests&, TavScaleformMovie*, Value* outResult, platform::flashui::Movie*, const Value&,
               const Value* args, uint32_t count)
{
    const bool bought = SubScreenQuests::BuyHelp(SlotArgument(args, count));
    if (outResult)
        *outResult = Value(bought);
}

void OnQuestMenuOpening(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                        const Value*, uint32_t)
{
    SubScreenQuests::QuestMenuOpening();
}

void OnIntroOpened(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                   uint32_t)
{
    Call(&SubScreenQuests::QuestLine::CloseCollectPanel);
    // The event carries the term's name, so without an active term nothing is posted.
    TermFacts term;
    if (Describe(ActiveTerm(), &term))
        BroadcastText(SubScreenQuests::kIntroOpened, term.name);
}

void OnIntroClosed(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                   const Value* args, uint32_t count)
{
    // Only a real boolean true counts as true. A missing argument or another type becomes false,
    // and then IntroClosed posts its event.
    SubScreenQuests::IntroClosed(args && count > 0 && args[0].IsBool() && args[0].GetBool());
}

void OnMenuClosed(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                  uint32_t)
{
    SubScreenQuests::MenuClosed();
}

void OnNotificationHidden(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                          const Value*, uint32_t)
{
    SubScreenQuests::NotificationHidden();
}

void OnTermComplete(SubScreenQuests&, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
                    uint32_t)
{
    // Only pushes the flow event. The work on the finished term is done in StartTermEvent, when
    // that event starts.
    if (g_line)
        g_line->PushFlow(Flow::Term);
}

// Gives an undefined Value when no engine movie is loaded; callers test IsUndefined before setting
// members.
Value NewObject()
{
    return g_engineMovie ? screenkit::NewObject(g_engineMovie->GetKitMovie()) : Value();
}

} // namespace

SubScreenQuests::SubScreenQuests(QuestLine* line) : SubScreen("Media/UI/Canvas/quest/quests.swf")
{
    // Replaces whatever line an earlier panel used. The quest pointers are cleared with it, since
    // they belonged to that line's quests.
    g_line = line;
    g_notified = nullptr;
    g_pending = nullptr;
    g_pendingFlag = false;
}

SubScreenQuests::~SubScreenQuests()
{
    // Clearing the line makes later calls of the static functions find no term and no quest, so
    // they can't reach a line that may be destroyed after the panel.
    g_line = nullptr;
    g_movie.Release();
    g_engineMovie = nullptr;
}

void SubScreenQuests::SetCallObserver(void (*observer)(const char* call))
{
    g_observer = observer;
}

// Leaves the line, the movie and the observer in place. A stored intro callback is dropped without
// being called.
void SubScreenQuests::ResetNotificationState()
{
    g_notified = nullptr;
    g_pending = nullptr;
    g_pendingFlag = false;
    g_hold = 0.0f;
    g_lastShown = nullptr;
    g_lastShownProgress = 0;
    g_introOpen = false;
    g_introClosed = nullptr;
}

void SubScreenQuests::UpdateTasks(bool forced)
{
    Observe("SubScreenQuests::UpdateTasks(%d)", forced ? 1 : 0);
    const Value args[] = {Value(forced)};
    g_movie.Invoke("UpdateTasks", args);
}

void SubScreenQuests::ShowMe()
{
    Observe("SubScreenQuests::ShowMe");
    g_movie.Invoke("ShowMe");
}

void SubScreenQuests::HideMe()
{
    Observe("SubScreenQuests::HideMe");
    g_movie.Invoke("HideMe");
}

void SubScreenQuests::ShowQuests()
{
    Observe("SubScreenQuests::ShowQuests");
    g_movie.Invoke("ShowQuests");
}

// Tries the cases in a fixed order, at most one notice per call: blocked, waiting completion,
// fresh completion, new quest, progress of the known quest.
void SubScreenQuests::UpdateNotification(float dt, Quest* quest, bool progressChanged, bool completionChanged)
{
    if (g_line && g_line->NotificationsBlocked()) {
        // The latest completion waits for the first free frame.
        if (completionChanged) {
            g_pendingFlag = true;
            g_pending = quest;
        }
        g_movie.Invoke("ClearNotification");
        g_hold = 0.0f;
        // The current quest is marked as already announced, so the end of the block doesn't bring
        // up a notice for it.
        g_notified = g_line ? g_line->CurrentQuest() : nullptr;
        return;
    }
    // While training progress exists the notice isn't plain, and ShowTaskNotification then adds
    // the wiggle count.
    const bool plain = !(g_line && g_line->TrainingProgressExists());
    // Tested before the null check on quest, so a stored completion is still shown when no quest
    // is active any more.
    if (g_pendingFlag) {
        ShowTaskNotification(g_pending, plain, 0);
        g_notified = g_pending;
        g_pendingFlag = false;
        g_hold = kCompletionHold;
        g_pending = nullptr;
        return;
    }
    if (!quest)
        return;
    if (completionChanged) {
        ShowTaskNotification(quest, plain, 0);
        // g_notified is left alone here, so a different quest in later frames enters the branch
        // below and waits out this hold.
        g_hold = kCompletionHold;
        return;
    }
    if (quest != g_notified) {
        // While the term is new, the general strip stands in for the task's own and no hold
        // applies. QuestMenuOpening ends this state by clearing the flag.
        if (NewTermFlag()) {
            ShowNotification();
            g_notified = quest;
            g_hold = 0.0f;
        } else if (g_hold > 0.0f) {
            // After a completion with dt 0.5, twenty frames bring the hold from 10 to 0, and the
            // twenty-first announces the quest.
            g_hold -= dt;
        } else {
            TermFacts term;
            if (Describe(ActiveTerm(), &term) && term.showNewQuestNotifications)
                ShowTaskNotification(quest, plain, 0);
            // Set even when the term keeps new quests silent; otherwise the quest would count as
            // new in each following frame.
            g_notified = quest;
            g_hold = 0.0f;
        }
        return;
    }
    // Reached only for the quest already announced. It needs hasProgressDisplay;
    // progressInIntegers alone doesn't bring up the strip.
    QuestFacts facts;
    if (progressChanged && !(g_line && g_line->MinigameForbidsProgress()) &&
        Describe(quest, &facts) && facts.hasProgressDisplay)
        ShowTaskNotification(quest, plain, 0);
}

void SubScreenQuests::ShowTaskNotification(Quest* quest, bool plain, int32_t wiggleCount)
{
    QuestFacts q;
    Observe("SubScreenQuests::ShowTaskNotification(%s,%d,%d)", Describe(quest, &q) ? Safe(q.id) : "",
            plain ? 1 : 0, wiggleCount);
    Value data;
    // The quest is described again because the call above serves the log text only. If any
    // condition fails, data stays undefined and no strip is shown.
    if (g_movie.IsSet() && quest && Describe(quest, &q))
        data = NewObject();
    if (!data.IsUndefined()) {
        const bool isNew = quest != g_lastShown;
        g_lastShown = quest;
        int32_t progress = 0;
        int32_t total = 0;
        NoticeProgress(q, &progress, &total);
        // If 3 was shown last and progress is now 5, the movie gets 3 as previous and 5 as
        // current. For another quest previous is 0, so that its bar doesn't start from a foreign
        // value.
        const int32_t previous = isNew ? 0 : g_lastShownProgress;
        g_lastShownProgress = progress;
        if (!plain)
            data.SetMember("tWiggleCount", Value(wiggleCount));
        data.SetMember("tFullNotification", Value(true));
        data.SetMember("tTitle", Value(Safe(q.title)));
        data.SetMember("tDesc", Value("TXT_COMPLETED"));
        data.SetMember("tProgress", Value(progress));
        data.SetMember("tPrevProgress", Value(previous));
        data.SetMember("tTotal", Value(total));
        data.SetMember("tNew", Value(isNew));
        const Value args[] = {data};
        g_movie.Invoke("ShowNotification", args);
    }
    // Runs even when nothing could be shown, so the reminder clock restarts on each request for a
    // notice.
    ResetReminder();
}

// Sends the short form, without title or progress. The last-shown quest is kept, so its next
// notice still has its previous value.
void SubScreenQuests::ShowNotification()
{
    Observe("SubScreenQuests::ShowNotification");
    Value data = g_movie.IsSet() ? NewObject() : Value();
    if (!data.IsUndefined()) {
        data.SetMember("tFullNotification", Value(false));
        const Value args[] = {data};
        g_movie.Invoke("ShowNotification", args);
    }
    ResetReminder();
}

void SubScreenQuests::ShowPauseNotification(bool pauseIcon)
{
    Observe("SubScreenQuests::ShowPauseNotification(%d)", pauseIcon ? 1 : 0);
    Value data = g_movie.IsSet() ? NewObject() : Value();
    if (!data.IsUndefined()) {
        data.SetMember("tFullNotification", Value(false));
        data.SetMember("tIconPause", Value(pauseIcon));
        const Value args[] = {data};
        g_movie.Invoke("ShowNotification", args);
    }
    ResetReminder();
}

void SubScreenQuests::ShowIntro(const char* title, const char* text, const char* head, IntroClosedCallback onClosed)
{
    Observe("SubScreenQuests::ShowIntro(%s,%s,%s)", Safe(title), Safe(text), Safe(head));
    // Leaves before the callback is stored, so an intro that can't open neither keeps a callback
    // nor counts as open.
    if (!g_engineMovie || !g_movie.IsSet())
        return;
    Value data = NewObject();
    if (data.IsUndefined())
        return;
    // One callback is kept at a time; a further intro replaces it, with null as well.
    g_introClosed = onClosed;
    data.SetMember("fTitle", Value(Safe(title)));
    data.SetMember("fText", Value(Safe(text)));
    data.SetMember("fHead", Value(Safe(head)));
    const Value args[] = {data};
    g_movie.Invoke("ShowIntro", args);
    g_introOpen = true;
}

void SubScreenQuests::HideIntro()
{
    Observe("SubScreenQuests::HideIntro");
    if (!g_movie.IsSet())
        return;
    // Dropped before the movie is told to hide, so that an IntroClosed sent in answer finds no
    // callback to run.
    g_introClosed = nullptr;
    g_movie.Invoke("HideIntro");
}

bool SubScreenQuests::IsIntroOpen()
{
    return g_introOpen;
}

bool SubScreenQuests::IsMovieLoading()
{
    // False when no panel is found at all, so the answer separates "not up yet" from "not there".
    return UICanvas::FindScreen<SubScreenQuests>() && (!g_engineMovie || !g_movie.IsSet());
}

bool SubScreenQuests::HasFewQuestIntros()
{
    return !g_line || g_line->CountFlowEvents("questintro") < 2;
}

void SubScreenQuests::StartQuestIntroEvent(const char* title, const char* body, const char* giver)
{
    // No callback is passed: the end of such an intro is seen through IsQuestIntroFinished, which
    // reads the open state.
    ShowIntro(title, body, giver, nullptr);
}

void SubScreenQuests::StartTermEvent()
{
    // Kept for the comparison after AdvanceToNextTerm: if the active term is still this one, there
    // was no next term.
    QuestTerm* finished = ActiveTerm();
    TermFacts t;
    if (!Describe(finished, &t))
        return;
    // In both pause cases the term is neither finished nor replaced here. A pause already running
    // is only shown, not started again.
    const float runningPause = g_line ? g_line->PauseTime() : 0.0f;
    if (runningPause > 0.0f) {
        QueueFlow(Flow::QuestPause);
    } else if (t.pauseTime > 0.0f) {
        Call(&SubScreenQuests::QuestLine::StartTermPause);
        QueueFlow(Flow::QuestPause);
    } else {
        // Finishing comes first because it acts on the current term, which the next call changes.
        // The story below still uses t, the finished term's facts, so the line must keep those
        // texts valid through both calls.
        Call(&SubScreenQuests::QuestLine::FinishCurrentTerm);
        Call(&SubScreenQuests::QuestLine::AdvanceToNextTerm);
        // The first match wins: a story movie hides popups and picture, and the push prompt or the
        // autostart comes only when the term has no story at all.
        const bool anyPopup = *Safe(t.popupText[0]) || *Safe(t.popupText[1]) || *Safe(t.popupText[2]);
        if (*Safe(t.storyMovie)) {
            // The term's movie only switches the story on: it is always the
            // story's introduction.
            QueueFlow(Flow::Cutscene, "storyintro");
        } else if (anyPopup || *Safe(t.storyPicture)) {
            // Queues one popup, skipping an empty text; a popup without a character is spoken by
            // "mentor".
            auto intro = [&](int32_t i) {
                if (!*Safe(t.popupText[i]))
                    return;
                const char* giver = *Safe(t.popupCharacter[i]) ? t.popupCharacter[i] : "mentor";
                QueueFlow(Flow::QuestIntro, "", t.popupText[i], giver);
            };
            // The picture belongs after the first popup. Texts A, empty and C with picture P queue
            // A, P, C.
            intro(0);
            if (*Safe(t.storyPicture))
                QueueFlow(Flow::Picture, t.storyPicture);
            intro(1);
            intro(2);
        } else if (ActiveTerm() != finished) {
            // The list opens by itself only if the permission prompt didn't show, so that the two
            // don't appear together.
            const int32_t asked = g_line ? g_line->RequestPushPermission(Safe(t.name)) : 0;
            if (asked == 0 && t.autostartNextTerm)
                ShowQuests();
        } else {
            // The last term: what comes next is not open yet.
            QueueFlow(Flow::Picture, "picturecave");
        }
    }
    // This and the post offer below follow every branch, the pauses included.
    if (g_line)
        g_line->SetListViewed(false);
    if (*Safe(t.socialPostType)) {
        Observe("SubScreenQuests::OfferSocialPost(%s,%s)", t.socialPostType, Safe(t.title));
        if (g_line)
            g_line->OfferSocialPost(t.socialPostType, Safe(t.title));
    }
}

void SubScreenQuests::OnQuestFreeToSkip()
{
    if (g_line)
        g_line->PushFlow(Flow::QuestPopup);
}

Value SubScreenQuests::GetTermData(platform::flashui::Movie* movie)
{
    // Asking for data can itself start the first term. That term is flagged as new before the flag
    // is read below.
    if (g_line && g_line->EnsureActiveTerm())
        g_line->SetNewTermFlag(true);
    QuestTerm* term = ActiveTerm();
    TermFacts t;
    if (!Describe(term, &t))
        return Value();
    Value data = screenkit::NewObject(movie);
    if (data.IsUndefined())
        return data;
    // Read once, so that the value sent to the movie and the choice at the end agree.
    const bool isNew = NewTermFlag();
    data.SetMember("termTitle", Value(Safe(t.title)));
    data.SetMember("termDesc", Value(Safe(t.description)));
    data.SetMember("isNew", Value(isNew));
    const char* icons[2] = {"", ""};
    for (int32_t i = 0; i < 2; ++i) {
        // A missing reward or an unknown icon leaves the empty string in place, so both members
        // are set in any case.
        const TavStringT* icon = t.rewardIconKeys[i] ? IconForFlash::GetIcon(t.rewardIconKeys[i]) : nullptr;
        if (icon)
            icons[i] = icon->CStr();
    }
    data.SetMember("reward_icon1", Value(icons[0]));
    data.SetMember("reward_icon2", Value(icons[1]));
    data.SetMember("termGiver", Value(*Safe(t.character) ? t.character : "mentor"));
    Value tasks = screenkit::NewArray(movie);
    for (int32_t slot = 0; slot < t.slotCount; ++slot) {
        Quest* quest = g_line ? g_line->TermSlot(term, slot) : nullptr;
        QuestFacts q;
        // Slots whose quest can't be described add no entry to the array.
        if (Describe(quest, &q))
            tasks.PushBack(TaskObject(movie, q));
    }
    data.SetMember("termTasks", tasks);
    // A term that isn't new counts as seen once its data is fetched. For a new one these same
    // three steps wait for IntroClosed, after the character has spoken.
    if (!isNew) {
        Call(&SubScreenQuests::QuestLine::RefreshBreadcrumbs);
        if (g_line)
            g_line->SetListViewed(true);
        Call(&SubScreenQuests::QuestLine::FocusOnQuestObjects);
    }
    return data;
}

void SubScreenQuests::CollectTask(int32_t slot)
{
    Quest* quest = SlotQuest(slot);
    QuestFacts q;
    // Described before ResolveQuest, so the facts show the quest as it was when the movie asked.
    const bool known = Describe(quest, &q);
    // Paying is the quest line's: it pays a waiting quest once and refuses
    // any other request.
    if (quest && g_line)
        g_line->ResolveQuest(quest);
    // Posted whether or not anything was paid; a slot without a quest sends "undefined" as its id.
    BroadcastText(kTaskCollected, known ? Safe(q.id) : "undefined");
}

bool SubScreenQuests::BuyHelp(int32_t slot)
{
    Quest* quest = SlotQuest(slot);
    QuestFacts q;
    // Help finishes an active task; a finished, collected or unstarted one
    // has nothing to help with and is never charged.
    if (!Describe(quest, &q) || !q.active || q.completeOrResolved)
        return false;
    // A free skip or a price of 0 goes past the balance, the charge and the sound. At a price of
    // 100, 40 gems bring the popup and false with nothing spent, while exactly 100 are enough.
    if (!q.skipFree && q.skipGems != 0) {
        const int32_t gems = g_line ? g_line->Gems() : 0;
        if (gems < q.skipGems) {
            ScreenPopup::ShowNoGemsPopup(true);
            return false;
        }
        if (g_line) {
            g_line->SpendGems(q.skipGems);
            g_line->PlayAudio("QMPURCHASE");
        }
    }
    // Posted before CompleteBySkip, so listeners hear of the purchase while the quest isn't yet
    // completed by it.
    BroadcastText(kQuestHelpBought, Safe(q.id));
    if (g_line)
        g_line->CompleteBySkip(quest);
    return true;
}

void SubScreenQuests::QuestMenuOpening()
{
    // Goes out before the flag is cleared, so a listener can still see that the term was new.
    GameEvents::Broadcast(kQuestMenuOpening, nullptr, 0);
    if (g_line)
        g_line->SetNewTermFlag(false);
    Call(&SubScreenQuests::QuestLine::CloseCollectPanel);
    Call(&SubScreenQuests::QuestLine::UpdateInventoryTutorialData);
}

void SubScreenQuests::IntroClosed(bool flag)
{
    TermFacts term;
    // The flag holds back only the event; the rest of the closing runs either way.
    if (!flag && Describe(ActiveTerm(), &term))
        BroadcastText(kIntroClosed, term.name);
    // Cleared before the callback, so that the callback sees the intro as closed and may open
    // another one, whose open state then remains.
    g_introOpen = false;
    if (g_introClosed)
        g_introClosed();
    Call(&SubScreenQuests::QuestLine::RefreshBreadcrumbs);
    if (g_line)
        g_line->SetListViewed(true);
    Call(&SubScreenQuests::QuestLine::FocusOnQuestObjects);
}

void SubScreenQuests::MenuClosed()
{
    g_movie.Invoke("ClearNotification");
    g_hold = 0.0f;
    // As in the blocked case above, the current quest counts as announced, so closing the menu
    // doesn't bring up a notice for it.
    g_notified = g_line ? g_line->CurrentQuest() : nullptr;
}

void SubScreenQuests::NotificationHidden()
{
    // Once the strip is gone there is nothing left to protect, so a waiting new quest may be
    // announced in the next frame.
    g_hold = 0.0f;
    ResetReminder();
}

void SubScreenQuests::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_engineMovie = event.movie;
    g_movie.Set(TakeClip(event));
    // Names and callbacks are paired by position: "BuyHelp" at index 4 goes with OnBuyHelp at
    // index 4. A new entry must go into both arrays at the same place.
    static const char* const kNames[] = {"GetTutorialData", "GetTermData",  "CollectTask",       "QuestHelpClicked",
                                         "BuyHelp",         "QuestMenuOpening", "TermRewardCollect", "IntroOpened",
                                         "IntroClosed",     "MenuClosed",   "NotificationHidden", "TermComplete"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGetTutorialData>,
                                                             screenkit::Bound<OnGetTermData>,
                                                             screenkit::Bound<OnCollectTask>,
                                                             screenkit::Bound<OnNothing>,
                                                             screenkit::Bound<OnBuyHelp>,
                                                             screenkit::Bound<OnQuestMenuOpening>,
                                                             screenkit::Bound<OnNothing>,
                                                             screenkit::Bound<OnIntroOpened>,
                                                             screenkit::Bound<OnIntroClosed>,
                                                             screenkit::Bound<OnMenuClosed>,
                                                             screenkit::Bound<OnNotificationHidden>,
                                                             screenkit::Bound<OnTermComplete>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
    // Every load registers once more; the situation's flow event is unique.
    if (g_line)
        g_line->RegisterSituation("questFreeToSkip");
}

void SubScreenQuests::OnShow()
{
    // The cast drops fractions, so a remaining pause of 0.9 shows no strip while 1.5 does.
    if (g_line && static_cast<int32_t>(g_line->PauseTime()) > 0)
        ShowPauseNotification(true);
}

void SubScreenQuests::OnHide()
{
    g_engineMovie = nullptr;
    g_movie.Release();
    // The movie can no longer report the close, so it is recorded here; otherwise
    // IsQuestIntroFinished would stay false. Neither the callback nor the closing event runs.
    g_introOpen = false;
}
