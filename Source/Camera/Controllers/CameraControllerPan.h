#pragma once

// Moves the camera with the player's finger: takes over the first camera
// interaction whose finger has moved beyond the pan threshold and keeps the
// world point first touched (on a plane 11 units ahead) under the finger,
// trailing it by 0.01 of the screen, in the world x-y plane. The last step's
// motion per second is left in the camera's velocity for the coasting after
// the pan. A finger resting still on the screen stops that coasting.

#include "Camera/CameraController.h"
#include "Camera/CameraGeometry.h"
#include "TavLinkedList.h"

#include <cstdint>

class CameraInteraction;

class CameraControllerPan : public CameraController {
public:
    // World units from the camera to the pan plane.
    static float s_panPlaneDistance;
    // Half the touch manager's hold time: a first finger still for longer
    // than this stops the camera.
    static constexpr float kHoldStillTime = 0.175f;
    // How far the anchor trails the finger, in screen fractions.
    static constexpr float kLag = 0.01f;
    // "Still": within 0.002 of the screen of where it went down.
    static constexpr float kStillDistanceSquared = 0.002f * 0.002f;

    enum AxisMode : int32_t { kAxisUnset = -1, kAxisBoth = 0, kAxisHorizontal = 1, kAxisVertical = 2 };

    // "Pan", with the camera memory id; inactive, unattached.
    static CameraControllerPan* Create();
    CameraControllerPan();
    // Unlinks its pan sources (not deleted).
    ~CameraControllerPan() override;

    // Every frame: adopts a pan source when it has none.
    void PreUpdate(float dt) override;
    void Apply(float dt) override;

    static bool IsPanning(const CameraControllerPan* pan) { return pan && !pan->panSources.IsEmpty(); }

    TavLinkedList<CameraInteraction> panSources;
    // Normalised screen position of the finger at adoption (NaN before).
    Vector4 anchorScreen;
    // The world point under the finger at adoption; NaN when the ray missed
    // the pan plane, and then the pan moves nothing.
    Vector4 anchorWorld;
    int32_t axisMode = kAxisUnset;
};
