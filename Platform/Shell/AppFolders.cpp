#include "AppFolders.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace platform::shell {

namespace {

constexpr const char* kAppFolderName = "tumbo";

std::mutex g_mutex;
std::filesystem::path g_root;
std::filesystem::path g_bundle;
std::filesystem::path g_defaultBundle; // found once

std::filesystem::path XdgFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return std::filesystem::path(value) / kAppFolderName;
    const char* home = std::getenv("HOME");
    std::filesystem::path base = (home && home[0]) ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    return base / fallback / kAppFolderName;
}

std::filesystem::path Ensure(std::filesystem::path path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

} // namespace

std::filesystem::path AppDataFolder()
{
    std::lock_guard lock(g_mutex);
    return Ensure(g_root.empty() ? XdgFolder("XDG_DATA_HOME", ".local/share") : g_root / "data");
}

std::filesystem::path AppCacheFolder()
{
    std::lock_guard lock(g_mutex);
    return Ensure(g_root.empty() ? XdgFolder("XDG_CACHE_HOME", ".cache") : g_root / "cache");
}

std::filesystem::path DefaultBundleFolder(const std::filesystem::path& executable)
{
    std::error_code error;
    const std::filesystem::path beside = executable.parent_path().parent_path() / "bundle";
    if (!executable.empty() && std::filesystem::is_directory(beside / "Media", error))
        return beside;
    return TAV_DEFAULT_BUNDLE_FOLDER;
}

std::filesystem::path BundleFolder()
{
    std::lock_guard lock(g_mutex);
    if (!g_bundle.empty())
        return g_bundle;
    if (g_defaultBundle.empty()) {
        std::error_code error;
        g_defaultBundle = DefaultBundleFolder(std::filesystem::read_symlink("/proc/self/exe", error));
    }
    return g_defaultBundle;
}

void SetBundleFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(g_mutex);
    g_bundle = folder;
}

void SetAppFolderRoot(const std::filesystem::path& root)
{
    // Kept absolute: the engine takes a relative path for one inside the
    // bundle, so a relative root (a --data-dir given so) would send the
    // documents and the downloaded content there.
    std::error_code error;
    std::filesystem::path absolute = root.empty() ? root : std::filesystem::absolute(root, error);
    std::lock_guard lock(g_mutex);
    g_root = error ? root : absolute.lexically_normal();
}

} // namespace platform::shell
