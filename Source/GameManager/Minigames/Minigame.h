#pragma once

// The base of the training minigames. While one runs, every successful move
// of the Tumbo on its training item uses up part of the item's training
// record and earns experience; when the record is used up the item's
// training is complete: its session count rises, training unlocks may open
// and a coin reward is thrown into the world. The base owns this
// bookkeeping, the competency the training routines read, the move-interval
// rules, the session-end events and the shared target zone; the concrete
// minigames supply the item and their begin, end and per-frame behaviour.
// The minigame manager creates one of each and runs at most one at a time.
// Main thread only.

#include "Camera/CameraFrameTarget.h"
#include "IdleHints.h"
#include "MinigameType.h"
#include "TavString.h"

#include <cstdint>

class DynamicObject;
class GameEventValue;
class MinigameZone;
class ObjectUsage;
class PlayerRoutines;
class PlayerSource;
class ProfileSource;

// What a start request hands the minigame: an object of some kind (2: the
// ice rink a skating session runs on).
class MinigameItem {
public:
    MinigameItem(int32_t kind, DynamicObject* object) : m_kind(kind), m_object(object) {}
    virtual ~MinigameItem() = default;
    virtual int32_t GetKind() const { return m_kind; }
    DynamicObject* GetObject() const { return m_object; }

private:
    int32_t m_kind;
    DynamicObject* m_object;
};

class Minigame {
public:
    static constexpr const char* kDefaultItemName = "DefaultTrainingSessionID";

    Minigame();
    virtual ~Minigame();
    Minigame(const Minigame&) = delete;
    Minigame& operator=(const Minigame&) = delete;

    virtual MinigameType GetType() const = 0;
    virtual int32_t GetTrainingType() const = 0;
    virtual void OnObjectRemoved(DynamicObject*) {}
    virtual void SetItem(const MinigameItem*) {}
    virtual DynamicObject* GetItem() const { return nullptr; }
    // The object spec's own name of the item; the default name without one.
    virtual const char* GetItemName() const;
    // The prompt a pending hint shows during the session; none by default.
    virtual void FillPrompt(IdleHints::HintRecord*) {}
    virtual void OnGameEvent(int32_t, GameEventValue* const*, int32_t) {}
    virtual void OnCharacterMessage(int32_t, void*, float) {}
    // True, and the group named, when the minigame's moves belong to an
    // unlock group.
    virtual bool GetUnlockGroupName(TavStringT*) const { return false; }
    virtual bool PlayItemXpEffect();

    // Only the manager begins a session.
    void Begin();
    void End();
    void Update(float dt);
    void RecordSuccessfulMove(const float position[4], bool showFeedback);
    // The item's training record (cached for the session); null without an
    // item, object spec or inventory entry.
    ObjectUsage* GetTrainingProgress();
    float ComputeCompetency() const;
    void ResetConsecutiveMoves() { m_consecutiveMoves = 0; }
    // Whether the item has an object spec, and that spec's shop name ("" without).
    // A minigame whose item is no world object answers for its own.
    virtual bool HasItemSpec() const;
    virtual const char* GetItemShopName() const;
    // The moves one training of the item takes now (0 without an object spec).
    uint32_t BuildTrainingProgress() const;
    // Whether the object lies inside the shared zone (with the 0.85 factor)
    // while this minigame runs.
    bool IsInsideZone(const DynamicObject* object) const;
    // Drops the cached training record (the item may have changed).
    void ForgetTrainingRecord() { m_trainingRecord = nullptr; }
    // Where the training records, the items' inventory entries and the
    // instructions seen are read: the manager's source (not owned; it
    // outlives the minigame), else one without a profile.
    void SetProfileSource(const ProfileSource& profile) { m_profile = &profile; }
    const ProfileSource& GetProfileSource() const;
    // The player's Tumbo the minigame watches and drives: the manager's
    // source (not owned; it outlives the minigame), else one without a
    // player.
    void SetPlayerSource(const PlayerSource& player) { m_player = &player; }
    const PlayerSource& GetPlayerSource() const;
    // The player's director the minigame asks for its routine, likewise: the
    // manager's, else one without a player.
    void SetPlayerRoutines(const PlayerRoutines& routines) { m_routines = &routines; }
    const PlayerRoutines& GetPlayerRoutines() const;

    // Completed consecutive-move intervals of the manager's active minigame.
    static int32_t GetCompletedMoveIntervals(uint32_t moves);
    static bool IsMoveIntervalComplete(uint32_t moves);
    // The target ring every minigame shares; lives as long as the program.
    static MinigameZone& GetSharedZone();
    // An item's training progress in percent.
    static float GetProgressPercent(const ObjectUsage& record);

    bool IsActive() const { return m_active; }
    bool IsTargetReached() const { return m_targetReached; }
    bool IsHintPending() const { return m_hintPending; }
    float GetCompetency() const { return m_competency; }
    void SetCompetency(float competency) { m_competency = competency; }
    uint32_t GetSessionMoves() const { return m_sessionMoves; }
    uint32_t GetConsecutiveMoves() const { return m_consecutiveMoves; }
    float GetElapsed() const { return m_elapsed; }
    const float* GetItemPosition() const { return m_itemPosition; }
    // The box the camera keeps to while the minigame runs; the camera's
    // stage states fill it in.
    CameraFrameTarget* GetCameraFrameTarget() { return &m_frameTarget; }

protected:
    virtual void OnBegin() = 0;
    virtual void OnEnd() = 0;
    virtual void OnUpdate(float dt) = 0;
    // The item id an ended session reports when it has no object spec.
    virtual const char* GetRememberedItemId() const { return ""; }

    // Copies the camera's current framing and registers it as this
    // minigame's; the end unregisters it.
    void RegisterFrameTarget();
    void UnregisterFrameTarget();
    // Broadcasts the event with the name while the Tumbo's current routine
    // is of that kind; nothing otherwise.
    void PostWhileRoutine(int32_t routineKind, int32_t id, const char* name) const;
    // Moves each colour component of the shared zone by (wanted - current) x k.
    static void BlendZoneColour(const float wanted[4], float k);
    // The item changed within a session: its record is looked up afresh, and
    // whether the session's end may complete it follows the new item, so an
    // item whose training is already used up is not completed again.
    void OnItemChanged();
    void SetItemPosition(const float position[4]);

    bool m_hintPending = false;

private:
    void QueueSessionEndEvent();
    void WearOutTrainedItem(DynamicObject* item, ObjectUsage* record);
    void ThrowCompletionCoins(const char* shopName);

    const ProfileSource* m_profile = nullptr;
    const PlayerSource* m_player = nullptr;
    const PlayerRoutines* m_routines = nullptr;
    bool m_active = false;
    bool m_countsCompletion = false;
    ObjectUsage* m_trainingRecord = nullptr;
    float m_competency = 0.0f;
    uint32_t m_sessionMoves = 0;
    uint32_t m_consecutiveMoves = 0;
    CameraFrameTarget m_frameTarget;
    CameraFrameTargetLink m_frameTargetLink;
    float m_itemPosition[4] = {};
    float m_elapsed = 0.0f;
    bool m_targetReached = false;
};

// The training-session filter the analytics read: always 0.
int32_t TrainingSessionFilterNone(const ObjectUsage* record, uint32_t moves);
