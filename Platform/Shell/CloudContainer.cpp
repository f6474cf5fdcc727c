/*
 * Keeps a local folder in place of the cloud container, with an item's other versions beside it
 * and queries that watch a folder. One process-wide state supplies the root, from which container
 * and version paths are worked out anew on each call. An item's path is the key to its versions,
 * so moving an item also has to move its versions folder. A started query takes a snapshot of its
 * folder, and polls driven by a display link compare new snapshots with it. File errors come back
 * as results or as empty lists where the calls take an error code.
 */
#include "CloudContainer.h"

#include "AppFolders.h"
#include "DisplayLink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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

// The one state behind all the static calls, built on first use. It has no lock of its own.
CloudState& State()
{
    static CloudState state;
    return state;
}

// Read on each call, so a new root applies at once; files under the former root stay where they
// are.
std::filesystem::path Root()
{
    const CloudState& s = State();
    return s.root.empty() ? AppDataFolder() / "iCloud" : s.root;
}

// Versions are named by six decimal digits, from 000000; any other name in
// the folder came from elsewhere.
bool IsVersionName(const std::string& name)
{
    return name.size() == 6 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The hidden folder keeping an item's other versions.
std::filesystem::path VersionsFolder(const std::filesystem::path& item)
{
    const std::filesystem::path absolute = std::filesystem::absolute(item).lexically_normal();
    char hash[32];
    std::snprintf(hash, sizeof(hash), "%016zx", std::hash<std::string>{}(absolute.string()));
    return Root() / ".versions" / (std::string(hash) + "-" + absolute.filename().string());
}

// Added to a version's file name: "000003.unresolved" marks version 000003. It is an empty file
// whose existence alone counts.
constexpr const char* kUnresolvedMark = ".unresolved";

} // namespace

std::optional<std::filesystem::path> CloudContainer::URLForUbiquityContainer(const char* identifier)
{
    CloudState& s = State();
    if (!s.available)
        return std::nullopt;
    // With the initial team and bundle the name becomes "TAVTEAM0001~com~tav~tumbo".
    std::string name = identifier ? identifier : s.team + "." + s.bundle;
    std::replace(name.begin(), name.end(), '.', '~');
    // The name has to stay a single folder directly under the root. An empty identifier is refused
    // here; only a null one selects the default container.
    if (name.empty() || name.find('/') != std::string::npos || name == "~" || name.find("..") != std::string::npos)
        return std::nullopt;
    const std::filesystem::path root = Root();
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

// The direction flag is ignored, since moving in and moving out are the same rename.
bool CloudContainer::SetUbiquitous(bool, const std::filesystem::path& from, const std::filesystem::path& to,
                                   std::string& outError)
{
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) {
        outError = "the item does not exist";
        return false;
    }
    // Checked beforehand because a rename can silently replace an existing file.
    if (std::filesystem::exists(to, ec)) {
        outError = "an item of that name exists already";
        return false;
    }
    // An error here is not lost: without the parent folder the rename fails and reports its own
    // reason.
    std::filesystem::create_directories(to.parent_path(), ec);
    std::filesystem::rename(from, to, ec);
    if (ec) {
        outError = ec.message();
        return false;
    }
    // Only after the rename succeeded; a failed move leaves the versions with the item at its old
    // path.
    FileVersions::MoveVersions(from, to);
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

// Restores the initial settings only; folders and files on disk remain.
void CloudContainer::Reset()
{
    State() = CloudState{};
}

// --- Versions ---

FileVersion FileVersions::CurrentVersionOfItem(const std::filesystem::path& item)
{
    std::error_code ec;
    FileVersion version;
    version.item = item;
    version.current = true;
    if (std::filesystem::exists(item, ec))
        version.url = item;
    return version;
}

std::vector<FileVersion> FileVersions::OtherVersionsOfItem(const std::filesystem::path& item)
{
    std::vector<FileVersion> versions;
    const std::filesystem::path folder = VersionsFolder(item);
    std::error_code ec;
    // A missing folder sets the error at once, so an item without versions gives an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsVersionName(it->path().filename().string()))
            continue; // a mark, or a name this folder never wrote
        FileVersion version;
        version.item = item;
        version.url = it->path();
        // A separate error code, so that trouble with one mark does not end the loop over the
        // folder.
        std::error_code markError;
        version.unresolvedConflict =
            std::filesystem::exists(it->path().string() + kUnresolvedMark, markError);
        versions.push_back(std::move(version));
    }
    // Directory order is unspecified. Names of equal length with leading zeros sort as their
    // numbers do, which gives oldest first.
    std::sort(versions.begin(), versions.end(),
              [](const FileVersion& a, const FileVersion& b) { return a.url < b.url; });
    return versions;
}

std::vector<FileVersion> FileVersions::UnresolvedConflictVersionsOfItem(const std::filesystem::path& item)
{
    std::vector<FileVersion> versions = OtherVersionsOfItem(item);
    std::erase_if(versions, [](const FileVersion& v) { return !v.unresolvedConflict; });
    return versions;
}

