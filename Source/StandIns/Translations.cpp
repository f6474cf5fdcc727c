#include "Translations.h"

#include "StandInLog.h"

void Translations::Initialise()
{
    standins::Record("Translations::Initialise");
}

void Translations::Deinitialise()
{
    standins::Record("Translations::Deinitialise");
}
