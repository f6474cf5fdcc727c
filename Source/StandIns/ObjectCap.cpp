#include "ObjectCap.h"

#include "StandInLog.h"

void ObjectCap::EnforceCap()
{
    standins::Record("ObjectCap::EnforceCap");
}
