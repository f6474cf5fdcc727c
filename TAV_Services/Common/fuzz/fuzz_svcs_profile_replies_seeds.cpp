// Seeds: the four profile replies as the stand-in server signs them (first
// byte: the reader), and a changeset array.

#include "FuzzSeedFiles.h"

#include "TavString.h"
#include "TavSvcsCommon.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes fuzz inputs to the folder given as the sole argument, each made of one reader byte
// followed by JSON. Signed hashes just the member's value text and then embeds those same bytes,
// so a check over the received value gives the same hash. What is passed as extra lands after the
// hash and is not covered by it, as with pollFrequency. The bare 514 reply and the array behind
// reader byte 4 carry no hash.
std::string Signed(char reader, const char* member, const std::string& text, const std::string& extra = "")
{
    TavStringT hash;
    TavSvcsCommon::ComputeReplyHash(text.c_str(), static_cast<uint32_t>(text.size()), TavStringT("fuzz-key"), hash);
    return std::string(1, reader) + R"({"responseCode":0,")" + member + "\":" + text + R"(,"securityHash":")" +
           hash.CStr() + "\"" + extra + "}";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // An open run of members without outer braces, so that a seed can add gamedata or
    // pendingChanges before it closes the object.
    const std::string head = R"("id":17,"username":"a","revision":{"version":3,"timestamp":100,"device":"d"})";
    const std::string changeset =
        R"({"id":5,"delta":{"coins":5,"items":[{"id":"cap"}]},"absolute":{"items.[@id=hat].n":2},"commands":[],)"
        R"("message":{"displayText":"gift"}})";
    std::vector<std::string> seeds = {
        Signed('\0', "profiles",
               "[{" + head + R"(,"gamedataVersion":2,"gamedata":{"coins":1},"pendingChanges":[)" + changeset + "]}]"),
        Signed('\1', "profileData", "{" + head + R"(,"pendingChanges":[)" + changeset + "]}"),
        Signed('\1', "profileData", "{" + head + R"(,"gamedata":{"coins":9}})").replace(14, 1, "510"),
        std::string(1, '\1') + R"({"responseCode":514})",
        Signed('\2', "pendingChangesets", "[" + changeset + "]", R"(,"pollFrequency":30)"),
        Signed('\3', "results", R"([{"id":42,"gamedata":{"b":2}},{"id":17,"gamedata":{"a":1}}])"),
        std::string(1, '\4') + "[" + changeset + R"(,{"id":6,"delta":{"name":1},"absolute":{},"commands":0}])",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
