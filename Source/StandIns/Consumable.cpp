/*
 * Records the consumable's name and applies no effect.
 */
#include "Consumable.h"

#include "StandInRecord.h"

void Consumable::Apply([[maybe_unused]] const char* consumable)
{
    standins::RecordF("Consumable::Apply", "%s", consumable);
}
