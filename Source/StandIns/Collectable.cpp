/*
 * Records the request and collects nothing itself.
 */
#include "Collectable.h"

#include "StandInRecord.h"

void Collectable::CollectAll()
{
    standins::Record("Collectable::CollectAll");
}
