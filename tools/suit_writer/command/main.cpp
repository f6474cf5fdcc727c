// suit_writer <biped.json> <suits.json> <output folder>: writes one
// "<suit name>.bof" per suit of the description into the folder.

#include "SuitWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: suit_writer <biped.json> <suits.json> <output folder>\n");
        return 2;
    }
    std::string reason;
    if (suitwriter::Run(argv[1], argv[2], argv[3], reason) != 0) {
        std::fprintf(stderr, "suit_writer: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
