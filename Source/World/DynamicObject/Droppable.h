#pragma once

// What an object drops by itself a while after it is used up and destroyed:
// a resource gem (by a chance that deflates with every drop) and a gift of
// the season. The drop happens on the update on which the delay has passed,
// or when the object is deleted with the delay passed but the drop not yet
// made.

#include "DynamicObject/ObjectDurability.h"

#include "Audio/IntervalTimer.h"

class DynamicObject;

class Droppable {
public:
    // The object spec of the resource a drop makes.
    static constexpr const char* kResourceSpec = "ST_Gem";

    Droppable(const DroppableData& data, DynamicObject& owner);

    // Starts the drop delay.
    void OnObjectDestroyed();
    void Update(float dt);
    // A drop that is due happens now; one still waiting never does.
    void OnObjectDeleted();

    const DroppableData& GetData() const { return m_data; }
    bool IsWaiting() const { return m_timer.IsRunning(); }

private:
    void DropIfDue();
    void DropResource();
    void DropSeasonGift();

    DroppableData m_data;
    DynamicObject& m_owner;
    IntervalTimer m_timer;
};
