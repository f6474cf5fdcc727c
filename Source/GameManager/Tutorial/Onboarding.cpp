/*
 * Walks a new player through named states by calling one handler per state with a signal: entered,
 * updated, left or held back. Update drives it: a walk to the start position holds the states,
 * UpdateStateMachine carries out a pending change and runs the current handler, then the pop-up
 * timers count down. Handlers apply their step data on entry and request a successor through
 * ChangeState. OnGameEvent sets flags and shortens lists that handlers poll. Step data, world,
 * clock and the pop-up's closed flag are file-level, so Onboarding objects share them.
 * LoadMetadata must precede Start, which reads the step data to restore the HUD.
 */
#include "Tutorial/Onboarding.h"
#include "RoutineKind.h"

#include "Tutorial/TutorialManager.h"

#include "Quests/QuestManager.h"

#include "CameraManager.h"
#include "FtueMetrics.h"
#include "GameEvents.h"
#include "GameMetadata.h"
#include "GameStates.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "SubScreenQuests.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kFtueSection = 19;
constexpr int32_t kEventItemBought = 35;
constexpr int32_t kEventQuestMenuOpening = 69;
constexpr int32_t kEventQuestIntroOpened = 75;
constexpr int32_t kEventQuestCompleted = 89;
constexpr int32_t kEventQuestSkipped = 90;
constexpr int32_t kEventTermFinished = 95;
constexpr int32_t kEventRoutine = 107;
constexpr int32_t kEventRoutineFailed = 108;

Onboarding::Clock g_clock = nullptr;
OnboardingWorld* g_world = nullptr;
std::unique_ptr<TavDictionary> g_steps;
// File-level because the close callback handed to SubScreenQuests takes no argument and so cannot
// reach an Onboarding object.
bool g_mentorIntroClosed = false;
// Shared by the unit: the "Boxing" request went out; the quest menu was
// logged in this visit of "TumboStartExecutingQuests".
bool g_boxingLatch = false;
bool g_menuLogged = false;

// Microseconds. The state machine subtracts the entry time from a later reading, so both have to
// come from the same clock; swapping clocks while a state runs distorts its elapsed time.
int64_t Now()
{
    if (g_clock)
        return g_clock();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// True also guarantees that g_world is not null, and callers use g_world directly on the strength
// of it.
bool HasCharacter()
{
    return g_world && g_world->HasCharacter();
}

// As with HasCharacter, true implies an installed world, so a handler may call g_world after it
// without a further check.
bool CharacterFlag(const char* flag)
{
    return HasCharacter() && g_world->HasCharacterFlag(flag);
}

// Without a character the answer is -1, the same value the world gives for no routine.
int32_t RunningRoutineKind()
{
    return HasCharacter() ? g_world->GetRoutineKind() : -1;
}

float NumberOf(const TavDictionaryEntry* e)
{
    if (e->type == kTavDictionaryInt)
        return static_cast<float>(e->intValue);
    if (e->type == kTavDictionaryFloat)
        return e->floatValue;
    return 0.0f;
}

// Checked before NumberOf, so that a member of the wrong type leaves the earlier value in place
// instead of overwriting it with 0.
bool IsNumber(const TavDictionaryEntry* e)
{
    return e->type == kTavDictionaryInt || e->type == kTavDictionaryFloat;
}

// Folds only A to Z, independent of locale, so metadata keys match whatever their case.
bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    // The loop stops at the end of the shorter string, so equality needs both at their terminator:
    // "Camera" against "CAMERA" gives true, "Camera" against "CameraX" compares the terminator
    // with 'X' and gives false.
    return *a == *b;
}

// Removes the first entry equal to text (the last takes its place); whether
// one was there.
bool RemoveSwap(std::vector<TavStringT>& list, const TavStringT& text)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) {
            list[i] = list.back();
            list.pop_back();
            return true;
        }
    }
    return false;
}

// Null when there is no argument or the first is not a string. The pointer refers into the event's
// own value, so it may be used only while the event is being handled.
const TavStringT* FirstString(GameEventValue* const* args, int32_t count)
{
    if (!args || count < 1)
        return nullptr;
    const auto* s = dynamic_cast<const GameEventString*>(args[0]);
    return s ? &s->value : nullptr;
}

void OnMentorIntroClosed()
{
    g_mentorIntroClosed = true;
}

