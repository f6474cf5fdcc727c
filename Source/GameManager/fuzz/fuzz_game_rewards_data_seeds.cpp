// Seeds: a Level section, a Sleep section, a BreadCrumbs section, a profile
// document with the sleep and crumb records, and a start-scenario file, as
// the game reads and writes them.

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
    // The first seed has four levels, as many as the level table the fuzz target sets up. The
    // reward days are out of order, and one is a string; of days 1, 2 and 3 the target asks only
    // for 1, as it steps from -2 by 3. In the profile seed 1699990000 / 86400 gives day 19675,
    // matching last_day_slept, and lies 10000 seconds before the target's fixed clock. The factor
    // 2147483647 is the int32_t maximum, so a sum of factors can exceed 32 bits.
    const std::string_view seeds[] = {
        R"({"AcornValue": 1, "EggValue": 5.5, "FeatXpDivider": 40, "Levels": [{"RewardType": "soft_cash", "RewardQuantity": 50, "FeatCap": 100},
            {"Gems": 5}, {"RewardType": "egg", "RewardQuantity": 2}, {"RewardType": 7}]})",
        R"({"rewards": [{"Day": 1, "Type": "Coin", "Amount": 50}, {"Day": 3, "Type": "Gem", "Amount": 1e30},
            {"Day": 2, "Type": "Exp", "Amount": -4}, {"Day": "x", "Type": "Gem", "Amount": 1}]})",
        R"({"timeGame": 600, "timeReal": 3600, "numSessions": 3, "taskTime": 900, "trainingTime": 120, "levelProgress": 25,
            "minLevel": 3, "minQuest": "q1", "minPlayTime": 900, "minSessions": 2, "maxPerLevel": 2, "gemCrumbLife": 3600,
            "maxLevelForQuest": 50, "maxLevelForGems": 49})",
        R"({"last_time_slept": 1699990000, "last_day_slept": 19675, "first_day_slept": 19670, "last_day_sleep_awarded": 19674,
            "crumbs": {"gems": {"CartUpgrades": ["cart_wheels3"]}, "level": {"Belts": []}},
            "crumbsState": {"lvl": ["lamp", 3], "lst": "lamp", "tot": 700, "tmr": 1699990000, "tmg": 40, "sss": 2, "inv": false}})",
        R"({"Scenarios": [{"name": "WalkOn", "factor": 2147483647}, {"name": "Sleeping", "factor": -3},
            {"name": "Cartwheel", "environment": "Snowfield", "factor": 3.7, "skipSeconds": 1e9, "environmentSwitch": true}]})",
    };
    // Passes on the result of WriteSeedFiles as the exit status.
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
