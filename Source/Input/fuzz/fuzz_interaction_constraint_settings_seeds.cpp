// Seeds: "INTERACTION_DATA" objects as the object specs carry them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The last seed pairs an all-zero quaternion, which has no length to divide by, with a number
    // among the axis names, so runs start close to both odd inputs.
    const std::string_view seeds[] = {
        R"({"KeepInObjectBounds": true, "LockToLocators": false, "DistanceLimit": 1.5})",
        R"({"LockedAxis": ["X", "twist", "Swing2"], "DriveQuat": [0, 0.7071, 0, 0.7071]})",
        R"({"DriveQuat": [0, 0, 0, 0], "LockedAxis": ["Pitch", 3]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
