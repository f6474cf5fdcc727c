// Seeds: effect arrays of every type key with their parameters, reserved
// default names, disabled and typeless entries, and saved blend colours.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

// Takes the target folder as its only argument and passes on the result of WriteSeedFiles as the
// exit status.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Each string is one whole input. The first holds a repeated material pattern, a colour of two
    // numbers and a string in place of a colour. The second has a negative delay, radius and
    // emitter life, and paths that lead out of the media folder. The third is an object instead of
    // an array, the shape of saved data, with a specular colour of three numbers. The last puts a
    // number, a string and null where entries belong, and gives a name, a pulse and a rate of the
    // wrong type.
    const std::vector<std::string> seeds = {
        R"([{"Name": "Pulse-Damaged", "Disabled": true}, {"Name": "X"},
            {"Name": "Pulse-XP", "Pulse": {"Speed": 0.5, "Colour": [1, 2, 3, 4], "Materials": ["A*", "A*"]}},
            {"Name": "Lamp", "Illumination": {"GlowShape": "Bulb", "GlowOffset": [0, 1, 0], "ActivateOnInit": true}},
            {"Name": "Wear", "PulseUnhealthy": {}}, {"Name": "Shine", "PulseSparkleShine": {"SparkleRate": 0.1}},
            {"Name": "Tint", "BlendTextureEffect": {"ActivateOnInit": true, "DiffuseColours": [[1, 0, 0, 1]],
             "SpecularColours": [[1, 1], "x"]}},
            {"Name": "S", "UVScrolling": {"UVScrollSpeed": [2, 0], "ActivateOnInit": true}},
            {"Name": "D", "DiffuseEffect": {"Vector": [{"Value": [1, 2, 3, 4], "Name": "P"}], "Float": [{"Value": 1}]}}])",
        R"([{"Name": "Anim-XP", "Pulse": {}}, {"Name": "A", "ObjectAnimation": {"Animation": "X", "Override": true}},
            {"Name": "T", "AnimTell": {"ActivateOnInit": true}},
            {"Name": "K", "ObjectSkinnedAnimation": {"Controller": "C", "Transition": {"Source": "a", "Target": "b"},
             "Renderable": {"BofPath": "../x.bof", "PositionOffset": [0, 1, 0]}}},
            {"Name": "P", "ParticleEffect": {"EffectPath": "Media/none.json", "Delay": -1, "TimeUntilRepeat": 0}},
            {"Name": "B", "ParticleBurst": {"EffectPath": "/etc/passwd", "Orbs": true}},
            {"Name": "E", "ParticleErupt": {"EmitRadiusXZ": -5, "Actor": "root"}},
            {"Name": "R", "ParticleTear": {"TearOffset": [1, 0, 0], "TearOffsetShape": "s", "EmitterLife": -3}}])",
        R"({"RenderEffects": [{"Name": "Tint", "Diffuse": [0.1, 0.2, 0.3, 1], "Specular": [1, 1, 1]}]})",
        R"([1, "x", null, {"Pulse": 3}, {"Name": 5, "Pulse": {"Rate": "fast"}}])",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
