#pragma once

// The UI kit's files: every file the kit opens is loaded whole through the
// engine's file system (on its file-system thread, blocking the caller) and
// then read, skipped and sought in memory.

#include "platform/flashui/Bridge.h"

#include <memory>
#include <string>

class TavFile;
class TavMemoryId;
class TavMemoryStream;

// One loaded file in the kit's file interface. Error codes the kit reads
// through GetErrorCode: 1 a skip past the end, 2 a read of zero bytes.
class TavScaleformGFxFile final : public platform::flashui::File {
public:
    // The memory id "TavScaleformGFxFile".
    static TavMemoryId& GetMemoryId();

    // Loads the whole file; a file that cannot be loaded is a fatal stop
    // naming it (the kit only asks for files its URL builder found).
    explicit TavScaleformGFxFile(const std::string& path);
    ~TavScaleformGFxFile() override;

    const std::string& GetFilePath() const override { return m_path; }
    bool IsValid() const override { return m_open; }
    bool IsWritable() const override { return false; }
    int64_t Tell() const override;
    int64_t GetLength() const override;
    // -1 when an error is set (then cleared), else 0.
    int32_t GetErrorCode() override;
    // 0 when nothing remains; a request for 0 bytes answers 0 and sets error
    // 2; otherwise copies min(n, bytes remaining), advances and answers the
    // count.
    int32_t Read(uint8_t* buffer, int32_t n) override;
    // Advances by n and answers n; past the end answers 0, sets error 1 and
    // does not move.
    int32_t SkipBytes(int32_t n) override;
    int64_t BytesAvailable() const override;
    // origin 0 from the start, 1 from the current position, 2 back from the
    // end (position = size - offset). Answers the new position when it lies
    // in 0 <= position < size, else -1. An origin above 2, or a target
    // outside the file, answers -1 without moving.
    int64_t Seek(int64_t offset, int32_t origin) override;
    // Seeks to the start.
    bool SeekToBegin() { return Seek(0, 0) >= 0; }
    // Frees the stream and the loaded bytes; true.
    bool Close() override;

private:
    std::unique_ptr<TavFile> m_file;
    std::string m_path;
    TavMemoryStream* m_stream = nullptr;
    bool m_open = false;
};

class TavScaleformFileOpener final : public platform::flashui::FileOpener {
public:
    // A missing file (after the engine's extension alternatives) is a fatal
    // stop naming the path; so is one that exists but cannot be loaded.
    std::unique_ptr<platform::flashui::File> OpenFile(const std::string& path) override;
};
