// Seeds: user lists as our own writer makes them (fresh, with users, keyed)
// and a version 1 list, for the device identifier the fuzz target uses.

#include "FuzzFolder.h"
#include "TavSHA1.h"
#include "TavSvcsUsers.h"

#include <filesystem>
#include <string>

namespace {

bool CopySeed(const std::string& folder, const std::string& target)
{
    std::error_code error;
    std::filesystem::copy_file(folder + "/TavSvcsData/users.dir", target,
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string& folder = FuzzDocumentsFolder("fuzz_svcs_users_seeds");
    bool ok = true;
    for (const char* key : {"", "fuzz-key"}) {
        TavSvcsUserListSettings settings;
        settings.storageKey = key;
        settings.deviceIdentifier = "fuzz-device";
        TavSvcsUserList list(settings);
        ok = ok && list.Save(true) && CopySeed(folder, out + "/fresh" + (*key ? "-keyed" : "") + ".dir");
        const char* ids[] = {"alice", "b\"ob", "alice"};
        for (int i = 0; i < 3; ++i) {
            TavSvcsUser user;
            user.id.AssignCString(ids[i]);
            user.name.AssignCString("N\\ame");
            user.source = i;
            list.Activate(user);
        }
        ok = ok && list.Save(false) && CopySeed(folder, out + "/users" + (*key ? "-keyed" : "") + ".dir");
    }
    // A version 1 list is only ever read, never written: build its text and
    // its sec by hand.
    const std::string users = R"("users":{"1":{"upid":"u1"},"2":{"upid":"u2"}})";
    const std::string active = R"("active":"2")";
    const std::string signedText = "\"version\":1" + users + active + "fuzz-device";
    char sec[41];
    TavSHA1::ComputeHex(sec, signedText.data(), signedText.size());
    const std::string v1 = "\n{" + users + "," + active + ",\"sec\":\"" + sec + "\",\"version\":1}";
    ok = ok && FuzzWriteFile(out + "/version1.dir", v1.data(), v1.size());
    return ok ? 0 : 1;
}
