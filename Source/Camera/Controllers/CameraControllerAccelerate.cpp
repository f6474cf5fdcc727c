/*
 * Each Apply step reads the camera's velocity, changes its length and writes back both velocity
 * and position.
 */
#include "CameraControllerAccelerate.h"

#include "Camera/Camera.h"
#include "TavMemory.h"

#include <algorithm>
#include <cmath>

CameraControllerAccelerate* CameraControllerAccelerate::Create(const char* name)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraControllerAccelerate(name);
}

void CameraControllerAccelerate::Apply(float dt)
{
    if (!camera)
        return;
    const Vector4 v = camera->velocity;
    const float speed2 = LengthSquared3(v);
    const float speed = std::sqrt(speed2);
    const float newSpeed = std::max(0.0f, speed + acceleration * dt);
    Vector4 direction;
    // The guard keeps a camera at rest from dividing by zero.
    if (speed2 > 0.0f)
        direction = Vector4(v.x / speed, v.y / speed, v.z / speed, v.w / speed);
    const Vector4 velocity(direction.x * newSpeed, direction.y * newSpeed, direction.z * newSpeed, 0.0f);
    camera->velocity = velocity;
    // The new velocity moves the camera: speed 10, acceleration -4 and dt 0.5 give speed 8, a step
    // of 4 units.
    camera->position = Vector4(camera->position.x + velocity.x * dt, camera->position.y + velocity.y * dt,
                               camera->position.z + velocity.z * dt, 1.0f);
}
