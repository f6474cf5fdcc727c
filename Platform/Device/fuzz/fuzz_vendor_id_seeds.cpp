// Seeds: identifiers as the program makes and keeps them.

#include "DeviceFacts.h"
#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // The fresh UUID and the one with a newline are accepted by ParseKeptIdentifier; the
    // lower-case one is refused, so both outcomes have a seed.
    const std::vector<std::string> seeds = {platform::device::CreateUUIDText(),
                                            "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\n",
                                            "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"};
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
