// Seeds for the network description fuzzer: one description using every key.
#include "NetworkFuzzFixture.h"

#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::ofstream out(std::filesystem::path(argv[1]) / "network.json", std::ios::binary);
    out << networkfuzz::kSeed;
    return out ? 0 : 1;
}
