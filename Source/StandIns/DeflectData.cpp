#include "DeflectData.h"

#include "StandInLog.h"

void DeflectData::Load()
{
    standins::Record("DeflectData::Load");
}
