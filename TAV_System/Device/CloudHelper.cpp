/*
 * Finds, lists, moves and deletes files by name in the local Documents folder and in a container's
 * root and Documents folders. Paths are built by Join from a folder and a checked name, and an
 * empty string stands for "no container" or "refused name"; Exists and List accept it, so such
 * cases end as "not found" without special handling. The static calls keep no state but the
 * application's identifier and display name. An instance adds monitoring: it owns one metadata
 * query whose updates reach the delegate through QueryUpdated.
 */
#include "CloudHelper.h"

#include "CloudContainer.h"
#include "TavFile.h"

#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Answered by ApplicationIdentifier and used as the label of the container scans when no container
// is named. It does not take part in choosing a container.
std::string g_identifier = "com.tav.tumbo";
std::string g_displayName = "Tumbo";

// Turns the missing container into an empty string, the form that the path helpers below test for.
// A null argument is passed on and selects the default container.
std::string Container(const char* container)
{
    auto url = platform::shell::CloudContainer::URLForUbiquityContainer(container);
    return url ? url->string() : std::string();
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// A name is one entry of its folder: an empty name would select the folder
// itself, and "..", "." or a separator (an absolute path among them) would
// reach another place. Such a name selects nothing.
bool IsPlainName(const char* name)
{
    if (!name || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

// The single gate between caller names and paths. Deletion goes through it too, and remove_all
// works on whole trees: an empty name would give the folder itself, and joining an absolute path
// with fs::path would drop the folder altogether. A null name is refused silently, other bad names
// are logged.
std::string Join(const std::string& folder, const char* name)
{
    if (folder.empty())
        return {};
    if (!IsPlainName(name)) {
        if (name)
            std::fprintf(stderr, "Refused document name outside its folder: \"%s\"\n", name);
        return {};
    }
    return (fs::path(folder) / name).string();
}

std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    if (folder.empty())
        return names;
    // Both the constructor and increment report through ec instead of throwing, so an unreadable
    // folder gives an empty list and an error midway gives the names read so far. The order is
    // whatever the file system delivers, and subfolders are listed like files.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// Answers 0 when the item cannot be examined, which callers cannot tell from a real date at the
// start of 1970.
std::time_t ModificationTime(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mtime;
}

// Deletes a file, or a folder with everything in it. The name serves the log line only. An item
// that is already gone is no error for remove_all and counts as success.
bool Remove(const std::string& path, const char* name)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        std::fprintf(stderr, "Error removing file %s: %s\n", name, ec.message().c_str());
        return false;
    }
    return true;
}

} // namespace

bool CloudHelper::SetupUbiquityDocumentsFolder(const char* container)
{
    const std::string base = Container(container);
    std::error_code ec;
    // The comma discards the result of create_directories, which is false when the folder is
    // already there, and lets ec decide; setting up twice therefore succeeds. With an empty base
    // the || stops before anything is created.
    if (base.empty() || (fs::create_directories(fs::path(base) / "Documents", ec), ec)) {
        std::fprintf(stderr, "Error creating ubiquitous Documents folder. %s\n",
                     base.empty() ? "no ubiquity container" : ec.message().c_str());
        return false;
    }
    return true;
}

void CloudHelper::SetApplication(const std::string& identifier, const std::string& displayName)
{
    g_identifier = identifier;
    g_displayName = displayName;
}

std::string CloudHelper::ApplicationIdentifier()
{
    return g_identifier;
}

std::string CloudHelper::AppName()
{
    return g_displayName;
}

std::string CloudHelper::TeamPrefix()
{
    const std::string base = Container(nullptr);
    if (base.empty())
        return {};
    const std::string last = fs::path(base).filename().string();
    // A last component "TEAM~com~x" gives "TEAM". Without a '~', find returns npos and substr
    // keeps the whole component.
    return last.substr(0, last.find('~'));
}

std::string CloudHelper::Containerize(const std::string& text)
{
    const std::string team = TeamPrefix();
    return team.empty() ? std::string() : team + "." + text;
}

// The bits have the values of CloudDocument's state enum and may be combined: 3 gives the closed
// text, a line break and the conflict text. A value with none of the four bits, such as 16, gives
// an empty string.
std::string CloudHelper::DocumentState(uint32_t state)
{
    if (state == 0)
        return "Document state is normal";
    std::string text;
    if (state & 1)
        text += "Document is closed\n";
    if (state & 2)
        text += "Document is in conflict";
    if (state & 4)
        text += "Document is experiencing saving error";
    if (state & 8)
        text += "Document editing is disbled";
    return text;
}

