#include "DeflectData.h"

#include "StandInRecord.h"

void DeflectData::Load()
{
    standins::Record("DeflectData::Load");
}
