// Hostile bytes as "users.dir": the storage file reader, the JSON parse, the
// sec check, the version 1 migration and the active entry, read as a plain
// list and as a keyed one. The device identifier is the seeds', so seeds pass
// the check; a loaded list then takes a user and is written back.

#include "FuzzFolder.h"
#include "TavSvcsUsers.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = FuzzDocumentsFolder("fuzz_svcs_users");
    std::filesystem::create_directories(folder + "/TavSvcsData");
    if (!FuzzWriteFile(folder + "/TavSvcsData/users.dir", data, size))
        return 0;
    for (const char* key : {"", "fuzz-key"}) {
        TavSvcsUserListSettings settings;
        settings.storageKey = key;
        settings.deviceIdentifier = "fuzz-device";
        TavSvcsUserList list(settings);
        if (list.Load()) {
            TavSvcsUser user;
            user.id.AssignCString("fuzz-user");
            user.source = 1;
            list.Activate(user);
            TavStringT text;
            list.WriteDocument(text);
        }
    }
    return 0;
}
