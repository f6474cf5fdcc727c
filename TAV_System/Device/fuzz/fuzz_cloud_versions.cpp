// A document's versions folder from outside (another device's writes, a
// damaged or planted folder): the input is a list of entries written into the
// folder that keeps the document's other versions, then a conflict collects
// them all and is resolved to one. Entries: a kind byte, a name-length byte,
// the name, a two-byte content length and the content. Kinds: a file, a
// folder, a pipe, a link to an endless device, a resolved-conflict mark.
// Whatever the folder holds, the collection ends (nothing waits on a pipe or
// reads a device), every version it hands out is a bounded read, and the
// resolution keeps the document a file.

#include "CloudContainer.h"
#include "CloudDelegate.h"
#include "CloudDocument.h"
#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int32_t g_calls = 0;

void Collected(const TavCloudVersionData* table, int32_t count, int32_t failed)
{
    ++g_calls;
    if (count < 0 || count > CloudDelegate::kMaxVersions || (failed != 0 && failed != 1)) {
        std::fprintf(stderr, "a conflict's table is out of its range: %d versions, failed %d\n", count, failed);
        std::abort();
    }
    for (int32_t i = 0; i < count; ++i)
        if (table[i].length > CloudDocument::kMaxContentBytes || (table[i].length > 0 && !table[i].data)) {
            std::fprintf(stderr, "version %d holds %u bytes\n", i, table[i].length);
            std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    namespace shell = platform::shell;
    tavtest::TempDir root;
    shell::CloudContainer::Reset();
    shell::CloudContainer::SetRoot(root.Path() / "iCloud");
    shell::CloudContainer::SetAvailable(true);
    {
        CloudDelegate delegate;
        delegate.SetCloudCallback(&Collected);
        if (!delegate.EstablishDocument("fuzz.doc") || !delegate.GetDocument()) {
            shell::CloudContainer::Reset();
            return 0;
        }
        const fs::path item = delegate.GetDocument()->FileURL();
        std::string error;
        // One version written the usual way makes the folder; the input's
        // entries go beside it.
        if (!shell::FileVersions::AddConflictingVersion(item, "first", error)) {
            shell::CloudContainer::Reset();
            return 0;
        }
        const fs::path folder = shell::FileVersions::OtherVersionsOfItem(item).front().url.parent_path();
        size_t at = 0;
        for (int entries = 0; at + 2 <= size && entries < 64; ++entries) {
            const uint8_t kind = data[at] % 5;
            const size_t nameLength = data[at + 1] % 24;
            at += 2;
            if (at + nameLength + 2 > size)
                break;
            std::string name(reinterpret_cast<const char*>(data + at), nameLength);
            at += nameLength;
            const size_t length = std::min<size_t>(size - at - 2, static_cast<size_t>(data[at]) | (data[at + 1] << 8));
            at += 2;
            const std::string content(reinterpret_cast<const char*>(data + at), length);
            at += length;
            // Names stay inside the folder: one path part, no separators.
            for (char& c : name)
                if (c == '/' || c == '\0')
                    c = '_';
            if (name.empty() || name == "." || name == "..")
                continue;
            const fs::path path = folder / name;
            std::error_code ec;
            switch (kind) {
            case 0: std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size())); break;
            case 1: fs::create_directories(path, ec); break;
            case 2: ::mkfifo(path.c_str(), 0600); break;
            case 3: fs::create_symlink("/dev/zero", path, ec); break;
            default: std::ofstream(path.string() + ".unresolved"); break;
            }
        }
        delegate.HandleConflict();
        if (g_calls != 1) {
            std::fprintf(stderr, "a conflict was told %d times\n", g_calls);
            std::abort();
        }
        g_calls = 0;
        const std::vector<shell::FileVersion>& versions = delegate.ConflictVersions();
        if (!versions.empty()) {
            const size_t pick = size > 0 ? data[0] % versions.size() : 0;
            delegate.ResolveConflictsToVersion(versions[pick]);
            std::error_code ec;
            if (fs::exists(item, ec) && !fs::is_regular_file(item, ec)) {
                std::fprintf(stderr, "the resolved document is not a file\n");
                std::abort();
            }
        }
    }
    shell::CloudContainer::Reset();
    return 0;
}
