// Writes valid physics rig definitions and anim-to-physics maps for the
// physics rig asset fuzz target (first byte: 0 definition, 1 map).

#include "PhysicsRigWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Turns rig descriptions and channel maps into bytes with the PhysicsRigWriter functions, lays out
// one trajectory override by hand, and writes each to its own file in the given folder. Each file
// is a kind byte followed by the block; the override uses kind 2. A wrong argument count or a
// failed write ends the run with 1.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 1;
    }
    KinetraTools::PhysicsRigDefDesc rig;
    rig.parts = {{"Hips", 1}, {"Spine", 2}, {"Head", 0}, {"LeftArm", 1}};
    KinetraTools::PhysicsJointDesc j0, j1, j2;
    // Joints name parts by index into rig.parts: this one ties Hips to Spine, and the next two
    // hang Head and LeftArm from Spine. j1 sets a kind and keeps its default limits.
    j0.parentPart = 0, j0.childPart = 1, j0.limits = {0.5f, 0.4f, -0.3f, 0.3f};
    j1.parentPart = 1, j1.childPart = 2, j1.kind = 1;
    j2.parentPart = 1, j2.childPart = 3, j2.limits = {0.9f, 0.2f, -0.1f, 0.7f};
    rig.joints = {j0, j1, j2};
    rig.trajectoryParts = {0, 1};
    rig.materials = 2;
    rig.tableRecords = 1;
    KinetraTools::PhysicsRigDefDesc grouped = rig;
    // Added to a copy, so rig_four_parts is still written without sets. The three sets cover a
    // pair with the flag on, an empty list and an unsorted list.
    grouped.collisionSets = {{{0, 1}, true}, {{}, false}, {{3, 2, 1}, false}};
    KinetraTools::PhysicsRigDefDesc single;
    single.parts = {{"Root"}};

    // Trajectory override definition: header, forward (1, 0, 0), probe 1.5,
    // part 0, project flag set.
    KinetraTools::Bytes overrideDef(48, 0);
    // Copied to byte 16, the five floats fill bytes 16 to 35, so 1.5 lands at byte 32. Bytes not
    // set here keep the zero from the constructor.
    const float overrideFloats[] = {1.0f, 0.0f, 0.0f, 0.0f, 1.5f};
    std::memcpy(overrideDef.data() + 16, overrideFloats, sizeof(overrideFloats));
    overrideDef[40] = 1;
    overrideDef[0] = 68; // type identifier

    struct Seed
    {
        const char* name;
        uint8_t kind;
        KinetraTools::Bytes bytes;
    } seeds[] = {
        {"rig_four_parts", 0, KinetraTools::writePhysicsRigDef(rig)},
        {"rig_part_groups", 0, KinetraTools::writePhysicsRigDef(grouped)},
        {"rig_one_part", 0, KinetraTools::writePhysicsRigDef(single)},
        {"rig_empty", 0, KinetraTools::writePhysicsRigDef({})},
        {"map_weights", 1, KinetraTools::writeAnimToPhysicsMapAttrib({1, 2, 4, 5}, {-1, 0, 1, -1, 2, 3},
                                                                      {1, 1, 0.5f, 0.5f, 1, 1})},
        {"map_plain", 1, KinetraTools::writeAnimToPhysicsMapAttrib({1}, {-1, 0}, {})},
        {"trajectory_override", 2, overrideDef},
    };
    for (const Seed& seed : seeds)
    {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.put(char(seed.kind));
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
