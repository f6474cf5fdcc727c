#pragma once

// The first-run walk-through, the game's one tutorial ("OnBoarding1"): a
// state machine over 18 named steps. What a step shows and allows comes from
// the FTUE metadata section (one object of step data per state, applied when
// the state is entered); what each state waits for and where it goes next is
// fixed here. A requested change waits until the current state has run for
// the delay it was requested with.
//
// What the steps need of the character, the camera and the touches comes
// through OnboardingWorld, which the game installs; without one there is no
// character (the states that need one wait, walks and placements are
// skipped) and nobody touches.
//
// Game events posted: 139 (a state was requested; its name), 140 (a quest the
// step waits for was completed; its id), 141 (such a quest was skipped).
// Main thread, apart from LoadMetadata and Start (the Initialise Game worker
// while the main thread only draws).

#include "Tutorial/Tutorial.h"

#include "TavString.h"

#include <cstdint>
#include <vector>

// What the steps ask of the character, the camera and the touches. The game
// implements it once over its real Tumbo, director, camera and touch
// manager; without one installed there is no character and nobody touches.
// Positions are world space (x, y, z, w = 1), metres.
class OnboardingWorld {
public:
    virtual ~OnboardingWorld() = default;
    // The player character exists.
    virtual bool HasCharacter() const = 0;
    // One of the character's animation-state flags ("ENTRANCE", "IDLE",
    // "IDLE_IDLE") is set in its network's flags; false without a character
    // or for a name that is no flag.
    virtual bool HasCharacterFlag(const char* flag) const = 0;
    // The director's current routine kind: 0 Recovery, 6 Idle, 19 HighFive,
    // -1 none.
    virtual int32_t GetRoutineKind() const = 0;
    // Forces the character's "AnimationStates" machine into its entrance
    // state.
    virtual void ForceEntrance() = 0;
    // Sends a network request with its status set.
    virtual void SendRequest(const char* request) = 0;
    // Places the character at the camera's entry point (the camera's
    // position less the director's entry offset in x and z, the offset's y).
    virtual void PlaceAtEntry() = 0;
    // Places the character at once, upright, and resets it there.
    virtual void PlaceCharacter(const float position[4]) = 0;
    // Asks the director to walk the character there, facing +z.
    virtual void WalkTo(const float position[4]) = 0;
    // Within 0.4 m of the position in the horizontal plane.
    virtual bool IsNear(const float position[4]) const = 0;
    // A routine of the director already targets the position.
    virtual bool IsRoutineTargetAt(const float position[4]) const = 0;
    // The z of the walkable point in front of the main camera at a depth
    // (metres); false when none is found.
    virtual bool GetCameraFacingZ(float depth, float* outZ) const = 0;
    // Walks an idle, standing character back into the camera's on-boarding
    // depth when it stands farther away.
    virtual void MoveInFrontOfCamera() = 0;
    virtual void RequestHighFive() = 0;
    // Three coconuts dropped around the character's feet.
    virtual void PlaceCoconuts() = 0;
    // A finger is on the screen.
    virtual bool IsScreenTouched() const = 0;
    // A finger holds or touches the character.
    virtual bool IsCharacterTouched() const = 0;
};

class Onboarding : public Tutorial {
public:
    using Handler = void (Onboarding::*)(int32_t signal);
    enum Signal : int32_t { kEnter = 0, kUpdate = 1, kExit = 2, kWaiting = 3 };
    struct StateEntry {
        const char* name;
        Handler handler;
    };
    static constexpr int32_t kStateRequested = 139;
    static constexpr int32_t kListeningQuestCompleted = 140;
    static constexpr int32_t kListeningQuestSkipped = 141;
    static constexpr float kIdleSeconds = 10.0f;
    // The least time a step that a closing step leads on to runs, as long as
    // each of the camera, walk and item steps lasts: time to read its words.
    static constexpr float kLeadOnSeconds = 5.0f;

