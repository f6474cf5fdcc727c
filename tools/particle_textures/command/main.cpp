// particle_textures <folder>: writes the sample effects' particle textures
// (spark.tga, smoke.tga) into the folder.

#include "ParticleTextures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: particle_textures <folder>\n");
        return 2;
    }
    std::string reason;
    if (particletextures::Run(argv[1], reason) != 0) {
        std::fprintf(stderr, "particle_textures: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
