// Seeds: the sections and the category as the game's data writes them, and a
// few near misses.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

// Takes the output folder as its single argument and exits with 2 when the count is wrong, before
// anything is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // In the second seed 1e40 lies far beyond int32_t and -7.5 is below the allowed range, and a
    // bare 3 stands among the objects. The fourth gives all three keys the wrong JSON kind.
    const std::string_view seeds[] = {
        R"({"Trading": {"SECONDS_SKIPPED_PER_GEM": 60, "TRADING_LEVY": 0.1, "TRADETIME_TO_SPAWNTIME": 2}})",
        R"({"CONSUMABLES": [{"NAME": "potion_freeze", "Effect": "Freeze", "Value": 0, "Duration": 30},
                            {"NAME": "egg", "Effect": "Dizzy", "Value": 1e40, "Duration": -7.5}, 3]})",
        R"({"identifier": "CartUpgrades", "items": [
            {"identifier": "cart_egg_1", "attributes": {"type": "egg", "rating": "1", "quantity": " 5",
                                                         "cadence": "-99999999999", "coinvalue": "x"}},
            {"identifier": 7, "attributes": [1, 2]}, "item"]})",
        R"({"Trading": [1, 2], "CONSUMABLES": {"NAME": "not an array"}, "items": {}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
