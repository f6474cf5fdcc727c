#include "InteractionCamera.h"

namespace {

InteractionCamera::Hooks& Installed()
{
    static InteractionCamera::Hooks hooks;
    return hooks;
}

} // namespace

void InteractionCamera::Install(const Hooks& hooks)
{
    Installed() = hooks;
}

bool InteractionCamera::ScreenToWorldRay(float x, float y, Vector4* outOrigin, Vector4* outDirection)
{
    return Installed().screenToWorldRay && Installed().screenToWorldRay(x, y, outOrigin, outDirection);
}

bool InteractionCamera::RaycastFromScreen(float x, float y, Vector4* outPoint)
{
    return Installed().raycastFromScreen && Installed().raycastFromScreen(x, y, outPoint);
}

bool InteractionCamera::GetPosition(Vector4* out)
{
    return Installed().position && Installed().position(out);
}

bool InteractionCamera::AddFrameTarget(CameraFrameTargetRecord* record, MarginBounds* data)
{
    return Installed().addFrameTarget && Installed().addFrameTarget(record, data);
}

bool InteractionCamera::RemoveFrameTarget(CameraFrameTargetRecord* record)
{
    return Installed().removeFrameTarget && Installed().removeFrameTarget(record);
}

bool InteractionCamera::GetTouchedLimb(float x, float y, TouchedLimb* out)
{
    return out && Installed().touchedLimb && Installed().touchedLimb(x, y, out);
}

void* InteractionCamera::PickObject(float x, float y, int32_t requireFlag, ObjectPick* out)
{
    return out && Installed().pickObject ? Installed().pickObject(x, y, requireFlag, out) : nullptr;
}

bool InteractionCamera::WorldToScreenPixels(const Vector4& point, Vector4* outPixels)
{
    return outPixels && Installed().worldToScreenPixels && Installed().worldToScreenPixels(point, outPixels);
}

float InteractionCamera::GetViewportHeight()
{
    return Installed().viewportHeight ? Installed().viewportHeight() : 0.0f;
}

bool InteractionCamera::CreateInteraction(ExtendedTouchEvent* touch)
{
    return touch && Installed().createInteraction && Installed().createInteraction(touch);
}

bool InteractionCamera::FrameHeld(CameraFrameTargetRecord* record, const void* object)
{
    return record && Installed().frameHeld && Installed().frameHeld(record, object);
}

bool InteractionCamera::FramePoint(CameraFrameTargetRecord* record, const Vector4& point)
{
    return record && Installed().framePoint && Installed().framePoint(record, point);
}
