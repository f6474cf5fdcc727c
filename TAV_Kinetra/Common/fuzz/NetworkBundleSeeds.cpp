// Seeds for the bundle fuzzer: the bundles of the example descriptions,
// written with the game's registration of the runtimes.
#include "AssetWriter.h"
#include "TavKinetra.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Converts the .json descriptions of the examples directory into .qmb files in the directory named
// by the sole argument, between one registration and one release of the runtimes.
int main(int argc, char** argv)
{
    // The argument count is tested first, so a wrong call returns 2 with nothing registered.
    if (argc != 2 || !TavKinetra::RegisterRuntimes(false))
        return 2;
    for (const auto& entry : std::filesystem::directory_iterator(KINETRA_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        KinetraTools::Bytes bundle;
        std::string error;
        // A refused description yields no seed; the exit code stays 0.
        if (!KinetraTools::writeBundleFromJson(text.str(), bundle, error))
            continue;
        // walk.json becomes walk.qmb; the stream creates no directories, so argv[1] must exist.
        std::ofstream out(std::filesystem::path(argv[1]) / (entry.path().stem().string() + ".qmb"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
    }
    TavKinetra::ReleaseRuntimes();
    return 0;
}
