#include "DynamicObjectSpecification.h"

#include "StandInLog.h"

void DynamicObjectSpecification::Deinitialise()
{
    standins::Record("DynamicObjectSpecification::Deinitialise");
}
