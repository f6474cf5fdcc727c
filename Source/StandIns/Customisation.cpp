#include "Customisation.h"

#include "StandInRecord.h"

void Customisation::Initialise()
{
    standins::Record("Customisation::Initialise");
}

void Customisation::Deinitialise()
{
    standins::Record("Customisation::Deinitialise");
}
