// The kit's default bridges, the in-memory file and UTF conversions.
#include "platform/flashui/Bridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::flashui {

namespace {

// Heap memory from malloc and aligned_alloc, both released by free, so Free does not need the
// alignment. A request for 0 bytes asks for 1, because malloc(0) may return null and would look
// like a failure.
class HeapAllocator final : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override
    {
        if (alignment <= alignof(std::max_align_t))
            return std::malloc(size ? size : 1);
        // aligned_alloc wants a multiple of the alignment; free() releases it.
        const size_t rounded = ((size ? size : 1) + alignment - 1) / alignment * alignment;
        // For example, 100 bytes at alignment 64 are rounded up to 128.
        return std::aligned_alloc(alignment, rounded);
    }
    void Free(void* p) override { std::free(p); }
    // Blocks with a larger alignment are not resized, since realloc does not promise to keep it.
    // The null result then leaves p allocated and unchanged.
    void* Realloc(void* p, size_t oldSize, size_t newSize, size_t alignment) override
    {
        if (oldSize == newSize)
            return p;
        if (alignment <= alignof(std::max_align_t))
            return std::realloc(p, newSize ? newSize : 1);
        return nullptr;
    }
};

// Reads a whole file from the host's file system, only when it is a plain
// file no larger than the kit reads: a device, a pipe or a folder (which
// could block, never end or grow without bound) is refused before any byte
// is read, the same way as a missing file.
class HostFileOpener final : public FileOpener {
public:
    std::unique_ptr<File> OpenFile(const std::string& path) override
    {
        // c_str() would end at an embedded zero byte and open a different, shorter name.
        if (path.empty() || path.find('\0') != std::string::npos)
            return nullptr;
        // Non-blocking, so opening a pipe cannot wait for a writer.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return nullptr;
        std::unique_ptr<File> file;
        struct stat st {};
        // The open descriptor is checked, not the path, so the file tested is the file read. The
        // size test comes before the buffer is allocated.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<uint64_t>(st.st_size) <= kMaxKitFileBytes) {
            std::string bytes(static_cast<size_t>(st.st_size), '\0');
            size_t got = 0;
            while (got < bytes.size()) {
                // read may return fewer bytes than asked or be interrupted by a signal, so it is
                // repeated until the size is reached. A file that shrinks meanwhile ends the loop
                // early and counts as missing.
                const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            if (got == bytes.size())
                file = std::make_unique<MemoryFile>(path, std::move(bytes));
        }
        ::close(fd);
        return file;
    }
};

// Names relative to the asking movie's folder only: no absolute path, no
// drive or scheme (':'), no ".." step, no backslash and no control
// characters, so a movie reaches nothing outside its folder.
class PlainUrlBuilder final : public UrlBuilder {
public:
    // Writes outPath only on success. parentPath is put in front without a separator, so it has to
    // end with one if it needs one.
    bool BuildURL(const UrlLocation& location, std::string* outPath) override
    {
        const std::string& name = location.fileName;
        if (name.empty() || name.size() > 1023 || name[0] == '/' || name.find(':') != std::string::npos ||
            name.find('\\') != std::string::npos)
            return false;
        for (const char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return false;
        size_t start = 0;
        // Checks each part between slashes. "a/../b" is refused at its second part, while "..a"
        // passes because only an exact ".." counts. After the last part, start becomes size + 1
        // and the loop ends.
        while (start <= name.size()) {
            const size_t slash = std::min(name.find('/', start), name.size());
            if (name.compare(start, slash - start, "..") == 0)
                return false;
            start = slash + 1;
        }
        *outPath = location.parentPath + name;
        return true;
    }
};

class StderrLog final : public Log {
public:
    void LogMessage(LogLevel level, std::string_view text) override
    {
        // Indexed by the numeric value of level, so the order must follow the LogLevel values.
        static const char* names[] = {"info", "warning", "error", "script"};
        // The text is a string_view and need not end in a zero byte, hence the explicit length.
        std::fprintf(stderr, "flashui %s: %.*s\n", names[static_cast<int>(level)], static_cast<int>(text.size()),
                     text.data());
    }
};

}  // namespace

Allocator& DefaultAllocator()
{
    // Created on first use, which C++ makes safe between threads, and shared by later callers. The
    // other three defaults work the same way.
    static HeapAllocator a;
    return a;
}

FileOpener& DefaultFileOpener()
{
    static HostFileOpener o;
    return o;
}

UrlBuilder& DefaultUrlBuilder()
{
    static PlainUrlBuilder b;
    return b;
}

Log& DefaultLog()
{
    static StderrLog l;
    return l;
}

// Reading the error clears it: after a failure the first call returns -1 and the next returns 0.
int32_t MemoryFile::GetErrorCode()
{
    if (!error_)
        return 0;
    error_ = 0;
    return -1;
}

// Returns the number of bytes copied, which is less than n near the end. Reaching the end gives 0
// without an error, whereas asking for 0 bytes sets one.
int32_t MemoryFile::Read(uint8_t* buffer, int32_t n)
{
    if (!open_)
        return 0;
    if (n == 0) {
        error_ = 2;
        return 0;
    }
    if (n < 0 || pos_ >= GetLength())
        return 0;
    const int64_t count = std::min<int64_t>(n, GetLength() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(count));
    pos_ += count;
    return static_cast<int32_t>(count);
}

// Skips all n bytes or none. At position 8 of 10, skipping 3 sets the error and stays at 8, while
// skipping 2 reaches the end.
int32_t MemoryFile::SkipBytes(int32_t n)
{
    if (n < 0 || pos_ + n > GetLength()) {
        error_ = 1;
        return 0;
    }
    pos_ += n;
    return n;
}

int64_t MemoryFile::Seek(int64_t offset, int32_t origin)
{
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = pos_; break;
    // Origin 2 counts back from the end: with length 10, an offset of 3 gives position 7.
    case 2: base = GetLength(); offset = -offset; break;
    default: return -1;
    }
    // Stay within what an int64 can hold; a wild offset simply lands outside.
    const int64_t limit = int64_t(1) << 62;
    if (offset > limit || offset < -limit)
        return -1;
    pos_ = base + offset;
    return pos_ >= 0 && pos_ < GetLength() ? pos_ : -1;
}

// Releases the contents at once; open_ then makes Read return 0. Closing again changes nothing and
// still returns true.
bool MemoryFile::Close()
{
    if (open_) {
        bytes_.clear();
        bytes_.shrink_to_fit();
        pos_ = 0;
        open_ = false;
    }
    return true;
}

std::u32string Utf8ToUtf32(std::string_view s)
{
    std::u32string out;
    // A code point takes at least one byte, so the output never has more elements than the input
    // has bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits give the number of following bytes, or -1 for a byte that cannot start
        // a sequence. 0xC3 0xA9 has one: cp starts as 3, and 3 << 6 | 0x29 gives 0xE9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text fails here, before its missing bytes are read.
        // The size is at least 1 inside the loop, so the subtraction cannot wrap.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) <= s.size() - 1;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = cp << 6 | (cc & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += U'\uFFFD';
            // Moves on by a single byte, so a valid character right after a broken one is still
            // decoded.
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        // Surrogates and values above 0x10FFFF have no UTF-8 form and become U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace platform::flashui
