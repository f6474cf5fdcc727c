/*
 * Backs the services with marker-prefixed storage files, request and reply hashes, query bodies
 * for error reports, gzip, UTC offset and language helpers. A single process-wide state holds the
 * services key, product name, session ids and bundle name; Initialise fills the first two and
 * SetSessionIds the ids. ReportError goes through BuildErrorReport, which starts from
 * BuildCommonQuery, so nothing is posted until the session ids are set. The bundle name is the one
 * field copied under the mutex, which exists between Initialise and Deinitialise. The remaining
 * helpers work on their arguments or on what the device reports.
 */
#include "TavSvcsCommon.h"

#include "TavAssert.h"
#include "TavDebug.h"
#include "TavDevice.h"
#include "TavEncryption.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavMD5.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavSHA1.h"
#include "TavString.h"
#include "TavTrustedTime.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr uint8_t kMarkerPlain = 10;
constexpr uint8_t kMarkerKeyed = 20;
// Larger than any profile the game writes; a bigger file is not ours.
constexpr long kMaxStorageFileBytes = 64L * 1024 * 1024;

// StorageDataLoad allocates and StorageDataFree releases under this one id, so both must keep
// using it.
TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavSvcsCommon");
    return &s_id;
}

// One instance serves the whole process. The initialised flag tells whether the mutex currently
// exists, so it must change together with the mutex's Initialise and Destroy.
struct State {
    TavMutex mutex;
    bool initialised = false;
    TavStringT servicesKey;
    TavStringT productName;
    TavStringT loggingURL;
    TavStringT coreId;
    TavStringT dlcBundleName; // under the mutex
};

State& GetState()
{
    static State s_state;
    return s_state;
}

const char* const kSeverityNames[] = {"Error", "Warning", "Fatal", "Info", "Debug"};

// Null text is encoded as an empty value, so a caller can pass optional strings and the parameter
// name still appears in the query.
void AppendEncoded(TavStringT& out, const char* text)
{
    TavStringT source(text ? text : "");
    TavStringT encoded;
    TavStringT::URLEncode(source, encoded);
    out.AppendString(encoded);
}

// The array reference fixes the buffer length at compile time. A null result and an empty resolved
// path both count as failure, so callers never open "".
bool Resolve(const char* path, char (&out)[TavFile::kPathCapacity])
{
    if (!path || !*path)
        return false;
    return TavFile::ResolvePath(out, TavFile::kPathCapacity, path) != nullptr && out[0] != '\0';
}

} // namespace

