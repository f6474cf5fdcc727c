// Seeds: feats and poses as the game writes them, and a few near misses.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    // Exactly one argument is required, since argv[1] is used below as the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The fuzz target parses each input both as feats and as poses, so a seed needs no mark of its
    // kind. In the first seed the feat "After" waits for "Poke three times" by name, so the two
    // strings must stay equal. The second holds 1e39, above the float maximum of about 3.4e38, and
    // -3e10, below the int32_t minimum. The third puts pose indices 7, -1.5 and 1e300 beside the
    // valid 1; seven slots end at index 6. The last has the wrong JSON types.
    const std::string_view seeds[] = {
        R"({"LevelSkewMultiplier": 0.5, "Feats": [
            {"Name": "Poke three times", "TextID": "T", "TextTracker": "Prod", "InactiveResetDuration": 5,
             "ScoreData": {"Style": "Points", "Value": 10}, "BreadcrumbShopID": "",
             "Trackers": [{"Event": "Prod", "TrackerStyle": "Closed", "RequiredValue": 3,
                           "UserDataList": [["UserData", "Tumbo"]]}]},
            {"Name": "Hang", "TextID": "T", "InactiveResetDuration": 0, "TextTracker": "Airtime",
             "Trackers": [{"Event": "Throw", "RequiredValue": 1},
                          {"Event": "Airtime", "TrackerStyle": "Open", "RequiredValue": 1.5,
                           "UserDataList": [["UserData", "!Tumbo"], ["HitPart"], 7]}]},
            {"Name": "After", "TextID": "T", "InactiveResetDuration": 1,
             "Trackers": [{"Event": "FeatComplete", "TrackerStyle": "Closed", "RequiredValue": 1,
                           "UserDataList": [["UserData", "Poke three times"]]}]}]})",
        R"({"Feats": [{"Name": "x", "InactiveResetDuration": 1, "Trackers": [{"Event": "Juggle", "RequiredValue": 1}]},
            {"Name": "y", "InactiveResetDuration": 1e39, "Trackers": [{"Event": "Hit", "RequiredValue": -3e10}]}]})",
        R"({"Poses": [{"PoseIndex": 1, "Name": "TPose", "Points": 5, "LeftArm": {"Distance": 0.5, "Motion": 1.5}},
            {"PoseIndex": 7}, {"PoseIndex": -1.5}, {"PoseIndex": 1e300}, 3]})",
        R"({"LevelSkewMultiplier": "half", "Feats": {"Name": "not an array"}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
