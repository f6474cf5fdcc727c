// Seeds: a scene file with placed objects and actor states, and a level
// collision file with every kind of tagged shape.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        R"({"ITEMS": [{"Name": "ST_Crate", "Position": [100, 0, 250], "Rotation": [0, 0, 0, 1], "GroupID": 3,
            "Physics": [{"Actor": "lid", "Position": [1, 2, 3], "Rotation": [0, 1, 0, 0], "LinearVel": [0, -1, 0],
                         "AngularVel": [0, 0, 1]}], "Usage": 2},
            {"Name": "ST_Ball", "Position": [0, 50, 0], "Rotation": [0, 0.7071068, 0, 0.7071068]}]})",
        R"({"Shapes": [{"Name": "FloorAwning", "Type": "box", "Size": [1000, 10, 1000]},
            {"Name": "FourthWall", "Type": "box", "Position": [0, 0, 300], "Size": [1000, 1000, 40]},
            {"Name": "Braceable_rail", "Type": "capsule", "Size": [10, 100, 10]},
            {"Name": "grabbable_rock", "Type": "sphere", "Size": [50, 50, 50]}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
