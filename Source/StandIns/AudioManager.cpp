#include "AudioManager.h"

#include "StandInRecord.h"

void AudioManager::Initialise([[maybe_unused]] const char* folder, [[maybe_unused]] const char* listFile)
{
    standins::RecordF("AudioManager::Initialise", "%s,%s", folder, listFile);
}

void AudioManager::InitialiseScaleformAudio([[maybe_unused]] const char* path)
{
    standins::RecordF("AudioManager::InitialiseScaleformAudio", "%s", path);
}

void AudioManager::Deinitialise()
{
    standins::Record("AudioManager::Deinitialise");
}

void AudioManager::BeginCue([[maybe_unused]] const char* cue)
{
    standins::RecordF("AudioManager::BeginCue", "%s", cue);
}

void AudioManager::Update()
{
    standins::Record("AudioManager::Update");
}

void AudioManager::RegisterUiFunctions([[maybe_unused]] const char* path)
{
    standins::RecordF("AudioManager::RegisterUiFunctions", "%s", path);
}

void AudioManager::UnregisterUiFunctions()
{
    standins::Record("AudioManager::UnregisterUiFunctions");
}

void AudioManager::CreateEvent(const char* name)
{
    standins::RecordF("AudioManager::CreateEvent", "%s", name);
}

void AudioManager::RefreshProjects()
{
    standins::Record("AudioManager::RefreshProjects");
}

