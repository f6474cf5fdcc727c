#pragma once

// What the UI kit asks of the program that hosts it. The engine implements
// each interface over its own allocator, file system, localisation and 2D
// drawing; the kit never reaches anything else. Every interface is optional
// except where a comment says otherwise; the kit has a plain default for each.

#include "platform/flashui/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform::flashui {

class Movie;

// All kit memory, including every script's memory. Alloc may answer null (a
// refusal): the kit then fails the one operation asking for it.
class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* Alloc(size_t size, size_t alignment) = 0;
    virtual void Free(void* p) = 0;
    // Same size: the same pointer. Otherwise a new block holding the smaller
    // of the two sizes, the old block freed; null (old block kept) on refusal.
    virtual void* Realloc(void* p, size_t oldSize, size_t newSize, size_t alignment) = 0;
};
// The C heap; used when the host gives no allocator.
Allocator& DefaultAllocator();

// A file the kit reads. Error codes: 1 = a skip past the end, 2 = a read of
// zero bytes; GetErrorCode answers -1 once when an error is set, then clears it.
class File {
public:
    virtual ~File() = default;
    virtual const std::string& GetFilePath() const = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsWritable() const { return false; }
    virtual int64_t Tell() const = 0;
    virtual int64_t GetLength() const = 0;
    virtual int32_t GetErrorCode() = 0;
    // Copies min(n, bytes remaining) bytes; 0 when nothing remains.
    virtual int32_t Read(uint8_t* buffer, int32_t n) = 0;
    // Advances by n and answers n; past the end: 0, error 1, no move.
    virtual int32_t SkipBytes(int32_t n) = 0;
    virtual int64_t BytesAvailable() const = 0;
    // origin 0 from the start, 1 from the current position, 2 back from the
    // end (position = size - offset). Answers the new position when it lies
    // in 0 <= position < size, else -1; an origin above 2 moves nothing.
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    // The kit reads only: a write writes nothing and answers 0.
    virtual int32_t Write(const uint8_t* buffer, int32_t n) { (void)buffer; (void)n; return 0; }
    virtual bool Flush() { return true; }
    virtual bool Close() = 0;
};

// A whole file held in memory, with the File rules above.
class MemoryFile final : public File {
public:
    MemoryFile(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}
    const std::string& GetFilePath() const override { return path_; }
    bool IsValid() const override { return open_; }
    int64_t Tell() const override { return pos_; }
    int64_t GetLength() const override { return static_cast<int64_t>(bytes_.size()); }
    int32_t GetErrorCode() override;
    int32_t Read(uint8_t* buffer, int32_t n) override;
    int32_t SkipBytes(int32_t n) override;
    int64_t BytesAvailable() const override { return GetLength() - pos_; }
    int64_t Seek(int64_t offset, int32_t origin) override;
    bool Close() override;
    int32_t PendingError() const { return error_; }  // for tests: the code not yet read

private:
    std::string path_;
    std::string bytes_;
    int64_t pos_ = 0;
    int32_t error_ = 0;
    bool open_ = true;
};

class FileOpener {
public:
    virtual ~FileOpener() = default;
    // null when the file cannot be opened.
    virtual std::unique_ptr<File> OpenFile(const std::string& path) = 0;
};
// Opens plain files (no devices, pipes or folders) of up to
// kMaxKitFileBytes from the host's file system, checked before any byte is
// read; anything else answers null, as a missing file does.
FileOpener& DefaultFileOpener();
inline constexpr size_t kMaxKitFileBytes = 16u << 20;

// A name the kit is asked to load, and the folder of the movie asking.
struct UrlLocation {
    std::string fileName;
    std::string parentPath;  // with a trailing '/' or empty
};
class UrlBuilder {
public:
    virtual ~UrlBuilder() = default;
    // The path to open; false refuses the request.
    virtual bool BuildURL(const UrlLocation& location, std::string* outPath) = 0;
};
// parent + name for a name relative to the parent's folder; refuses an
// absolute name ('/' first), a ':', a backslash, a ".." step and control
// characters, so a movie reaches only files inside its own folder.
UrlBuilder& DefaultUrlBuilder();

// Only keys starting "TXT_" reach the translator, as 32-bit characters.
// Capability bits: kTranslatorStripTrailingNewLines asks the kit to drop
// trailing new lines from a key before it asks.
inline constexpr uint32_t kTranslatorStripTrailingNewLines = 2;
class Translator {
public:
    virtual ~Translator() = default;
    virtual uint32_t Capabilities() const { return 0; }
    // true and outText set when the key is known; false leaves the text as is.
    virtual bool Translate(std::u32string_view key, std::u32string* outText) = 0;
};

enum class LogLevel : uint8_t { Info, Warning, Error, Script };
class Log {
public:
    virtual ~Log() = default;
    virtual void LogMessage(LogLevel level, std::string_view text) = 0;
};
// Writes to standard error.
Log& DefaultLog();

// optional: a movie's fscommand calls go unanswered where no host listens; the game talks through ExternalInterface
class FsCommandHandler {
public:
    virtual ~FsCommandHandler() = default;
    virtual void Callback(Movie& movie, std::string_view command, std::string_view args) = 0;
};

class RenderBackend;

// Makes the texture for a decoded image on a render backend; 0 when it
// cannot. The kit's default converts uncompressed images to RGBA8
// (CreateTexture) and hands compressed ones, which the image handlers only
// keep when the device samples them, to CreateCompressedTexture.
class ImageCreator {
public:
    virtual ~ImageCreator() = default;
    virtual uint32_t CreateTexture(const Image& image, RenderBackend& backend) = 0;
};
ImageCreator& DefaultImageCreator();

class SoundRenderer {
public:
    virtual ~SoundRenderer() = default;
    virtual void SetMasterVolume(float volume) = 0;
    virtual float GetMasterVolume() const = 0;
    virtual void Mute(bool mute) = 0;
    virtual bool IsMuted() const = 0;
    virtual void Finalize() = 0;
};

// Drawing. Positions are viewport pixels after the movie's transforms;
// colours are 0xAARRGGBB with the display alpha applied.
struct QuadVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};
enum class TextAlign : uint8_t { Left, Centre, Right };
struct RenderFrame {
    int32_t width = 0;
    int32_t height = 0;
    bool renderTexture = false;  // a render target: y runs upwards
    float backgroundAlpha = 1.0f;
};
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual uint32_t CreateTexture(int32_t width, int32_t height, std::span<const uint8_t> rgba) = 0;
    virtual uint32_t WrapTexture(uint32_t glName, int32_t width, int32_t height) = 0;
    // Every level of a compressed image as the device's texture; 0 (the
    // default) when the backend takes none.
    virtual uint32_t CreateCompressedTexture(const Image& image) { (void)image; return 0; }
    virtual void BeginFrame(const RenderFrame& frame) = 0;
    virtual void SetScissor(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    // Four corners (top-left, top-right, bottom-right, bottom-left); texture 0
    // fills with the colour alone.
    virtual void DrawQuad(uint32_t texture, const QuadVertex (&corners)[4], uint32_t argb) = 0;
    virtual void DrawText(std::string_view font, float size, std::string_view utf8, const QuadVertex (&box)[4],
                          TextAlign align, uint32_t argb) = 0;
    virtual void EndFrame() = 0;
};

// UTF-8 <-> UTF-32 for the translator; invalid bytes become U+FFFD.
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view text);

}  // namespace platform::flashui
