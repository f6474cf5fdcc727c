// Seeds: core item sections as the courtyard's object files write them, and
// a few near misses.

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
        R"({"COREITEM_DATA": {"Type": "ChickenCoop", "TellSyncOrder": 0,
            "TellSyncDependants": [{"Type": "SquirrelHouse", "Effect": "Wiggle"}]}})",
        R"({"COREITEM_DATA": {"Type": "ClothesChest", "TellSyncOrder": -1, "Unlockable": "Wardrobe"}})",
        R"({"COREITEM_DATA": {"Type": "Shed", "TellSyncOrder": 1e30, "TellSyncDependants": [7, {"Type": 3}]}})",
        R"({"COREITEM_DATA": []})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
