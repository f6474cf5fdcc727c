// Engine paths: directory settings, resolution, normalisation and the
// registry of extension alternatives.

#include "TavFile.h"
#include "TavStringUtils.h"
#include "internal/TavFileSystemInternal.h"

#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The resource, cache and documents settings are stored ready to stand directly in front of a
// name, with a separator at the end where there is room. The override folder is kept as given,
// because ResolveOverridePath writes its own separator. The buffers start zeroed, so a directory
// that was not set reads as an empty string.
char g_resourceDirectory[TavFile::kPathCapacity];
char g_cacheDirectory[TavFile::kPathCapacity];
char g_documentsDirectory[TavFile::kPathCapacity];
char g_overrideDirectory[TavFile::kPathCapacity];
int32_t g_overrideEnabled = 0;
// The file cache is not configured anywhere; with these defaults it is never
// consulted.
char g_fileCacheDirectory[TavFile::kPathCapacity];
char g_serverPiece[3][TavFile::kPathCapacity];

// One node of the singly linked list of alternatives. The node owns both strings;
// ClearFileExtensionSearch releases them with the node. The meaning of `mode` lies in the switch
// of ApplyExtensionSearch.
struct TavFileExtensionSearchItem {
    char* extension;
    char* alternative;
    int32_t mode;
    TavFileExtensionSearchItem* next;
};

// Registered from the main thread while the file-system thread reads it.
std::mutex g_extensionMutex;
TavFileExtensionSearchItem* g_extensionHead = nullptr;

