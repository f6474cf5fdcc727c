/*
 * Creates camera-pan interactions for moved holds and keeps each in one list at a time, first the
 * shared one, then whichever list MoveToList names.
 */
#include "CameraInteraction.h"

#include "Camera/Camera.h"
#include "TavMemory.h"

float CameraInteraction::s_panDistance = 10.0f;

TavLinkedList<CameraInteraction>& CameraInteraction::GetList()
{
    static TavLinkedList<CameraInteraction> list;
    return list;
}

bool CameraInteraction::HasMovedBeyondPanThreshold(const ExtendedTouchEvent& touch)
{
    const Vector4& a = touch.startPixelPosition;
    const Vector4& b = touch.currentPixelPosition;
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, dw = b.w - a.w;
    // Compared squared, which saves a root. At the default 10, a move of 6 by 8 gives exactly 100
    // and is not yet a pan.
    return dx * dx + dy * dy + dz * dz + dw * dw > s_panDistance * s_panDistance;
}

CameraInteraction::CameraInteraction(const ExtendedTouchEvent& touch) : Interaction(touch)
{
    GetList().Append(&cameraLink);
}

CameraInteraction::~CameraInteraction()
{
    if (cameraLink.list)
        cameraLink.list->Remove(&cameraLink);
}

void CameraInteraction::MoveToList(TavLinkedList<CameraInteraction>& list)
{
    // The single link node must leave its old list before it joins another.
    if (cameraLink.list)
        cameraLink.list->Remove(&cameraLink);
    list.Append(&cameraLink);
}

CameraInteraction* CameraInteraction::CreateForHold(const ExtendedTouchEvent& touch)
{
    if (touch.gestureState != kGestureHold || !HasMovedBeyondPanThreshold(touch))
        return nullptr;
    return TAV_NEW(Camera::GetMemoryId()) CameraInteraction(touch);
}
