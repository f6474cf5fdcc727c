#include "InteractionStandIns.h"

#include "StandInRecord.h"

ObjectPlacementInteraction::ObjectPlacementInteraction(Interaction& parent) : Interaction(static_cast<const ExtendedTouchEvent&>(parent))
{
    standins::Record("ObjectPlacementInteraction");
}

TickleInteraction::TickleInteraction(Interaction& parent) : Interaction(static_cast<const ExtendedTouchEvent&>(parent))
{
    standins::Record("TickleInteraction");
}

StrokeInteraction::StrokeInteraction(const ExtendedTouchEvent& touch) : Interaction(touch)
{
    standins::Record("StrokeInteraction");
}

HighFiveInteraction::HighFiveInteraction(const ExtendedTouchEvent& touch, const InteractionRay& ray)
    : RayInteraction(touch, ray)
{
    standins::Record("HighFiveInteraction");
}

GroundTapInteraction::GroundTapInteraction(const ExtendedTouchEvent& touch) : Interaction(touch)
{
    standins::Record("GroundTapInteraction");
}

DeflectSwipeInteraction::DeflectSwipeInteraction(const ExtendedTouchEvent& touch) : Interaction(touch)
{
    standins::Record("DeflectSwipeInteraction");
}

BalloonInteraction::BalloonInteraction(const ExtendedTouchEvent& touch, const Vector4& inPosition)
    : Interaction(touch), position(inPosition)
{
    standins::Record("BalloonInteraction");
}

PunchBagDragInteraction::PunchBagDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* bag,
                                                 const TouchHitRecord& record)
    : ObjectDragInteraction(touch, bag, record, 1)
{
    standins::Record("PunchBagDragInteraction");
}

TrampolineDragInteraction::TrampolineDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* trampoline,
                                                     const TouchHitRecord& record)
    : ObjectDragInteraction(touch, trampoline, record, 0)
{
    standins::Record("TrampolineDragInteraction");
}

ToolDragInteraction::ToolDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* tool,
                                         const TouchHitRecord& record)
    : ObjectDragInteraction(touch, tool, record, 1)
{
    standins::Record("ToolDragInteraction");
}

DummyDragInteraction::DummyDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* dummy,
                                           const TouchHitRecord& record)
    : ObjectDragInteraction(touch, dummy, record, 1)
{
    standins::Record("DummyDragInteraction");
}

AnimalDragInteraction::AnimalDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* animal,
                                             const TouchHitRecord& record)
    : ObjectDragInteraction(touch, animal, record, 1)
{
    standins::Record("AnimalDragInteraction");
}
