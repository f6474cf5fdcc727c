#include "ObjectAudio.h"

#include "StandInRecord.h"

void ObjectAudio::PlayEvent([[maybe_unused]] const char* event)
{
    standins::RecordF("ObjectAudio::PlayEvent", "%s", event);
}
