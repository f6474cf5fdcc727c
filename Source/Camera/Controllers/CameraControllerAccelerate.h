#pragma once

// Lets the camera coast: integrates the camera's velocity into its position,
// changing the speed by a constant acceleration (negative to slow down; the
// speed never goes below 0 and the direction is kept).

#include "Camera/CameraController.h"

class CameraControllerAccelerate : public CameraController {
public:
    // Allocated with the camera memory id; inactive, unattached. `name` is not
    // copied.
    static CameraControllerAccelerate* Create(const char* name);
    explicit CameraControllerAccelerate(const char* name) : CameraController(name) {}

    void Apply(float dt) override;

    // Units per second squared.
    float acceleration = 0.0f;
};