std::string CloudHelper::LocalDocumentsPath()
{
    std::string path = TavFile::GetDocumentsDirectory();
    // Trailing slashes go, so "/a/b//" becomes "/a/b"; the size test keeps a bare "/" from being
    // emptied, since an empty path would mean "no folder" to Join and List.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string CloudHelper::UbiquityDataPath(const char* container)
{
    return Container(container);
}

std::string CloudHelper::UbiquityDocumentsPath(const char* container)
{
    const std::string base = Container(container);
    return base.empty() ? base : (fs::path(base) / "Documents").string();
}

std::string CloudHelper::LocalFileURL(const char* name)
{
    return Join(LocalDocumentsPath(), name);
}

std::string CloudHelper::UbiquityDataFileURL(const char* name, const char* container)
{
    return Join(UbiquityDataPath(container), name);
}

std::string CloudHelper::UbiquityDocumentsFileURL(const char* name, const char* container)
{
    return Join(UbiquityDocumentsPath(container), name);
}

bool CloudHelper::IsLocal(const char* name)
{
    return Exists(LocalFileURL(name));
}

bool CloudHelper::IsUbiquitousData(const char* name, const char* container)
{
    return Exists(UbiquityDataFileURL(name, container));
}

bool CloudHelper::IsUbiquitousDocument(const char* name, const char* container)
{
    return Exists(UbiquityDocumentsFileURL(name, container));
}

// The order sets the precedence: a local file hides one of the same name in the container, and the
// container's Documents folder comes before its root.
std::string CloudHelper::FileURL(const char* name, const char* container)
{
    if (IsLocal(name))
        return LocalFileURL(name);
    if (IsUbiquitousDocument(name, container))
        return UbiquityDocumentsFileURL(name, container);
    if (IsUbiquitousData(name, container))
        return UbiquityDataFileURL(name, container);
    return {};
}

bool CloudHelper::SetUbiquitous(bool ubiquitous, const char* name, const char* container)
{
    if (!name)
        return false;
    const bool local = IsLocal(name);
    const bool cloud = IsUbiquitousDocument(name, container);
    if (!local && !cloud)
        return false;
    // A copy already on the wanted side counts as done and nothing is moved. Past this test the
    // name exists on the opposite side alone, so the source is present and the target is free.
    if ((local && !ubiquitous) || (cloud && ubiquitous))
        return true;
    std::string error;
    const std::string from = ubiquitous ? LocalFileURL(name) : UbiquityDocumentsFileURL(name, container);
    const std::string to = ubiquitous ? UbiquityDocumentsFileURL(name, container) : LocalFileURL(name);
    if (!platform::shell::CloudContainer::SetUbiquitous(ubiquitous, from, to, error)) {
        // Both formats take the same three strings in the same order, which the shared argument
        // list depends on.
        std::fprintf(stderr, ubiquitous ? "Error moving %s to %s cloud storage: %s\n"
                                        : "Error removing %s from %s cloud storage: %s\n",
                     name, container ? container : "default", error.c_str());
        return false;
    }
    return true;
}

bool CloudHelper::DeleteLocal(const char* name)
{
    if (!IsLocal(name)) {
        std::fprintf(stderr, "Could not delete. Local file not found: %s\n", name ? name : "");
        return false;
    }
    return Remove(LocalFileURL(name), name);
}

bool CloudHelper::DeleteUbiquitousDocument(const char* name, const char* container)
{
    if (!IsUbiquitousDocument(name, container)) {
        std::fprintf(stderr, "Could not delete. Ubiquitous file not found: %s\n", name ? name : "");
        return false;
    }
    // The && makes the local deletion wait for a true answer from SetUbiquitous, so a move that
    // fails deletes nothing.
    return SetUbiquitous(false, name, container) && DeleteLocal(name);
}

// Works on the container's root and removes the item in place, without moving it out first. A
// folder's name is accepted as well and takes its whole content along.
bool CloudHelper::DeleteUbiquitousData(const char* name, const char* container)
{
    if (!IsUbiquitousData(name, container)) {
        std::fprintf(stderr, "Could not delete. Ubiquitous file not found: %s\n", name ? name : "");
        return false;
    }
    std::error_code ec;
    fs::remove_all(UbiquityDataFileURL(name, container), ec);
    if (ec) {
        std::fprintf(stderr, "Could not remove item at path: %s\n", ec.message().c_str());
        return false;
    }
    return true;
}

// Deals with one copy per call: when a local file exists, a file of the same name in the container
// is left alone.
bool CloudHelper::DeleteDocument(const char* name, const char* container)
{
    return IsLocal(name) ? DeleteLocal(name) : DeleteUbiquitousDocument(name, container);
}

std::time_t CloudHelper::ModificationDateForFile(const char* name)
{
    const std::string path = FileURL(name);
    return path.empty() ? 0 : ModificationTime(path);
}

// When no file is found the date is 0, so the result is the whole time since 1970, a very large
// number instead of an error value.
double CloudHelper::TimeIntervalSinceModification(const char* name)
{
    return std::difftime(std::time(nullptr), ModificationDateForFile(name));
}

std::vector<std::string> CloudHelper::ContentsOfLocalDocumentsFolder()
{
    return List(LocalDocumentsPath());
}

std::vector<std::string> CloudHelper::ContentsOfUbiquityDataFolder(const char* container)
{
    return List(UbiquityDataPath(container));
}

std::vector<std::string> CloudHelper::ContentsOfUbiquityDocumentsFolder(const char* container)
{
    return List(UbiquityDocumentsPath(container));
}

// A name present in both folders appears once, and the set gives the names in sorted order, unlike
// the plain listings.
std::set<std::string> CloudHelper::DocumentFolderFiles(const char* container)
{
    std::set<std::string> names;
    for (const std::string& n : ContentsOfLocalDocumentsFolder())
        names.insert(n);
    for (const std::string& n : ContentsOfUbiquityDocumentsFolder(container))
        names.insert(n);
    return names;
}

bool CloudHelper::EvictFile(const char* name, const char* container)
{
    if (!IsUbiquitousDocument(name, container))
        return false;
    std::string error;
    if (!platform::shell::CloudContainer::EvictUbiquitousItem(UbiquityDocumentsFileURL(name, container), error)) {
        std::fprintf(stderr, "Error evicting current copy of %s.: %s\n", name, error.c_str());
        return false;
    }
    return true;
}

// The local copy is evicted first so that the download has something to fetch, and a failed
// eviction ends the call. True means that the download was started, not that it has finished.
bool CloudHelper::ForceDownload(const char* name, const char* container)
{
    if (!EvictFile(name, container))
        return false;
    std::string error;
    if (!platform::shell::CloudContainer::StartDownloadingUbiquitousItem(UbiquityDocumentsFileURL(name, container),
                                                                         error)) {
        std::fprintf(stderr, "Error starting download of %s: %s\n", name, error.c_str());
        return false;
    }
    return true;
}

// Prints the item, then calls itself for each entry one level deeper: the container is printed at
// indent 0, its entries after four spaces, theirs after eight. A missing path prints nothing.
void CloudHelper::Scan(const std::string& path, int32_t indent)
{
    if (!Exists(path))
        return;
    for (int32_t i = 0; i < indent; ++i)
        std::printf("    ");
    char date[64] = "";
    const std::time_t time = ModificationTime(path);
    std::tm local{};
    if (localtime_r(&time, &local))
        std::strftime(date, sizeof(date), "%x %X", &local);
    std::printf("%s [%s]\n", fs::path(path).filename().c_str(), date);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (const std::string& name : List(path))
            Scan((fs::path(path) / name).string(), indent + 1);
    }
}