// The state a closing step leads on to: the one its own step data names
// under "NextState", so the content can take a player on into the steps that
// teach the camera, walking and items; none when it names none. Only the
// step's own member counts: the next state that "Waiting" left behind is no
// word of this step's.
const char* OwnNextState(const char* stateName, TavStringT* storage)
{
    const TavDictionaryEntry* step = g_steps ? TavDictionaryUtils::GetObject(g_steps->GetRoot(), stateName) : nullptr;
    if (!step)
        return nullptr;
    // The first member called "NextState" decides: if it is not a string or names no state, the
    // result is null and later members are not looked at. The returned text belongs to *storage,
    // which the caller must keep alive.
    for (auto* m = TavDictionaryEntry::GetEntryByIndex(step, 0); m; m = TavDictionaryEntry::GetNext(m))
        if (EqualsIgnoringAsciiCase(m->name.CStr(), "NextState"))
            return TavDictionaryEntry::GetString(m, storage) && Onboarding::FindState(storage->CStr())
                       ? storage->CStr()
                       : nullptr;
    return nullptr;
}

} // namespace

// The end is marked by a null name, which every loop over the table relies on. The order matters
// to Start, which replays the HUD settings of the rows before the saved step, but it is not the
// order of play: no handler names "Tickling" or "CameraPan" as its successor, and they are reached
// through "NextState", a saved state or, for "CameraPan", AdvanceState.
const Onboarding::StateEntry* OnboardingStates()
{
    static const Onboarding::StateEntry kStates[] = {
        {"CameraInit", &Onboarding::State_CameraInit},
        {"Intro", &Onboarding::State_Intro},
        {"MentorSpeech1", &Onboarding::State_MentorSpeech1},
        {"MentorSpeech2", &Onboarding::State_MentorSpeech2},
        {"TumboBoxing", &Onboarding::State_TumboBoxing},
        {"Waiting", &Onboarding::State_Waiting},
        {"TumboStartExecutingQuests", &Onboarding::State_TumboStartExecutingQuests},
        {"TumboWaitingForAward", &Onboarding::State_TumboWaitingForAward},
        {"WaitingQuestsMenu", &Onboarding::State_WaitingQuestsMenu},
        {"TumboWaitingForAward2", &Onboarding::State_TumboWaitingForAward2},
        {"Tickling", &Onboarding::State_Tickling},
        {"CameraPan", &Onboarding::State_CameraPan},
        {"BucketWalk", &Onboarding::State_BucketWalk},
        {"WalkRecover", &Onboarding::State_WalkRecover},
        {"GiveItem", &Onboarding::State_GiveItem},
        {"UseItem", &Onboarding::State_UseItem},
        {"HighFive", &Onboarding::State_HighFive},
        {"Finished", &Onboarding::State_Finished},
        {nullptr, nullptr},
    };
    return kStates;
}

namespace {

// Turns a handler back into its row, which gives the state's name. Each handler has to appear in
// one row only, since the first match wins.
const Onboarding::StateEntry* FindByHandler(Onboarding::Handler handler)
{
    if (!handler)
        return nullptr;
    for (const Onboarding::StateEntry* e = OnboardingStates(); e->name; ++e)
        if (e->handler == handler)
            return e;
    return nullptr;
}

} // namespace

void Onboarding::SetClock(Clock clock)
{
    g_clock = clock;
}

void Onboarding::SetWorld(OnboardingWorld* world)
{
    g_world = world;
}

bool Onboarding::MentorIntroClosed()
{
    return g_mentorIntroClosed;
}

