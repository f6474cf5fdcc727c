// Seeds: a level table, an entity set list and object specs, and the ones
// the game ships.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    // Exit status 2 means a wrong command line and 1 a shipped file that could not be read.
    // Otherwise the status is whatever WriteSeedFiles returns.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The fuzz target passes each parsed document to all of its readers, so a seed shaped for one
    // of them is also odd input for the others. Among the well-formed values are some edge cases:
    // a set without "SHOPPING_DATA", the number 5 among the group names, "Handle" listed twice and
    // followed by a 3, an orientation of four zeros, which has no length to normalise by, and an
    // empty object after a complete actor entry. Line breaks inside the raw strings become part of
    // the seed, where JSON treats them as white space.
    std::vector<std::string> seeds = {
        R"({"LevelsUnlockableGroupName": "Worlds", "Levels": [{"Name": "Courtyard", "EntryPos": [0, 0, 0],
            "Lighting": {"DiffuseDir": [0, -1, 0], "DiffuseCol": [1, 1, 1], "ShadowAmbience": 0.5, "ShadowLMThreshold": 0.5},
            "DustCol": [1, 1, 1, 1], "Clipping": [0.1, 100], "UnlockableItemName": "u",
            "Filepaths": {"Renderers": ["r"], "Entities": ["e.dop"], "EnvironmentDB": "a", "Decorations": "b",
                          "Collision": "c", "SFXTriggers": "d", "AINavConfig": "n", "AIScene": "s", "SoundSampleIndex": 1},
            "Camera": {"LeftFocalPoint": [-5, 0, 2], "LeftBankPercentage": 0.2, "MaxLeftBankAngle": 10,
                       "RightFocalPoint": [5, 0, 2], "RightBankPercentage": 0.8, "MaxRightBankAngle": 10},
            "Audio": {"GameplayMusicCue": "Music"},
            "ParticleEffects": [{"Name": "Snow", "MaxNumParticles": 10, "ParticleGenerationCentrePosition": [0, 1, 0],
                                 "ParticleGenerationExtents": [1, 1, 1], "MinParticleScale": 1, "MaxParticleScale": 2,
                                 "MaxParticleSpeed": 1, "MaxParticleSpinSpeed": 1}],
            "PlayAreaExtents": {"Min": [-1, 0, -1], "Max": [1, 1, 1]}}]})",
        R"({"Sets": [{"SCENE_PATH": "Media/Objects/Sets/a.dop", "SHOPPING_DATA": "set_a"}, {"SCENE_PATH": "b.dop"}]})",
        R"({"SCENE_PATH": "Media/Models/Ball.bof", "RENDERER_PATHS": ["r1"], "FactoryType": "Decor", "GROUPS": ["a", 5],
            "PHYSICS_DATA": {"Motion": {"speed": 1}}, "AUDIO_DATA": {"AUDIO_EVENTS": [{"EVENT": "E", "TAG": "T"}]},
            "SHOPPING_DATA": {"category": "c", "id": "item", "repairable": true, "infinite": false},
            "UI_DATA": {"itemIconPath": "icon"}, "USAGE_DATA": {"NUM_LIVES": 4, "DESTROY_LIFESPAN": 2},
            "WeightClass": "Light", "ProdForce": 300, "RENDERABLE_DATA": {"Effects": ["Glow", {"Name": "T"}], "Visible": false}})",
        R"({"CUSTOMGRABPOINT_DATA": {"offset": [0, 0.1, 0], "radius": 0.2, "attachedPart": "Handle", "grabsCentre": false},
            "GRABBABLE_DATA": {"IsGrabbable": true, "GrabbableShapes": ["Handle", "Handle", 3]},
            "HAMMERSPACE_DATA": {"offset": [1, 2, 3], "orientation": [0, 0, 0, 0]},
            "HITTABLE_DATA": {"IsHittable": false, "CollisionAngersTumbo": 1},
            "CUSTOM_BEHAVIOUR_DATA": {"OBJECT_PLACED": {"SnowFalling": {}, "PlayAnim": {}}, "OTHER": []}})",
        R"({"SCENE_PATH": "Media/Models/Wheel.bof", "PHYSICS_DATA": {"Motion": {"Actors": [{"Actor": "Wheel",
            "LinearForce": [0, 0, 1], "AngularForce": [0, 2, 0], "ApplyAsForce": false}, {}]}},
            "NAV_DATA": {"use_in_nav": true, "static": false, "shape_type": "cylinder", "radius": 0.5, "offset": [0, 1, 0],
                         "custom": [{"name": "Top", "area": "erode_small"}, {"name": "Leg", "area": "erode_none"}]},
            "PLACEMENT_DATA": {"CanMoveInObjectPlacement": false, "CanRotateInObjectPlacement": true,
                               "PLACEMENT_CONSTRAINT_Z_AXIS": 0, "PLACEMENT_STACKABLE": true}})",
    };
    // Paths are relative to the Media folder of the content directory, which is fixed when this
    // program is compiled. A shipped file that is moved or renamed has to be changed here too, or
    // the program stops at that name.
    for (const char* shipped : {"Environment/Levels.json", "Objects/Sets/Sets.json", "Objects/Crate/Crate.spec",
                                "Objects/Ball/Ball.spec", "Objects/Log/Log.spec", "Objects/BellPost/BellPost.spec",
                                "Objects/Gate/Gate.spec"}) {
        std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/" + shipped, std::ios::binary);
        // Builds the string in place from the raw bytes of the file. The text is not parsed here,
        // so a shipped file with broken JSON would still become a seed.
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Runs inside the loop, so back() is the file just read and the message can name it.
        // Returning here also skips WriteSeedFiles, so the inline seeds are not written without
        // the shipped ones.
        if (seeds.back().empty()) {
            std::fprintf(stderr, "%s: %s is missing\n", argv[0], shipped);
            return 1;
        }
    }
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
