// Seeds: data-file shaped JSON the game reads through its helpers.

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
    // Covers the values the getters must tell apart: fractions such as 2.9 and -2.9, an exponent,
    // arrays of three and four numbers, nested objects and a null. The raw strings pass the
    // backslashes through, so the escaped quotes are JSON's own.
    const std::string_view seeds[] = {
        R"({"Seconds between sessions": 600, "name": "Courtyard", "enabled": true})",
        R"({"pos": [1, 2.5, -3], "rot": [0, 0, 0, 1], "colour": [1, 0.5, 0.25, 1], "scale": 2.9})",
        R"({"level": {"music": "Music_Courtyard", "objects": [{"id": 1}, {"id": -2.9}], "gap": 1e3}})",
        R"({"title": "TXT_\"quoted\"", "buttons": ["TXT_OK", "TXT_CANCEL"], "n": null})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
