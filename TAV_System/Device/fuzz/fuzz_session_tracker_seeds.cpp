// Seeds: counts as the program writes them, and the edges of their range.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::vector<std::string> seeds = {"1", "42", "1000000000", " 7\n", "2147483647"};
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