// Returns a new[] copy, to be released with delete[]. A null text gives an empty string, so the
// comparisons on registered items need no null test.
char* DuplicateText(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void CopySetting(char* setting, const char* path)
{
    std::snprintf(setting, TavFile::kPathCapacity, "%s", path ? path : "");
}

// An empty setting becomes "/", since the test for an existing separator needs at least one
// character. A setting that fills its buffer is left without a separator rather than losing its
// last character.
void AppendSeparatorUnlessPresent(char* setting)
{
    const size_t length = std::strlen(setting);
    if (length > 0 && (setting[length - 1] == '/' || setting[length - 1] == '\\'))
        return;
    if (length + 1 < static_cast<size_t>(TavFile::kPathCapacity)) {
        setting[length] = '/';
        setting[length + 1] = '\0';
    }
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// A rest of a prefixed path must stay inside the prefix's folder.
bool StaysInsideFolder(const char* rest)
{
    // A leading separator or a ':' would make the rest a path of its own. Any ".." component is
    // refused, even one that would cancel out, so "a/../b" fails here while ClimbsOut accepts it.
    if (rest[0] == '/' || rest[0] == '\\' || std::strchr(rest, ':'))
        return false;
    const char* component = rest;
    for (;;) {
        const char* end = component;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        // The whole component is compared, so a name such as "a..b" passes.
        if (end - component == 2 && component[0] == '.' && component[1] == '.')
            return false;
        if (!*end)
            return true;
        component = end + 1;
    }
}

// A relative name whose ".." components climb above where it starts.
bool ClimbsOut(const char* rest)
{
    // Depth counts the named folders entered so far; empty and "." components leave it alone.
    // "a/../b" goes 1, 0, 1 and is accepted, while "a/../../b" goes 1, 0, -1 and is refused at the
    // second "..".
    int32_t depth = 0;
    const char* component = rest;
    for (;;) {
        const char* end = component;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        const size_t length = static_cast<size_t>(end - component);
        if (length == 2 && component[0] == '.' && component[1] == '.') {
            if (--depth < 0)
                return true;
        } else if (length > 0 && !(length == 1 && component[0] == '.')) {
            ++depth;
        }
        if (!*end)
            return false;
        component = end + 1;
    }
}

// Whether what `resolved` (a normalised path below `root`) names on the disk
// lies inside the root's real folder: links are followed, and a link that
// leads out of the root, dangles or loops refuses the whole path. The longest
// part of the path that exists is checked, so a file about to be made is
// checked by the folder it goes into. A root that does not exist holds no
// links and leaves the path as it is.
bool StaysInsideOnDisk(const char* resolved, const char* root)
{
    char realRoot[PATH_MAX];
    if (!::realpath(root, realRoot))
        return true;
    const size_t rootLength = std::strlen(realRoot);
    std::string part = resolved;
    const size_t lexicalRoot = std::strlen(root);
    // Cuts one component from the end until something exists. With the root "/data/" and
    // "/data/sub/new.txt" not made yet, "/data/sub" is examined next. The loop ends once the part
    // is no longer than the root, which means nothing below the root exists yet.
    while (part.size() > lexicalRoot) {
        struct stat info {};
        // lstat looks at a link itself, so a dangling link counts as existing and reaches the
        // realpath below. With stat it would look absent and the walk would go on to its parent.
        if (::lstat(part.c_str(), &info) == 0) {
            char real[PATH_MAX];
            if (!::realpath(part.c_str(), real))
                return false; // a dangling or looping link
            // The character after the common prefix must end a component: for the root "/data",
            // "/data2/x" matches five characters but has '2' next and is refused. The last test
            // covers a real root of "/", whose own final character is the separator.
            return std::strncmp(real, realRoot, rootLength) == 0 &&
                   (real[rootLength] == '/' || real[rootLength] == '\0' || realRoot[rootLength - 1] == '/');
        }
        const size_t slash = part.find_last_of('/');
        if (slash == std::string::npos)
            break;
        part.resize(slash);
    }
    return true;
}

void AppendText(char* destination, int32_t capacity, const char* text)
{
    // Appends within the buffer's total capacity, not the space left. Text that does not fit is
    // cut, and the result stays terminated.
    const size_t used = std::strlen(destination);
    if (used + 1 >= static_cast<size_t>(capacity))
        return;
    std::snprintf(destination + used, capacity - used, "%s", text);
}

} // namespace

// Adds the separator without looking for one already there, unlike the cache and documents
// setters. A null path therefore leaves "/", and the setting is empty only before the first call,
// which is the state InitialiseFileSystem tests for.
void TavFile::SetResourceDirectory(const char* path)
{
    CopySetting(g_resourceDirectory, path);
    const size_t length = std::strlen(g_resourceDirectory);
    if (length + 1 < static_cast<size_t>(kPathCapacity)) {
        g_resourceDirectory[length] = '/';
        g_resourceDirectory[length + 1] = '\0';
    }
}

void TavFile::SetCacheDirectory(const char* path)
{
    CopySetting(g_cacheDirectory, path);
    AppendSeparatorUnlessPresent(g_cacheDirectory);
}

void TavFile::SetDocumentsDirectory(const char* path)
{
    CopySetting(g_documentsDirectory, path);
    AppendSeparatorUnlessPresent(g_documentsDirectory);
}

void TavFile::SetOverrideDirectory(const char* path) { CopySetting(g_overrideDirectory, path); }
void TavFile::SetOverrideEnabled(int32_t enabled) { g_overrideEnabled = enabled; }
const char* TavFile::GetResourceDirectory() { return g_resourceDirectory; }
const char* TavFile::GetCacheDirectory() { return g_cacheDirectory; }
const char* TavFile::GetDocumentsDirectory() { return g_documentsDirectory; }

// Turns an engine path into a platform path: the prefix chooses the directory, the tail is
// appended, and the whole is normalised and then checked against the disk. A refusal returns null
// with an empty destination, provided there is a buffer to write to. Prefixes are matched without
// regard to case.
char* TavFile::ResolvePath(char* destination, int32_t capacity, const char* path)
{
    if (!destination || capacity <= 0)
        return nullptr;
    destination[0] = '\0';
    if (!path)
        return nullptr;
    const char* rest = path;
    if (StartsWithNoCase(rest, "file:///"))
        rest += 8;

    const char* directory = "";
    const char* tail = rest;
    if (StartsWithNoCase(rest, "UPDATE:")) {
        if (!StaysInsideFolder(rest + 7))
            return nullptr;
        directory = g_resourceDirectory;
    } else if (StartsWithNoCase(rest, "CACHE:")) {
        // The tail starts after the prefix: "CACHE:a/b" leaves "a/b", which is put behind the
        // cache directory.
        tail = rest + 6;
        if (!StaysInsideFolder(tail))
            return nullptr;
        directory = g_cacheDirectory;
    } else if (StartsWithNoCase(rest, "DOCUMENTS:")) {
        tail = rest + 10;
        if (!StaysInsideFolder(tail))
            return nullptr;
        directory = g_documentsDirectory;
    } else {
        // A leading separator or a ':' anywhere makes the name absolute. It is then taken as it
        // stands, with neither the climb test nor the check on the disk, because there is no
        // folder for it to stay inside.
        const bool absolute = rest[0] == '/' || rest[0] == '\\' || std::strchr(rest, ':');
        if (!absolute && ClimbsOut(rest))
            return nullptr;
        directory = absolute ? "" : g_resourceDirectory;
    }
    TavStringUtils::CopyBounded(destination, capacity, directory, -1);
    AppendText(destination, capacity, tail);
    // Normalising has to come before the disk check, which cuts the path at '/' only and compares
    // its length with that of the root.
    NormalisePath(destination);
    // Names inside a folder stay inside it on the disk too, links included.
    if (*directory) {
        // The root is normalised in the same way as the destination, so that its length can serve
        // as the lower limit of the walk in StaysInsideOnDisk.
        char root[TavFile::kPathCapacity];
        TavStringUtils::CopyBounded(root, sizeof(root), directory, -1);
        NormalisePath(root);
        if (!StaysInsideOnDisk(destination, root)) {
            destination[0] = '\0';
            return nullptr;
        }
    }
    return destination;
}

// Produces an engine path, not a final one: the caller passes the result through ResolvePath,
// which turns the backslash written here into '/'. Cache and documents names have no override, and
// a name that climbs out of the override folder is refused.
int32_t TavFile::ResolveOverridePath(char* destination, int32_t capacity, const char* path)
{
    if (!destination || capacity <= 0 || !path)
        return 0;
    destination[0] = '\0';
    if (StartsWithNoCase(path, "CACHE:") || StartsWithNoCase(path, "DOCUMENTS:") || g_overrideDirectory[0] == '\0' ||
        ClimbsOut(path))
        return 0;
    std::snprintf(destination, capacity, "%s\\%s", g_overrideDirectory, path);
    return 1;
}

int32_t TavFile::ResolveUpdatePath(char* destination, int32_t capacity, const char* path)
{
    if (!destination || capacity <= 0 || !path)
        return 0;
    destination[0] = '\0';
    if (std::strchr(path, ':') || path[0] == '/' || path[0] == '\\')
        return 0;
    std::snprintf(destination, capacity, "%s%s", g_fileCacheDirectory, path);
    NormalisePath(destination);
    return 1;
}

int32_t TavFile::MakeUpdateURL(char* destination, int32_t capacity, const char* path)
{
    if (!destination || capacity <= 0 || !path)
        return 0;
    destination[0] = '\0';
    if (std::strchr(path, ':') || path[0] == '/' || path[0] == '\\' || g_serverPiece[2][0] == '\0')
        return 0;
    char local[kPathCapacity];
    TavStringUtils::CopyBounded(local, sizeof(local), path, -1);
    // Normalised before encoding, so that a backslash becomes an element separator instead of
    // being encoded as a character of the name.
    NormalisePath(local);
    std::snprintf(destination, capacity, "%s%s%s", g_serverPiece[0], g_serverPiece[1], g_serverPiece[2]);
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    const char* element = local;
    while (*element) {
        const char* end = std::strchr(element, '/');
        const char* stop = end ? end : element + std::strlen(element);
        for (const char* c = element; c < stop; ++c) {
            // The unsigned value is needed for the table lookups below: a plain char may be
            // negative for bytes above 127. A space, 0x20, becomes "%20", and the byte 0xC3
            // becomes "%C3".
            const unsigned char u = static_cast<unsigned char>(*c);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
                u == '.' || u == '~') {
                encoded += static_cast<char>(u);
            } else {
                encoded += '%';
                encoded += kHex[u >> 4];
                encoded += kHex[u & 15];
            }
        }
        if (!end)
            break;
        // An empty element adds no slash, so "a//b" comes out as "a/b".
        if (stop > element)
            encoded += '/';
        element = end + 1;
    }
    AppendText(destination, capacity, encoded.c_str());
    return 1;
}

