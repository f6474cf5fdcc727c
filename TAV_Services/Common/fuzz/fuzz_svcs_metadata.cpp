// Hostile bytes as the metadata service's reply (first byte even) or a
// type's cache file (odd).

#include "FuzzFolder.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameMetadata.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Checks the input as a reply for two lasting types, or stores it as the cache file of a third
// type that lives for one run. The first run sets up the service, the defaults file and the
// lasting types, which later runs share.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    static TavSvcsGameMetadataType* types[2] = {};
    const std::string& folder = FuzzDocumentsFolder("fuzz_svcs_metadata");
    if (!started) {
        TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
        TavSvcsGameMetadata::Initialise("fuzz-key", "Tumbo", "DOCUMENTS:Game", "");
        // Written before the types are created, since they are given its path. One file serves
        // both, as it has a "Base" and a "Level" member.
        const std::string defaults = folder + "/Base.json";
        const char* text = R"({"Base":{"speed":1},"updatetime":10,"Level":{}})";
        FuzzWriteFile(defaults, text, std::char_traits<char>::length(text));
        types[0] = TavSvcsGameMetadata::CreateType("Base", defaults.c_str());
        types[1] = TavSvcsGameMetadata::CreateType("Level", defaults.c_str());
        started = true;
    }
    // Tested on each run, because the setup is not tried again if a type could not be created.
    if (size < 1 || !types[0] || !types[1])
        return 0;
    if (data[0] % 2 == 0) {
        TavSvcsGameMetadataResult result;
        TavStringT version;
        bool hasVersion = false;
        TavSvcsGameMetadata::CheckReply(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1), types,
                                        2, &result, &version, &hasVersion, false);
    } else {
        if (!FuzzWriteFile(folder + "/Game/Metadata/Cached.metadata", data + 1, size - 1))
            return 0;
        // The type carries the name of the cache file just written and is created after it.
        // Destroying it below lets the next odd input start with a new type and its own file.
        TavSvcsGameMetadataType* type = TavSvcsGameMetadata::CreateType("Cached", (folder + "/Base.json").c_str());
        TavSvcsGameMetadata::GetTypeJSON(type);
        TavSvcsGameMetadata::DestroyType(type);
    }
    return 0;
}