const Onboarding::StateEntry* Onboarding::FindState(const char* name)
{
    if (!name)
        return nullptr;
    for (const StateEntry* e = OnboardingStates(); e->name; ++e)
        if (std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

// Replaces any earlier copy. Pointers into the dictionary are fetched anew for each use and not
// kept, so reloading leaves none dangling in this class.
void Onboarding::LoadMetadata()
{
    g_steps = std::make_unique<TavDictionary>();
    // A copy: later refreshes of the section do not reach the running steps.
    const TavDictionaryEntry* section = GameMetadata::GetSection(kFtueSection, nullptr);
    if (section && section->type == kTavDictionaryObject) {
        for (auto* e = TavDictionaryEntry::GetEntryByIndex(section, 0); e; e = TavDictionaryEntry::GetNext(e))
            TavDictionaryEntry::AddCopy(g_steps->GetRoot(), e);
    } else {
        TavDebug::Printf("Onboarding: no FTUE step data");
    }
    for (const StateEntry* e = OnboardingStates(); e->name; ++e)
        if (!TavDictionaryUtils::GetObject(g_steps->GetRoot(), e->name))
            TavDebug::Printf("Onboarding: state %s has no step data; its pop-up counts as closed", e->name);
}

// From here on each state entered counts as one without step data, so its pop-up is closed from
// the start.
void Onboarding::UnloadMetadata()
{
    g_steps.reset();
}

Onboarding::Onboarding() : Tutorial(TutorialManager::kOnboardingName) {}

// Empty until the first change has been carried out: Start only makes a request, and m_current is
// set in UpdateStateMachine.
const char* Onboarding::GetCurrentState() const
{
    const StateEntry* e = FindByHandler(m_current);
    return e ? e->name : "";
}

const char* Onboarding::GetPendingState() const
{
    const StateEntry* e = FindByHandler(m_pending);
    return e ? e->name : "";
}

// Records the request, and a later one replaces it together with its delay. The delay does not
// postpone this change; it becomes the least running time of the state being requested. A null
// handler withdraws the pending request and announces nothing.
void Onboarding::ChangeState(Handler handler, float delay)
{
    m_pending = handler;
    m_requestedDelay = delay;
    const StateEntry* e = FindByHandler(handler);
    if (!e)
        return;
    GameEventString name(e->name);
    GameEvents::Broadcast1(kStateRequested, &name);
    // Saves are asked for only in the main game; elsewhere the short circuit leaves the retry flag
    // alone. Any answer but 1 makes Update ask again each frame until it gets 1.
    if (GameStates::GetCurrentState() == GameStates::kMainGame && ProfileSync::RequestSave() != 1)
        m_saveRetry = true;
}

// An unknown or empty name changes nothing, so the current state keeps running and may ask again
// at its next update.
void Onboarding::RequestNamed(const char* name, float delay)
{
    if (const StateEntry* e = FindState(name))
        ChangeState(e->handler, delay);
}

void Onboarding::RequestNextOrFinished(const char* stateName)
{
    // Holds the text that name points to, so it has to outlive the call to RequestNamed.
    TavStringT next("");
    if (const char* name = OwnNextState(stateName, &next))
        RequestNamed(name, kLeadOnSeconds);
    else
        RequestNamed("Finished", 0.0f);
}

namespace {

// A step's HUD button key ("PauseBtnEnabled" and the four like it) applied;
// false for any other member. `now` passes on to the pause button and the
// experience bar (a step shows them at once).
bool ApplyHudButton(const TavDictionaryEntry* m, bool now)
{
    const char* key = m->name.CStr();
    auto is = [&](const char* name) { return EqualsIgnoringAsciiCase(key, name); };
    const bool isBool = m->type == kTavDictionaryBool;
    // The data says "enabled" while the setters take "hidden", hence the inversion. It is used
    // only once isBool has been confirmed.
    const bool hidden = m->boolValue == 0;
    if (is("PauseBtnEnabled")) {
        if (isBool)
            TutorialManager::SetPauseButtonHidden(hidden, now);
    } else if (is("QuestBtnEnabled")) {
        if (isBool)
            TutorialManager::SetQuestButtonHidden(hidden);
    } else if (is("InventoryBtnEnabled")) {
        if (isBool)
            TutorialManager::SetInventoryButtonHidden(hidden);
    } else if (is("XPBarEnabled")) {
        if (isBool)
            TutorialManager::SetXPBarHidden(hidden, now);
    } else if (is("CurrencyBtnEnabled")) {
        if (isBool)
            TutorialManager::SetCurrencyButtonHidden(hidden);
    } else {
        return false;
    }
    return true;
}

} // namespace

void Onboarding::Start(const char* savedState)
{
    const StateEntry* e = FindState(savedState);
    if (!e) {
        // A new player has no saved step: only a named step that is not one
        // is worth a line in the log.
        if (savedState && *savedState)
            TavDebug::Printf("Onboarding: saved state \"%s\" is not a state; starting again at %s", savedState,
                             GetFirstState());
        e = FindState(GetFirstState());
    }
    // Only a request: the step is entered at the next Update that is free to change state. The
    // delay of 0 means that a resumed step has no least running time.
    ChangeState(e->handler, 0.0f);
    m_hasStartPosition = false;
    m_walkingToStart = false;
    m_snap = false;
    m_hasPopup = false;
    // Hidden first, so that the replay below starts from a known state and only steps that enable
    // a button bring it back.
    TutorialManager::SetInventoryButtonHidden(true);
    TutorialManager::SetPauseButtonHidden(true, false);
    TutorialManager::SetXPBarHidden(true, false);
    TutorialManager::SetQuestButtonHidden(true);
    TutorialManager::SetCurrencyButtonHidden(true);
    // A restart resumes at the saved step, whose own data may show none of
    // the HUD: the buttons the walk-through had shown by then (the steps
    // before it, in order) come back, else a returning player meets a step
    // that waits on the Quests button with the button hidden.
    for (const StateEntry* before = OnboardingStates(); before->name && before != e; ++before) {
        const TavDictionaryEntry* step = g_steps ? TavDictionaryUtils::GetObject(g_steps->GetRoot(), before->name) : nullptr;
        for (auto* m = step ? TavDictionaryEntry::GetEntryByIndex(step, 0) : nullptr; m; m = TavDictionaryEntry::GetNext(m))
            ApplyHudButton(m, false);
    }
    m_expectedRoutine = -1;
}

// While a change is pending, the current handler gets kWaiting instead of kUpdate. That is why
// handlers can request a successor in kUpdate without a guard: the request, its event and its save
// happen once, not every frame.
void Onboarding::UpdateStateMachine()
{
    if (m_pending) {
        // The limit is the delay with which the running state was itself requested. Example:
        // CameraPan requested with 5 s asks for BucketWalk in its first update, gets kWaiting
        // until 5 s have passed and is left at the first call after that. With no current state
        // the change goes through at once.
        const bool may = !m_current || static_cast<double>(Now() - m_entryTime) / 1000000.0 > m_delayInForce;
        if (!may) {
            if (m_current)
                (this->*m_current)(kWaiting);
            return;
        }
        if (m_current)
            (this->*m_current)(kExit);
        // Has to be taken over before the new handler runs, because its request would overwrite
        // m_requestedDelay with the delay meant for the state after it.
        m_delayInForce = m_requestedDelay;
        m_current = m_pending;
        // Cleared before kEnter, so that a request made by the new handler is not wiped out.
        m_pending = nullptr;
        if (m_current) {
            m_entryTime = Now();
            (this->*m_current)(kEnter);
        }
    }
    // Also reached in the call that made a change, so a new state gets kEnter and its first
    // kUpdate in the same frame.
    if (m_current)
        (this->*m_current)(kUpdate);
}

void Onboarding::Update(float dt)
{
    // Runs on across state changes; only the states that measure with it, Waiting and
    // TumboStartExecutingQuests, set it back to zero on entry.
    m_timeInStep += dt;
    if (m_saveRetry && ProfileSync::RequestSave() == 1)
        m_saveRetry = false;
    if (g_world && g_world->IsScreenTouched())
        m_idleTime = 0.0f;
    else
        m_idleTime += dt;
    // Holds back both the states and the pop-up timers until the character arrives. The time
    // counters above and the clock behind the change delay go on running.
    if (m_walkingToStart) {
        WalkToStart();
        return;
    }
    UpdateStateMachine();
    // A pop-up asked for before the quests screen was up (a restart at a
    // step with one) shows once it is, its lifespan counted from then.
    if (m_popupWaiting && !SubScreenQuests::IsMovieLoading())
        ShowMentorIntro(m_popupText);
    // The lifespan counts only while the pop-up can be on show, so a reminder delay runs out
    // first. With a reminder of 5 and a lifespan of 3, nothing shows for 5 s, then the pop-up
    // appears and is closed 3 s later. A lifespan of 0 means no time limit.
    if (m_popupLifespan > 0.0f && m_popupReminder <= 0.0f && !m_popupWaiting) {
        m_popupLifespan -= dt;
        if (m_popupLifespan <= 0.0f) {
            m_popupLifespan = 0.0f;
            // Set here as well as in the callback, so that states waiting for the pop-up move on
            // when it times out.
            g_mentorIntroClosed = true;
            SubScreenQuests::HideIntro();
        }
    }
    if (m_popupReminder > 0.0f) {
        m_popupReminder -= dt;
        if (m_popupReminder <= 0.0f) {
            m_popupReminder = 0.0f;
            // Hiding comes before showing: ShowMentorIntro sets the flag back to false, so it
            // stays true only when there is no text to show.
            g_mentorIntroClosed = true;
            SubScreenQuests::HideIntro();
            if (!m_popupText.IsEmpty())
                ShowMentorIntro(m_popupText);
        }
    }
}

// Called every frame while the walk holds the states. The walk is ordered again only when no
// routine targets the position, so a walk under way is not restarted but a lost one is renewed.
// Without a character the hold simply lasts.
void Onboarding::WalkToStart()
{
    if (!HasCharacter())
        return;
    if (g_world->IsNear(m_startPosition))
        m_walkingToStart = false;
    else if (!g_world->IsRoutineTargetAt(m_startPosition))
        g_world->WalkTo(m_startPosition);
}

// Leaves m_duration, m_autoUIDuration and m_nextState alone, so a step that does not name them
// runs with the values of an earlier step.
void Onboarding::ClearStepData()
{
    m_listeningQuests.clear();
    m_listeningPurchases.clear();
    m_startPosition[0] = m_startPosition[1] = m_startPosition[2] = 0.0f;
    m_startPosition[3] = 1.0f;
    m_snap = false;
    m_hasStartPosition = false;
    m_walkingToStart = false;
    m_hasPopup = false;
    m_popupWaiting = false;
    g_mentorIntroClosed = false;
    m_popupText = TavStringT("");
    m_popupLifespan = 0.0f;
    m_popupReminder = 0.0f;
}

// Goes through the members in stored order, ignoring unknown keys and, for typed settings, values
// of the wrong type. Permissions, HUD buttons and the camera mode are not reset first, so what a
// step leaves out stays as earlier steps set it.
void Onboarding::ApplyStepData(const char* stateName)
{
    ClearStepData();
    const TavDictionaryEntry* step = g_steps ? TavDictionaryUtils::GetObject(g_steps->GetRoot(), stateName) : nullptr;
    if (!step) {
        // No pop-up can close a step without data: count it as closed so
        // the sequence never waits on it.
        g_mentorIntroClosed = true;
        return;
    }
    TutorialInteractionPermissions& allow = TutorialManager::Permissions();
    for (auto* m = TavDictionaryEntry::GetEntryByIndex(step, 0); m; m = TavDictionaryEntry::GetNext(m)) {
        const char* key = m->name.CStr();
        auto is = [&](const char* name) { return EqualsIgnoringAsciiCase(key, name); };
        const bool isBool = m->type == kTavDictionaryBool;
        const bool value = m->boolValue != 0;
        if (is("ObjectInteractions")) {
            if (isBool)
                allow.allowObjectTapInteractions = value;
        } else if (is("TumboInteractions")) {
            if (isBool)
                allow.allowTumboTapInteractions = allow.allowTumboHoldInteractions = value;
        } else if (is("SceneInteractions")) {
            if (isBool)
                allow.allowSceneTapInteractions = value;
        } else if (ApplyHudButton(m, true)) {
        } else if (is("Camera")) {
            TavStringT mode("");
            if (TavDictionaryEntry::GetString(m, &mode))
                CameraManager::SetMainState(mode == "static" ? 6 : 0);
        } else if (is("TumboStartPos")) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            // Z in the data is a depth, so the world turns it into a world z at the moment the
            // step is entered. X and Y are taken as they are.
            float facingZ = 0.0f;
            if (!TavDictionaryUtils::GetFloat(m, "X", &x) || !TavDictionaryUtils::GetFloat(m, "Y", &y) ||
                !TavDictionaryUtils::GetFloat(m, "Z", &z)) {
                TavDebug::Printf("Onboarding: %s: TumboStartPos lacks X, Y or Z; no start position", stateName);
            } else if (!g_world || !g_world->GetCameraFacingZ(z, &facingZ)) {
                // The depth is in front of the camera, not a world z: without
                // a walkable point there, nowhere to go.
                TavDebug::Printf("Onboarding: %s: nothing walkable %.2f m in front of the camera; no start position",
                                 stateName, static_cast<double>(z));
            } else {
                m_startPosition[0] = x;
                m_startPosition[1] = y;
                m_startPosition[2] = facingZ;
                m_startPosition[3] = 1.0f;
                m_hasStartPosition = true;
            }
        } else if (is("SnapToStartPos")) {
            m_snap = true;
        } else if (is("PopupText")) {
            if (TavDictionaryEntry::GetString(m, &m_popupText))
                m_hasPopup = true;
        } else if (is("PopupLifespanTime")) {
            if (IsNumber(m))
                m_popupLifespan = NumberOf(m);
        } else if (is("PopupReminderTime")) {
            if (IsNumber(m))
                m_popupReminder = NumberOf(m);
        } else if (is("PopupConfirmBtn")) {
        } else if (is("ListeningQuestsArray") || is("ListeningBuyItemsArray")) {
            const bool quests = is("ListeningQuestsArray");
            for (auto* e = TavDictionaryEntry::GetEntryByIndex(m, 0); e; e = TavDictionaryEntry::GetNext(e)) {
                TavStringT id("");
                if (!TavDictionaryUtils::GetString(e, "id", &id))
                    continue;
                // A quest already done will not report completion again, and waiting for it would
                // hold the step. With three ids listed and one complete, two are waited for; with
                // all complete the list stays empty and the step can move on at once.
                if (quests && QuestManager::IsQuestCompleteOrResolved(QuestManager::FindQuest(id.CStr())))
                    continue;
                (quests ? m_listeningQuests : m_listeningPurchases).push_back(id);
            }
        } else if (is("Duration")) {
            if (IsNumber(m))
                m_duration = NumberOf(m);
        } else if (is("AutoUIDuration")) {
            if (IsNumber(m))
                m_autoUIDuration = NumberOf(m);
        } else if (is("NextState")) {
            TavDictionaryEntry::GetString(m, &m_nextState);
        }
    }
    // Decided after the loop, because the reminder time may be stored after the text. With a
    // reminder set, Update shows the pop-up when that time is up.
    if (m_hasPopup && !m_popupText.IsEmpty() && m_popupReminder <= 0.0f) {
        g_mentorIntroClosed = false;
        ShowMentorIntro(m_popupText);
    }
    // Also after the loop, since the snap flag can follow the position in the data. A walk holds
    // the states from the next Update on; the kUpdate belonging to this entry still runs.
    if (m_hasStartPosition && HasCharacter()) {
        if (!m_snap) {
            g_world->WalkTo(m_startPosition);
            m_walkingToStart = true;
        } else {
            g_world->PlaceCharacter(m_startPosition);
        }
    }
}

// Marks the pop-up as open and shows it, or keeps the text while the quests screen is loading;
// Update then calls again with m_popupText.
void Onboarding::ShowMentorIntro(const TavStringT& text)
{
    g_mentorIntroClosed = false;
    m_popupWaiting = SubScreenQuests::IsMovieLoading();
    if (m_popupWaiting) {
        // Update passes m_popupText itself, which needs no copy onto itself.
        if (&text != &m_popupText)
            m_popupText = text;
        return;
    }
    SubScreenQuests::ShowIntro("", text.CStr(), "mentor", OnMentorIntroClosed);
}

void Onboarding::MoveTumboInFrontOfCamera()
{
    if (HasCharacter())
        g_world->MoveInFrontOfCamera();
}

// Only notes what happened; the handlers act on it at their next update, so no state changes in
// the middle of an event.
void Onboarding::OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count)
{
    switch (id) {
    case kEventItemBought:
        if (const TavStringT* item = FirstString(args, count))
            RemoveSwap(m_listeningPurchases, *item);
        return;
    case kEventQuestMenuOpening:
    case kEventQuestIntroOpened:
        m_questsMenu = true;
        return;
    case kEventQuestCompleted:
    case kEventQuestSkipped:
        if (const TavStringT* quest = FirstString(args, count)) {
            // Announced only for a quest that was on the list, so other quests finished in the
            // meantime cause no event from here.
            if (RemoveSwap(m_listeningQuests, *quest)) {
                GameEventString value(*quest);
                GameEvents::Broadcast1(id == kEventQuestCompleted ? kListeningQuestCompleted : kListeningQuestSkipped,
                                       &value);
            }
        }
        return;
    case kEventTermFinished:
        m_termFinished = true;
        return;
    // The arguments are not looked at. HighFive clears both of its flags on entry, so routine
    // events from earlier steps do not count.
    case kEventRoutine:
        m_highFiveDone = true;
        return;
    case kEventRoutineFailed:
        m_highFiveMissed = true;
        return;
    default:
        return;
    }
}

