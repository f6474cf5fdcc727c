#pragma once

// Routine_Fighting: the base of the three routines in which the character
// strikes an object with martial-arts moves (dummy, punch bag, any dynamic
// object). It owns one fight: the tuning table, the choice of the next
// move, the approach and the lunge, the attack request to the network, the
// hit test on contacts, the impulse given to the struck object, the strike
// and miss bookkeeping and the end of the fight. The subclasses choose and
// hold the target and answer the hooks.
//
// Main thread: Update from the director, OnContact from the physics contact
// callback after the step of the same frame.

#include "FightingWorld.h"
#include "Routine.h"
#include "RoutineWorlds.h"

#include "QMP/Vector3.h"

#include <cstdint>

struct TavJSONValue;

class Routine_Fighting : public Routine {
public:
    enum Parameter : int32_t {
        kShuffleSlide = 0,
        kAttackSlide,
        kFramePrediction,
        kAttackPower,
        kJumpHeight,
        kRehitFraction,
        kNumParameters
    };
    struct ParameterRecord {
        float minLevel = 0.0f;
        float maxLevel = 0.0f;
        float minValue = 0.0f;
        float maxValue = 0.0f;
    };
    static constexpr int32_t kRecencySlots = 100;
    static constexpr const char* kFightingDataPath = "Media/AI/Routines/FightingData.json";
    static const char* const kParameterNames[kNumParameters];

    // Game events.
    static constexpr int32_t kEventAttackEnded = 49;
    static constexpr int32_t kEventStruck = 80;

    // Reads the tuning file; a file that cannot be read or parsed changes
    // nothing (one message). Answers 1 when it was read.
    static int32_t LoadFightingData(const char* path = kFightingDataPath);
    // The parameters of a parsed document; a missing key keeps its value.
    static void ReadFightingData(const TavJSONValue* root);
    static void ResetFightingData();
    static const ParameterRecord& GetParameter(int32_t index);
    static void SetParameter(int32_t index, const ParameterRecord& record);
    // MinValue + (MaxValue - MinValue) * f, f the level's place in the level
    // range limited to [0, 1] (1 over an empty range).
    static float FightParameterValue(int32_t index, float level);

    // How often each move was used lately.
    static float GetMoveRecency(int32_t move);
    static void ResetMoveRecency();
    // An attack with the move began: every other move's recency falls by 0.1
    // (not below 0), the move's rises by 1. A move outside the table is left
    // out (one message).
    static void NoteAttackStarted(int32_t move);
    // The recency part of a move's score.
    static float RecencyPenalty(int32_t move);
    // The striking part's impulse: v / |v|^2 moved 20 % towards the contact
    // normal (which points into the struck object), normalised, times |v|^2
    // limited to [5, 10] and the power; zero for a joint at rest, and zero
    // when that direction points out of the object: a part drawing back while
    // it still touches would pull the object towards the striker, and a
    // contact only pushes.
    static QMP::Vector3 StrikeImpulse(const QMP::Vector3& velocity, const QMP::Vector3& normal, float power);
    // The tracker (0..4) and the rig part name of a striking joint type.
    static int32_t TrackerOfJoint(int32_t joint, bool mirrored);
    static const char* RigPartOfJoint(int32_t joint, bool mirrored);

    // The world the fighting routines act in (null: the routines find no
    // target and end).
    // The world it acts in, from its maker's record (null: nothing to act on).
    FightingWorld* GetWorld() const { return m_worlds.fighting; }

    Routine_Fighting(AIDirector& director, const RoutineWorlds& worlds);

    DynamicObject* GetTargetObject() const override { return m_target; }
    bool OnContact(const void* characterShape, const void* otherShape, const QMP::Vector3& normal,
                   const QMP::Vector3& position);
    // A contact of a shape of the character's body with a hittable shape,
    // as the physics step reports it (the normal turned towards the
    // hittable side): while the director runs a fighting routine, that
    // routine's OnContact. 1 when the routine struck this frame (the
    // contact then pushes nothing: the strike's own impulse does), else 0.
    static int32_t OnPhysicsContact(AIDirector& director, const void* characterShape, const void* otherShape,
                                    const QMP::Vector3& normal, const QMP::Vector3& position);
    int32_t ChooseMove(float dt);
    void StartAttack(int32_t move, const QMP::Vector3& aim, const QMP::Vector3& slide, float jumpBlend);

