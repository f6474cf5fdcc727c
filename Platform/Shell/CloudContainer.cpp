#include "CloudContainer.h"

#include "AppFolders.h"

#include <algorithm>
#include <system_error>

namespace platform::shell {

namespace {

struct CloudState
{
    bool available = true;
    std::filesystem::path root;
    std::string team = "TAVTEAM0001";
    std::string bundle = "com.tav.tumbo";
};

CloudState& State()
{
    static CloudState state;
    return state;
}

} // namespace

std::optional<std::filesystem::path> CloudContainer::URLForUbiquityContainer(const char* identifier)
{
    CloudState& s = State();
    if (!s.available)
        return std::nullopt;
    std::string name = identifier ? identifier : s.team + "." + s.bundle;
    std::replace(name.begin(), name.end(), '.', '~');
    if (name.empty() || name.find('/') != std::string::npos || name == "~" || name.find("..") != std::string::npos)
        return std::nullopt;
    const std::filesystem::path root = s.root.empty() ? AppDataFolder() / "iCloud" : s.root;
    std::error_code ec;
    std::filesystem::create_directories(root / name, ec);
    return root / name;
}

void CloudContainer::SetAvailable(bool available)
{
    State().available = available;
}

void CloudContainer::SetRoot(const std::filesystem::path& root)
{
    State().root = root;
}

void CloudContainer::SetDefaultContainer(const std::string& teamPrefix, const std::string& bundleIdentifier)
{
    State().team = teamPrefix;
    State().bundle = bundleIdentifier;
}

bool CloudContainer::SetUbiquitous(bool, const std::filesystem::path& from, const std::filesystem::path& to,
                                   std::string& outError)
{
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) {
        outError = "the item does not exist";
        return false;
    }
    if (std::filesystem::exists(to, ec)) {
        outError = "an item of that name exists already";
        return false;
    }
    std::filesystem::create_directories(to.parent_path(), ec);
    std::filesystem::rename(from, to, ec);
    if (ec) {
        outError = ec.message();
        return false;
    }
    return true;
}

bool CloudContainer::EvictUbiquitousItem(const std::filesystem::path& item, std::string& outError)
{
    std::error_code ec;
    if (!std::filesystem::exists(item, ec)) {
        outError = "the item does not exist";
        return false;
    }
    return true;
}

bool CloudContainer::StartDownloadingUbiquitousItem(const std::filesystem::path& item, std::string& outError)
{
    return EvictUbiquitousItem(item, outError);
}

void CloudContainer::Reset()
{
    State() = CloudState{};
}

} // namespace platform::shell
