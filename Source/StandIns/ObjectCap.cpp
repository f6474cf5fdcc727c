/*
 * Records the request to enforce the cap and removes no object itself.
 */
#include "ObjectCap.h"

#include "StandInRecord.h"

void ObjectCap::EnforceCap()
{
    standins::Record("ObjectCap::EnforceCap");
}
