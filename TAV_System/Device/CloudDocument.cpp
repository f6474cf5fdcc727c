/*
 * Moves a document's bytes between memory and its file. Open does a bounded read and hands the
 * bytes to LoadFromContents; Save writes what ContentsForType gives to a temporary file and
 * renames it over the real one. Both do their work before returning and call the completion, if
 * there is one, as the last step.
 */
#include "CloudDocument.h"

#include "CloudHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

CloudDocument::CloudDocument(std::string fileURL)
    : m_url(std::move(fileURL))
{
}

std::string CloudDocument::StateDescription() const
{
    return CloudHelper::DocumentState(m_state);
}

std::string CloudDocument::StringContentPreview() const
{
    const size_t n = m_content.size() < 20 ? m_content.size() : 20;
    return std::string(m_content.begin(), m_content.begin() + static_cast<std::ptrdiff_t>(n));
}

const std::vector<uint8_t>& CloudDocument::ContentsForType()
{
    std::fprintf(stderr, "Publishing content\n");
    return m_content;
}

bool CloudDocument::LoadFromContents(const std::vector<uint8_t>& contents)
{
    m_content = contents;
    return true;
}

namespace {

// Reads a regular file of at most kMaxContentBytes. Anything else a version
// folder may hold (a pipe, a device, a link to one, a folder) is refused
// without waiting on it or reading it.
bool ReadBounded(const std::string& path, std::vector<uint8_t>& out)
{
    // O_NONBLOCK keeps the open of a pipe without a writer from waiting. Type and size are then
    // taken from the descriptor, not the path, so they describe the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<uint64_t>(info.st_size) <= CloudDocument::kMaxContentBytes;
    if (ok) {
        // One byte more than the size said: a file that grew is refused.
        out.resize(static_cast<size_t>(info.st_size) + 1);
        // For a 10-byte file the buffer holds 11: unchanged, it ends with got at 10 and a read of
        // 0; grown, it fills all 11; cut to 8, it stops at 8. The last two are refused.
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += static_cast<size_t>(n);
        }
        ok = ok && got == static_cast<size_t>(info.st_size);
        out.resize(ok ? got : 0);
    }
    ::close(fd);
    return ok;
}

} // namespace

void CloudDocument::Open(const std::function<void(bool)>& completion)
{
    std::vector<uint8_t> contents;
    bool ok = ReadBounded(m_url, contents);
    if (ok)
        ok = LoadFromContents(contents);
    else
        std::fprintf(stderr, "CloudDocument: %s is not a regular file of at most %u bytes; not opened\n",
                     m_url.c_str(), static_cast<unsigned>(kMaxContentBytes));
    // A failed open changes the state alone: content held from before stays.
    m_state = ok ? kStateNormal : kStateClosed;
    if (completion)
        completion(ok);
}

void CloudDocument::Save(const std::function<void(bool)>& completion)
{
    const std::vector<uint8_t>& data = ContentsForType();
    // The data goes beside the target first, so a failed write leaves the old file whole and the
    // rename stays within one folder.
    const std::string temporary = m_url + ".tmp";
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Flushing here lets the stream state show late write errors; the end of the block closes
        // the file before the rename.
        out.flush();
        ok = static_cast<bool>(out);
    }
    ok = ok && std::rename(temporary.c_str(), m_url.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    if (completion)
        completion(ok);
}

void CloudDocument::Close()
{
    m_state = kStateClosed;
}
