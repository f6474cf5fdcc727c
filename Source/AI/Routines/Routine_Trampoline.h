#pragma once

// Routine_Trampoline: the character bounces on a trampoline. It walks to the
// trampoline's side and climbs on, or takes over when the character lands on
// one through the air or is found standing on one while idle; then it drives
// the bouncing: the height ramps up in thirds of the trampoline's bounce
// height, moves are chosen at full height, the character drifts from bounce
// to bounce and turns towards the camera, and the routine notices when the
// character leaves the trampoline. It runs the trampoline minigame while it
// is active and tells it of bounces and peaks.
//
// States: 0 walking to the side, 1 standing on it at activation, 2 climbing
// on, 3 bouncing, 4 getting off, 5 done, 6 arrived through the air, 7
// falling onto the bed, 8 left the trampoline or lost it.

#include "Routine.h"
#include "RoutineSteps.h"
#include "RoutineWorlds.h"
#include "TrampolineRoutineView.h"
#include "TrampolineWorld.h"

#include <cstdint>

class Routine_Trampoline final : public Routine, public TrampolineRoutineView {
public:
    enum State : int32_t {
        kApproach = 0,
        kClimbFromMiddle,
        kClimbOn,
        kBouncing,
        kGettingOff,
        kDone,
        kArrivedThroughAir,
        kFallingOntoBed,
        kLeft
    };
    static constexpr int32_t kNumMoveSwitches = 6;
    static constexpr const char* kMoveSwitches[kNumMoveSwitches] = {
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TrampolineMoves|Switch1",
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TrampolineMoves|Switch2",
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TrampolineMoves|Switch3",
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TrampolineMoves1|Switch1",
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TrampolineMoves1|Switch2",
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TrampolineMoves1|Switch3",
    };
    static constexpr const char* kBounceNode =
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline";
    static constexpr const char* kJumpIdleBlend =
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline|TramolineNormal|BlendN1";
    static constexpr const char* kExitClip =
        "AnimationStates|Routines|Trampoline|TrampolineNoGravity|TrampolineAnimation|Trampoline_To_StandingIdle|"
        "_02532_TrampolineIdleToStandingIdleLeft";
    // Game events.
    static constexpr int32_t kEventBouncingBegan = 10;
    static constexpr int32_t kEventLeftTrampoline = 13;
    static constexpr int32_t kEventEndedOnTrampoline = 14;
    static constexpr int32_t kEventSpecialMove = 19;
    static constexpr int32_t kEventMovePerformed = 49;
    // Minigame messages.
    static constexpr const char* kMessageBounce = "GAME_EVENT_ROUTINE_BOUNCE";
    static constexpr const char* kMessageQualityJumpBegin = "GAME_EVENT_ROUTINE_QUALITY_JUMP_BEGIN";
    static constexpr const char* kMessagePeak = "GAME_EVENT_ROUTINE_JUMP_PEAK_ACHIEVED";
    static constexpr float kNoLanding = 3.4028235e38f;
    static constexpr float kHeightStep = 0.3334f;
    static constexpr float kMaxMove = 0.03f;
    static constexpr float kUprightY = 0.98480773f;
    // How long after a landing predicted at most 0.5 s ahead the network may
    // still leave the fall unanswered: the body is down by then, and a
    // landing the network never takes would hold it lying in the routine.
    static constexpr float kLandingPatience = 1.0f;

    Routine_Trampoline(AIDirector& director, const RoutineWorlds& worlds, DynamicObject* trampoline = nullptr);
    ~Routine_Trampoline() override;

    // The routine's world, read from the record as it goes: null until the
    // program (or a test) fills it, and the routine then does nothing.
    TrampolineWorld* GetWorld() const { return m_worlds.trampoline; }

    int32_t GetKind() const override { return RoutineKind::kTrampoline; }
    void OnObjectRemoved(DynamicObject* object) override;
    DynamicObject* GetTargetObject() const override { return m_trampoline; }
    bool IsFlagged() const override { return true; }
    void Prepare(const RoutineRequest& request) override { SetTrampoline(request.object); }
    bool WantsToRun() const override;
    int32_t GetState() const override { return m_state; }
    void OnCharacterSupportUpdate() override { UpdateTrampolineCollision(); }

    void SetTrampoline(DynamicObject* trampoline);
    DynamicObject* GetTrampoline() const override { return m_trampoline; }
    bool CanStart() const;
    // Every frame from the Recovery routine while the character falls.
    void UpdateLandingPrediction();
    // Ballistic prediction of the character's landing on the trampoline's
    // bed: the time to it, false when it misses or the trampoline tilts.
    bool WillLandOnTrampoline(const DynamicObject* trampoline, float* outTime) const;
    // Whether the torso is upright enough for a landing `timeToLanding`
    // seconds ahead: the nearer the bed, the straighter it must be.
    bool UprightForLanding(float timeToLanding) const;
    // Another loose object lies on the trampoline's bed or over it (its
    // interest is reset); what lies on the ground under the bed does not count.
    bool IsTrampolineOccupied(const DynamicObject* trampoline) const;
    // Every frame from the character's support update, and on activation.
    void UpdateTrampolineCollision();
    // The current move's position: the first active move switch's input's
    // sync-event position; false when no switch is active.
    bool GetCurrentMovePosition(float* position) const;

