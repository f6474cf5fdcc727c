/*
 * Records the setup, metadata and teardown calls by name; it loads nothing and enforces no order.
 */
#include "ResourceData.h"

#include "StandInRecord.h"

void ResourceData::Initialise()
{
    standins::Record("ResourceData::Initialise");
}

void ResourceData::LoadMetadata()
{
    standins::Record("ResourceData::LoadMetadata");
}

void ResourceData::Deinitialise()
{
    standins::Record("ResourceData::Deinitialise");
}
