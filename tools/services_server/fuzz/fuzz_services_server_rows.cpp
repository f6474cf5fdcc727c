// Hostile bytes as the server's database file (first byte even) or as the
// columns of a profile row (odd; columns split at NUL bytes).

#include "internal/AccountStore.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        static const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("fuzz_services_server_rows-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        {
            std::ofstream out(folder / "services.db", std::ios::binary);
            out << text;
        }
        tav_services_server::AccountStore store;
        std::string error;
        if (store.Open(folder.string(), error)) {
            store.FindAccount("0123456789abcdef0123456789abcdef");
            store.FindPlayerAccount("email:alice");
            for (const auto& profile : store.ProfilesOf("0123456789abcdef0123456789abcdef"))
                if (!tav_services_server::CheckProfileRow({profile.id, profile.coreId, profile.username, profile.version,
                                                           profile.timestamp, profile.device, profile.gamedataVersion,
                                                           profile.gamedata}))
                    std::abort();
            store.FindProfile(1099511627776);
            store.ChangesetsAfter(1099511627776, -1);
        }
        store.Close();
        std::filesystem::remove_all(folder);
        return 0;
    }
    std::vector<std::string> columns(1);
    for (char c : text) {
        if (c == '\0')
            columns.emplace_back();
        else
            columns.back() += c;
    }
    columns.resize(8);
    auto number = [](const std::string& column) { return std::strtoll(column.c_str(), nullptr, 10); };
    const tav_services_server::ProfileRow row{number(columns[0]), columns[1], columns[2], number(columns[3]),
                                              number(columns[4]), columns[5], number(columns[6]), columns[7]};
    tav_services_server::CheckProfileRow(row);
    return 0;
}
