#pragma once

// Stand-ins for the interactions not built yet (placement, balloon and the
// object-specific drags): each records that it was made (StandInRecord.h)
// and otherwise does what its nearest built relative does. The change that
// builds them deletes this file and its source.

#include "ObjectDragInteraction.h"
#include "ProdInteractions.h"

// Takes the finger over from a drag that turned into a placement.
class ObjectPlacementInteraction : public Interaction {
public:
    explicit ObjectPlacementInteraction(Interaction& parent);
    void Update(float) override {}
};

class BalloonInteraction : public Interaction {
public:
    BalloonInteraction(const ExtendedTouchEvent& touch, const Vector4& position);
    void Update(float) override {}
    Vector4 position;
};

// The object-specific drags: for now the plain object drag.
class PunchBagDragInteraction : public ObjectDragInteraction {
public:
    PunchBagDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* bag, const TouchHitRecord& record);
};

class TrampolineDragInteraction : public ObjectDragInteraction {
public:
    TrampolineDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* trampoline,
                              const TouchHitRecord& record);
};

class DummyDragInteraction : public ObjectDragInteraction {
public:
    DummyDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* dummy, const TouchHitRecord& record);
};

class AnimalDragInteraction : public ObjectDragInteraction {
public:
    AnimalDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* animal, const TouchHitRecord& record);
};
