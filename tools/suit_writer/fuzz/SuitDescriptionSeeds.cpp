// Seeds for the suit description fuzzer: the shipped suits and a small one on
// the fuzzer's own joints.
#include "FuzzSeedFiles.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The exit code is that of WriteSeedFiles, or 2 when the one argument it takes is not given.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::ifstream file(SUIT_CONTENT_DIR "/suits/suits.json", std::ios::binary);
    std::ostringstream shipped;
    shipped << file.rdbuf();
    // The second seed names just Hip, head, lf_upArm and lf_elbow, all joints of the fuzzer's
    // small biped, so its suits can get past the joint checks to the model writer. It holds one
    // piece of each shape; suit A has the shared pieces alone, B adds its own.
    const std::vector<std::string> seeds = {
        shipped.str(),
        R"({"materials": [{"name": "COTTON_BASEMAT"}, {"name": "TUMBO_SKIN", "colour": [0.9, 0.7, 0.5, 1]}],
            "pieces": [{"shape": "capsule", "joint": "lf_upArm", "to": "lf_elbow", "radius": 0.03,
                        "material": "COTTON_BASEMAT"},
                       {"shape": "sphere", "joint": "head", "radius": 0.1, "scale": [1, 0.8, 1],
                        "material": "TUMBO_SKIN"},
                       {"shape": "band", "joint": "Hip", "radius": 0.1, "height": 0.02, "material": "COTTON_BASEMAT"}],
            "suits": [{"name": "A"}, {"name": "B", "pieces": [{"shape": "sphere", "joint": "Hip", "radius": 0.05,
                                                             "material": "TUMBO_SKIN"}]}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