    // The minigame's flags, read when the next move is chosen: a general
    // move, an item move (an interval of moves is complete) and the last
    // move of the training (an item or mastery move, then the character
    // leaves the trampoline).
    void SetGeneralMoveFlag(bool on) override { m_generalMoveRequested = on; }
    void SetIntervalFlag(bool on) override { m_itemMoveRequested = on; }
    void SetTrainingCompleteFlag(bool on) override { m_masteryMoveRequested = on; }
    void RequestItemMove() { m_itemMoveRequested = true; }
    void RequestMasteryMove() { m_masteryMoveRequested = true; }
    bool IsGeneralMoveRequested() const { return m_generalMoveRequested; }
    bool IsItemMoveRequested() const { return m_itemMoveRequested; }
    bool IsMasteryMoveRequested() const { return m_masteryMoveRequested; }

    int32_t GetBounceCount() const override { return m_bounceCount; }
    float GetJumpHeight() const { return m_jumpHeight; }
    float GetMaxJumpHeight() const { return m_maxJumpHeight; }
    float GetLandingTime() const { return m_landingTime; }
    bool IsOverTrampoline() const { return m_overTrampoline; }
    bool IsTrampolineMoved() const { return m_trampolineMoved; }
    float GetDriftX() const { return m_driftX; }
    float GetDriftZ() const { return m_driftZ; }
    bool IsDriftCarried() const { return m_driftCarried; }
    float GetYawRate() const { return m_yawRate; }
    bool HasGetOn() const { return m_hasGetOn; }
    const QMP::Vector3& GetApproachTarget() const { return m_approachTarget; }
    const QMP::Vector3& GetApproachFacing() const { return m_approachFacing; }
    // Tests: the state as the routine would have it at that point.
    void SetStateForTest(int32_t state) { m_state = state; }
    void SetJumpHeightForTest(float height) { m_jumpHeight = height; }
    void SetMovedForTest(bool moved) { m_trampolineMoved = moved; }
    void SetBounceCountForTest(int32_t count) { m_bounceCount = count; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void BackgroundUpdate(float dt) override;
    void OnStopRequested() override;

private:
    // The network's flag in that set; false without a world.
    bool Has(TrampolineWorld::FlagSet set, uint32_t flag) const;
    void ChangeTrampoline(DynamicObject* trampoline);
    void ApproachStep(float dt);
    float ClimbOnStep(float dt);
    float ClimbFromMiddleStep(float dt);
    float StartBouncing();
    float BouncingStep(float dt);
    void GettingOffStep(float dt);
    float LandingStep(float dt);
    void BounceCycle(float progress);
    void OnBounce();
    void OnPeak();
    void BedPush();
    void GetOutOfTheFrame();
    void UpdateTrails();
    void StopTrails();
    void StartTrails(int32_t colour);
    void Notify(const char* message);
    void PostName(int32_t id);

    const RoutineWorlds& m_worlds;
    DynamicObject* m_trampoline = nullptr;
    uint32_t m_interest = 0;
    int32_t m_state = kApproach;
    QMP::Vector3 m_approachTarget{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_approachFacing{0.0f, 0.0f, 1.0f, 0.0f};
    QMP::Vector3 m_lastTrampolinePosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_bounceCount = 0;
    int32_t m_bounceLimit = 2147483647;
    float m_jumpHeight = 0.0f;
    float m_maxJumpHeight = 0.0f;
    bool m_trampolineMoved = false;
    bool m_peakPassed = false;
    bool m_bouncePassed = false;
    float m_driftX = 0.0f;
    float m_driftZ = 0.0f;
    // The drift was set while the player touched the trampoline: it takes
    // the body back towards the middle with the root.
    bool m_driftCarried = false;
    float m_yawRate = 0.0f;
    TrampolineGetOn m_getOn;
    bool m_hasGetOn = false;
    // The walk ended short of the get-on mark and a direct move onto it was
    // asked.
    bool m_directTried = false;
    bool m_overTrampoline = false;
    bool m_standingOnTrampoline = false;
    float m_landingTime = kNoLanding;
    // Seconds since the character arrived through the air (state 6).
    float m_arrivalTime = 0.0f;
    void* m_trails[4] = {};
    bool m_trailTimerRunning = false;
    bool m_itemMoveRequested = false;
    bool m_masteryMoveRequested = false;
    bool m_generalMoveRequested = false;
    // How long the network has been asked for the climb or the exit.
    RoutineSteps::StartWait m_startWait;
    // The walks to the bed's middle that ended off it.
    RoutineSteps::ShortWalks m_shortWalks;
    // The trampoline whose middle the character could not reach: standing
    // on it still, the idle does not send it back to the same walks.
    const DynamicObject* m_middleGivenUp = nullptr;
};