// Follows its own chain, which differs from the handlers' transitions: CameraInit goes to
// CameraPan rather than Intro, and MentorSpeech1 skips MentorSpeech2. States that are not in the
// "from" column, such as Waiting or Finished, stay where they are. The request still waits for the
// running state's delay.
void Onboarding::AdvanceState()
{
    struct Step {
        const char* from;
        const char* to;
        float delay;
    };
    static constexpr Step kChain[] = {
        {"CameraInit", "CameraPan", 5.0f},       {"Intro", "MentorSpeech1", 0.0f},
        {"MentorSpeech1", "TumboBoxing", 0.0f},  {"TumboBoxing", "TumboStartExecutingQuests", 0.0f},
        {"TumboStartExecutingQuests", "TumboWaitingForAward", 0.0f}, {"TumboWaitingForAward", "Finished", 0.0f},
        {"CameraPan", "BucketWalk", 5.0f},       {"BucketWalk", "GiveItem", 5.0f},
        {"GiveItem", "UseItem", 5.0f},           {"UseItem", "HighFive", 5.0f},
        {"HighFive", "Finished", 5.0f},
    };
    const char* current = GetCurrentState();
    for (const Step& step : kChain)
        if (std::strcmp(step.from, current) == 0) {
            RequestNamed(step.to, step.delay);
            return;
        }
}

