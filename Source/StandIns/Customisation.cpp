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

void Customisation::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("Customisation::Save");
}

void Customisation::Load(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    standins::Record("Customisation::Load");
}

