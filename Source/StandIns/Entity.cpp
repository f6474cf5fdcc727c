/*
 * Records the object number and event name; nothing is played.
 */
#include "Entity.h"

#include "StandInRecord.h"

void Entity::PlayAudioEvent([[maybe_unused]] int32_t object, [[maybe_unused]] const char* event)
{
    standins::RecordF("Entity::PlayAudioEvent", "%d,%s", object, event);
}
