// Seeds: each reader's shipped file and a few bad records, behind the byte
// that picks the reader.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The byte is built as a string of length one because a literal starting with \0 would end
    // there and lose the JSON. The records mix wrong types with bad numbers, such as 1e300, which
    // is beyond a float's range.
    std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"Moves": [{"Name": 3, "KinetraJoint": "rt_toe", "JumpVariationPath": 2}, 7], "Punchbags": {}})",
        std::string(1, '\1') + R"({"Dummies": [{"ShopID": "a", "AxisAccelValues": [1, "x", 1e300], "DummyWeight": -1}, []]})",
        std::string(1, '\2') + R"({"GetOns": [{"Name": "a", "Distance": "far"}], "Moves": 4, "Trampolines": [1]})",
        std::string(1, '\3') + R"({"PUNCHBAG_DATA": {"HandleName": "h", "ChainOffsetBag": [1, 2]}})",
    };
    // The order must match the fuzz target's switch: a file's index here becomes its selector
    // byte, so the trampoline data at index 2 goes to case 2.
    const char* shipped[] = {"Objects/Training/PunchBag/GlobalData.json", "Objects/Training/Dummy/GlobalData.json",
                             "GlobalData/TrampolineData.json", "Objects/PunchBag/PunchBag.spec"};
    for (int i = 0; i < 4; ++i) {
        std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/" + shipped[i], std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        // A file that can't be opened reads as empty text, so a missing and an empty file both end
        // the run before any seed is written.
        if (text.empty()) {
            std::fprintf(stderr, "%s: %s is missing\n", argv[0], shipped[i]);
            return 1;
        }
        seeds.push_back(std::string(1, static_cast<char>(i)) + text);
    }
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
