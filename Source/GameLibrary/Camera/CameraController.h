#pragma once

// The base of every camera controller: something that pushes the camera's
// pose a little every frame. A controller is attached to at most one camera
// and is active or not; only active controllers take part in the passes
// after the state machine. The camera owns the controllers in its list.

#include "TavLinkedList.h"

#include <cstdint>

class Camera;
class TavStringT;

class CameraController {
public:
    // Unlinked, inactive, unattached. `name` is not copied.
    explicit CameraController(const char* name);
    CameraController(const CameraController&) = delete;
    CameraController& operator=(const CameraController&) = delete;

    // Camera::Start and Camera::Stop, every controller.
    virtual void Initialise() {}
    virtual void Shutdown() {}
    // First pass, every controller, before the state machine.
    virtual void PreUpdate([[maybe_unused]] float dt) {}
    // First pass, active controllers, after the state machine.
    virtual void Update([[maybe_unused]] float dt) {}
    // Second pass, active controllers.
    virtual void Apply(float dt) = 0;
    // Third pass, active controllers.
    virtual void LateUpdate([[maybe_unused]] float dt) {}
    // Unlinks the controller from its camera's list.
    virtual ~CameraController();
    virtual void OnAttach();
    virtual void OnDetach();
    virtual void OnEnable() {}
    virtual void OnDisable() {}

    // Stores the camera, then OnAttach.
    void Attach(Camera* camera);
    // OnDetach, then clears the camera.
    void Detach();
    // When inactive: active, then OnEnable. Nothing when already active.
    void Enable();
    // When active: OnDisable, then inactive. Nothing when inactive.
    void Disable();
    // Deletes a controller (null ignored).
    static void Delete(CameraController* controller);
    // Appends "<camera name> " (when attached), "Controller " and the name;
    // nothing for a null string.
    void GetDebugName(TavStringT* string) const;

    bool IsActive() const { return active != 0; }
    const char* GetName() const { return name; }
    Camera* GetCamera() const { return camera; }

    TavLinkedListNode<CameraController> controllerLink{this};
    const char* name;
    uint8_t active = 0;
    Camera* camera = nullptr;
};
