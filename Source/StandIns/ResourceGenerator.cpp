/*
 * Records each call by name; Update takes no time step and generates nothing here.
 */
#include "ResourceGenerator.h"

#include "StandInRecord.h"

void ResourceGenerator::Initialise()
{
    standins::Record("ResourceGenerator::Initialise");
}

void ResourceGenerator::Deinitialise()
{
    standins::Record("ResourceGenerator::Deinitialise");
}

void ResourceGenerator::Update()
{
    standins::Record("ResourceGenerator::Update");
}