// The states. Each applies its own step data on entry.

void Onboarding::State_CameraInit(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("CameraInit");
    if (signal != kUpdate || !HasCharacter())
        return;
    // The entrance is forced anew at each update until the flag shows up, and only then does the
    // step end.
    if (CharacterFlag("ENTRANCE"))
        RequestNamed("Intro", 0.0f);
    else
        g_world->ForceEntrance();
}

void Onboarding::State_Intro(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("Intro");
    if (signal == kUpdate && g_mentorIntroClosed)
        RequestNamed("MentorSpeech1", 0.0f);
}

void Onboarding::State_MentorSpeech1(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("MentorSpeech1");
    if (signal == kUpdate && g_mentorIntroClosed)
        RequestNamed("MentorSpeech2", 0.0f);
}

void Onboarding::State_MentorSpeech2(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("MentorSpeech2");
    if (signal == kUpdate && g_mentorIntroClosed)
        RequestNamed("TumboBoxing", 0.0f);
}

void Onboarding::State_TumboBoxing(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("TumboBoxing");
        // The latch is reset only for a character in its entrance, the one case where the "Boxing"
        // request is to go out again. Otherwise the step just waits for "IDLE_IDLE".
        if (CharacterFlag("ENTRANCE")) {
            g_world->PlaceAtEntry();
            g_boxingLatch = false;
        }
        return;
    }
    if (signal != kUpdate || !HasCharacter())
        return;
    // The latch keeps the request to one, although the entrance flag may stay set for many frames.
    // Returning here leaves the idle check to a later update.
    if (!g_boxingLatch && CharacterFlag("ENTRANCE")) {
        g_boxingLatch = true;
        g_world->SendRequest("Boxing");
        return;
    }
    if (CharacterFlag("IDLE_IDLE"))
        RequestNamed("Waiting", 0.0f);
}

