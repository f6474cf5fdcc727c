// Seeds: content manifests as the stand-in server writes them (their hash
// made with the fuzz target's services key).

#include "TavString.h"
#include "TavSvcsCommon.h"

#include <cstdio>
#include <fstream>
#include <string>

// Writes two manifests, seed0.json for bundle1 and seed1.json for bundle2, alike but for the name,
// the version and the hash. There is no selector byte and no signature in them, as the fuzz target
// signs the whole input itself.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Kept as one string because the same bytes are hashed and pasted into the manifest; even a
    // changed space in one place would make the two differ.
    const std::string availability =
        R"({"from":{"date":"0","checkWithServer":false},"until":{"date":"-5","checkWithServer":true}})";
    int index = 0;
    for (const char* version : {"1", "2"}) {
        const std::string name = std::string("bundle") + version;
        // Name, version and availability are joined without separators, so for version 1 the
        // hashed text begins with bundle11 and then the brace of the availability object.
        const std::string input = name + version + availability;
        TavStringT hash;
        TavSvcsCommon::ComputeReplyHash(input.data(), static_cast<uint32_t>(input.size()), TavStringT("fuzz-key"),
                                        hash);
        const std::string text =
            std::string("{\"securityHash\":\"") + hash.CStr() + "\",\"name\":\"" + name + "\",\"version\":\"" +
            version + "\",\"availability\":" + availability + ",\"fsd\":\"" + name +
            ".fsd\",\"notificationText\":{\"en-us\":\"New\"},\"updateType\":\"option-async\",\"files\":["
            "{\"name\":\"revision\",\"destinationfolder\":\"Media\",\"size\":\"4\",\"url\":\"http://127.0.0.1/r\","
            "\"checksum\":\"0123456789abcdef0123456789abcdef\",\"signature\":"
            "\"0123456789abcdef0123456789abcdef01234567\"},{\"name\":\"x.fsd\",\"destinationfolder\":\"\",\"size\":"
            "\"1\",\"url\":\"http://127.0.0.1/f\",\"checksum\":\"\",\"signature\":\"\"}]}";
        std::ofstream(argv[1] + std::string("/seed") + std::to_string(index++) + ".json", std::ios::binary) << text;
    }
    return 0;
}