namespace TavSvcsCommon {

bool StorageDataSave(const char* path, const void* data, uint32_t size, const TavStringT& storageKey)
{
    char resolved[TavFile::kPathCapacity];
    if (!Resolve(path, resolved) || (!data && size))
        return false;
    // One extra byte at the front holds the marker. The size is widened before the addition so
    // that the largest 32-bit size does not wrap to zero where size_t is wider.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    bytes[0] = storageKey.IsEmpty() ? kMarkerPlain : kMarkerKeyed;
    if (size && storageKey.IsEmpty()) {
        std::memcpy(bytes.data() + 1, data, size);
    } else if (size) {
        uint8_t* transformed = nullptr;
        uint32_t transformedSize = 0;
        TavEncryption::EncryptSimplePW(data, size, &transformed, &transformedSize, storageKey.CStr(),
                                       storageKey.GetLength());
        // Loading takes the content length from the file size and insists on the same length after
        // the reverse transform, so a transformed buffer of another length must not be written. It
        // is freed on both outcomes.
        const bool sameSize = transformed && transformedSize == size;
        if (sameSize)
            std::memcpy(bytes.data() + 1, transformed, size);
        TavEncryption::FreeBuffer(transformed);
        if (!sameSize)
            return false;
    }
    // Only the user may read the player's saved data.
    return TavFile::SaveNow(resolved, bytes.data(), bytes.size(), 0600) == 1;
}

// Every check feeds one flag, so a failure at any step skips the later reads but still reaches the
// fclose and the release of the buffer. The out values are cleared first and set again only after
// everything succeeded.
bool StorageDataLoad(const char* path, void** outData, uint32_t* outSize, const TavStringT& storageKey)
{
    *outData = nullptr;
    *outSize = 0;
    char resolved[TavFile::kPathCapacity];
    if (!Resolve(path, resolved))
        return false;
    FILE* file = std::fopen(resolved, "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long fileSize = ok ? std::ftell(file) : -1;
    // At least the marker byte must be there, and the upper limit is checked before anything is
    // allocated from the file's size. The position returns to the start because measuring the size
    // moved it to the end.
    ok = ok && fileSize >= 1 && fileSize <= kMaxStorageFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    uint8_t marker = 0;
    ok = ok && std::fread(&marker, 1, 1, file) == 1;
    const bool keyed = marker == kMarkerKeyed;
    if (ok && keyed && storageKey.IsEmpty())
        TavDebug::Printf("TavSvcsCommon: %s was written with a storage key and none is set", path);
    ok = ok && (marker == kMarkerPlain || (keyed && !storageKey.IsEmpty()));
    void* buffer = nullptr;
    // The marker is not content: a 101-byte file gives 100 bytes of content, and a 1-byte file
    // gives 0.
    const size_t contentSize = ok ? static_cast<size_t>(fileSize) - 1 : 0;
    if (ok) {
        // The additional byte is for the closing NUL. It also keeps the request above zero bytes
        // when the file holds nothing but its marker.
        buffer = TAV_MEMORY_ALLOCATE(nullptr, MemoryId(), contentSize + 1, 16, 0);
        ok = buffer != nullptr && std::fread(buffer, 1, contentSize, file) == contentSize;
    }
    std::fclose(file);
    if (ok && keyed && contentSize) {
        // The transform is its own inverse and keeps the length.
        uint8_t* plain = nullptr;
        uint32_t plainSize = 0;
        TavEncryption::DecryptSimplePW(buffer, static_cast<uint32_t>(contentSize), &plain, &plainSize,
                                       storageKey.CStr(), storageKey.GetLength());
        ok = plain && plainSize == contentSize;
        if (ok)
            std::memcpy(buffer, plain, contentSize);
        TavEncryption::FreeBuffer(plain);
    }
    if (!ok) {
        TavMemory::Free(nullptr, MemoryId(), buffer);
        return false;
    }
    static_cast<char*>(buffer)[contentSize] = '\0';
    *outData = buffer;
    *outSize = static_cast<uint32_t>(contentSize);
    return true;
}

void StorageDataFree(void* data)
{
    TavMemory::Free(nullptr, MemoryId(), data);
}

// A repeated call replaces the key and the product name but leaves the existing mutex alone, since
// another thread may be using it.
bool Initialise(const TavStringT& servicesKey, const TavStringT& productName)
{
    State& state = GetState();
    if (!state.initialised)
        state.mutex.Initialise();
    state.servicesKey = servicesKey;
    state.productName = productName;
    state.initialised = true;
    return true;
}

// The mutex is destroyed here, so no other thread may still be reading or writing the bundle name.
// A second call finds the flag cleared and destroys nothing.
void Deinitialise()
{
    State& state = GetState();
    if (state.initialised)
        state.mutex.Destroy();
    state.initialised = false;
    state.servicesKey.Clear();
    state.productName.Clear();
    state.loggingURL.Clear();
    state.coreId.Clear();
    state.dlcBundleName.Clear();
}

void SetSessionIds(const char* loggingURL, const char* coreId)
{
    State& state = GetState();
    state.loggingURL.AssignCString(loggingURL ? loggingURL : "");
    state.coreId.AssignCString(coreId ? coreId : "");
}

int64_t GetTime(int32_t kind)
{
    switch (kind) {
    case kTimeDevice:
        return TavDevice::GetCurrentTime();
    case kTimeServer:
    case kTimeServerOrDevice: {
        int64_t time = 0;
        // A result other than 1 means no server time was accepted. The strict kind then answers
        // -1, which callers must not take for a time, and the lenient kind falls back to the
        // device clock.
        if (TavTrustedTime::GetServerTime(&time) == 1)
            return time;
        return kind == kTimeServer ? -1 : TavDevice::GetCurrentTime();
    }
    default:
        TAV_FATAL("TavSvcsCommon::GetTime: unknown clock kind %d", kind);
    }
    return -1;
}

void GetProductVersion(TavStringT& out)
{
    out.AssignCString(TavDevice::GetInfo().bundleVersion.c_str());
}

void GetDLCBundleName(TavStringT& out)
{
    State& state = GetState();
    TAV_ASSERT(state.initialised, "TavSvcsCommon::GetDLCBundleName before Initialise");
    // The text is copied while the lock is held, so the caller's string does not depend on the
    // stored one after the return.
    TavScopedLock lock(state.mutex);
    out.AssignCString(state.dlcBundleName.CStr());
}

void SetDLCBundleName(const char* name)
{
    State& state = GetState();
    TAV_ASSERT(state.initialised, "TavSvcsCommon::SetDLCBundleName before Initialise");
    TavScopedLock lock(state.mutex);
    state.dlcBundleName.AssignCString(name ? name : "");
}

// Even empty input yields a gzip header and trailer, so a capacity of 0 fails for it too. A caller
// that passes null for outFailed cannot tell a complete stream from a cut one.
uint32_t GzipCompress(void* output, uint32_t capacity, const void* input, uint32_t inputSize, bool* outFailed)
{
    if (outFailed)
        *outFailed = false;
    // Zeroed allocator fields make zlib use its default allocation functions. After a successful
    // deflateInit2 the path always runs to deflateEnd, which frees what zlib allocated.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        if (outFailed)
            *outFailed = true;
        return 0;
    }
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream.avail_in = inputSize;
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = capacity;
    int result = deflate(&stream, Z_FINISH);
    // A full buffer leaves the stream unfinished: one more call with no room
    // tells the two apart (Z_BUF_ERROR), never a partial stream taken as whole.
    while (result == Z_OK)
        result = deflate(&stream, Z_FINISH);
    const uint32_t written = static_cast<uint32_t>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END && outFailed)
        *outFailed = true;
    return written;
}

