/*
 * Records the calls made over the life of the droppables data and keeps no state, so Reset has
 * nothing to clear here.
 */
#include "DroppablesData.h"

#include "StandInRecord.h"

void DroppablesData::Initialise()
{
    standins::Record("DroppablesData::Initialise");
}

void DroppablesData::LoadData()
{
    standins::Record("DroppablesData::LoadData");
}

void DroppablesData::Deinitialise()
{
    standins::Record("DroppablesData::Deinitialise");
}

void DroppablesData::Save(TavDictionaryEntry* root)
{
    (void)root;
    // The root is left as it was; only the call is recorded, and Load likewise takes nothing from
    // it.
    standins::Record("DroppablesData::Save");
}

void DroppablesData::Load(const TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("DroppablesData::Load");
}

void DroppablesData::Reset()
{
    standins::Record("DroppablesData::Reset");
}

