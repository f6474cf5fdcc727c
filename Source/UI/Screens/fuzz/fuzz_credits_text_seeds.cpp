// Seeds: credits texts as the game's content has them, with every kind of
// line and line break.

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
        "^Tumbo's Dojo\n\n* ^Design\nAnna Berg\nLuis Ortega\n",
        "^Team\r\n\t* ^Art\r\nA\r\n\r\nB\nC",
        "\xC3\xA9quipe\n*\n^\n",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
