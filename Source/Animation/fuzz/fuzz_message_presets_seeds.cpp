// Seeds: the presets file the game ships, and variants that reach the
// reader's refusals (a missing field, a word for a number, one preset).

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Only the first occurrence is replaced. When `from` does not occur, the text comes back
// unchanged, so that seed is then just another copy of the shipped file.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const char* shipped = "RuntimeNetwork/BumbloTumbo/KinetraMessagePresets.xml";
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/" + shipped, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so the one emptiness check below
    // covers both a missing and an empty file.
    const std::string good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (good.empty()) {
        std::fprintf(stderr, "%s: %s is missing\n", argv[0], shipped);
        return 1;
    }
    // The 9 is the length of "</Preset>", so the cut keeps the first preset whole, closing tag
    // included, before the root is closed again.
    std::vector<std::string> seeds = {
        good,
        Replaced(good, "<ReachSku>1</ReachSku>", ""),
        Replaced(good, "<ReachDelay>0.1</ReachDelay>", "<ReachDelay>soon</ReachDelay>"),
        Replaced(good, "<ReachSwitch>true</ReachSwitch>", "<ReachSwitch> TRUE</ReachSwitch>"),
        good.substr(0, good.find("</Preset>") + 9) + "</MessagePresets>\n",
        "<MessagePresets><Preset><RigPartIndex>12abc</RigPartIndex></Preset><Other/></MessagePresets>",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds, ".xml");
}
