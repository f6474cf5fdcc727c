// Seeds: the object cap file as the game writes it, and a few near misses.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        R"({"GROUP_ITEM_POINTS": {"SuperLight": 0, "Crate": 3, "Heavy": 8}, "DEVICE_POINTS_CAP": {"Low": 60, "High": 120}})",
        R"({"GROUP_ITEM_POINTS": {"Crate": 7.9, "Odd": -2.5, "Big": 1e300, "Bad": "x"}, "DEVICE_POINTS_CAP": {"High": -5}})",
        R"({"GROUP_ITEM_POINTS": [1, 2], "DEVICE_POINTS_CAP": 3})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
