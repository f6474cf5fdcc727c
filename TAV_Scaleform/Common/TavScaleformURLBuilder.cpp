/*
 * Turns a requested name into the path of an existing file in a fixed order: join to the parent,
 * look for climbing steps, decode and normalise, check the folder, then pick between the two movie
 * extensions. The climb check works on its own decoded copy, because normalising drops the very
 * steps it looks for. A refusal leaves the output alone.
 */
#include "TavScaleformURLBuilder.h"

#include "TavAssert.h"
#include "TavFile.h"
#include "TavString.h"

#include <cstdio>
#include <cstring>

namespace {

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Compares whole steps between '/' characters, so "a/../b" is found while "a..b/c" is not.
bool HasParentStep(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// True when a ".." step would climb above the path's start (which the
// normaliser silently drops).
bool ClimbsOut(const char* text)
{
    // Depth counts the named steps still open: "a/../b" goes 1, 0, 1 and passes, while "a/../../b"
    // reaches -1 at its second ".." and is refused. Empty and "." steps leave it unchanged.
    int64_t depth = 0;
    const char* c = text;
    while (*c) {
        const char* end = c;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        const size_t n = static_cast<size_t>(end - c);
        if (n == 2 && c[0] == '.' && c[1] == '.') {
            if (--depth < 0)
                return true;
        } else if (n > 0 && !(n == 1 && c[0] == '.')) {
            ++depth;
        }
        c = *end ? end + 1 : end;
    }
    return false;
}

// True when path lies below folder (a platform folder, with or without its
// trailing '/').
bool IsBelow(const std::string& path, std::string folder)
{
    if (folder.empty() || folder[0] != '/')
        return false;
    // The file system keeps its folders with a '/' added to what it was
    // given, so "x//" is common: compare the normalised form.
    TavStringT normal(folder.c_str());
    normal.FileURLToPath();
    folder.assign(normal.CStr(), normal.GetLength());
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // The closing '/' keeps "/data/ui2/x" from matching the folder "/data/ui", and the strict size
    // test turns down the folder itself.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

void Refuse(const char* why, const std::string& path)
{
    std::fprintf(stderr, "TavScaleformURLBuilder: %s: %.200s%s\n", why, path.c_str(), path.size() > 200 ? "..." : "");
}

}  // namespace

bool TavScaleformURLBuilder::IsAllowed(const std::string& path) const
{
    // The file calls take c_str(), which ends at the first NUL, so a path holding one would be
    // checked as one name and opened as another.
    if (path.empty() || path.find('\0') != std::string::npos || HasParentStep(path))
        return false;
    if (path[0] == '/') {
        const std::string bundle = m_bundleFolder.empty() ? TavFile::GetResourceDirectory() : m_bundleFolder;
        const std::string update = m_updateFolder.empty() ? TavFile::GetCacheDirectory() : m_updateFolder;
        return IsBelow(path, bundle) || IsBelow(path, update);
    }
    // A relative path resolves in the bundle; "UPDATE:" names the update
    // cache; any other prefix (documents, cache, a drive) is outside both.
    const size_t colon = path.find(':');
    if (colon == std::string::npos)
        return path.find('\\') == std::string::npos;
    // The prefix is seven characters with its colon at index 6: "UPDATE:ui/a.gfx" passes, while
    // "UPDATE:/a.gfx" and "UPDATE:a:b" do not.
    return path.compare(0, 7, "UPDATE:") == 0 && colon == 6 && path.find(':', 7) == std::string::npos &&
           path.size() > 7 && path[7] != '/';
}

bool TavScaleformURLBuilder::ChooseFile(const std::string& path, std::string* outPath)
{
    const bool swf = EndsWith(path, ".swf");
    const bool gfx = EndsWith(path, ".gfx");
    if (!swf && !gfx) {
        if (TavFile::Exists(path.c_str()) != 1)
            return false;
        *outPath = path;
        return true;
    }
    if (gfx && TavFile::Exists(path.c_str()) == 1) {
        *outPath = path;
        return true;
    }
    // Both extensions are four characters long. "a.swf" tries "a.gfx" and then "a.swf"; "a.gfx"
    // comes here only once its own file was not found.
    const std::string stem = path.substr(0, path.size() - 4);
    if (swf && TavFile::Exists((stem + ".gfx").c_str()) == 1) {
        *outPath = stem + ".gfx";
        return true;
    }
    if (TavFile::Exists((stem + ".swf").c_str()) == 1) {
        *outPath = stem + ".swf";
        return true;
    }
    return false;
}

bool TavScaleformURLBuilder::BuildURL(const platform::flashui::UrlLocation& location, std::string* outPath)
{
    const std::string& name = location.fileName;
    const bool absolute = !name.empty() && (name[0] == '/' || name.find(":/") != std::string::npos);
    // Nothing is put between the two parts, so the parent path has to bring its own trailing '/'.
    const std::string joined = !absolute && !location.parentPath.empty() ? location.parentPath + name : name;
    if (joined.size() >= kPathCapacity) {
        Refuse("the path is too long", joined);
        return false;
    }
    TavStringT raw(joined.c_str());
    TavStringT plain;
    TavStringT::URLDecode(raw, plain);
    const char* scheme = std::strstr(plain.CStr(), ":///");
    // Counting starts after the four characters of ":///", so the scheme is not taken for a folder
    // that a ".." could cancel.
    if (ClimbsOut(scheme ? scheme + 4 : plain.CStr())) {
        Refuse("the path climbs out of its folder", joined);
        return false;
    }
    TavStringT decoded(joined.c_str());
    decoded.FileURLToPath();
    const std::string path(decoded.CStr(), decoded.GetLength());
    if (path.size() >= kPathCapacity) {
        Refuse("the path is too long", path);
        return false;
    }
    if (!IsAllowed(path)) {
        Refuse("the path is outside the UI folders", path);
        return false;
    }
    std::string chosen;
    if (!ChooseFile(path, &chosen))
        TAV_FATAL("UI file not found: %s", path.c_str());
    *outPath = chosen;
    return true;
}