// Ends after m_duration seconds, or earlier once the screen has gone untouched for more than 10 s;
// any touch restarts the idle count. With a duration of 30, a player who never touches the screen
// leaves after about 10 s.
void Onboarding::State_Waiting(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("Waiting");
        m_timeInStep = 0.0f;
        m_idleTime = 0.0f;
        return;
    }
    if (signal != kUpdate)
        return;
    MoveTumboInFrontOfCamera();
    if (m_timeInStep > m_duration || m_idleTime > kIdleSeconds)
        RequestNamed(m_nextState.CStr(), 0.0f);
}

// Nudges the player towards the quests in stages, first a notification and then the quests screen
// itself. Independently of these, the step ends as soon as the list of awaited quests is empty.
void Onboarding::State_TumboStartExecutingQuests(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("TumboStartExecutingQuests");
        m_timeInStep = 0.0f;
        m_questsMenu = false;
        m_notificationShown = false;
        g_menuLogged = false;
        return;
    }
    if (signal != kUpdate)
        return;
    if (m_questsMenu) {
        if (!g_menuLogged) {
            if (UserProfile* profile = GetProfileSource().Current())
                profile->ftueMetrics->LogQuestMenuOpened();
            // Set even without a profile, so the opening is considered once per visit to this
            // state.
            g_menuLogged = true;
        }
    } else if (!m_notificationShown) {
        if (m_timeInStep > m_duration) {
            SubScreenQuests::ShowNotification();
            m_notificationShown = true;
        }
    } else if (m_timeInStep > m_autoUIDuration) {
        SubScreenQuests::ShowQuests();
        m_questsMenu = true;
    } else if (HasCharacter() && g_world->IsCharacterTouched()) {
        // Touching the character puts the count back to the moment of the notification. In the
        // example above a touch at 25 s returns it to 10, so the screen opens 20 s after the last
        // touch.
        m_timeInStep = m_duration;
    }
    MoveTumboInFrontOfCamera();
    if (m_listeningQuests.empty())
        RequestNamed("TumboWaitingForAward", 0.0f);
}