// The text is assembled in a local string and assigned to the result last, which is what leaves
// the caller's string alone on failure. The scratch string is refilled for the time, offset, hash
// and resolution, so each must be appended before the next one is made.
bool BuildCommonQuery(TavStringT& out)
{
    const State& state = GetState();
    if (state.loggingURL.IsEmpty() || state.coreId.IsEmpty())
        return false;
    const TavDeviceInfo& device = TavDevice::GetInfo();
    TavStringT query;
    TavStringT text;
    query.AppendCString("qmCoreId=");
    AppendEncoded(query, state.coreId.CStr());
    query.AppendCString("&productName=");
    AppendEncoded(query, state.productName.CStr());
    query.AppendCString("&productVersion=");
    AppendEncoded(query, device.bundleVersion.c_str());
    text.Printf("&clientUtc=%lld", static_cast<long long>(GetTime(kTimeDevice)));
    query.AppendString(text);
    query.AppendCString("&utcOffset=");
    FormatUtcOffset(GetUtcOffsetHours(), text);
    query.AppendString(text);
    query.AppendCString("&securityHash=");
    ComputeSecurityHash(state.coreId, state.productName, state.servicesKey, text);
    query.AppendString(text);
    query.AppendCString("&deviceType=");
    AppendEncoded(query, device.model.c_str());
    query.AppendCString("&deviceOS=");
    AppendEncoded(query, device.systemName.c_str());
    query.AppendCString("&deviceOSVersion=");
    AppendEncoded(query, device.systemVersion.c_str());
    text.Printf("&deviceResolution=%ux%u", static_cast<unsigned>(TavDevice::GetNativeWidth()),
                static_cast<unsigned>(TavDevice::GetNativeHeight()));
    query.AppendString(text);
    out = query;
    return true;
}

bool BuildErrorReport(int32_t severity, const char* service, int32_t code, const char* message, const char* debug,
                      TavStringT& out)
{
    TavStringT body;
    if (!BuildCommonQuery(body))
        return false;
    // A number outside the name table must not index it: severity 7 or -1 is reported as "Error",
    // while 3 gives "Info".
    const bool known = severity >= 0 && severity < static_cast<int32_t>(std::size(kSeverityNames));
    body.AppendCString("&errorSeverity=");
    AppendEncoded(body, known ? kSeverityNames[severity] : "Error");
    body.AppendCString("&errorService=");
    AppendEncoded(body, service);
    TavStringT text;
    text.Printf("&errorCode=%d", code);
    body.AppendString(text);
    body.AppendCString("&errorMessage=");
    AppendEncoded(body, message);
    body.AppendCString("&errorDebug=");
    AppendEncoded(body, debug);
    out = body;
    return true;
}

bool ReportError(int32_t severity, const char* service, int32_t code, const char* message, const char* debug)
{
    // The error report is form text sent as the post body. A negative answer from PostAsync means
    // the post was refused; any other answer counts as sent, whatever the server replies later.
    TavStringT body;
    if (!BuildErrorReport(severity, service, code, message, debug, body))
        return false;
    return TavHTTP::PostAsync(GetState().loggingURL.CStr(), body.CStr(), static_cast<int32_t>(body.GetLength()),
                              nullptr, 1) >= 0;
}

void ComputeReplyHash(const char* data, uint32_t length, const TavStringT& servicesKey, TavStringT& out)
{
    TavStringT joined;
    joined.AppendString(servicesKey);
    // Null data is hashed as empty text whatever length was passed, so the length is never used to
    // read from a null pointer.
    TavMD5::ComputeHexString(joined, data ? data : "", data ? length : 0);
    TavSHA1::ComputeHexString(out, joined.CStr(), joined.GetLength());
}

