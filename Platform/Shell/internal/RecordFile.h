#pragma once

// The shell's small record files (user defaults, scheduled notifications):
// one record a line, tab-separated fields, replaced whole on every save.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::shell::internal {

// A field as it is written: backslash, tab and line ends escaped, so that a
// field never splits its line.
std::string EscapeField(const std::string& text);
// The reverse; false for a dangling or unknown escape.
bool UnescapeField(const std::string& text, std::string& out);
// The fields of one line, split at tabs (still escaped).
std::vector<std::string> SplitFields(const std::string& line);

// Replaces folder/fileName with the content: written to a temporary file in
// the same folder, flushed to the disk, then renamed over the old file, so a
// failure at any point leaves the previous file as it was. Creates the
// folder. False when any step failed.
bool ReplaceFile(const std::filesystem::path& folder, const std::string& fileName, const std::string& content);

} // namespace platform::shell::internal
