/*
 * Records each audio call under its own name with its arguments, the event first and then the
 * value; no sound is played and no state is kept.
 */
#include "ObjectAudio.h"

#include "StandInRecord.h"

void ObjectAudio::PlayEvent([[maybe_unused]] const char* event)
{
    standins::RecordF("ObjectAudio::PlayEvent", "%s", event);
}

void ObjectAudio::StopEvent([[maybe_unused]] const char* event)
{
    standins::RecordF("ObjectAudio::StopEvent", "%s", event);
}

void ObjectAudio::SetEventProperty([[maybe_unused]] const char* event, [[maybe_unused]] int32_t value)
{
    standins::RecordF("ObjectAudio::SetEventProperty", "%s,%d", event, value);
}
