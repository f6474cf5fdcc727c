// Seeds: a meta.php reply as the stand-in server signs it, and a cache file
// as the service writes it.

#include "FuzzSeedFiles.h"

#include "TavString.h"
#include "TavSvcsCommon.h"

#include <cstdio>
#include <string>
#include <vector>

// Writes a reply with its hash and a cache file with the running product's version. The common
// services are initialised with the same key and name as in the target, so the hash is made with
// the key the target uses.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    // Three cases in one reply: a type with data, a type with an error code, and a name the target
    // does not ask for.
    const std::string dataType =
        R"([{"requestName":"Base","responseCode":0,"responseData":{"Base":{"speed":2},"updatetime":20}},)"
        R"({"requestName":"Level","responseCode":606},{"requestName":"Nope","responseCode":0}])";
    TavStringT hash;
    // The hash covers just this array, which must then go into the reply byte for byte.
    TavSvcsCommon::ComputeReplyHash(dataType.c_str(), static_cast<uint32_t>(dataType.size()), TavStringT("fuzz-key"),
                                    hash);
    std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"responseCode":0,"dataType":)" + dataType + R"(,"securityHash":")" + hash.CStr() +
            R"(","metaVersion":"m1"})",
        std::string(1, '\1') + "\n" + R"({"Cached":{"a":[1,2]},"updatetime":"15","appVersion":")" + appVersion.CStr() +
            "\"}",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
