#pragma once

// The main camera as the interactions see it without one: no ray, no ground,
// no position, no framer, nothing under a pixel. A test overrides what its
// camera answers.

#include "Interactions/InteractionCamera.h"

class QuietInteractionCamera : public InteractionCamera::View {
public:
    bool ScreenToWorldRay(float, float, Vector4*, Vector4*) override { return false; }
    bool RaycastFromScreen(float, float, Vector4*) override { return false; }
    bool GetPosition(Vector4*) override { return false; }
    bool AddFrameTarget(CameraFrameTargetRecord*, MarginBounds*) override { return false; }
    bool RemoveFrameTarget(CameraFrameTargetRecord*) override { return false; }
    bool GetTouchedLimb(float, float, InteractionCamera::TouchedLimb*) override { return false; }
    void* PickObject(float, float, int32_t, InteractionCamera::ObjectPick*) override { return nullptr; }
    bool WorldToScreenPixels(const Vector4&, Vector4*) override { return false; }
    float GetViewportHeight() override { return 0.0f; }
    bool CreateInteraction(ExtendedTouchEvent*) override { return false; }
    bool FrameHeld(CameraFrameTargetRecord*, const void*) override { return false; }
    bool FramePoint(CameraFrameTargetRecord*, const Vector4&) override { return false; }
};
