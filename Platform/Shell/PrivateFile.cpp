/*
 * Writes the new content beside the old file, flushes it and only then renames it into place, so
 * that the name leads to either the old content or the new, complete.
 */
#include "PrivateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform::shell {

namespace {

bool WriteAll(int fd, const std::string& content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        // write may take fewer bytes than asked: of 10 bytes with 4 taken, the next turn writes
        // the other 6. An interrupted call is repeated.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool ReplacePrivateFile(const std::filesystem::path& path, const std::string& content)
{
    std::error_code ec;
    std::filesystem::path temporary = path;
    temporary += ".tmp";

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    // Closed even after a failed write, so the descriptor does not leak; an error reported by
    // close counts as a failed save.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // The rename itself lasts once the folder is on the disk.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform::shell