void Onboarding::State_TumboWaitingForAward(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("TumboWaitingForAward");
        m_questsMenu = false;
        return;
    }
    // Entry does not clear this flag, so a term that finished before the step began still counts.
    // It is used up here, so TumboWaitingForAward2 needs an event of its own.
    if (signal == kUpdate && m_termFinished) {
        m_termFinished = false;
        RequestNamed("WaitingQuestsMenu", 0.0f);
    }
}

void Onboarding::State_WaitingQuestsMenu(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("WaitingQuestsMenu");
        // Only a menu opened after entry counts; one opened during an earlier step is forgotten.
        m_questsMenu = false;
        return;
    }
    if (signal == kUpdate && m_questsMenu) {
        m_questsMenu = false;
        RequestNamed("TumboWaitingForAward2", 0.0f);
    }
}

void Onboarding::State_TumboWaitingForAward2(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("TumboWaitingForAward2");
        m_questsMenu = false;
        return;
    }
    if (signal != kUpdate)
        return;
    MoveTumboInFrontOfCamera();
    if (m_termFinished) {
        m_termFinished = false;
        // This step and Tickling can branch through their own data; without a valid "NextState"
        // they end the walk-through.
        RequestNextOrFinished("TumboWaitingForAward2");
    }
}

void Onboarding::State_Tickling(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("Tickling");
    if (signal == kUpdate && HasCharacter() && RunningRoutineKind() == RoutineKind::kIdle)
        RequestNextOrFinished("Tickling");
}

