// Seeds: a database the server wrote (an account, a profile, a changeset)
// and profile rows.

#include "FuzzSeedFiles.h"
#include "internal/AccountStore.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fuzz_services_server_rows_seeds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string database;
    {
        tav_services_server::AccountStore store;
        std::string error;
        if (!store.Open(folder.string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::string core = "0123456789abcdef0123456789abcdef";
        store.CreateAccount({core, "email:alice", "Tumbo"}, "device-a");
        tav_services_server::StoredProfile profile;
        profile.id = 1099511627776;
        profile.coreId = core;
        profile.username = "alice";
        profile.version = 2;
        profile.device = "desk";
        profile.gamedata = R"({"coins":7})";
        store.PutProfile(profile);
        store.AddChangeset(profile.id, 3, R"({"id":3,"delta":{"coins":5}})");
        // Into the database file itself.
        store.Close();
    }
    std::ifstream in(folder / "services.db", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    database = bytes.str();
    std::filesystem::remove_all(folder);
    const std::string row = std::string("1099511627776\0", 14) + std::string("0123456789abcdef0123456789abcdef\0", 33) +
                            std::string("alice\0" "2\0" "5\0" "desk\0" "3\0", 17) + R"({"coins":7})";
    return tavtest::WriteSeedFiles(argv[1], {std::string("\0", 1) + database, std::string("\1", 1) + row}, ".bin");
}
