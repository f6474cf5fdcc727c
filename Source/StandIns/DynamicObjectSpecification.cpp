#include "DynamicObjectSpecification.h"

#include "StandInRecord.h"

void DynamicObjectSpecification::Deinitialise()
{
    standins::Record("DynamicObjectSpecification::Deinitialise");
}
