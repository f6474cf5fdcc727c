/*
 * Records an impact sound and its forced flag as 1 or 0; nothing is played.
 */
#include "TumboAudio.h"

#include "StandInRecord.h"

void TumboAudio::PlayImpactEvent(bool forced)
{
    standins::RecordF("TumboAudio::PlayImpactEvent", "%d", forced ? 1 : 0);
}
