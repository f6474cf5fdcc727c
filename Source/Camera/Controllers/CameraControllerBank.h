#pragma once

// Turns the camera's heading towards the level's left or right focal point as
// the camera comes within a band of either end of the newest frame target's
// box, keeping the current pitch. Away from both ends the camera looks along
// -z (a half turn). A frame target may keep the bank towards the ends
// (CameraFrameTarget::bankTowardsEndsOnly): a camera standing so far back
// that the focal point is inside its view already then keeps the half turn
// instead of turning away from the end it is at. At an end, the heading
// turns further when the focal point's turn leaves the framer's primary
// target beyond the view's side: the framer can follow it no further out
// than the box's side, so the view must turn to keep it.

#include "Camera/CameraController.h"
#include "Camera/CameraGeometry.h"

class CameraControllerFramer;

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
    // The framer whose primary target the heading keeps in view at the
    // box's ends (not owned); null: the focal points alone set the turn.
    const CameraControllerFramer* framer = nullptr;

    // The least turn (radians; negative: the heading may turn that far the
    // other way) from looking along -z, towards -x and towards +x, for the
    // framer's scaled field of view to reach the outermost corners of its
    // primary target's box on that side as seen from the position, at most a
    // quarter turn less the framer's half field of view. False (outputs
    // untouched) without an active framer, without a primary target with
    // bounds ahead of the position, or while the primary belongs to an
    // interaction (the player's finger then shows where the held thing is).
    static bool GetFramedReach(const CameraControllerFramer* framer, const Vector4& position, float fieldOfView,
                               float* outLeft, float* outRight);
};
