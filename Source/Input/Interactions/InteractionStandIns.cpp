#include "InteractionStandIns.h"

#include "StandInRecord.h"

ObjectPlacementInteraction::ObjectPlacementInteraction(Interaction& parent) : Interaction(static_cast<const ExtendedTouchEvent&>(parent))
{
    standins::Record("ObjectPlacementInteraction");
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
