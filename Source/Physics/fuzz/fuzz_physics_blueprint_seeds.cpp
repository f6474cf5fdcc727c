// Seeds: physics data shaped like the game's object files, and the physics
// and locator files the game ships.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which main
// takes as missing.
std::string Shipped(const char* relative)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Objects/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The body of a JSON object file without its outer braces.
std::string Members(const std::string& object)
{
    // The first opening and the last closing brace are taken as the outer pair, so nested objects
    // stay whole: {"Locators": []} becomes "Locators": []. Without such a pair, or with nothing
    // between them, the result is empty.
    const size_t open = object.find('{'), close = object.rfind('}');
    return open == std::string::npos || close == std::string::npos || close <= open
               ? std::string()
               : object.substr(open + 1, close - open - 1);
}

} // namespace

// Collects two handwritten documents and one per shipped object, then writes them all at the end.
// A missing shipped file therefore stops the run with 1 before any seed is written; a wrong
// argument count gives 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The first document is a single body with box, capsule and trimesh shapes, locators and a
    // hotspot. The second starts at a joint with limits and nests a further joint under its child,
    // so reading has to recurse through both kinds.
    std::vector<std::string> seeds = {
        R"({"File": {"Name": "crate", "Joints": [], "Transform": {"Position": [0, 10, 0], "Rotation": [0, 0, 0, 1]},
            "CentreOfMassPosition": [0, 5, 0],
            "Shapes": [{"Name": "COL_body", "Type": "box", "Size": [50, 50, 50]},
                       {"Name": "handleGrabbable", "Type": "capsule", "Size": [10, 40, 10], "Rotation": [0, 0, 1, 1]},
                       {"Name": "mesh", "Type": "trimesh", "mesh": "crate_mesh"}]},
            "PHYSICS_DATA": {"crate": {"Density": 50, "Restitution": 0.3, "InertiaTensorFactor": [1, 2, 1]},
                             "COL_body": {"AUDIO_EVENTS": [{"EVENT": "Hit", "TAG": "Wood"}]}},
            "Locators": [{"Name": "grip", "Type": "hotspot navpoint", "Associate": "body", "Position": [0, 50, 0], "Radius": 10},
                         {"Name": "top", "Type": "attach", "Associate": "crate"}],
            "HOTSPOTS_DATA": {"hotspots": [{"name": "grip", "type": "grab", "Priority": 2, "Exclude": ["tumbo", "animal"]}]}})",
        R"({"File": {"Name": "hinge", "ParentOffset": [0, 100, 0], "ChildOffset": [0, 0, 0],
            "FreedomRotationMin": [-30, -10, 0], "FreedomRotationMax": [45, 10, 180], "TwistAxis": [0, 1, 0],
            "Child": {"Name": "door", "Shapes": [{"Name": "slab", "Type": "box", "Size": [100, 200, 10]}],
                      "Joints": [{"Name": "knob", "Child": {"Name": "handle", "Shapes": [{"Name": "h", "Type": "sphere", "Size": [5, 5, 5]}]}}]}},
            "PHYSICS_DATA": {"hinge": {"Twist": [10, 1], "Swing": [2, 3], "SoftLimitStrength": 5, "Collision": true,
                                       "FreedomTranslationMax": [0, 1, 0]},
                             "door": {"Density": -1, "SomatraDisabled": true}}})",
    };
    // Each shipped physics file with its locators, as one input.
    const char* const shipped[][2] = {{"Crate/Crate_Physics.json", nullptr},
                                      {"Ball/Ball_Physics.json", "Ball/Ball_Locators.json"},
                                      {"Log/Log_Physics.json", nullptr},
                                      {"BellPost/BellPost_Physics.json", nullptr},
                                      {"Gate/Gate_Physics.json", "Gate/Gate_Locators.json"}};
    for (const auto& files : shipped) {
        const std::string physics = Shipped(files[0]);
        const std::string locators = files[1] ? Members(Shipped(files[1])) : std::string();
        // Empty locators count as missing only when the table names a locator file; a null entry
        // there is normal.
        if (physics.empty() || (files[1] && locators.empty())) {
            std::fprintf(stderr, "%s: %s is missing\n", argv[0], files[0]);
            return 1;
        }
        // The locator file's members are spliced in beside "File", giving {"File": {...},
        // "Locators": [...]}. That is why its own braces were stripped: with them the document
        // would not parse. Without locators the comma is left out too.
        seeds.push_back(R"({"File": )" + physics + (locators.empty() ? "" : ", " + locators) + "}");
    }
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
