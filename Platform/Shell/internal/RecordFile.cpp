#include "internal/RecordFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace platform::shell::internal {

std::string EscapeField(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool UnescapeField(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

bool ReadRecords(const std::filesystem::path& folder, const std::string& fileName, const char* header,
                 const char* owner, const std::function<bool(const std::string& line)>& parse)
{
    const std::filesystem::path path = folder / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return false;
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line) || line != header) {
        // The next save would replace it: keep it aside so that nothing the
        // user had is lost without a trace.
        in.close();
        std::filesystem::path aside = path;
        aside += ".bad";
        std::filesystem::rename(path, aside, ec);
        if (ec)
            std::fprintf(stderr, "%s: %s cannot be read and cannot be moved aside (%s); ignored\n", owner,
                         path.c_str(), ec.message().c_str());
        else
            std::fprintf(stderr, "%s: %s cannot be read; kept as %s\n", owner, path.c_str(), aside.c_str());
        return false;
    }
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!parse(line))
            std::fprintf(stderr, "%s: line %d of %s cannot be read; skipped\n", owner, lineNumber, path.c_str());
    }
    return true;
}

namespace {

bool WriteAll(int fd, const std::string& content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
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

bool ReplaceFile(const std::filesystem::path& folder, const std::string& fileName, const std::string& content)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path target = folder / fileName;
    const std::filesystem::path temporary = folder / (fileName + ".tmp");

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // The rename itself lasts once the folder is on the disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform::shell::internal
