#include "Balloon.h"

#include "StandInRecord.h"

void Balloon::SetCurrentType(int32_t type)
{
    standins::RecordF("Balloon::SetCurrentType", "%d", type);
}

void Balloon::SpawnForCharacter(int32_t attachmentPoint, float countdown)
{
    standins::RecordF("Balloon::SpawnForCharacter", "%d,%g", attachmentPoint, static_cast<double>(countdown));
}
