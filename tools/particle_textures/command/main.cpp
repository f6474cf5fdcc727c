// particle_textures [--weather | --effects] <folder>: writes the sample
// effects' particle textures (spark.tga, smoke.tga), with --weather the
// falling weather's textures, or with --effects the object effects' textures
// under their Media paths (the folder is the bundle's root).

#include "ParticleTextures.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool weather = argc == 3 && std::strcmp(argv[1], "--weather") == 0;
    const bool effects = argc == 3 && std::strcmp(argv[1], "--effects") == 0;
    if (argc != 2 && !weather && !effects) {
        std::fprintf(stderr, "usage: particle_textures [--weather | --effects] <folder>\n");
        return 2;
    }
    std::string reason;
    const int result = weather   ? particletextures::Run(argv[2], particletextures::Weather(), reason)
                       : effects ? particletextures::Run(argv[2], particletextures::Effects(), reason)
                                 : particletextures::Run(argv[1], reason);
    if (result != 0) {
        std::fprintf(stderr, "particle_textures: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
