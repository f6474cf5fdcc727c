// Seeds: settings with a sandbox player, an achievements file our writer
// made.

#include "FuzzSeedFiles.h"
#include "GameKitSandbox.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace platform::gamecenter;
    std::vector<Achievement> achievements(2);
    achievements[0].identifier = "level.10";
    achievements[0].percentComplete = 44.5;
    achievements[1].identifier = "training.punch";
    achievements[1].hidden = true;
    achievements[1].percentComplete = 100;
    const std::vector<std::string> seeds = {
        std::string(1, '\0') +
            R"({"gameCenter":{"player":{"id":"G:1","alias":"A","underage":true},"version":"5.1","signIn":"view"}})",
        std::string(1, '\1') + WriteAchievementsFile(achievements),
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
