/*
 * Turns volume and fade requests into records of their arguments and keeps no category state, so a
 * later call cannot see an earlier one.
 */
#include "AudioCategories.h"

#include "StandInRecord.h"

void AudioCategories::SetVolume([[maybe_unused]] const char* category, [[maybe_unused]] float volume)
{
    // The float is widened to double explicitly, the type that %g reads from a variable argument
    // list.
    standins::RecordF("AudioCategories::SetVolume", "%s,%g", category, static_cast<double>(volume));
}

void AudioCategories::FadeIn([[maybe_unused]] const char* category, [[maybe_unused]] float seconds)
{
    standins::RecordF("AudioCategories::FadeIn", "%s,%g", category, static_cast<double>(seconds));
}

void AudioCategories::FadeCategory([[maybe_unused]] const char* category, [[maybe_unused]] int32_t mode,
                                   [[maybe_unused]] float seconds)
{
    standins::RecordF("AudioCategories::FadeCategory", "%s,%d,%g", category, mode, static_cast<double>(seconds));
}
