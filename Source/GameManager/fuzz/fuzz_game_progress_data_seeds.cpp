// Seeds: a profile document with timers and play statistics, a "Waits"
// section, a "Resource" section, the default spawn times and the resources'
// sounds, as the game writes and reads them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

// Writes the seeds into the folder given as the only argument; a wrong argument count prints the
// usage and returns 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Times are set against the fuzz target's clock, which starts at 1700000000 and gains 7200
    // after each of three updates. "sword" is due at 1700000600, between the first and second
    // update; "hen" was due at 1699990005, before the start; "day" outlasts all three. The value
    // 4294967396 is 2^32 + 100, so a 32-bit read would leave 100. The price table runs from 60 to
    // 86400, so the target's waits of 59 and 2^40 fall outside it and 3600 hits an entry.
    const std::string_view seeds[] = {
        R"({"timers": {"timers_trading": [], "timers_repair": [{"starttime": 1700000000, "timelength": 600, "flags": 0, "name": "sword"}],
            "timers_resourcegenerator": [{"starttime": 0, "timelength": 60, "flags": 0, "name": "coin"}],
            "timers_animalbehaviour": [{"starttime": 1699990000, "timelength": 5, "flags": 1, "name": "hen"}],
            "timers_sleep": [{"starttime": 1700000100, "timelength": -1, "flags": 0, "name": "sleep"}],
            "timers_investigatoryachievement": [{"starttime": 1700000000, "timelength": 86400.5, "flags": 0, "name": "day"}]},
           "play_start_time": 1600000000, "total_play_time": 3600, "training_play_time": 95, "total_play_sessions": 3,
           "training_time_at_level": 95, "training_ended_tired": false, "training_ended_bored": true,
           "quest_last_complete_time": 4294967396, "avg_no_dl_frametime": 0.016, "avg_dl_frametime": 0.033,
           "no_dl_frames_avgd": 100, "dl_frames_avgd": 50})",
        R"({"Wait": [{"Wait Time": 60, "Gem Cost": 1}, {"Wait Time": 3600, "Gem Cost": 10}, {"Wait Time": 86400, "Gem Cost": 100}]})",
        R"({"NAMES": ["Ember", "Moss"], "COLOURS": [[1, 0, 0], [0, 0.5, 1]], "0": {"start": 1, "end": 2}, "1": {"start": 3}})",
        R"({"RESOURCE_DATA": {"DELIVERY_UI": {"RESOURCES": ["coin", "cherries", 5, "coin"]}, "DELIVERY_WORLD": {"RESOURCES": ["egg"]}}})",
        R"({"Default spawn times": {"coin": 3600, "egg": 1800.5, "bad": "soon"}})",
        R"({"AUDIO_EVENTS": [{"EVENT": "Produce"}, {"EVENT": "Collected"}],
            "RESOURCES": [{"NAME": "egg", "AUDIO_EVENTS": [{"EVENT": "Cluck"}]}, {"NAME": "egg"}, {"AUDIO_EVENTS": []}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