// Works in place and only shortens the text, so the buffer needs no spare room. A ".." with no
// named component before it stays, as do a "./" at the very start and a ".." at the very end,
// since the patterns need a slash on both sides or after.
char* TavFile::NormalisePath(char* path)
{
    if (!path)
        return path;
    for (char* c = path; *c; ++c) {
        if (*c == '\\')
            *c = '/';
    }
    bool changed = true;
    while (changed) {
        changed = false;
        const size_t n = std::strlen(path);
        for (size_t i = 0; i < n; ++i) {
            // Drops "./" after a slash: "a/./b" becomes "a/b". The moved length includes the
            // terminator.
            if (i > 0 && path[i - 1] == '/' && path[i] == '.' && path[i + 1] == '/') {
                std::memmove(path + i, path + i + 2, n - i - 1);
                changed = true;
                break;
            }
            if (i == 0 || path[i - 1] == '/') {
                size_t end = i;
                while (end < n && path[end] != '/')
                    ++end;
                const size_t length = end - i;
                const bool dots = (length == 1 && path[i] == '.') || (length == 2 && path[i] == '.' && path[i + 1] == '.');
                // Removes a named component together with the "/../" behind it: in "a/b/../c" the
                // part from "b" up to "c" goes, leaving "a/c". The scan then starts over, because
                // the removal can bring another ".." next to an earlier name, as in "a/b/../../c".
                // Each removal shortens the text, so the passes end.
                if (length > 0 && !dots && std::strncmp(path + end, "/../", 4) == 0) {
                    std::memmove(path + i, path + end + 4, n - (end + 4) + 1);
                    changed = true;
                    break;
                }
            }
        }
    }
    return path;
}

