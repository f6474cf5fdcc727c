#pragma once

// One block of data kept as a document on a file (in the local Documents
// folder or the iCloud container). Opening loads the file's bytes as the
// content; saving writes the content to the file.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CloudDocument {
public:
    enum : uint32_t {
        kStateNormal = 0,
        kStateClosed = 1,
        kStateInConflict = 2,
        kStateSavingError = 4,
        kStateEditingDisabled = 8,
    };

    explicit CloudDocument(std::string fileURL);

    const std::vector<uint8_t>& Content() const { return m_content; }
    void SetContent(std::vector<uint8_t> content) { m_content = std::move(content); }
    void* Delegate() const { return m_delegate; }
    void SetDelegate(void* delegate) { m_delegate = delegate; }
    const std::string& FileURL() const { return m_url; }
    uint32_t DocumentState() const { return m_state; }

    std::string StateDescription() const;
    // The first 20 bytes of the content as text (fewer when shorter).
    std::string StringContentPreview() const;
    // What a save writes: the content ("Publishing content" is logged).
    const std::vector<uint8_t>& ContentsForType();
    // Takes the file's bytes as the content.
    bool LoadFromContents(const std::vector<uint8_t>& contents);

    // The largest file a document opens (bytes).
    static constexpr uint32_t kMaxContentBytes = 8u << 20;

    // Reads the file through LoadFromContents; the completion hears whether
    // it opened. Only a regular file of at most kMaxContentBytes opens: a
    // pipe, a device or a larger file fails at once (logged).
    void Open(const std::function<void(bool)>& completion);
    // Writes the content to the file, replacing it.
    void Save(const std::function<void(bool)>& completion);
    void Close();

private:
    std::string m_url;
    std::vector<uint8_t> m_content;
    void* m_delegate = nullptr;
    uint32_t m_state = kStateClosed;
};
