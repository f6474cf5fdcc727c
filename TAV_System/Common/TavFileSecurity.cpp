// Data-file check manifests (".fsd").
//
// A manifest lists data files with the SHA-1 of their bytes followed by the
// manifest's key, one per line: 40 hex digits, two separator characters, the
// engine path. Its last 40 characters (no line end after them) are the SHA-1
// of its own file name, everything before them and the key. While a manifest
// is registered, a whole-file load of a listed file is checked, and a file
// that fails is not used; listed files cannot be opened for streaming reads.

#include "TavFile.h"
#include "TavSHA1.h"
#include "TavStringUtils.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One listed file. The path is stored normalised, which is why the lookups expect a normalised
// path; the digest is 40 hex digits and a terminator.
struct TavFileSecurityItem {
    std::string path;
    char digest[41];
};

// The key is kept because the digest of each loaded file is computed over its bytes and then this
// key.
struct TavFileSecurity {
    std::string path;
    std::string key;
    std::vector<TavFileSecurityItem> entries; // the file's last line first
};

// Registered and removed from the main and services threads while the
// file-system thread checks loads, so every access takes this lock.
std::mutex g_securityMutex;
// The vector owns the manifests. They are deleted where they leave it, under the lock.
std::vector<TavFileSecurity*> g_manifests; // newest first
bool g_failurePending = false;
char g_failedPath[TavFile::kPathCapacity];
std::string g_defaultManifestName;

// Writes eight lower-case digits for each word. Each snprintf also writes a terminator, which the
// next word overwrites and the last one leaves in place as the 41st character.
void DigestHex(const TavSHA1& sha, char out[41])
{
    const uint32_t* words = sha.GetDigest();
    for (uint32_t i = 0; i < TavSHA1::kDigestWords; ++i)
        std::snprintf(out + i * 8, 9, "%08x", words[i]);
}

// A backslash counts as a separator only when the path holds no '/'.
const char* FileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

} // namespace

int32_t TavFile::AddFileProtectionManifest(const char* path, const char* key)
{
    if (!path || !key)
        return 0;
    TavFile file;
    // Loaded before the lock is taken: the load runs CheckFileProtection, which takes the same
    // mutex, so holding it here would block the load and this wait for good.
    if (!file.Load(path))
        return 0;
    const char* text = static_cast<const char*>(file.GetData());
    const int32_t length = file.GetSize();
    auto* manifest = new TavFileSecurity{path, key, {}};
    int32_t position = 0;
    int32_t registered = 0;
    for (;;) {
        if (position >= length)
            break; // ended without a manifest digest
        const int32_t start = position;
        // Every turn reads up to 40 characters before it is known whether they begin a line or are
        // the closing digest; reaching the end of the file exactly decides. For one line of 40 + 2
        // + 8 characters and a two-character line end, the closing digest starts at 52 and the
        // file is 92 long.
        const int32_t take = length - position < 40 ? length - position : 40;
        char digits[41] = {};
        std::memcpy(digits, text + position, static_cast<size_t>(take));
        position += take;
        if (position == length) {
            // Fewer than 40 characters at the end are no digest, and the manifest is not
            // registered.
            if (take != 40)
                break;
            TavSHA1 sha;
            const char* name = FileNameOf(path);
            sha.Update(name, std::strlen(name));
            // Covers everything before the closing digest, separators and line ends included, so
            // the text must be hashed as it was loaded.
            sha.Update(text, static_cast<size_t>(start));
            sha.Update(key, std::strlen(key));
            char computed[41];
            if (sha.Finish())
                DigestHex(sha, computed);
            else
                computed[0] = '\0';
            registered = strcasecmp(computed, digits) == 0 ? 1 : 0;
            break;
        }
        position += (length - position < 2) ? length - position : 2;
        std::string entryPath;
        while (position < length && text[position] != '\r' && text[position] != '\n') {
            // Characters beyond the capacity are dropped but still consumed, which keeps the
            // position in step with the next line.
            if (entryPath.size() < static_cast<size_t>(kPathCapacity))
                entryPath += text[position];
            ++position;
        }
        while (position < length && (text[position] == '\r' || text[position] == '\n'))
            ++position;
        char normalised[kPathCapacity + 1];
        TavStringUtils::CopyBounded(normalised, sizeof(normalised), entryPath.c_str(), -1);
        NormalisePath(normalised);
        TavFileSecurityItem item;
        item.path = normalised;
        std::memcpy(item.digest, digits, sizeof(item.digest));
        // Put in front so that, when a path is listed twice, the lookups meet the later line
        // first.
        manifest->entries.insert(manifest->entries.begin(), item);
    }
    file.FreeData();
    if (!registered) {
        delete manifest;
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_securityMutex);
    g_manifests.insert(g_manifests.begin(), manifest);
    return 1;
}

