#pragma once

// Keeps the camera's x and y inside the newest frame target's box, narrowed
// by what the camera sees when it stands behind the box and widened in y to
// the height the camera had before this frame's framing and panning.

#include "Camera/CameraController.h"
#include "Camera/CameraGeometry.h"

class CameraControllerBoundsClamp : public CameraController {
public:
    // "Bounds Clamp", with the camera memory id; inactive, unattached.
    static CameraControllerBoundsClamp* Create();
    CameraControllerBoundsClamp() : CameraController("Bounds Clamp") {}

    // Remembers the camera's position before the Apply pass.
    void Update(float dt) override;
    void Apply(float) override {}
    void LateUpdate(float dt) override;

    Vector4 referencePosition;
};
