// Writes valid IK node attributes for the IK attribute fuzz target.

#include "IKAttribBytes.h"

#include <cstdio>
#include <fstream>
#include <string>

// Builds every seed in memory, then writes one file per seed into the folder given as the
// argument: the kind byte first, then the bytes that IKAttribBytes returned. The folder must exist
// already, because an ofstream does not create directories. A wrong argument count or the first
// failed write ends the run with 1, and files written before that stay in place.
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
        uint8_t kind;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"head_look_0", IKAttribBytes::kHeadLookChain, IKAttribBytes::headLookChain(0)},
        {"head_look_3", IKAttribBytes::kHeadLookChain, IKAttribBytes::headLookChain(3)},
        {"gun_aim_0", IKAttribBytes::kGunAimChain, IKAttribBytes::gunAimChain(0)},
        {"gun_aim_2", IKAttribBytes::kGunAimChain, IKAttribBytes::gunAimChain(2)},
        {"joint_limits", IKAttribBytes::kJointLimits, IKAttribBytes::jointLimits(10, 4)},
        {"uneven_terrain_1", IKAttribBytes::kUnevenTerrainChain, IKAttribBytes::unevenTerrainChain(1)},
        {"uneven_terrain_2", IKAttribBytes::kUnevenTerrainChain, IKAttribBytes::unevenTerrainChain(2)},
        {"uneven_terrain_prediction", IKAttribBytes::kUnevenTerrainPredictionDef,
         IKAttribBytes::unevenTerrainPredictionDef()},
    };
    for (const Seed& seed : seeds)
    {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.put(char(seed.kind));
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        // A failed open also puts the stream in a failed state, so this one test after both writes
        // covers it.
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
