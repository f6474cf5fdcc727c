#pragma once

// The stage states that frame a training minigame on a stage: the dummy
// ("MinigameDummy"), the punch bag ("MinigamePunchBag") and the trampoline
// ("MinigameTrampoline"). Besides choosing what the framer frames, each
// fills in the active minigame's camera frame target: the world box the
// camera keeps to while the minigame runs.

#include "AI/CameraFsmStateStage.h"

#include <vector>

class DynamicObject;

class CameraFsmStateStageDummy : public CameraFsmStateStage {
public:
    static CameraFsmStateStageDummy* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    using CameraFsmStateStage::CameraFsmStateStage;
    ~CameraFsmStateStageDummy() override;
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    // The "Dummy" object whose root is nearest to the view plane through the
    // zone's centre (the first of equally near ones), or null.
    DynamicObject* FindNearestDummy(const Camera& camera, const CameraGameView::Zone& zone);

    ScreenMarginBounds zoneBounds;
    ScreenMarginBounds dummyBounds;
    CameraFrameTargetRecord dummyRecord;
    CameraFrameTargetRecord privateRecord;
    CameraFrameTarget frameTarget;
    CameraFrameTargetLink frameTargetLink;
    CameraControllerFramer* privateFramer = nullptr;
};

class CameraFsmStateStagePunchBag : public CameraFsmStateStage {
public:
    static CameraFsmStateStagePunchBag* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    using CameraFsmStateStage::CameraFsmStateStage;
    bool Initialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    // The "PunchBag" object whose root is nearest to the view plane through
    // the camera, or null.
    DynamicObject* FindNearestPunchBag(const Camera& camera);

    ScreenMarginBounds bagBounds;
    CameraFrameTargetRecord bagRecord;
    CameraFrameTargetRecord characterRecord;
    CameraFrameTarget frameTarget;
};

class CameraFsmStateStageTrampoline : public CameraFsmStateStage {
public:
    static CameraFsmStateStageTrampoline* Create(const char* name, CameraFsm* fsm, CameraGameView& game);
    using CameraFsmStateStage::CameraFsmStateStage;
    ~CameraFsmStateStageTrampoline() override;
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;

    ScreenMarginBounds trampolineBounds;
    CameraFrameTargetRecord privateRecord;
    CameraFrameTarget frameTarget;
    CameraFrameTargetLink frameTargetLink;
    CameraControllerFramer* privateFramer = nullptr;
};
