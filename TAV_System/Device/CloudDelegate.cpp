/*
 * Keeps one iCloud document open, creating it first if it cannot be found, and reports its
 * progress on stderr. When the document's state shows a conflict, the contents of its versions are
 * loaded into a table and handed to the callback. ResolveConflictsToVersion() then makes one
 * version the document and clears the others away.
 */
#include "CloudDelegate.h"

#include "CloudHelper.h"

#include <cstdio>
#include <cstring>
#include <fstream>

CloudDelegate::CloudDelegate() = default;

CloudDelegate::~CloudDelegate() = default;

bool CloudDelegate::EstablishDocument(const char* name)
{
    if (!name)
        return false;
    CloudHelper::SetupUbiquityDocumentsFolder();
    std::string url = CloudHelper::FileURL(name);
    if (url.empty()) {
        std::fprintf(stderr, "File not found. Creating it.\n");
        // The default text is written to a local file first and then moved to iCloud under the
        // same name, so the URL has to be looked up again. That second lookup decides whether
        // creation worked.
        const std::string local = CloudHelper::LocalFileURL(name);
        if (!local.empty()) {
            std::ofstream out(local, std::ios::binary | std::ios::trunc);
            out.write(kDefaultData, static_cast<std::streamsize>(std::strlen(kDefaultData)));
        }
        CloudHelper::SetUbiquitous(true, name);
        url = CloudHelper::FileURL(name);
    }
    if (url.empty()) {
        std::fprintf(stderr, "Error creating file. Bailing\n");
        return false;
    }
    m_document = std::make_unique<CloudDocument>(url);
    m_document->SetDelegate(this);
    m_document->Open([this](bool ok) {
        std::fprintf(stderr, "Open file was: %s\n", ok ? "successful" : "failure");
        if (ok)
            std::fprintf(stderr, "iCloud shared text data: %s\n\n", m_document->StringContentPreview().c_str());
    });
    // True means the document object exists. Whether opening it succeeded is only logged.
    return true;
}

void CloudDelegate::SetDocumentData(std::vector<uint8_t> data)
{
    if (!m_document)
        return;
    std::fprintf(stderr, "User is updating document image\n");
    m_document->SetContent(std::move(data));
    m_document->Save([this](bool ok) {
        std::fprintf(stderr, "Attempt to save to URL %s %s\n", m_document->FileURL().c_str(), ok ? "succeeded" : "failed");
    });
}

void CloudDelegate::ImageUpdated()
{
    std::fprintf(stderr, "Document reports updated image\n");
    if (m_document)
        std::fprintf(stderr, "iCloud shared text data: %s\n\n", m_document->StringContentPreview().c_str());
}

void CloudDelegate::DocumentStateChanged(uint32_t state)
{
    std::fprintf(stderr, "State Changed. %s\n", CloudHelper::DocumentState(state).c_str());
    // The state is a set of bits, so the conflict is tested with a mask and may come together with
    // others.
    if (state & CloudDocument::kStateInConflict)
        HandleConflict();
}

void CloudDelegate::HandleConflict()
{
    if (!m_document)
        return;
    namespace shell = platform::shell;
    // The current version goes in first. It is therefore entry 0 of the table, and cutting the
    // list to kMaxVersions drops only versions from the end.
    m_fileVersions = {shell::FileVersions::CurrentVersionOfItem(m_document->FileURL())};
    for (shell::FileVersion& other : shell::FileVersions::OtherVersionsOfItem(m_document->FileURL()))
        m_fileVersions.push_back(std::move(other));
    if (m_fileVersions.size() > static_cast<size_t>(kMaxVersions))
        m_fileVersions.resize(kMaxVersions);
    m_total = static_cast<int32_t>(m_fileVersions.size());
    m_loaded = 0;
    // This also ends the life of the data that an earlier callback's table pointed to.
    m_versions.clear();
    // The table points into these: no reallocation while it fills.
    m_versions.reserve(kMaxVersions);
    for (const shell::FileVersion& fileVersion : m_fileVersions) {
        const std::string url = fileVersion.url.string();
        CloudDocument version(url);
        std::fprintf(stderr, "Opening URL: %s\n", url.c_str());
        bool failed = false;
        // The callback uses locals by reference, and `failed` is read right after the call, so
        // this depends on Open() calling back before it returns.
        version.Open([&](bool ok) {
            if (!ok) {
                failed = true;
                return;
            }
            m_versions.push_back(version.Content());
            // Points into the copy in m_versions, not into the local document, so it stays valid
            // after the loop.
            m_table[m_loaded] = {m_versions.back().data(), static_cast<uint32_t>(m_versions.back().size())};
            ++m_loaded;
            version.Close();
        });
        if (failed) {
            // One failed version ends the loading: the callback gets the count loaded so far and
            // 1, where a complete table comes with 0.
            if (m_callback)
                m_callback(m_table, m_loaded, 1);
            return;
        }
    }
    if (m_loaded == m_total && m_callback)
        m_callback(m_table, m_loaded, 0);
}

void CloudDelegate::ResolveConflictsToVersion(platform::shell::FileVersion version)
{
    if (!m_document)
        return;
    namespace shell = platform::shell;
    const std::filesystem::path item = m_document->FileURL();
    std::string error;
    // The current version is already the document's content, so nothing needs replacing.
    if (!version.current) {
        version.item = item;
        if (!shell::FileVersions::ReplaceItem(version, error))
            std::fprintf(stderr, "Error replacing %s with a version: %s\n", m_document->FileURL().c_str(),
                         error.c_str());
    }
    // Comes after the replacement, because the chosen version may be one of those removed here.
    // Errors are logged and the remaining steps still run.
    if (!shell::FileVersions::RemoveOtherVersionsOfItem(item, error))
        std::fprintf(stderr, "Error removing other versions of %s: %s\n", m_document->FileURL().c_str(),
                     error.c_str());
    for (shell::FileVersion& conflict : shell::FileVersions::UnresolvedConflictVersionsOfItem(item))
        shell::FileVersions::MarkResolved(conflict);
}
