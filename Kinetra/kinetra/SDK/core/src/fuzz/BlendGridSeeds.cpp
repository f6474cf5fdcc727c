// Writes valid blend grids for the blend-grid locate fuzz target.

#include "AssetWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 1;
    }
    struct Seed
    {
        const char* name;
        uint16_t a, b;
    } seeds[] = {{"grid_2x2", 2, 2}, {"grid_3x2", 3, 2}, {"grid_2x5", 2, 5}};
    for (const Seed& seed : seeds)
    {
        std::vector<float> x, y;
        for (uint32_t i = 0; i < seed.a; ++i)
            for (uint32_t j = 0; j < seed.b; ++j)
            {
                x.push_back(float(i));
                y.push_back(float(j));
            }
        const KinetraTools::Bytes bytes = KinetraTools::writeBlendNxMDefAttrib(seed.a, seed.b, x, y);
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
