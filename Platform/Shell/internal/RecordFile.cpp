/*
 * Turns text fields into one-line, tab-separated records and back, and loads or replaces whole
 * files of them. A line has to be split before its fields are unescaped, since unescaping first
 * would bring back tabs that look like separators. Loading passes raw lines to the caller's
 * parser, so splitting and unescaping are left to that callback.
 */
#include "internal/RecordFile.h"

#include "PrivateFile.h"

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
        // Steps onto the character after the backslash. A text ending in a lone backslash has none
        // and is refused, with out holding what was decoded so far.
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
            // What follows the last tab is a field even when empty: "a", tab, tab, "b" gives three
            // fields, and an empty line gives one empty field.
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
    // An empty file fails at getline and is set aside just like one whose first line differs from
    // the header.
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

bool ReplaceFile(const std::filesystem::path& folder, const std::string& fileName, const std::string& content)
{
    std::error_code ec;
    // A folder that already exists is no error here; the result returned is that of the write
    // alone.
    std::filesystem::create_directories(folder, ec);
    return ReplacePrivateFile(folder / fileName, content);
}

} // namespace platform::shell::internal
