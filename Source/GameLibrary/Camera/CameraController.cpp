/*
 * Keeps a controller's two separate conditions, attached to a camera and active, and calls the
 * matching hook on each change. The hooks run while the condition still holds: after it is set on
 * the way in and before it is cleared on the way out.
 */
#include "CameraController.h"

#include "Camera.h"
#include "TavString.h"

CameraController::CameraController(const char* inName) : name(inName) {}

CameraController::~CameraController()
{
    // Only unlinks; OnDetach is not called from here.
    if (controllerLink.list)
        controllerLink.list->Remove(&controllerLink);
}

void CameraController::OnAttach()
{
    // The diagnostic name goes nowhere in this build.
    TavStringT debugName;
    GetDebugName(&debugName);
}

void CameraController::OnDetach()
{
    TavStringT debugName;
    GetDebugName(&debugName);
}

void CameraController::Attach(Camera* inCamera)
{
    camera = inCamera;
    OnAttach();
}

void CameraController::Detach()
{
    // The camera is still set during OnDetach, so the debug name built there includes the camera's
    // name.
    OnDetach();
    camera = nullptr;
}

void CameraController::Enable()
{
    if (active)
        return;
    active = 1;
    OnEnable();
}

void CameraController::Disable()
{
    if (!active)
        return;
    OnDisable();
    active = 0;
}

void CameraController::Delete(CameraController* controller)
{
    delete controller;
}

void CameraController::GetDebugName(TavStringT* string) const
{
    if (!string)
        return;
    // A camera "Main" and a controller "Shake" give "Main Controller Shake"; unattached, it is
    // "Controller Shake".
    if (camera) {
        string->AppendCString(camera->GetName() ? camera->GetName() : "");
        string->AppendCString(" ");
    }
    string->AppendCString("Controller ");
    string->AppendCString(name ? name : "");
}
