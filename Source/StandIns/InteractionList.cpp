/*
 * Records the set-up call and each update's time step, and keeps no list.
 */
#include "InteractionList.h"

#include "StandInRecord.h"

void InteractionList::Initialise()
{
    standins::Record("InteractionList::Initialise");
}

void InteractionList::Update([[maybe_unused]] float dt)
{
    standins::RecordF("InteractionList::Update", "%g", static_cast<double>(dt));
}
