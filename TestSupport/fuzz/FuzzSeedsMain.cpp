// The test build's seed program: `fuzz_seeds NAME FOLDER` runs the seed
// writer of fuzz target NAME as if it were its own program given FOLDER.
#include "FuzzTargetTable.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const tavtest::FuzzSeedWriter* writer = argc >= 2 ? tavtest::FindFuzzEntry(tavtest::kFuzzSeedWriters, argv[1])
                                                      : nullptr;
    if (!writer) {
        std::fprintf(stderr, "usage: %s NAME FOLDER (NAME: a fuzz target with a seed writer)\n", argv[0]);
        if (argc >= 2)
            std::fprintf(stderr, "%s: no seed writer named %s\n", argv[0], argv[1]);
        return 2;
    }
    // The writer sees its name as its program name, then its own arguments.
    return writer->main(argc - 1, argv + 1);
}
