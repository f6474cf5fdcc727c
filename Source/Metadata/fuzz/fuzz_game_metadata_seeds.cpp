// Seeds: section files of the forms the game reads (wrapped in the member
// named after the section, bare, with the cache's "appVersion"), each as a
// default file (even first byte) and as update data (odd).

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
    static const std::string seeds[] = {
        std::string("\0", 1) + R"({"Waits":{"cap":3,"Events":[{"name":"a","time":60}]}})",
        std::string("\0", 1) + R"({"cap":3,"rate":0.5})",
        "\x01" R"({"Level":{"cap":9,"Levels":[{"xp":10},{"xp":20}]},"appVersion":"1.0","updatetime":5})",
        "\x01" R"({"Level":[]})",
    };
    const std::string_view views[] = {seeds[0], seeds[1], seeds[2], seeds[3]};
    return tavtest::WriteSeedFiles(argv[1], views);
}
