#pragma once

// Helpers for the application's local Documents folder and its iCloud
// ubiquity containers. Names are file names relative to a folder; a null
// name gives an empty answer or false. A null container is the default one.
// Failures are logged (standard error) and answered with false or empty.
//
// Nothing in the game uses iCloud; the layer is available but idle.
// Main thread only.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform::shell {
class MetadataQuery;
}

class CloudHelper {
public:
    // --- Folders and names ---
    static bool SetupUbiquityDocumentsFolder(const char* container = nullptr);
    static void SetApplication(const std::string& identifier, const std::string& displayName);
    static std::string ApplicationIdentifier();
    static std::string AppName();
    // The default container's last path component up to its first '~';
    // empty without a container.
    static std::string TeamPrefix();
    // "<team prefix>.<text>"; empty without a container.
    static std::string Containerize(const std::string& text);
    // "Document state is normal" for 0, else the texts of bits 1, 2, 4, 8.
    static std::string DocumentState(uint32_t state);

    static std::string LocalDocumentsPath();
    static std::string UbiquityDataPath(const char* container = nullptr);
    static std::string UbiquityDocumentsPath(const char* container = nullptr);
    static std::string LocalFileURL(const char* name);
    static std::string UbiquityDataFileURL(const char* name, const char* container = nullptr);
    static std::string UbiquityDocumentsFileURL(const char* name, const char* container = nullptr);

    static bool IsLocal(const char* name);
    static bool IsUbiquitousData(const char* name, const char* container = nullptr);
    static bool IsUbiquitousDocument(const char* name, const char* container = nullptr);
    // The local file when it exists, else the container's Documents file,
    // else the container's file; empty when none exists.
    static std::string FileURL(const char* name, const char* container = nullptr);

    // Moves a name between the local Documents folder and the container's
    // Documents folder. True when it is (already) where asked.
    static bool SetUbiquitous(bool ubiquitous, const char* name, const char* container = nullptr);

    static bool DeleteLocal(const char* name);
    static bool DeleteUbiquitousDocument(const char* name, const char* container = nullptr);
    static bool DeleteUbiquitousData(const char* name, const char* container = nullptr);
    static bool DeleteDocument(const char* name, const char* container = nullptr);

    // Seconds since 1970 of the file FileURL finds (0 when none).
    static std::time_t ModificationDateForFile(const char* name);
    static double TimeIntervalSinceModification(const char* name);

    static std::vector<std::string> ContentsOfLocalDocumentsFolder();
    static std::vector<std::string> ContentsOfUbiquityDataFolder(const char* container = nullptr);
    static std::vector<std::string> ContentsOfUbiquityDocumentsFolder(const char* container = nullptr);
    // The union of the local and the container's Documents listings.
    static std::set<std::string> DocumentFolderFiles(const char* container = nullptr);

    static bool EvictFile(const char* name, const char* container = nullptr);
    static bool ForceDownload(const char* name, const char* container = nullptr);

    // Prints a folder tree to standard output: four spaces per depth, then
    // "<name> [<modification date>]".
    static void Scan(const std::string& path, int32_t indent);
    static void DeepScanContainer(const char* container = nullptr);
    // Walks like Scan but prints "<full path> [<modification date>]" only for
    // the items modified less than 30 seconds ago.
    static void TimeScan(const std::string& path);
    static void NewlyModifiedInContainer(const char* container = nullptr);

    // --- Monitoring (an instance) ---
    CloudHelper();
    ~CloudHelper();
    CloudHelper(const CloudHelper&) = delete;
    CloudHelper& operator=(const CloudHelper&) = delete;

    // Hears the names in the container's Documents folder.
    using Delegate = std::function<void(const std::vector<std::string>& names)>;
    void SetDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    // Starts a query over the default container's Documents folder: the
    // delegate hears its listing when gathering starts and again whenever
    // the running application's display refresh finds it changed.
    void StartMonitoringUbiquitousDocumentsFolder();
    void StopMonitoringUbiquitousDocumentsFolder();
    bool IsMonitoring() const;

private:
    void QueryUpdated(platform::shell::MetadataQuery& query);

    Delegate m_delegate;
    std::unique_ptr<platform::shell::MetadataQuery> m_query;
    // The last stopped query, kept until the next stop: the delegate may stop
    // monitoring while its query is telling it.
    std::unique_ptr<platform::shell::MetadataQuery> m_stopped;
};