void Onboarding::State_CameraPan(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("CameraPan");
    // Requested at the first update; how long this step lasts depends on the delay it was itself
    // requested with. The 5 s given here are for BucketWalk, and the following steps pass time on
    // in the same way.
    if (signal == kUpdate)
        RequestNamed("BucketWalk", 5.0f);
}

void Onboarding::State_BucketWalk(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("BucketWalk");
        if (HasCharacter())
            g_world->PlaceCoconuts();
    }
    if (signal == kUpdate)
        RequestNamed("WalkRecover", 5.0f);
}

void Onboarding::State_WalkRecover(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("WalkRecover");
    if (signal == kUpdate)
        RequestNamed("GiveItem", 5.0f);
}

void Onboarding::State_GiveItem(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("GiveItem");
    if (signal == kUpdate)
        RequestNamed("UseItem", 5.0f);
}

void Onboarding::State_UseItem(int32_t signal)
{
    if (signal == kEnter)
        ApplyStepData("UseItem");
    if (signal == kUpdate)
        RequestNamed("HighFive", 5.0f);
}

void Onboarding::State_HighFive(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("HighFive");
        m_highFiveDone = false;
        m_highFiveMissed = false;
        if (HasCharacter()) {
            g_world->RequestHighFive();
            // Marks the high five as asked for but not yet seen running, so the idle routine still
            // in progress is not taken for its end.
            m_expectedRoutine = RoutineKind::kHighFive;
        }
        return;
    }
    if (signal != kUpdate || !HasCharacter())
        return;
    const int32_t k = RunningRoutineKind();
    // Seeing the routine run clears the marker. Traced: kind 6 with the marker at 19 waits, kind
    // 19 clears it and waits, and kind 6 again now means the routine is over.
    if (k == m_expectedRoutine)
        m_expectedRoutine = -1;
    // A high five given ends the step, whether or not the routine has let
    // go of its pose yet.
    if (m_highFiveDone) {
        RequestNamed("Finished", 5.0f);
        return;
    }
    if (k == RoutineKind::kHighFive || m_expectedRoutine == RoutineKind::kHighFive || k == -1)
        return;
    // Recovery is passed over without a decision; the outcome is judged once another routine runs.
    if (k == RoutineKind::kRecovery) {
    } else if (m_highFiveMissed) {
        // The hand was up and the player let it go: ask again.
        RequestNamed("HighFive", 5.0f);
    } else {
        // The routine ended without ever holding a hand up (the character
        // cannot do the high five): asking again would ask for ever, and the
        // walk-through would never end.
        TavDebug::Printf("Onboarding: the high five ended without a raised hand; the walk-through finishes");
        RequestNamed("Finished", 5.0f);
    }
}

void Onboarding::State_Finished(int32_t signal)
{
    if (signal == kEnter) {
        ApplyStepData("Finished");
        // Comes after the step data, so the final HUD and permissions are in place when the
        // tutorial is reported complete. This state requests no successor.
        TutorialManager::CompleteTutorial();
    }
}
