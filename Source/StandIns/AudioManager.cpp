/*
 * Records sound events by name and project refreshes, and plays nothing.
 */
#include "AudioManager.h"

#include "StandInRecord.h"

void AudioManager::CreateEvent(const char* name)
{
    standins::RecordF("AudioManager::CreateEvent", "%s", name);
}

void AudioManager::RefreshProjects()
{
    standins::Record("AudioManager::RefreshProjects");
}
