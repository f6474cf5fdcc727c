#pragma once

// Turns the camera's heading towards the level's left or right focal point as
// the camera comes within a band of either end of the newest frame target's
// box, keeping the current pitch. Away from both ends the camera looks along
// -z (a half turn). A frame target may keep the bank towards the ends
// (CameraFrameTarget::bankTowardsEndsOnly): a camera standing so far back
// that the focal point is inside its view already then keeps the half turn
// instead of turning away from the end it is at.

#include "Camera/CameraController.h"
#include "Camera/CameraGeometry.h"

// The level record's "Camera" object as the bank reads it.
struct LevelCameraRecord {
    Vector4 leftFocalPoint;
    float leftBankPercentage = 0.0f;
    Vector4 rightFocalPoint;
    float rightBankPercentage = 0.0f;
};

class CameraControllerBank : public CameraController {
public:
    // "Bank", with the camera memory id; inactive, unattached.
    static CameraControllerBank* Create();
    CameraControllerBank() : CameraController("Bank") {}

    void Apply(float) override {}
    void LateUpdate(float dt) override;

    // The heading towards a focal point across a band: atan(n / d) for the
    // horizontal offset n and the depth d between the focal point and the
    // camera, taken through atan2 so that d = 0 gives +-pi/2 (0 for n = 0)
    // instead of a division by zero.
    static float FocalAngle(float n, float d);

    // The current level's camera record (not owned); null: the level gives
    // none, and the heading stays the half turn.
    const LevelCameraRecord* level = nullptr;
};
