// Seeds: the shapes of the game's audio and volume files.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Each seed pairs a full record with a sparse one: the second event has no container or time,
    // the second path is absent, the second volume has no tag or bounds. The list seed names
    // fuzz.json, the file the target writes, so it reads itself as an event file.
    const std::string_view seeds[] = {
        R"({"AUDIO_EVENTS": [{"EVENT": "Bounce", "TAG": "Hit", "CONTAINER": "Default",
            "ELIGIBILITY_ELAPSE_TIME": 1.5}, {"EVENT": "Pop", "TAG": "Pop"}]})",
        R"({"FEV_FILES": [{"FILE_NAME": "Tumbo.sndproj"}], "JSON_FILES": [{"FILE_NAME": "fuzz.json"}],
            "PROJECT_NAME": "Tumbo", "EVENTS": [{"TAG": "SCREENTAP", "PATH": "ui/tap"}, {"TAG": "x"}]})",
        R"({"TARGET_VOLUMES": [{"TAG": "Pond", "POSITION": [1, 2, 3], "ORIENTATION": [0, 0, 0, 0],
            "BOUNDS": {"MIN": [-1, 0, -1], "MAX": [1, 0.5, 1]}}, {"POSITION": [0, 0, 0]}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
