#pragma once

// Stage states: the states of the Frame state's child machine that frame
// one activity of the character. The base owns a view window (stageBounds)
// and a record that it hands to the camera module's framer while the state
// is current; a stage never finishes its entry phase by itself and is left
// only through the child machine's interrupting transitions.
//
// The five stages here follow the character: while it plays the deflect
// minigame (Tumbo), walks to a destination (TumboNavigation), hits an
// object, investigates one, or skates. The minigame stages are in
// CameraFsmStateStageMinigame.h.
//
// A stage that needs a framing pose of its own keeps a private framer:
// attached to the camera, never in its controller list and never enabled,
// it only answers ComputeFramingPose.

#include "AI/CameraGameView.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/CameraFrameTarget.h"
#include "MarginBounds.h"

class Camera;
class CameraControllerFramer;

class CameraFsmStateStage : public CameraFsmState {
public:
    // `game` is what the stage reads of the game (not owned).
    CameraFsmStateStage(const char* name, CameraFsm* fsm, CameraGameView& game)
        : CameraFsmState(name, fsm), m_game(game)
    {
    }

    // stageBounds fractions 0.75.
    bool Initialise() override;
    // The framer: 0.95 of the view, acceleration 3, speed 5, enabled;
    // stageRecord added as primary on stageBounds.
    void Enter(FsmState* previous) override;
    // Recomputes stageBounds; 0 (never finishes).
    int Update(float dt) override;
    // stageRecord removed, the framer disabled.
    void Exit(FsmState* next) override;
    void DebugDraw(const char* label) override;

    // The active, non-marker minigame zone nearest to the view plane
    // through the camera (the first of equally near ones); false when none.
    static bool FindZoneInView(const CameraGameView& game, const Camera* camera, CameraGameView::Zone* out);
    // How fast (units per second) the character leaves the camera's vertical
    // centre plane; 0 when it moves towards it, stands still or is missing.
    static float GetSidewaysSpeed(const CameraGameView& game, const Camera* camera);
    // The camera's forward with y dropped and x, z normalised; zero when it
    // looks straight up or down.
    static Vector4 GetHorizontalViewDirection(const Camera& camera);
    // The vertical plane through p that holds the horizontal view direction.
    static Plane GetViewPlane(const Camera& camera, const Vector4& p);
    // The camera module's framer, or null before the camera is built.
    static CameraControllerFramer* GetFramer();
    // A clamp to [0, 1] that turns NaN into 0.
    static float ClampFraction(float value);

    ObjectMarginBounds stageBounds;
    CameraFrameTargetRecord stageRecord;

protected:
    CameraGameView& m_game;

    // A framer made and attached to the state's camera, never enabled.
    CameraControllerFramer* CreatePrivateFramer();
    static void ReleasePrivateFramer(CameraControllerFramer** framer);
    // Registers the link, asks the private framer for its pose, writes a
    // copy of the link's target with the pose's z in min.z (and in max.z
    // with alsoMaxZ) to `destination`, unregisters. Without a pose the
    // destination gets the unchanged copy when writeWithoutPose is set and
    // nothing otherwise. Nothing at all without a destination.
    static void PublishFrameTarget(CameraControllerFramer* privateFramer, CameraFrameTargetLink* link,
                                   CameraFrameTarget* destination, bool alsoMaxZ, bool writeWithoutPose);
};

// "MinigameDeflect": frames the character's screen box in a window of the
// character's own view fractions.
class CameraFsmStateStageTumbo : public CameraFsmStateStage {
public:
    static CameraFsmStateStageTumbo* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    using CameraFsmStateStage::CameraFsmStateStage;
    bool Initialise() override;
    void Enter(FsmState* previous) override;
    void Exit(FsmState* next) override;
};

// "NavigationPlayer": keeps the walking character and the point it walks to
// in view, catching up with it sideways.
class CameraFsmStateStageTumboNavigation : public CameraFsmStateStage {
public:
    static CameraFsmStateStageTumboNavigation* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    using CameraFsmStateStage::CameraFsmStateStage;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    ScreenMarginBounds characterBounds;
};

// "RoutineFighting" (routine 14, its target object) and
// "RoutineInvestigate" (routine 22, the investigated object): frames the
// character and the object it is busy with.
class CameraFsmStateStageRoutineTarget : public CameraFsmStateStage {
public:
    CameraFsmStateStageRoutineTarget(const char* name, CameraFsm* fsm, CameraGameView& game, int32_t routineKind);
    bool Initialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    ScreenMarginBounds targetBounds;
    CameraFrameTargetRecord targetRecord;

private:
    DynamicObject* FindTarget() const;
    int32_t m_routineKind;
};

class CameraFsmStateStageRoutineFighting : public CameraFsmStateStageRoutineTarget {
public:
    static CameraFsmStateStageRoutineFighting* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    CameraFsmStateStageRoutineFighting(const char* name, CameraFsm* fsm, CameraGameView& game)
        : CameraFsmStateStageRoutineTarget(name, fsm, game, RoutineKind::kHitDynamicObject)
    {
    }
};

class CameraFsmStateStageRoutineInvestigate : public CameraFsmStateStageRoutineTarget {
public:
    static CameraFsmStateStageRoutineInvestigate* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    CameraFsmStateStageRoutineInvestigate(const char* name, CameraFsm* fsm, CameraGameView& game)
        : CameraFsmStateStageRoutineTarget(name, fsm, game, RoutineKind::kInvestigate)
    {
    }
};

// "RoutineSkating": frames the character on the rink's near edge and
// publishes the depth it would frame from into the Skating routine's frame
// target.
class CameraFsmStateStageRoutineSkating : public CameraFsmStateStage {
public:
    static CameraFsmStateStageRoutineSkating* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    using CameraFsmStateStage::CameraFsmStateStage;
    ~CameraFsmStateStageRoutineSkating() override;
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    ScreenMarginBounds skateBounds;
    CameraFrameTargetRecord characterRecord;
    CameraFrameTarget frameTarget;
    CameraFrameTargetLink frameTargetLink;
    CameraFrameTargetRecord privateRecord;
    CameraControllerFramer* privateFramer = nullptr;
};