void ComputeSecurityHash(const TavStringT& coreId, const TavStringT& productName, const TavStringT& servicesKey,
                         TavStringT& out)
{
    TavStringT joined;
    joined.AppendString(coreId);
    joined.AppendString(productName);
    joined.AppendString(servicesKey);
    TavSHA1::ComputeHexString(out, joined.CStr(), joined.GetLength());
}

float UtcOffsetHours(int32_t offsetSeconds)
{
    // Adding 0.5 before floor rounds to the nearest quarter. For -12600 s: -14 + 0.5 = -13.5,
    // floor gives -14, times 0.25 is -3.5. For 450 s: 0.5 + 0.5 = 1, giving 0.25, while -450 s
    // gives 0, the higher neighbour. A plain integer cast would cut negative offsets toward zero
    // instead.
    const double quarters = std::floor(static_cast<double>(offsetSeconds) / 900.0 + 0.5);
    return static_cast<float>(quarters * 0.25);
}

float GetUtcOffsetHours()
{
    return UtcOffsetHours(TavDevice::GetInfo().localTimeOffset);
}

void FormatUtcOffset(float hours, TavStringT& out)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", static_cast<double>(hours));
    out.AssignCString(text);
}

const char* LanguageCodeFor(const char* deviceLanguage)
{
    struct Code {
        const char* language;
        const char* code;
    };
    static constexpr Code kCodes[] = {
        {"en", "en-us"}, {"en-us", "en-us"}, {"en-gb", "en-gb"}, {"fr", "fr"},  {"de", "de"},         {"it", "it"},
        {"es", "es"},    {"ja", "ja"},       {"ko", "ko"},       {"zh-hans", "zh"}, {"zh-hant", "zh"},
    };
    if (!deviceLanguage)
        return "en-us";
    // Whole strings must match, not prefixes: "en-GB" runs past the entry "en" with "-GB" left
    // over and goes on to "en-gb". A regional form without an entry, such as "fr-CA", therefore
    // gets "en-us" and not "fr". Table entries must be lower case, because only the device's text
    // is lowered. The returned pointers are literals and need no freeing.
    for (const Code& entry : kCodes) {
        const char* a = deviceLanguage;
        const char* b = entry.language;
        while (*a && *b) {
            const char lower = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
            if (lower != *b)
                break;
            ++a;
            ++b;
        }
        if (!*a && !*b)
            return entry.code;
    }
    return "en-us";
}

const char* GetLanguageCode()
{
    return LanguageCodeFor(TavDevice::GetInfo().language.c_str());
}

void EscapeJSONString(const TavStringT& input, TavStringT& out)
{
    // Building in a separate string lets the caller pass the same object as input and output.
    TavStringT result;
    const char* text = input.CStr();
    const uint32_t length = input.GetLength();
    for (uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '\b': result.AppendBytes("\\b", 2); break;
        case '\t': result.AppendBytes("\\t", 2); break;
        case '\n': result.AppendBytes("\\n", 2); break;
        case '\f': result.AppendBytes("\\f", 2); break;
        case '\r': result.AppendBytes("\\r", 2); break;
        case '"': result.AppendBytes("\\\"", 2); break;
        case '/': result.AppendBytes("\\/", 2); break;
        case '\\': result.AppendBytes("\\\\", 2); break;
        default:
            if (static_cast<uint8_t>(c) < 0x20) {
                // A raw control character would make the text unreadable JSON.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                result.AppendBytes(escaped, 6);
            } else {
                result.AppendBytes(&c, 1);
            }
            break;
        }
    }
    out = result;
}

bool CreatePrivateFolder(const char* path)
{
    if (!path)
        return false;
    char resolved[TavFile::kPathCapacity];
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path) || !resolved[0])
        return false;
    // The folders this call makes (the leaf and any missing parents) are the
    // user's only; folders that existed keep their modes.
    std::vector<std::filesystem::path> made;
    std::error_code error;
    for (std::filesystem::path folder(resolved); !folder.empty() && !std::filesystem::exists(folder, error);
         folder = folder.parent_path()) {
        // The missing folders must be noted before CreateDirectory makes them, as afterwards they
        // look like any other. With only /a present, /a/b/c records /a/b/c and /a/b.
        made.push_back(folder);
        // The root is its own parent, so without this test the walk upwards would not end if the
        // root were reported as missing.
        if (folder == folder.parent_path())
            break;
    }
    if (!TavFile::CreateDirectory(path))
        return false;
    for (const std::filesystem::path& folder : made)
        ::chmod(folder.c_str(), 0700);
    ::chmod(resolved, 0700);
    TavFile::SetDoNotBackUp(path);
    return true;
}

} // namespace TavSvcsCommon
