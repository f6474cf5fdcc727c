// Seeds: the shipped sections, a section with ad data, groups and
// transitions, and a settings file with the marketing members.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {
// A file that cannot be opened gives an empty string, not an error. Section then returns it
// unchanged, and the seed is the selector byte alone.
std::string Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The section object a bundle file holds under the section's name (the whole
// text when there is no such member).
std::string Section(const std::string& file, const char* name)
{
    // Finds the first place where the quoted name appears, then the first opening brace after it.
    // When the name is missing, npos carries through to the test below.
    const size_t key = file.find("\"" + std::string(name) + "\"");
    const size_t open = key == std::string::npos ? key : file.find('{', key);
    if (open == std::string::npos)
        return file;
    int depth = 0;
    // Braces inside strings must not change the depth. While in a string, a backslash skips the
    // next character, so an escaped quote does not end it.
    bool quoted = false;
    for (size_t i = open; i < file.size(); ++i) {
        const char c = file[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            // For {"a":{}} the depth runs 1, 2, 1, 0, and the text returned includes both outer
            // braces.
            return file.substr(open, i - open + 1);
        }
    }
    return file;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The explicit length of 1 keeps the zero selector byte, since a plain "\0" literal would
    // build an empty string. The fourth seed has groups that contain themselves and each other,
    // which exercises cyclic expansion.
    const std::string seeds[] = {
        std::string("\0", 1) + Section(Read(TAV_CONTENT_DIR "/Media/Metadata/Marketing.json"), "Marketing"),
        std::string("\0", 1) +
            R"({"ad_data":{"TavMarketingAd":{"locations":["Default",3,"Reward"],"ContentUpdateTime":0.5,)"
            R"("wall_locations":[{"location":"Gems","data":"p"},{"location":1}],"VideoTranslation":{"a":"b"}}},)"
            R"("MediatorsEnabled":{"Video":true,"Interstitials":"yes"},"SupportedEvents":["OnLevelUp",2],)"
            R"("In-House":[{"promotionType":"PurchaseItem","shopID":"x","icon":"i","textTitle":"t",)"
            R"("textDescription":"d","textGet":"g","criteria":[{"event":"OnLevelUp","minLevel":1.5}]},7],)"
            R"("OnMinigameSessionComplete":{"completedMinigames":0},"OnLevelUp":{"location":"Default"},)"
            R"("screen transition":{"scr_shop":{"*":{}},"*":{"scr_home":{"location":4}}}})",
        std::string("\1", 1) + Section(Read(TAV_CONTENT_DIR "/Media/Metadata/Metrics.json"), "Metrics"),
        std::string("\1", 1) + R"({"events":{"lvlUp":["!a","level",3],"!a":["!a","!b","xpPcnt"],"!b":["!a"]},"ftue":[]})",
        std::string("\2", 1) +
            R"({"analyticsKey":"K","attributionKey":"A","attributionSecret":"S","shareSocialProfile":true,)"
            R"("ads":{"videoAppId":"v","videoZoneId":"z","interstitialAppId":"\u0001"}})",
    };
    // The views carry lengths, so the leading zero byte does not end a seed. They point into
    // seeds, and a new seed must be added here as well.
    const std::string_view views[] = {seeds[0], seeds[1], seeds[2], seeds[3], seeds[4]};
    return tavtest::WriteSeedFiles(argv[1], views);
}
