// particle_textures [--weather] <folder>: writes the sample effects' particle
// textures (spark.tga, smoke.tga), or with --weather the falling weather's
// textures, into the folder.

#include "ParticleTextures.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool weather = argc == 3 && std::strcmp(argv[1], "--weather") == 0;
    if (argc != 2 && !weather) {
        std::fprintf(stderr, "usage: particle_textures [--weather] <folder>\n");
        return 2;
    }
    std::string reason;
    const int result = weather ? particletextures::Run(argv[2], particletextures::Weather(), reason)
                               : particletextures::Run(argv[1], reason);
    if (result != 0) {
        std::fprintf(stderr, "particle_textures: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
