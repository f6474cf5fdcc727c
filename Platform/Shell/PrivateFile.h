#pragma once

// Saving a small file that only this user may read, without ever leaving a
// half-written one behind.

#include <filesystem>
#include <string>

namespace platform::shell {

// Replaces the file at `path` with `content`: written (mode 0600) to
// "<path>.tmp" beside it, flushed to the disk, renamed over the old file, and
// the rename flushed with its folder. A failure at any step removes the
// temporary file and leaves the previous file as it was. The folder must
// exist. False when any step failed.
bool ReplacePrivateFile(const std::filesystem::path& path, const std::string& content);

} // namespace platform::shell
