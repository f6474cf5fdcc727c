/*
 * Records the start and stop calls; no texts are loaded.
 */
#include "Translations.h"

#include "StandInRecord.h"

void Translations::Initialise()
{
    standins::Record("Translations::Initialise");
}

void Translations::Deinitialise()
{
    standins::Record("Translations::Deinitialise");
}
