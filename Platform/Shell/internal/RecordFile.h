#pragma once

// Private to PlatformShell: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformShell
#error "an internal header of PlatformShell: include its public headers instead"
#endif

// The shell's small record files (user defaults, scheduled notifications):
// one record a line, tab-separated fields, replaced whole on every save.

#include <filesystem>
#include <functional>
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

// Reads the records of folder/fileName: the first line must be the header,
// then `parse` is called for every further line; a line it refuses is
// reported on standard error as "<owner>: line N of <file> cannot be read;
// skipped". A missing file has no records; a file that cannot be opened or
// has another header is renamed to "<fileName>.bad" (replacing an older one),
// reported, and has no records, so the next save cannot destroy it.
bool ReadRecords(const std::filesystem::path& folder, const std::string& fileName, const char* header,
                 const char* owner, const std::function<bool(const std::string& line)>& parse);

// Replaces folder/fileName with the content: written to a temporary file in
// the same folder, flushed to the disk, then renamed over the old file, so a
// failure at any point leaves the previous file as it was. Creates the
// folder. False when any step failed.
bool ReplaceFile(const std::filesystem::path& folder, const std::string& fileName, const std::string& content);

} // namespace platform::shell::internal