bool FileVersions::AddConflictingVersion(const std::filesystem::path& item, const std::string& content,
                                         std::string& outError)
{
    std::error_code ec;
    if (!std::filesystem::exists(item, ec)) {
        outError = "the item does not exist";
        return false;
    }
    const std::filesystem::path folder = VersionsFolder(item);
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        outError = ec.message();
        return false;
    }
    const std::vector<FileVersion> existing = OtherVersionsOfItem(item);
    unsigned next = 0;
    // The last entry has the highest number: after 000000 and 000004 comes 000005, and gaps are
    // not refilled. The list holds six-digit names only, so the conversion cannot throw.
    if (!existing.empty())
        next = static_cast<unsigned>(std::stoul(existing.back().url.filename().string())) + 1;
    // A seventh digit would make a name that IsVersionName rejects, and the version would never be
    // listed.
    if (next > 999999) {
        outError = "the item has no version number left";
        return false;
    }
    char name[16];
    std::snprintf(name, sizeof(name), "%06u", next);
    const std::filesystem::path url = folder / name;
    std::ofstream out(url, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    std::ofstream mark(url.string() + kUnresolvedMark);
    if (!out || !mark) {
        outError = "the version could not be written";
        return false;
    }
    return true;
}

// The kept version and its mark stay after the copy; resolving or removing them is a separate
// call.
bool FileVersions::ReplaceItem(const FileVersion& version, std::string& outError)
{
    // The current version is the item's own file, so there is nothing to copy.
    if (version.current)
        return true;
    std::error_code ec;
    std::filesystem::copy_file(version.url, version.item, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        outError = ec.message();
        return false;
    }
    return true;
}

bool FileVersions::RemoveOtherVersionsOfItem(const std::filesystem::path& item, std::string& outError)
{
    std::error_code ec;
    std::filesystem::remove_all(VersionsFolder(item), ec);
    if (ec) {
        outError = ec.message();
        return false;
    }
    return true;
}

void FileVersions::MarkResolved(FileVersion& version)
{
    version.unresolvedConflict = false;
    if (version.current || version.url.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(version.url.string() + kUnresolvedMark, ec);
}

void FileVersions::MoveVersions(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    const std::filesystem::path source = VersionsFolder(from);
    if (!std::filesystem::exists(source, ec))
        return;
    const std::filesystem::path target = VersionsFolder(to);
    // A folder cannot be renamed onto one that has content, so versions left under the target path
    // go first.
    std::filesystem::remove_all(target, ec);
    std::filesystem::rename(source, target, ec);
}

// --- Metadata queries ---

struct MetadataQuery::Link
{
    explicit Link(DisplayLink::Target target)
        : link(std::move(target))
    {
    }
    DisplayLink link;
};

MetadataQuery::MetadataQuery(std::filesystem::path folder, Handler handler)
    : m_folder(std::move(folder))
    , m_handler(std::move(handler))
{
}

// Defined here, where Link is complete, as the unique_ptr needs. The link is the last member and
// so is destroyed first, ending the polls before the handler and entries go.
MetadataQuery::~MetadataQuery() = default;

std::vector<MetadataQuery::Entry> MetadataQuery::Gather() const
{
    std::vector<Entry> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code timeError;
        const auto time = std::filesystem::last_write_time(it->path(), timeError);
        // An entry whose time cannot be read still counts, with time 0. The ticks are only
        // compared with each other.
        entries.push_back({it->path().filename().string(),
                           timeError ? 0 : static_cast<int64_t>(time.time_since_epoch().count())});
    }
    // Poll compares whole lists, so a mere change in directory order must not look like a change.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

void MetadataQuery::Start()
{
    if (m_started)
        return;
    m_started = true;
    // The baseline is taken before polling begins, so entries already present are not reported
    // again as changes.
    m_entries = Gather();
    if (!m_link)
        m_link = std::make_unique<Link>([this](DisplayLink&) { Poll(); });
    // Without a running application this does nothing; the query still counts as started and Poll
    // can be called directly.
    m_link->link.AddToRunLoop();
    if (m_handler)
        m_handler(*this);
}

void MetadataQuery::Stop()
{
    // The link is kept (a handler may stop its own query during a poll).
    m_started = false;
    if (m_link)
        m_link->link.Invalidate();
}

bool MetadataQuery::Poll()
{
    // Returning before the gathering leaves the old snapshot in place, so the first poll after
    // updates are enabled again finds what changed meanwhile.
    if (!m_started || !m_updatesEnabled)
        return false;
    std::vector<Entry> entries = Gather();
    if (entries == m_entries)
        return false;
    // Stored before the handler runs, so Results already gives the new names there.
    m_entries = std::move(entries);
    if (m_handler)
        m_handler(*this);
    return true;
}

std::vector<std::string> MetadataQuery::Results() const
{
    std::vector<std::string> names;
    for (const Entry& entry : m_entries)
        names.push_back(entry.name);
    return names;
}

} // namespace platform::shell
