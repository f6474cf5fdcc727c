#pragma once

// The iCloud ubiquity container stands as a local folder: "<root>/<name>",
// the root being "iCloud" in the application's data folder (or a folder a
// test sets). The default container's name is "<team>~<bundle id with '.'
// as '~'>"; a named container uses its identifier the same way. With the
// container switched off (no account) there is none. Moving an item in or
// out of the container is a rename; eviction and download only check that
// the item exists.
//
// Versions: the item's own file is its current version. Other versions of an
// item live in a hidden folder of their own under "<root>/.versions" (so no
// container listing shows them): a write from another device that conflicts
// with the item keeps its content there as an unresolved conflict.
//
// Metadata queries: a query watches a folder's entries (names and
// modification times). The running application polls every started query on
// each display refresh; a query with changes tells its handler.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// One version of an item: where its content is and its marks.
struct FileVersion
{
    std::filesystem::path item;
    std::filesystem::path url;
    bool current = false;
    bool unresolvedConflict = false;
};

class FileVersions
{
public:
    // The item's own file, marked current (empty url when it does not exist).
    static FileVersion CurrentVersionOfItem(const std::filesystem::path& item);
    // The kept versions other than the current one, oldest first.
    static std::vector<FileVersion> OtherVersionsOfItem(const std::filesystem::path& item);
    static std::vector<FileVersion> UnresolvedConflictVersionsOfItem(const std::filesystem::path& item);

    // Another device wrote `content` over the item: the item stays current,
    // the content is kept as an other version marked unresolved.
    static bool AddConflictingVersion(const std::filesystem::path& item, const std::string& content,
                                      std::string& outError);
    // Replaces the item's file with the version's content.
    static bool ReplaceItem(const FileVersion& version, std::string& outError);
    static bool RemoveOtherVersionsOfItem(const std::filesystem::path& item, std::string& outError);
    // Clears the unresolved mark (in the record and in the kept version).
    static void MarkResolved(FileVersion& version);

    // Moves an item's kept versions with the item (SetUbiquitous does).
    static void MoveVersions(const std::filesystem::path& from, const std::filesystem::path& to);
};

// A query over one folder's entries (not its subfolders).
class MetadataQuery
{
public:
    // Called when gathering starts and after each change a poll finds.
    using Handler = std::function<void(MetadataQuery&)>;

    MetadataQuery(std::filesystem::path folder, Handler handler);
    ~MetadataQuery();
    MetadataQuery(const MetadataQuery&) = delete;
    MetadataQuery& operator=(const MetadataQuery&) = delete;

    // Gathers the entries, tells the handler, and from then on polls on every
    // display refresh of the running application (when there is one).
    void Start();
    void Stop();
    bool IsStarted() const { return m_started; }

    // Looks for changes; tells the handler and returns true when there are
    // some and updates are enabled (changes found while disabled wait).
    bool Poll();
    void DisableUpdates() { m_updatesEnabled = false; }
    void EnableUpdates() { m_updatesEnabled = true; }

    // The names of the entries last gathered, sorted.
    std::vector<std::string> Results() const;

private:
    struct Entry
    {
        std::string name;
        int64_t modified = 0;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> Gather() const;

    std::filesystem::path m_folder;
    // optional: given by the container's owner at construction; none: no one is told of changes
    Handler m_handler;
    std::vector<Entry> m_entries;
    bool m_started = false;
    bool m_updatesEnabled = true;
    struct Link;
    std::unique_ptr<Link> m_link;
};

} // namespace platform::shell
