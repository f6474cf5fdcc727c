/*
 * Forwards camera questions to one shared view, so callers need not hold a view themselves.
 * Install sets the pointer that the other functions read; while it is null they answer false, null
 * or 0.
 */
#include "InteractionCamera.h"

namespace {

// Not owned: nothing here deletes it, so a view must be replaced, or cleared with
// Install(nullptr), before it is destroyed.
InteractionCamera::View* g_view = nullptr;

} // namespace

void InteractionCamera::Install(View* view)
{
    g_view = view;
}

InteractionCamera::View* InteractionCamera::Get()
{
    return g_view;
}

bool InteractionCamera::ScreenToWorldRay(float x, float y, Vector4* outOrigin, Vector4* outDirection)
{
    // Without a view the outputs are left unwritten, so test the result before reading them.
    return g_view && g_view->ScreenToWorldRay(x, y, outOrigin, outDirection);
}

bool InteractionCamera::RaycastFromScreen(float x, float y, Vector4* outPoint)
{
    return g_view && g_view->RaycastFromScreen(x, y, outPoint);
}

bool InteractionCamera::GetPosition(Vector4* out)
{
    return g_view && g_view->GetPosition(out);
}

bool InteractionCamera::AddFrameTarget(CameraFrameTargetRecord* record, MarginBounds* data)
{
    return g_view && g_view->AddFrameTarget(record, data);
}

bool InteractionCamera::RemoveFrameTarget(CameraFrameTargetRecord* record)
{
    return g_view && g_view->RemoveFrameTarget(record);
}

bool InteractionCamera::GetTouchedLimb(float x, float y, TouchedLimb* out)
{
    // The view is promised a non-null output, so null is turned away before the call.
    return out && g_view && g_view->GetTouchedLimb(x, y, out);
}

void* InteractionCamera::PickObject(float x, float y, int32_t requireFlag, ObjectPick* out)
{
    return out && g_view ? g_view->PickObject(x, y, requireFlag, out) : nullptr;
}

bool InteractionCamera::WorldToScreenPixels(const Vector4& point, Vector4* outPixels)
{
    return outPixels && g_view && g_view->WorldToScreenPixels(point, outPixels);
}

float InteractionCamera::GetViewportHeight()
{
    // Test for 0 before dividing by this height.
    return g_view ? g_view->GetViewportHeight() : 0.0f;
}

bool InteractionCamera::CreateInteraction(ExtendedTouchEvent* touch)
{
    return touch && g_view && g_view->CreateInteraction(touch);
}

bool InteractionCamera::FrameHeld(CameraFrameTargetRecord* record, const void* object)
{
    // A null object is passed on, because the view takes it to mean the player character.
    return record && g_view && g_view->FrameHeld(record, object);
}

bool InteractionCamera::FramePoint(CameraFrameTargetRecord* record, const Vector4& point)
{
    return record && g_view && g_view->FramePoint(record, point);
}
