/*
 * Records set-up and clearing, and holds no triggers itself.
 */
#include "AudioTriggers.h"

#include "StandInRecord.h"

void AudioTriggers::Initialise()
{
    standins::Record("AudioTriggers::Initialise");
}

void AudioTriggers::Clear()
{
    standins::Record("AudioTriggers::Clear");
}
