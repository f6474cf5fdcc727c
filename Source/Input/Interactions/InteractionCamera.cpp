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
