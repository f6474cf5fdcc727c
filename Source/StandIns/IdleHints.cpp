/*
 * Records each update with its time step, tracking no idle time.
 */
#include "IdleHints.h"

#include "StandInRecord.h"

void IdleHints::Update([[maybe_unused]] float dt)
{
    standins::RecordF("IdleHints::Update", "%g", static_cast<double>(dt));
}
