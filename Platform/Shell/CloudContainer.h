#pragma once

// The iCloud ubiquity container stands as a local folder: "<root>/<name>",
// the root being "iCloud" in the application's data folder (or a folder a
// test sets). The default container's name is "<team>~<bundle id with '.'
// as '~'>"; a named container uses its identifier the same way. With the
// container switched off (no account) there is none. Moving an item in or
// out of the container is a rename; eviction and download only check that
// the item exists.

#include <filesystem>
#include <optional>
#include <string>

namespace platform::shell {

class CloudContainer
{
public:
    // Null identifier: the default container.
    static std::optional<std::filesystem::path> URLForUbiquityContainer(const char* identifier);

    static void SetAvailable(bool available);
    // Empty: back to the data folder's "iCloud".
    static void SetRoot(const std::filesystem::path& root);
    static void SetDefaultContainer(const std::string& teamPrefix, const std::string& bundleIdentifier);

    // Moves `from` to `to`; false with the reason when it fails.
    static bool SetUbiquitous(bool ubiquitous, const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string& outError);
    static bool EvictUbiquitousItem(const std::filesystem::path& item, std::string& outError);
    static bool StartDownloadingUbiquitousItem(const std::filesystem::path& item, std::string& outError);

    static void Reset();
};

} // namespace platform::shell
