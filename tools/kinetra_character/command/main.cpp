// kinetra_character CHARACTER.json [MOTIONS.json] OUTPUT.json
//   Writes the asset writer's JSON description of a character (SCHEMA.md):
//   its rig, maps, physics rig, controller and network, and with MOTIONS the
//   clips and event tracks of its motion library. kinetra_asset_writer turns
//   OUTPUT.json into the bundle. Nothing is written when an input is refused;
//   the message names the file, the JSON path and the reason.

#include "BipedDescription.h"
#include "BipedGenerator.h"
#include "MotionLibrary.h"

#include "TavKinetra.h"
#include "ToolFiles.h"

#include <cstdio>
#include <filesystem>

namespace {

using KinetraTools::readFile;
using KinetraTools::writeFileWhole;

} // namespace

static int run(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: %s CHARACTER.json [MOTIONS.json] OUTPUT.json\n", argv[0]);
        return 2;
    }
    std::string text, error;
    if (!readFile(argv[1], text))
    {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    KinetraTools::BipedDescription character;
    if (!KinetraTools::readBipedDescription(text, argv[1], character, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> assets, clips;
    if (!KinetraTools::generateBipedAssets(character, assets, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (argc == 4)
    {
        if (!readFile(argv[2], text))
        {
            std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
            return 1;
        }
        KinetraTools::MotionLibraryOutput motions;
        if (!KinetraTools::buildMotionLibrary(character, text, argv[2], motions, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        KinetraTools::writeMotionLibraryJson(character, motions.clips,
                                             KinetraTools::bipedAssetIds(character).firstFree, assets, clips);
    }
    const char* output = argv[argc - 1];
    if (!writeFileWhole(output, KinetraTools::composeDescription(assets, clips)))
    {
        std::fprintf(stderr, "%s: cannot be written\n", output);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // The game's registration of the runtimes, so every function, semantic
    // and attribute identifier written into a bundle is the one the game
    // resolves. The physics kit is not needed to write assets.
    if (!TavKinetra::RegisterRuntimes(false))
    {
        std::fprintf(stderr, "the animation runtime did not start\n");
        return 1;
    }
    const int result = run(argc, argv);
    TavKinetra::ReleaseRuntimes();
    return result;
}