    // Microseconds on a clock that only moves forward.
    using Clock = int64_t (*)();
    static void SetClock(Clock clock); // null: the steady clock
    // Borrowed until replaced; null: none.
    static void SetWorld(OnboardingWorld* world);

    // Takes a copy of the FTUE section (19); states without step data are
    // logged.
    static void LoadMetadata();
    static void UnloadMetadata();
    // The 18 states in table order; null for an unknown name.
    static const StateEntry* FindState(const char* name);
    static bool MentorIntroClosed();

    Onboarding();
    ~Onboarding() override = default;

    void Update(float dt) override;
    // An unknown state name restarts at the first state.
    void Start(const char* savedState) override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    const char* GetCurrentState() const override;
    const char* GetPendingState() const override;
    const char* GetFirstState() const override { return "CameraInit"; }
    void AdvanceState() override;

    void ChangeState(Handler handler, float delay);
    void ApplyStepData(const char* stateName);
    void ShowMentorIntro(const TavStringT& text);

    // Read by the tests and the overlay.
    const std::vector<TavStringT>& ListeningQuests() const { return m_listeningQuests; }
    const std::vector<TavStringT>& ListeningPurchases() const { return m_listeningPurchases; }
    float GetTimeInStep() const { return m_timeInStep; }
    float GetDuration() const { return m_duration; }
    bool IsSaveRetryPending() const { return m_saveRetry; }
    bool HasPopup() const { return m_hasPopup; }
    const TavStringT& GetNextState() const { return m_nextState; }

private:
    void ClearStepData();
    void UpdateStateMachine();
    void WalkToStart();
    void RequestNamed(const char* name, float delay);
    // The step data's own "NextState" when it names a state, else
    // "Finished".
    void RequestNextOrFinished(const char* stateName);
    void MoveTumboInFrontOfCamera();

    void State_CameraInit(int32_t signal);
    void State_Intro(int32_t signal);
    void State_MentorSpeech1(int32_t signal);
    void State_MentorSpeech2(int32_t signal);
    void State_TumboBoxing(int32_t signal);
    void State_Waiting(int32_t signal);
    void State_TumboStartExecutingQuests(int32_t signal);
    void State_TumboWaitingForAward(int32_t signal);
    void State_WaitingQuestsMenu(int32_t signal);
    void State_TumboWaitingForAward2(int32_t signal);
    void State_Tickling(int32_t signal);
    void State_CameraPan(int32_t signal);
    void State_BucketWalk(int32_t signal);
    void State_WalkRecover(int32_t signal);
    void State_GiveItem(int32_t signal);
    void State_UseItem(int32_t signal);
    void State_HighFive(int32_t signal);
    void State_Finished(int32_t signal);

    friend const StateEntry* OnboardingStates();

    // The state machine.
    Handler m_pending = nullptr;
    Handler m_current = nullptr;
    float m_requestedDelay = 0.0f;
    float m_delayInForce = 0.0f;
    int64_t m_entryTime = 0; // microseconds

    std::vector<TavStringT> m_listeningQuests;
    std::vector<TavStringT> m_listeningPurchases;
    int32_t m_expectedRoutine = -1;
    bool m_snap = false;
    bool m_hasStartPosition = false;
    bool m_walkingToStart = false;
    float m_startPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasPopup = false;
    // Shown once the quests screen is up.
    bool m_popupWaiting = false;
    TavStringT m_popupText{""};
    float m_popupLifespan = 0.0f;
    float m_popupReminder = 0.0f;
    bool m_highFiveDone = false;
    // The high five's hand was up and nobody tapped it (game event 108).
    bool m_highFiveMissed = false;
    bool m_questsMenu = false;
    bool m_termFinished = false;
    bool m_notificationShown = false;
    float m_autoUIDuration = 0.0f;
    float m_duration = 0.0f;
    TavStringT m_nextState{""};
    float m_timeInStep = 0.0f;
    float m_idleTime = 0.0f;
    bool m_saveRetry = false;
};
