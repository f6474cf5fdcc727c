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
// and the other top-level content folders. By default the "bundle" folder
// beside the program's own folder (the build writes bin/tumbo and bundle/
// side by side, and a copy of both keeps them so), else the bundle of the
// build tree the program was built in; the --bundle option points it
// elsewhere. It is never written to.
std::filesystem::path BundleFolder();
// The default above for a program at `executable`.
std::filesystem::path DefaultBundleFolder(const std::filesystem::path& executable);
// An empty path goes back to the default.
void SetBundleFolder(const std::filesystem::path& folder);

// Puts both folders under one root: <root>/data and <root>/cache, a relative
// root taken from the working folder at the call. An empty path goes back to
// the XDG locations.
void SetAppFolderRoot(const std::filesystem::path& root);

} // namespace platform::shell
