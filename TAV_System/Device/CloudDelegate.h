#pragma once

// The owner of one CloudDocument: creates it when missing (in the iCloud
// container), saves new data into it, follows its state and collects the
// competing versions of a conflict for the application to choose from
// through the cloud callback. Nothing in the game creates one.
//
// Main thread only.

#include "CloudContainer.h"
#include "CloudDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One version's content: the bytes stay owned by the delegate.
struct TavCloudVersionData {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

class CloudDelegate {
public:
    static constexpr int32_t kMaxVersions = 40;
    static constexpr const char* kDefaultData = "<Cloud default data string>";
    // The version table, the number of entries filled, and 1 on failure.
    using CloudCallback = void (*)(const TavCloudVersionData* table, int32_t count, int32_t failed);

    CloudDelegate();
    ~CloudDelegate();

    // Sets up the container, creates the file with the default data when it
    // exists nowhere, and opens a document on it. False when no file could be
    // found or made.
    bool EstablishDocument(const char* name);
    void SetDocumentData(std::vector<uint8_t> data);
    void ImageUpdated();
    // Opens every version of the document's file, the current one first,
    // and reports their contents through the cloud callback; only the first
    // kMaxVersions versions are opened, the rest are left out.
    void HandleConflict();
    // Keeps `version`: replaces the document's file with it when it is not
    // the current one, removes the other versions and marks what conflict
    // versions remain resolved.
    void ResolveConflictsToVersion(platform::shell::FileVersion version);
    // The versions the last HandleConflict opened, in table order.
    const std::vector<platform::shell::FileVersion>& ConflictVersions() const { return m_fileVersions; }
    // Reported by the platform when the document's state changes.
    void DocumentStateChanged(uint32_t state);

    CloudCallback GetCloudCallback() const { return m_callback; }
    // optional: the game keeps no document in the cloud
    void SetCloudCallback(CloudCallback callback) { m_callback = callback; }
    CloudDocument* GetDocument() const { return m_document.get(); }

private:
    std::unique_ptr<CloudDocument> m_document;
    CloudCallback m_callback = nullptr;
    TavCloudVersionData m_table[kMaxVersions];
    std::vector<std::vector<uint8_t>> m_versions;
    std::vector<platform::shell::FileVersion> m_fileVersions;
    int32_t m_total = 0;
    int32_t m_loaded = 0;
};
