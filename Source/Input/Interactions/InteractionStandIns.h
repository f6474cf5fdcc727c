#pragma once

// Stand-ins for the interactions the next input change builds (placement,
// balloon, tickle, stroke, high five, ground tap, deflect swipe and the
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

// Takes the finger over from a character grab that turned into tickling.
class TickleInteraction : public Interaction {
public:
    explicit TickleInteraction(Interaction& parent);
    void Update(float) override {}
};

class StrokeInteraction : public Interaction {
public:
    explicit StrokeInteraction(const ExtendedTouchEvent& touch);
    void Update(float) override {}
};

class HighFiveInteraction : public RayInteraction {
public:
    HighFiveInteraction(const ExtendedTouchEvent& touch, const InteractionRay& ray);
};

class GroundTapInteraction : public Interaction {
public:
    explicit GroundTapInteraction(const ExtendedTouchEvent& touch);
    void Update(float) override {}
};

class DeflectSwipeInteraction : public Interaction {
public:
    explicit DeflectSwipeInteraction(const ExtendedTouchEvent& touch);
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

class ToolDragInteraction : public ObjectDragInteraction {
public:
    ToolDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* tool, const TouchHitRecord& record);
};

class DummyDragInteraction : public ObjectDragInteraction {
public:
    DummyDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* dummy, const TouchHitRecord& record);
};

class AnimalDragInteraction : public ObjectDragInteraction {
public:
    AnimalDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* animal, const TouchHitRecord& record);
};