// Judges the spelling alone and changes nothing. Empty components count as a fault in the name, so
// "a//b" and "a/" both give 0.
int32_t TavFile::IsPlainRelativePath(const char* path)
{
    if (!path || !*path || path[0] == '/' || std::strchr(path, ':') || std::strchr(path, '\\'))
        return 0;
    const char* component = path;
    for (;;) {
        const char* end = std::strchr(component, '/');
        const size_t length = end ? static_cast<size_t>(end - component) : std::strlen(component);
        if (length == 0 || (length == 1 && component[0] == '.') ||
            (length == 2 && component[0] == '.' && component[1] == '.'))
            return 0;
        if (!end)
            return 1;
        component = end + 1;
    }
}

// The strings are copied before the lock is taken. New items go to the end, so alternatives are
// tried in the order of registration.
void TavFile::RegisterFileExtensionSearch(const char* extension, const char* alternative, int32_t mode)
{
    auto* item = new TavFileExtensionSearchItem{DuplicateText(extension), DuplicateText(alternative), mode, nullptr};
    std::lock_guard<std::mutex> lock(g_extensionMutex);
    TavFileExtensionSearchItem** tail = &g_extensionHead;
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
}

void TavFile::ClearFileExtensionSearch()
{
    std::lock_guard<std::mutex> lock(g_extensionMutex);
    while (g_extensionHead) {
        TavFileExtensionSearchItem* next = g_extensionHead->next;
        delete[] g_extensionHead->extension;
        delete[] g_extensionHead->alternative;
        delete g_extensionHead;
        g_extensionHead = next;
    }
}

// Points into the given path, just after its last '.', and lives as long as that path does.
const char* TavFile::GetExtension(const char* path)
{
    if (!path)
        return nullptr;
    const char* dot = std::strrchr(path, '.');
    return dot ? dot + 1 : nullptr;
}

// The number of names to try: one for each matching alternative and one for the path itself.
// ApplyExtensionSearch is meant to be called with every index below this count.
int32_t TavFile::GetExtensionSearchCount(const char* path)
{
    const char* extension = GetExtension(path);
    if (!extension)
        return 1;
    std::lock_guard<std::mutex> lock(g_extensionMutex);
    int32_t count = 1;
    for (const TavFileExtensionSearchItem* item = g_extensionHead; item; item = item->next) {
        if (strcasecmp(item->extension, extension) == 0)
            ++count;
    }
    return count;
}

// Writes the name to try at `index`. Alternatives come first; an index past the last match yields
// the unchanged path, so with two matches the indices 0 and 1 are alternatives and 2 is the
// original. The same fallback serves when the list was cleared after the count was taken.
char* TavFile::ApplyExtensionSearch(char* destination, int32_t capacity, const char* path, int32_t index)
{
    const char* extension = GetExtension(path);
    if (extension && index >= 0) {
        std::lock_guard<std::mutex> lock(g_extensionMutex);
        int32_t matched = 0;
        for (const TavFileExtensionSearchItem* item = g_extensionHead; item; item = item->next) {
            if (strcasecmp(item->extension, extension) != 0)
                continue;
            if (matched++ != index)
                continue;
            const int baseLength = static_cast<int>(extension - path); // up to and including the '.'
            char candidate[kPathCapacity * 2];
            // For "ui/a.tga" and the alternative "pvr", mode 1 gives "ui/a.pvr", mode 2 gives
            // "ui/a.pvr.tga" and mode 3 gives "ui/a.tga.pvr". The base "ui/a." is five characters
            // long and already carries the dot.
            switch (item->mode) {
            case 1:
                std::snprintf(candidate, sizeof(candidate), "%.*s%s", baseLength, path, item->alternative);
                break;
            case 2:
                std::snprintf(candidate, sizeof(candidate), "%.*s%s.%s", baseLength, path, item->alternative, extension);
                break;
            case 3:
                std::snprintf(candidate, sizeof(candidate), "%.*s%s.%s", baseLength, path, extension, item->alternative);
                break;
            default:
                return TavStringUtils::CopyBounded(destination, capacity, path, -1);
            }
            return TavStringUtils::CopyBounded(destination, capacity, candidate, -1);
        }
    }
    return TavStringUtils::CopyBounded(destination, capacity, path, -1);
}

// Only the exact value 1 enables overrides, and only together with a folder that is set.
int32_t TavFileSystemInternal::IsOverrideEnabled() { return g_overrideEnabled == 1 && g_overrideDirectory[0] != '\0'; }
