/*
 * Ties an interaction to the active list and the pending queue, passes its framing requests to the
 * camera, and applies the positional limits to a target. Construction links the object into the
 * active list; destruction takes it out of both containers, so neither keeps a dangling pointer.
 * Finish is separate from destruction: the ended object stays linked until it is deleted.
 */
#include "Interaction.h"

#include "InteractionCamera.h"
#include "InteractionList.h"

#include "Camera/CameraFrameTarget.h"

#include <cmath>

TavMemoryId* Interaction::GetMemoryId()
{
    static TavMemoryId* id = new TavMemoryId("Interactions");
    return id;
}

Interaction::Interaction(const ExtendedTouchEvent& touch) : ExtendedTouchEvent(touch)
{
    InteractionList::GetActiveList().Append(&activeLink);
}

Interaction::~Interaction()
{
    // InteractionList::SetEnabled unlinks the node before the object is deleted, so the link can
    // already be empty here.
    if (activeLink.list)
        activeLink.list->Remove(&activeLink);
    InteractionList::ForgetPending(this);
}

void Interaction::Finish()
{
    if (!active)
        return;
    // Cleared before End, so a Finish reached again from inside End returns at once.
    active = false;
    End();
}

bool Interaction::AddFrameTarget(InteractionCamera::View& camera, CameraFrameTargetRecord* record, MarginBounds* data)
{
    if (!record)
        return false;
    // The owner is set before the camera sees the record, and stays set even when the camera
    // answers false.
    record->interaction = this;
    return camera.AddFrameTarget(record, data);
}

bool Interaction::RemoveFrameTarget(InteractionCamera::View& camera, CameraFrameTargetRecord* record)
{
    if (!record)
        return false;
    const bool removed = camera.RemoveFrameTarget(record);
    record->interaction = nullptr;
    return removed;
}

void Interaction::QueuePending(Interaction* interaction)
{
    InteractionList::QueuePending(interaction);
}

void Interaction::ApplyConstraints(platform::physics::Transform& target,
                                   const platform::physics::Transform& reference) const
{
    const InteractionConstraintSettings& c = constraints;
    // The target is moved onto the sphere even when it is nearer than the limit. With limit 2,
    // reference (0,0,0) and target (3,0,4), the length is 5 and the result (1.2,0,1.6). A target
    // exactly on the reference has no direction and stays there.
    if (c.distanceLimit > 0.0f) {
        platform::physics::Vec3 d = target.p - reference.p;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f)
            d = platform::physics::Vec3(d.x / length, d.y / length, d.z / length);
        target.p = platform::physics::Vec3(reference.p.x + c.distanceLimit * d.x,
                                           reference.p.y + c.distanceLimit * d.y,
                                           reference.p.z + c.distanceLimit * d.z);
    }
    const bool clamp[3] = {c.clampX, c.clampY, c.clampZ};
    const float minimum[3] = {c.boxMinimum.x, c.boxMinimum.y, c.boxMinimum.z};
    const float maximum[3] = {c.boxMaximum.x, c.boxMaximum.y, c.boxMaximum.z};
    float* p[3] = {&target.p.x, &target.p.y, &target.p.z};
    // Runs after the distance step, so the box wins and the result may lie off the sphere. The
    // maximum is tested last: minimum 5, maximum 3 and value 4 give 5, then 3.
    for (int i = 0; i < 3; ++i) {
        if (!clamp[i])
            continue;
        if (minimum[i] > *p[i])
            *p[i] = minimum[i];
        if (maximum[i] < *p[i])
            *p[i] = maximum[i];
    }
}
