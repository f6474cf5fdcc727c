// Seeds: the shipped positioning file's shape, a partial one and one with
// values of the wrong types.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    // Exactly one argument, the folder to write to, is accepted; otherwise the exit status is 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // In the first seed 960 by 640 is a ratio of 1.5 and 1136 by 640 is 1.775, both among the
    // ratios the fuzz target tries. The second has zero resolutions and lacks one key.
    const std::string_view seeds[] = {
        R"({"MinDeviceXResolution": 960, "MinDeviceYResolution": 640, "MaxDeviceXResolution": 1136,
            "MaxDeviceYResolution": 640, "EntryPosition_deviceMin": [0.8, 0.0, 0.5],
            "EntryPosition_deviceMax": [1.0, 0.0, 0.5], "OnBoardingZFromCamera_deviceMin": 4.0,
            "OnBoardingZFromCamera_deviceMax": 3.6, "HighFiveZFromCamera_deviceMin": 2.5,
            "HighFiveZFromCamera_deviceMax": 2.2})",
        R"({"MinDeviceXResolution": 0, "MinDeviceYResolution": 0, "MaxDeviceXResolution": 0})",
        R"({"MaxDeviceYResolution": "wide", "EntryPosition_deviceMin": [1, 2], "TapScreenZFromCamera_deviceMax": {}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
