// Seeds: a scene file with placed objects and actor states, and a level
// collision file with every kind of tagged shape; and the ones the game
// ships (the courtyard's collision as its level description writes it).

#include "FuzzSeedFiles.h"
#include "TavLevelWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Returns the whole file as bytes, with no newline translation. A file that can't be opened gives
// an empty string, just as an empty file does, so callers test for emptiness instead of a stream
// error.
std::string ReadContent(const char* relative)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The second item's rotation is of unit length, since 0.7071068 squared is 0.5 and two such
    // parts add up to 1.
    std::vector<std::string> seeds = {
        R"({"ITEMS": [{"Name": "ST_Crate", "Position": [100, 0, 250], "Rotation": [0, 0, 0, 1], "GroupID": 3,
            "Physics": [{"Actor": "lid", "Position": [1, 2, 3], "Rotation": [0, 1, 0, 0], "LinearVel": [0, -1, 0],
                         "AngularVel": [0, 0, 1]}], "Usage": 2},
            {"Name": "ST_Ball", "Position": [0, 50, 0], "Rotation": [0, 0.7071068, 0, 0.7071068]}]})",
        R"({"Shapes": [{"Name": "FloorAwning", "Type": "box", "Size": [1000, 10, 1000]},
            {"Name": "FourthWall", "Type": "box", "Position": [0, 0, 300], "Size": [1000, 1000, 40]},
            {"Name": "Braceable_rail", "Type": "capsule", "Size": [10, 100, 10]},
            {"Name": "grabbable_rock", "Type": "sphere", "Size": [50, 50, 50]}]})",
    };
    // Checked before anything is written: a shipped file that can't be read ends the program with
    // status 1 and no seed folder content from this run.
    for (const char* shipped : {"Media/Environment/Courtyard/Courtyard.dop", "Media/Objects/Sets/CrateStack.dop"}) {
        seeds.push_back(ReadContent(shipped));
        if (seeds.back().empty()) {
            std::fprintf(stderr, "%s: %s is missing\n", argv[0], shipped);
            return 1;
        }
    }
    const std::string courtyard = ReadContent("levels/Courtyard.json");
    tavmodel::Level level;
    std::string error;
    if (!tavmodel::LevelFromJSON(courtyard.data(), courtyard.size(), &level, &error)) {
        std::fprintf(stderr, "%s: the courtyard: %s\n", argv[0], error.c_str());
        return 1;
    }
    // The level description itself is not a seed. It is parsed into a Level, and the collision
    // part is written out again as JSON, which is the form the fuzz target hands to
    // LevelCollision::Load.
    seeds.push_back(tavmodel::CollisionJSON(level.collision));
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