void TavFile::SetApplicationBundle(const char* bundleName, const char* bundleVersion)
{
    std::lock_guard<std::mutex> lock(g_securityMutex);
    // For the name "Game" and the version "1.2" this gives "Game1.2.fsd". A null part counts as
    // empty.
    g_defaultManifestName = std::string(bundleName ? bundleName : "") + (bundleVersion ? bundleVersion : "") + ".fsd";
}

int32_t TavFile::AddDefaultFileProtectionManifest(const char* key)
{
    std::string name;
    {
        // The name is copied out and the lock released before the call below, which takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_securityMutex);
        name = g_defaultManifestName.empty() ? std::string(".fsd") : g_defaultManifestName;
    }
    return AddFileProtectionManifest(name.c_str(), key);
}

// Removes one manifest, the newest with that path; a path registered twice needs two calls. The
// path is compared as it was given on registration, not normalised.
int32_t TavFile::RemoveFileProtectionManifest(const char* path)
{
    if (!path)
        return 0;
    std::lock_guard<std::mutex> lock(g_securityMutex);
    for (auto it = g_manifests.begin(); it != g_manifests.end(); ++it) {
        if (strcasecmp((*it)->path.c_str(), path) == 0) {
            delete *it;
            g_manifests.erase(it);
            return 1;
        }
    }
    return 0;
}

void TavFile::RemoveAllFileProtectionManifests()
{
    std::lock_guard<std::mutex> lock(g_securityMutex);
    for (TavFileSecurity* manifest : g_manifests)
        delete manifest;
    g_manifests.clear();
    // A failure not yet reported is dropped together with the manifests it came from.
    g_failurePending = false;
}

int32_t TavFile::IsProtected(const char* path)
{
    if (!path)
        return 0;
    std::lock_guard<std::mutex> lock(g_securityMutex);
    for (const TavFileSecurity* manifest : g_manifests) {
        for (const TavFileSecurityItem& item : manifest->entries) {
            if (strcasecmp(item.path.c_str(), path) == 0)
                return 1;
        }
    }
    return 0;
}

// The first entry found for the path decides: the newest manifest wins, and older ones are not
// asked even when the digest differs. An unlisted or null path passes with 1.
int32_t TavFile::CheckFileProtection(const char* normalisedPath, const void* data, int32_t size)
{
    if (!normalisedPath)
        return 1;
    std::lock_guard<std::mutex> lock(g_securityMutex);
    for (const TavFileSecurity* manifest : g_manifests) {
        for (const TavFileSecurityItem& item : manifest->entries) {
            if (strcasecmp(item.path.c_str(), normalisedPath) != 0)
                continue;
            TavSHA1 sha;
            if (size > 0)
                sha.Update(data, static_cast<size_t>(size));
            sha.Update(manifest->key.data(), manifest->key.size());
            char computed[41];
            if (sha.Finish())
                DigestHex(sha, computed);
            else
                computed[0] = '\0';
            if (strcasecmp(computed, item.digest) == 0)
                return 1;
            // There is room for one failure. A later one replaces an earlier one that nobody has
            // taken yet.
            TavStringUtils::CopyBounded(g_failedPath, sizeof(g_failedPath), item.path.c_str(), -1);
            g_failurePending = true;
            return 0;
        }
    }
    return 1;
}

// Hands out a failure once; the flag is cleared with the reading, so Update reports it a single
// time.
int32_t TavFile::TakeFileProtectionFailure(char* outPath, int32_t capacity)
{
    std::lock_guard<std::mutex> lock(g_securityMutex);
    if (!g_failurePending)
        return 0;
    g_failurePending = false;
    TavStringUtils::CopyBounded(outPath, capacity, g_failedPath, -1);
    return 1;
}
