/*
 * Stores what callers do to an orb in its public fields so that tests can inspect it; launching
 * and spawning are also recorded.
 */
#include "XpOrb.h"

#include "StandInRecord.h"
#include "WorldObjectView.h"

void XpOrb::Launch(XpOrb* orb)
{
    standins::Record("XpOrb::Launch");
    orb->launched = true;
}

void XpOrb::SetColour(XpOrb* orb, const float colour[4])
{
    for (int i = 0; i < 4; ++i)
        orb->colour[i] = colour[i];
}

void XpOrb::GetPosition(float out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = position[i];
}

void XpOrb::AddAcceleration(const float added[3])
{
    for (int i = 0; i < 3; ++i)
        acceleration[i] += added[i];
}

void XpOrb::SpawnAtObject(const DynamicObject* object, int32_t xp)
{
    // A null object logs "none", an unnamed one an empty name: "(none,25)" against "(,25)".
    standins::RecordF("XpOrb::SpawnAtObject", "%s,%d", object ? WorldObjectView::NameOf(object) : "none", xp);
}
