// Writes valid rig pairs for the retarget-mapping fuzz target.

#include "RetargetRigBytes.h"

#include <cstdio>
#include <fstream>
#include <string>

// Writes one file per seed into the given folder, each holding the source rig followed directly by
// the target rig, with no kind byte in front.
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
        std::vector<int> sourceParents, sourceMaps, targetParents, targetMaps;
        uint8_t endFlags;
    } seeds[] = {
        {"identity", {-1, 0, 1, 0}, {0, 1, 2, 3}, {-1, 0, 1, 0}, {0, 1, 2, 3}, 0},
        {"two_on_three", {-1, 0, 1, 2, 0}, {0, 1, 1, 1, 2}, {-1, 0, 1, 0}, {0, 1, 1, 2}, 0},
        {"limited_chain", {-1, 0, 1, 2}, {0, 1, 1, 1}, {-1, 0, 1, 2}, {0, 1, 1, 1}, 0x03},
    };
    for (const Seed& seed : seeds)
    {
        std::vector<uint8_t> bytes;
        // Both calls append to the same vector, so their order is the file layout. For
        // limited_chain each rig takes 2 + 4 * 5 = 22 bytes, 44 in all, and 0x03 reaches only the
        // target's last joint.
        RetargetRigBytes::write(bytes, seed.sourceParents, seed.sourceMaps, 0);
        RetargetRigBytes::write(bytes, seed.targetParents, seed.targetMaps, seed.endFlags);
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
