#pragma once

// A main camera for the framework's tests: at a point, looking along +z
// with a square view of the given horizontal angle, registered as the
// camera module's main camera for the fixture's life.

#include "Camera/Camera.h"
#include "CameraManager.h"

#include <numbers>

class RegisteredMainCamera {
public:
    RegisteredMainCamera(float x, float y, float z, float fieldOfView = std::numbers::pi_v<float> * 0.5f)
    {
        m_camera.position = Vector4(x, y, z, 1.0f);
        m_camera.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        m_camera.projection.Set(fieldOfView, 1.0f, 0.1f, 100.0f);
        m_camera.UpdateViewProjection();
        CameraManager::GetRegistry().mainCamera = &m_camera;
        CameraManager::GetRegistry().activeCamera = &m_camera;
    }
    ~RegisteredMainCamera()
    {
        CameraManager::GetRegistry().mainCamera = nullptr;
        CameraManager::GetRegistry().activeCamera = nullptr;
    }
    RegisteredMainCamera(const RegisteredMainCamera&) = delete;
    RegisteredMainCamera& operator=(const RegisteredMainCamera&) = delete;

private:
    Camera m_camera{"Main Camera"};
};