    // What a plan of the next attack found (for the frame and for tests).
    struct Plan {
        bool start = false;
        QMP::Vector3 aim;       // P, after the scatter
        QMP::Vector3 slide;     // the lunge, when it starts
        QMP::Vector3 facing;    // the approach's facing F
        QMP::Vector3 hitAxis;   // q, pointing to the character's side
        QMP::Vector3 surface;   // S
        float jumpBlend = 0.0f;
        float depth = 0.0f;
        float forward = 0.0f;   // fwd
        float lateral = 0.0f;   // lat
        bool heightOk = false;
        bool facingOk = false;
    };
    // Plans an attack with the move against the target; `scatter` is the
    // uniform number of the skill scatter.
    Plan PlanAttack(int32_t move, float dt, bool canRehit, bool noMiss, float scatter);
    // One planning frame as the fight runs it: the move choice (into
    // *move), then the plan of an attack with that move, reading the target
    // and the character's root once for both.
    Plan PlanFrame(float dt, bool canRehit, bool noMiss, float scatter, int32_t* move);

    int32_t GetFightState() const { return m_state; }
    float GetLevel() const { return m_level; }
    void SetLevel(float level) { m_level = level; }
    bool IsMirrored() const { return m_mirrored; }
    void SetMirrored(bool mirrored) { m_mirrored = mirrored; }
    bool IsAttacking() const { return m_attacking; }
    int32_t GetAttackResult() const { return m_attackResult; }
    int32_t GetCurrentMove() const { return m_currentMove; }
    float GetTauntTimer() const { return m_tauntTimer; }
    float GetAttackTimeLeft() const { return m_attackTimeLeft; }
    const QMP::Vector3& GetAttackSlide() const { return m_attackSlide; }
    bool HasStrikeTrail() const { return m_strikeTrail != nullptr; }

    // The routine's training kind (2 dummy and hit object, 0 punch bag).
    virtual int32_t GetTrainingKind() const = 0;

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

    virtual void UpdateTargets(float dt) = 0;
    virtual void ClearTarget() = 0;
    virtual void PostRoutineEvent(int32_t id) = 0;
    virtual void PostRoutineEventName(int32_t id, const char* name) = 0;

    void SetTargetObject(DynamicObject* target) { m_target = target; }
    // A new target: its motion estimate starts afresh.
    void ResetTargetHitState();
    // Posts the event with one string while the director runs this kind.
    void PostKindEvent(int32_t id, const char* name);

private:
    const RoutineWorlds& m_worlds;

    // What a planning frame reads of the world and of the routine: the
    // target's shape and motion, the character's root and its horizontal
    // forward, the move table and the routine's kind.
    struct FrameView {
        FightTargetShape shape;
        QMP::Vector3 root;
        QMP::Vector3 forward;
        const FightMove* moves = nullptr;
        int32_t moveCount = 0;
        int32_t kind = 0;
    };
    // With a world and a target.
    void ReadFrame(FrameView* view) const;
    int32_t ChooseMove(const FrameView& view, float dt);
    Plan PlanAttack(const FrameView& view, int32_t move, float dt, bool canRehit, bool noMiss, float scatter);

    void SetUp();
    void SetRecoveryReturn(int32_t variation);
    void Fight(float dt);
    void WalkToZone(float dt);
    void StepTowards(const Plan& plan, int32_t move, float dt);
    void RegisterStrike();
    void CheckMiss();
    void UpdateTrail();
    void StopTrail();
    bool IsTargetUsable() const;

    int32_t m_state = -1;
    float m_shuffleTimer = 0.0f;
    float m_tauntTimer = 0.0f;
    float m_level = 0.15f;
    bool m_hitThisFrame = false;
    bool m_mirrored = false;
    bool m_attacking = false;
    int32_t m_currentMove = 0;
    QMP::Vector3 m_attackTarget;
    QMP::Vector3 m_attackSlide;
    float m_attackTimeLeft = 0.0f;
    float m_attackDuration = 0.0f;
    float m_slideDuration = 0.0f;
    bool m_strikeRegistered = false;
    // The striking part was on the target before the strike frame: a target
    // pressed against the guard is driven off by the swing itself, and is
    // struck though nothing of it is left under the fist at the hit.
    bool m_strikingPartTouched = false;
    int32_t m_attackResult = -1;
    int32_t m_moveCount = 0;
    int32_t m_chosenMove = 0;
    int32_t m_recencyMove = 0;
    DynamicObject* m_target = nullptr;
    void* m_strikeTrail = nullptr;
    int32_t m_trailColour = 1;
};
