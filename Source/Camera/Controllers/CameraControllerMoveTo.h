#pragma once

// A camera controller that glides the camera's position and orientation
// towards targets: two independent moves, each with a start, a target, a
// duration and an arrival distance, each ending by itself once the camera is
// close enough. A move advances only while the controller is active and
// attached; disabling does not stop it, it resumes with its elapsed time.

#include "Camera/CameraController.h"
#include "Camera/CameraGeometry.h"

#include <cstdint>

class CameraControllerMoveTo : public CameraController {
public:
    explicit CameraControllerMoveTo(const char* name);

    // Advances the running moves by dt, writes the camera's position and
    // orientation, and ends a move on arrival.
    void Apply(float dt) override;
    void OnAttach() override;
    // Writes the blended position into `position` (in place): from the
    // stored start, or from `position` itself when positionFollowsCurrent.
    virtual void InterpolatePosition(Vector4* position, float elapsed);
    // Writes the blended orientation (shorter-arc slerp) in place.
    virtual void InterpolateOrientation(Quaternion* orientation, float elapsed);

    // (Re)starts the position move from elapsed 0.
    void MoveTo(const Vector4& start, const Vector4& target, float duration, float arrivalDistance);
    // (Re)starts the orientation move from elapsed 0.
    void RotateTo(const Quaternion& start, const Quaternion& target, float duration, float arrivalDistance);
    // elapsed / duration in [0, 1]; negative or NaN gives 0, so a duration
    // of 0 gives 1 as soon as any time has passed.
    static float BlendFactor(float elapsed, float duration);

    uint8_t positionActive = 0;
    uint8_t positionFollowsCurrent = 0;
    Vector4 positionStart;
    Vector4 positionTarget;
    float positionArrivalDistance = 0.0f;
    float positionDuration = 0.0f;
    float positionElapsed = 0.0f;
    uint8_t orientationActive = 0;
    uint8_t orientationFollowsCurrent = 0;
    Quaternion orientationStart;
    Quaternion orientationTarget;
    // Four-component distance.
    float orientationArrivalDistance = 0.0f;
    float orientationDuration = 0.0f;
    float orientationElapsed = 0.0f;
};
