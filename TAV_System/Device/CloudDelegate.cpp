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
    if (state & CloudDocument::kStateInConflict)
        HandleConflict();
}

void CloudDelegate::HandleConflict()
{
    if (!m_document)
        return;
    // The current version first, then the others (none kept by the stand-in).
    std::vector<std::string> versions = {m_document->FileURL()};
    m_total = static_cast<int32_t>(versions.size());
    m_loaded = 0;
    m_versions.clear();
    // The table points into these: no reallocation while it fills.
    m_versions.reserve(kMaxVersions);
    for (const std::string& url : versions) {
        CloudDocument version(url);
        std::fprintf(stderr, "Opening URL: %s\n", url.c_str());
        bool failed = false;
        version.Open([&](bool ok) {
            if (!ok) {
                failed = true;
                return;
            }
            if (m_loaded < kMaxVersions) {
                m_versions.push_back(version.Content());
                m_table[m_loaded] = {m_versions.back().data(), static_cast<uint32_t>(m_versions.back().size())};
                ++m_loaded;
            }
            version.Close();
        });
        if (failed) {
            if (m_callback)
                m_callback(m_table, m_loaded, 1);
            return;
        }
    }
    if (m_loaded == m_total && m_callback)
        m_callback(m_table, m_loaded, 0);
}