void CloudHelper::DeepScanContainer(const char* container)
{
    std::fprintf(stderr, "Deep scan of container: %s\n", container ? container : ApplicationIdentifier().c_str());
    Scan(UbiquityDataPath(container), 0);
}

void CloudHelper::TimeScan(const std::string& path)
{
    if (!Exists(path))
        return;
    const std::time_t time = ModificationTime(path);
    // An item dated in the future gives a negative difference and is printed too. One whose date
    // cannot be read counts as 1970 and is not.
    if (std::difftime(std::time(nullptr), time) < 30.0) {
        char date[64] = "";
        std::tm local{};
        if (localtime_r(&time, &local))
            std::strftime(date, sizeof(date), "%x %X", &local);
        std::printf("%s [%s]\n", path.c_str(), date);
    }
    std::error_code ec;
    // The descent does not depend on the folder's own age: rewriting a file leaves its folder's
    // date as it was, so an old folder may still hold new items.
    if (fs::is_directory(path, ec)) {
        for (const std::string& name : List(path))
            TimeScan((fs::path(path) / name).string());
    }
}

void CloudHelper::NewlyModifiedInContainer(const char* container)
{
    std::fprintf(stderr, "Newly modified in container: %s\n", container ? container : ApplicationIdentifier().c_str());
    TimeScan(UbiquityDataPath(container));
}

// Defined here and not in the header, which only forward-declares MetadataQuery; the unique_ptr
// members need the complete type to destroy a query.
CloudHelper::CloudHelper() = default;

// The query's callback holds a bare pointer to this object, so the query is stopped before the
// members go.
CloudHelper::~CloudHelper()
{
    StopMonitoringUbiquitousDocumentsFolder();
}

void CloudHelper::StartMonitoringUbiquitousDocumentsFolder()
{
    // Starting again replaces the running query. Because the stop comes before the folder test, a
    // call without a container leaves monitoring off.
    StopMonitoringUbiquitousDocumentsFolder();
    const std::string folder = UbiquityDocumentsPath();
    if (folder.empty())
        return;
    m_query = std::make_unique<platform::shell::MetadataQuery>(
        folder, [this](platform::shell::MetadataQuery& query) { QueryUpdated(query); });
    // Started only once m_query owns it, so a delegate that is called during Start can already
    // stop the monitoring.
    m_query->Start();
}

void CloudHelper::StopMonitoringUbiquitousDocumentsFolder()
{
    if (!m_query)
        return;
    m_query->Stop();
    // Moving the query out leaves m_query null, which makes a second stop do nothing, and destroys
    // the query kept from the stop before.
    m_stopped = std::move(m_query);
}

bool CloudHelper::IsMonitoring() const
{
    return m_query && m_query->IsStarted();
}

void CloudHelper::QueryUpdated(platform::shell::MetadataQuery& query)
{
    // Updates are held off while the result list is taken and allowed again before the delegate
    // runs. The delegate gets a local list and the query is not touched after it, so it may stop
    // monitoring from inside the call.
    query.DisableUpdates();
    std::vector<std::string> names = query.Results();
    query.EnableUpdates();
    if (m_delegate)
        m_delegate(names);
}
