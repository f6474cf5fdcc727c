#pragma once

// The camera module built as the game builds it: a one-level table (entry x
// 1.5, clips 0.5 and 200, focal points at x -8 and 8), a 1500 x 1000 render
// target, a fake game with a character at the origin, then
// CameraManager::Initialise. Helpers run frames and read the machines'
// current state names.

#include "AI/MainCameraFsm.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "Controllers/CameraControllerFramer.h"
#include "Controllers/CameraControllerPan.h"
#include "FakeCameraGameView.h"
#include "GameWorldSpec.h"
#include "Interactions/CameraInteraction.h"
#include "Interactions/Interaction.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TouchManager.h"

#include <gtest/gtest.h>

#include <string>

// An interaction holding a character part (actor) and/or an object.
class HoldInteraction : public Interaction {
public:
    HoldInteraction(void* inActor, void* inObject) : Interaction(ExtendedTouchEvent()), actor(inActor), object(inObject)
    {
    }
    void* GetTargetActor() override { return actor; }
    void* GetTargetObject() override { return object; }
    void Update(float) override {}

    void* actor;
    void* object;
    CameraFrameTargetRecord record;
    ScreenMarginBounds bounds;
};

class MainCameraTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 30.0f;

    void SetUp() override
    {
        m_target = TavRenderTarget::CreateFromExisting(nullptr, 3, 55, 56, 0);
        m_target->width = 1500;
        m_target->height = 1000;
        TavGraphicsDevice::SetRenderTarget(nullptr, m_target);
        LevelTable table;
        table.levels.resize(1);
        LevelSpec& level = table.levels[0];
        level.name.AssignCString("Courtyard");
        level.entryPosition[0] = 1.5f;
        level.nearClip = 0.5f;
        level.farClip = 200.0f;
        const float left[3] = {-8.0f, 0.0f, 0.0f}, right[3] = {8.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            level.leftFocalPoint[i] = left[i];
            level.rightFocalPoint[i] = right[i];
        }
        GameWorldSpec::InstallTable(std::move(table));
        GameWorldSpec::SetCurrentLevelIndex(0);
        Build();
    }
    void TearDown() override
    {
        for (HoldInteraction* h : m_holds)
            delete h;
        m_holds.clear();
        TouchManager::Deinitialise();
        CameraManager::Deinitialise();
        GameWorldSpec::Deinitialise();
        TavGraphicsDevice::ForgetRenderTargets();
        TavRenderTarget::Destroy(m_target);
    }
    // Called by SetUp; a test may tear down and build again after changing
    // the fake.
    void Build() { CameraManager::Initialise(game); }

    Camera& MainCamera() { return *CameraManager::GetRegistry().mainCamera; }
    CameraFsm& Main() { return *MainCamera().fsm; }
    CameraControllerFramer& Framer() { return *CameraManager::GetRegistry().framerController; }
    CameraControllerPan& Pan() { return *CameraManager::GetRegistry().panController; }
    std::string Current()
    {
        CameraFsmState* state = Main().GetCurrentState();
        return state ? state->GetName() : "(none)";
    }
    // The index of the main machine's current state, -1 without one.
    int CurrentIndex()
    {
        for (uint32_t i = 0; i < Main().GetStateCount(); ++i)
            if (Main().GetState(i) == Main().GetCurrentState())
                return static_cast<int>(i);
        return -1;
    }
    CameraFsm& Child() { return *Main().GetState(MainCameraFsm::kFrame)->child; }
    std::string CurrentChild()
    {
        CameraFsmState* state = Child().GetCurrentState();
        return state ? state->GetName() : "(none)";
    }
    void Step(int frames = 1, float dt = kFrame)
    {
        for (int i = 0; i < frames; ++i)
            CameraManager::Update(dt);
    }
    // An interaction that registers a primary record with the framer.
    HoldInteraction* Hold(void* actor, void* object)
    {
        auto* hold = new HoldInteraction(actor, object);
        hold->bounds.trackedPoint = Vector4(0, 1, 0, 1);
        hold->bounds.widthFraction = hold->bounds.heightFraction = 0.1f;
        hold->record.interaction = hold;
        CameraControllerFramer::AddFrameTarget(&Framer(), &hold->record, &hold->bounds, 1);
        m_holds.push_back(hold);
        return hold;
    }
    void Release(HoldInteraction* hold)
    {
        std::erase(m_holds, hold);
        delete hold;
    }
    // A camera pan finger that has moved beyond the threshold.
    CameraInteraction* PanFinger()
    {
        ExtendedTouchEvent touch;
        touch.touchId = 7;
        touch.gestureState = ExtendedTouchEvent::kGestureHold;
        auto* finger = new CameraInteraction(touch);
        finger->startPosition = Vector4(0.5f, 0.5f, 0, 0);
        finger->currentPosition = Vector4(0.6f, 0.5f, 0, 0);
        finger->startPixelPosition = Vector4(750, 500, 0, 0);
        finger->currentPixelPosition = Vector4(900, 500, 0, 0);
        TouchManager::AddExtendedTouchEvent(finger);
        return finger;
    }

    FakeCameraGameView game;

private:
    TavRenderTarget* m_target = nullptr;
    std::vector<HoldInteraction*> m_holds;
};
