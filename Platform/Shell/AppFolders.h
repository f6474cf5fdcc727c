#pragma once

// The application's per-user folders: data (documents, settings, user
// defaults) and cache. By default the XDG locations of the user
// ($XDG_DATA_HOME or ~/.local/share, $XDG_CACHE_HOME or ~/.cache) with the
// application's folder name; tests and the --data-dir option point them
// elsewhere. The folders are created when first asked for.

#include <filesystem>

namespace platform::shell {

std::filesystem::path AppDataFolder();
std::filesystem::path AppCacheFolder();

// The application bundle's resource folder: the folder that holds "Media/"
// and the other top-level content folders. By default the bundle the build
// writes from the repository's content (the build tree's "bundle" folder);
// the --bundle option points it elsewhere. It is never written to.
std::filesystem::path BundleFolder();
// An empty path goes back to the default.
void SetBundleFolder(const std::filesystem::path& folder);

// Puts both folders under one root: <root>/data and <root>/cache, a relative
// root taken from the working folder at the call. An empty path goes back to
// the XDG locations.
void SetAppFolderRoot(const std::filesystem::path& root);

} // namespace platform::shell
