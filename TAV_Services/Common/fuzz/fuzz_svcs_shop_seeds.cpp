// Seeds: a shop.php reply signed as the stand-in server signs it, and a cache
// file as the service writes it.

#include "FuzzSeedFiles.h"

#include "TavString.h"
#include "TavSvcsCommon.h"

#include <cstdio>
#include <string>
#include <vector>

// Writes a signed shop reply, a bare error reply and a cache file, each behind a byte that is even
// for a reply and odd for a cache file. The hash is taken over the shop text exactly as it is then
// embedded, while shopVersion stays outside it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    const std::string shop =
        R"({"categories":[{"identifier":"hats","name":{"en-us":"Hats","zh":"x"},"display_order":" -7",)"
        R"("attributes":{"Quantity":"1"},"items":[{"identifier":"cap","flags":{"Quantity":true},)"
        R"("prices":[{"currency":{"soft":{"full":"10","reduced":"8"}},"attributes":{"Quantity":"2"}}]}]}],)"
        R"("updatetime":2.5})";
    TavStringT hash;
    TavSvcsCommon::ComputeReplyHash(shop.c_str(), static_cast<uint32_t>(shop.size()), TavStringT("fuzz-key"), hash);
    // The cache seed drops the shop's closing brace to add one more member: the text up to
    // "updatetime":2.5 goes on with ,"appVersion":"..." and a new brace.
    std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"responseCode":0,"shop":)" + shop + R"(,"securityHash":")" + hash.CStr() +
            R"(","shopVersion":"s1"})",
        std::string(1, '\0') + R"({"responseCode":606})",
        std::string(1, '\1') + "\n" + shop.substr(0, shop.size() - 1) + R"(,"appVersion":")" + appVersion.CStr() +
            "\"}",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
