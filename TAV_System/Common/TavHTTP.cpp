/*
 * Runs HTTP transfers over libcurl in three ways: queued requests that the HTTP thread carries
 * out, blocking requests on the caller's thread, and downloads written straight to a file.
 * Initialise must come first, as the calls that send or fetch fail until g_initialised is set;
 * libcurl itself is started later, by the first StartCurl. A queued request is copied into a
 * TavHTTPRequest under the thread's lock, and GetResponse polls it by id until its answer can be
 * taken. SendRequest and the downloads set up their own handle, and libcurl then feeds their
 * writer, header and progress callbacks. The settings, user agent and libcurl state are shared by
 * these paths, and a TavHTTPTransferToken lets another thread watch or cancel a blocking transfer.
 */
#include "TavHTTP.h"

#include "TavFile.h"
#include "TavHTTPResponse.h"
#include "TavHTTPThread.h"
#include "TavMD5.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavSHA1.h"
#include "TavString.h"
#include "internal/TavCurlLibrary.h"
#include "internal/TavHTTPInternal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TavHTTPInternal::Curl;

// The id is a function static, so it is built on first use and is ready even if another global's
// constructor allocates through it.
TavMemoryId& HTTPMemoryId()
{
    static TavMemoryId s_id("TavHTTP");
    return s_id;
}

// Atomic because the callbacks read it through IsActive in the middle of a transfer, without
// taking a lock. Once it is 0 the writers and the progress callback make libcurl stop.
std::atomic<int32_t> g_initialised{0};
// Written only under g_curlMutex. SetCommonOptions reads it without the lock, so StartCurl must
// have succeeded before a handle is set up.
std::string g_userAgent;
TavHTTPSettings g_settings;

// Opening libcurl and its global set-up (its TLS library's above all) are
// not part of the start: the HTTP thread does them as it begins, beside the
// main thread's first frame, and a transfer started before that does them
// first. libcurl 7.84 and later allow the set-up from any thread; the mutex
// keeps it to one. The user agent names libcurl's version, so it is made
// then too.
std::mutex g_curlMutex;
bool g_curlStarted = false;

// Under g_curlMutex, with libcurl open.
void MakeUserAgent()
{
    // snprintf cuts the text at 511 characters plus the terminator, so long bundle or system names
    // shorten the agent and cannot overrun the buffer.
    char agent[512];
    std::snprintf(agent, sizeof(agent), "%s/%s %s/%s %s/%s", g_settings.bundleName, g_settings.bundleVersion,
                  "TavHTTP", Curl().version(), g_settings.systemName, g_settings.systemVersion);
    g_userAgent = agent;
}

// Zero and negative timeouts mean the default: 0 gives 30, while 1 stays 1. The result is a stall
// time in seconds, not a limit on the whole transfer.
int32_t SpeedTime(int32_t timeout)
{
    return timeout < 1 ? 30 : timeout;
}

// libcurl calls this during a transfer, also while no data arrives. A non-zero return ends the
// transfer with CURLE_ABORTED_BY_CALLBACK, which MapDownloadResult turns into kAborted. The upload
// counts are not used.
int ProgressCallback(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    if (!TavHTTPInternal::IsActive())
        return 1;
    auto* token = static_cast<TavHTTPTransferToken*>(clientp);
    return token->Progress(static_cast<float>(dltotal), static_cast<float>(dlnow), -1.0f) ? 1 : 0;
}

// Options shared by requests and downloads. libcurl copies the strings given here, so url need not
// outlive the call.
void SetCommonOptions(CURL* handle, const char* url, int32_t speedTime)
{
    Curl().easySetopt(handle, CURLOPT_URL, url);
    Curl().easySetopt(handle, CURLOPT_USERAGENT, g_userAgent.c_str());
    // libcurl both asks for gzip and unpacks it, so the write callbacks receive the decoded bytes.
    Curl().easySetopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
    // Only the web's own schemes, whatever a caller's URL says.
    Curl().easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Together with the next option this ends a stalled transfer: one slower than 1 byte per
    // second for speedTime seconds fails with CURLE_OPERATION_TIMEDOUT. A slow but steady transfer
    // is not touched.
    Curl().easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easySetopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(speedTime));
    // Keeps libcurl from using signals for its timeouts, which would be unsuitable with transfers
    // running on several threads.
    Curl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
}

// Without a token the progress callback is not installed, and the transfer can then be stopped
// early only through its write callback. libcurl leaves progress reports off by default, hence the
// explicit 0 for CURLOPT_NOPROGRESS.
void SetProgress(CURL* handle, TavHTTPTransferToken* token)
{
    if (!token)
        return;
    Curl().easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    Curl().easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    Curl().easySetopt(handle, CURLOPT_XFERINFODATA, token);
}

bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme (lower case) and host (without user, port or brackets) of a URL.
bool SplitURL(const char* url, std::string* scheme, std::string* host)
{
    if (!url)
        return false;
    // A URL without "://" is refused, so a relative address never yields a host to compare.
    const char* separator = std::strstr(url, "://");
    if (!separator)
        return false;
    scheme->assign(url, static_cast<size_t>(separator - url));
    for (char& c : *scheme)
        c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    const char* start = separator + 3;
    const char* end = start + std::strcspn(start, "/?#");
    std::string authority(start, static_cast<size_t>(end - start));
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    // A bracketed IPv6 address contains colons itself, so the port cannot be found by the first
    // colon. For "[::1]:80" the bracket closes at index 4, and substr(1, 3) gives "::1".
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        authority = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        const size_t colon = authority.find(':');
        if (colon != std::string::npos)
            authority.erase(colon);
    }
    // Host names do not depend on case, so both sides are lowered before IsRedirectAllowed
    // compares them.
    for (char& c : authority)
        c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    *host = authority;
    return true;
}

// ---- Downloads

// The local file of a download: a raw stream on the file-system thread
// (whose own requests cannot be waited for there), a TavFile elsewhere.
struct DownloadFile {
    FILE* raw = nullptr;
    std::string rawTarget;    // raw writes: the file replaced on success
    std::string rawTemporary; // raw writes: where the new content goes
    TavFile* file = nullptr;
    // Tells Close whether the TavFile is open. The object itself is kept after a failed open, so
    // that OpenForWriting can use it again.
    bool open = false;

    // Opens an existing file in place, for a resume. On the raw path rawTemporary stays empty, and
    // that is how Close knows there is nothing to rename or remove. A missing file makes "rb+"
    // fail, and RunDownload then starts a new one.
    bool OpenForUpdate(const char* path)
    {
        if (TavFile::IsFileSystemThread()) {
            char resolved[TavFile::kPathCapacity];
            if (!TavFile::ResolvePath(resolved, sizeof(resolved), path))
                return false;
            raw = std::fopen(resolved, "rb+");
            open = raw != nullptr;
            return open;
        }
        file = TAV_NEW(&HTTPMemoryId()) TavFile();
        open = file->Open(path, TavFile::kModeWrite | TavFile::kModeUpdate) != 0;
        if (!open)
            file->ClearError();
        return open;
    }

    bool OpenForWriting(const char* path)
    {
        if (TavFile::IsFileSystemThread()) {
            char resolved[TavFile::kPathCapacity];
            if (!TavFile::ResolvePath(resolved, sizeof(resolved), path))
                return false;
            // As TavFile does for a save: new content goes to a temporary
            // file beside the target, renamed over it only on success.
            std::string pattern = std::string(resolved) + ".saving-XXXXXX";
            // mkstemp replaces the X's in pattern itself, so afterwards pattern holds the real
            // name that Close renames or unlinks. It creates the file readable by its owner only,
            // which is why the mode is widened next.
            const int fd = ::mkstemp(pattern.data());
            if (fd < 0)
                return false;
            ::fchmod(fd, 0644);
            raw = ::fdopen(fd, "wb");
            if (!raw) {
                ::close(fd);
                ::unlink(pattern.c_str());
                return false;
            }
            rawTarget = resolved;
            rawTemporary = pattern;
            open = true;
            return open;
        }
        // A resume attempt that failed may have left a TavFile behind; it is used again, and a
        // second one is not allocated over it.
        if (!file)
            file = TAV_NEW(&HTTPMemoryId()) TavFile();
        open = file->Open(path, TavFile::kModeWrite) != 0;
        if (!open)
            file->ClearError();
        return open;
    }

    // Size of the open file, positioned at its start; -1 on failure.
    int64_t SizeFromStart()
    {
        if (raw) {
            if (std::fseek(raw, 0, SEEK_END) != 0)
                return -1;
            const long size = std::ftell(raw);
            std::rewind(raw);
            return size;
        }
        if (!file->Seek(0, 2))
            return -1;
        const int32_t size = file->Tell();
        if (!file->Seek(0, 0))
            return -1;
        return size;
    }

    // Returns the number of bytes read, which may be fewer than asked for. Zero means that nothing
    // could be read.
    int32_t Read(void* buffer, int32_t count)
    {
        if (raw)
            return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), raw));
        int32_t got = 0;
        file->Read(buffer, count, &got);
        return got;
    }

    bool SeekEnd() { return raw ? std::fseek(raw, 0, SEEK_END) == 0 : file->Seek(0, 2) != 0; }

    // Flushes after each piece, so a full disk shows up at the piece that hit it and FileWriter
    // can stop the transfer there. The TavFile branch narrows size to 32 bits, so the caller must
    // keep it within 0x7fffffff.
    bool Write(const void* data, size_t size)
    {
        if (raw)
            return std::fwrite(data, 1, size, raw) == size && std::fflush(raw) == 0;
        if (!file->Write(data, static_cast<int32_t>(size)))
            return false;
        file->Flush();
        return file->GetError() == 0;
    }

    // Closes; with commit the new content replaces the target, without it
    // the previous file stays as it was (a resumed file keeps what was
    // appended, ready for the next resume). False when the content could not
    // be committed.
    bool Close(bool commit = true)
    {
        bool ok = true;
        if (raw) {
            // fclose can still fail on the last buffered bytes, so its result decides whether the
            // rename may happen. If it fails, the rename is skipped, the temporary is unlinked and
            // the target keeps its old content.
            ok = std::fclose(raw) == 0;
            if (!rawTemporary.empty()) {
                if (ok && commit)
                    ok = std::rename(rawTemporary.c_str(), rawTarget.c_str()) == 0;
                if (!ok || !commit)
                    ::unlink(rawTemporary.c_str());
            }
        } else if (file && open) {
            ok = commit ? file->Close() != 0 : file->Discard() != 0;
        }
        // Clearing the state makes a second Close do nothing, so the destructor's call is harmless
        // after RunDownload has closed the file itself.
        raw = nullptr;
        rawTarget.clear();
        rawTemporary.clear();
        open = false;
        return ok;
    }

    ~DownloadFile()
    {
        Close();
        TAV_DELETE(file);
    }
};

// What the libcurl callbacks share with RunDownload. It points at locals of that function, so it
// is valid only while the transfer runs there.
struct DownloadContext {
    DownloadFile* file = nullptr;
    TavMD5* md5 = nullptr;
    TavSHA1* sha1 = nullptr;
    // Set when a piece could not be stored. libcurl reports only a write error, so RunDownload
    // checks this flag as well before it commits the file.
    bool writeFailed = false;
    TavHTTPHeader* headers = nullptr;
    int32_t headerCount = 0;
};

// The delay is in milliseconds: a workerDelay of 5 sleeps 5000 microseconds. FileWriter calls this
// twice for each piece, so the delay also slows the transfer itself, here by 10 ms a piece. Zero
// or less means no pause.
void SleepWorkerDelay()
{
    const int32_t delay = g_settings.workerDelay;
    if (delay > 0)
        ::usleep(static_cast<useconds_t>(delay) * 1000u);
}

// Returning anything but the full byte count makes libcurl end the transfer with a write error.
// That is how both a shutdown and a failed write stop a download.
size_t FileWriter(char* data, size_t size, size_t count, void* userdata)
{
    if (!TavHTTPInternal::IsActive())
        return 0;
    auto* context = static_cast<DownloadContext*>(userdata);
    const size_t n = size * count;
    // The digests describe the stored file, so a piece counts only once it
    // was written; a failed write stops the transfer.
    if (n > 0x7fffffffu || !context->file->Write(data, n)) {
        context->writeFailed = true;
        return 0;
    }
    context->md5->Update(data, n);
    SleepWorkerDelay();
    context->sha1->Update(data, n);
    SleepWorkerDelay();
    return n;
}

size_t DownloadHeaderCallback(char* data, size_t size, size_t count, void* userdata)
{
    auto* context = static_cast<DownloadContext*>(userdata);
    const size_t n = size * count;
    TavHTTP::ParseHeaderLine(context->headers, &context->headerCount, data, n);
    return n;
}

// The inputs of RunDownload, filled by the two public download calls. A non-null modifiedSince
// selects the conditional download, which does not resume. The token, the digest outputs and
// dateResult may be null, and are then skipped.
struct DownloadRequest {
    const char* url = nullptr;
    const char* localPath = nullptr;
    bool resume = false;
    int32_t speedTime = 30;
    const char* modifiedSince = nullptr; // conditional download
    TavStringT* dateResult = nullptr;
    TavHTTPTransferToken* token = nullptr;
    char* md5Text = nullptr;
    const char* sha1Prefix = nullptr;
    TavStringT* sha1Result = nullptr;
};

// Opens the file first, then fetches into it through FileWriter, and closes it before deciding the
// final result. It does not ask libcurl to follow redirects, so a 302 ends as kDownloadFailed and
// its body does not replace the file.
int32_t RunDownload(const DownloadRequest& request)
{
    TavSHA1 sha1;
    TavMD5 md5;
    // The prefix goes into the SHA-1 only, ahead of the file's bytes. The MD5 covers the file
    // alone.
    if (request.sha1Prefix)
        sha1.Update(request.sha1Prefix, std::strlen(request.sha1Prefix));

    DownloadFile file;
    int64_t resumeFrom = 0;
    bool opened = false;
    if (request.resume && file.OpenForUpdate(request.localPath)) {
        const int64_t size = file.SizeFromStart();
        if (size > 0) {
            // Feed the kept part to the digests in pieces.
            const int32_t pieceSize = 64 * 1024;
            // The digests must cover the whole file, so the part already on disk is read back
            // before new data arrives. A file of 150000 bytes is fed as 65536, 65536 and 18928. If
            // the block cannot be allocated the loop does not run, left stays above zero and the
            // download fails below.
            char* piece = static_cast<char*>(TavHTTPInternal::AllocateBlock(pieceSize));
            int64_t left = size;
            while (piece && left > 0) {
                const int32_t want = left < pieceSize ? static_cast<int32_t>(left) : pieceSize;
                const int32_t got = file.Read(piece, want);
                if (got <= 0)
                    break;
                md5.Update(piece, static_cast<size_t>(got));
                sha1.Update(piece, static_cast<size_t>(got));
                left -= got;
            }
            TavHTTPInternal::FreeBlock(piece);
            // Bytes left over mean a short read, and then the digests would not match the file.
            // The seek is needed as well: new data must go to the end, and a C update stream must
            // be repositioned between reading and writing.
            if (left != 0 || !file.SeekEnd())
                return TavHTTP::kDownloadFailed;
            resumeFrom = size;
            opened = true;
        } else if (size == 0 && file.SeekEnd()) {
            // An empty file the caller made: written in place, so a cut
            // transfer keeps what arrived for the next resume.
            opened = true;
        } else {
            file.Close();
        }
    }
    // Reached when no resume was asked for, or when the old file could not be opened or measured.
    // resumeFrom is still 0 in these cases, so the whole content is requested.
    if (!opened && !file.OpenForWriting(request.localPath))
        return TavHTTP::kDownloadFailed;

    TavHTTPHeader headers[TavHTTPResponse::kMaxHeaders];
    DownloadContext context;
    context.file = &file;
    context.md5 = &md5;
    context.sha1 = &sha1;
    context.headers = headers;

    CURL* handle = TavHTTPInternal::StartCurl() ? Curl().easyInit() : nullptr;
    if (!handle)
        return TavHTTP::kDownloadFailed;
    SetCommonOptions(handle, request.url, request.speedTime);
    curl_slist* list = nullptr;
    std::string modified;
    if (request.modifiedSince) {
        modified = std::string("If-Modified-Since: ") + request.modifiedSince;
        list = Curl().slistAppend(nullptr, modified.c_str());
        Curl().easySetopt(handle, CURLOPT_HTTPHEADER, list);
    } else {
        // An offset of 0 asks for the file from its start. With 1000 bytes kept the request begins
        // at byte 1000, just after the last byte already fed to the digests.
        Curl().easySetopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeFrom));
    }
    // A download has no limit on its total time, since a large file may take long on a slow line.
    // The low-speed check from SetCommonOptions is what ends a stalled one.
    Curl().easySetopt(handle, CURLOPT_CONNECTTIMEOUT, 0L);
    Curl().easySetopt(handle, CURLOPT_TIMEOUT, 0L);
    Curl().easySetopt(handle, CURLOPT_WRITEFUNCTION, &FileWriter);
    Curl().easySetopt(handle, CURLOPT_WRITEDATA, &context);
    Curl().easySetopt(handle, CURLOPT_HEADERFUNCTION, &DownloadHeaderCallback);
    Curl().easySetopt(handle, CURLOPT_HEADERDATA, &context);
    SetProgress(handle, request.token);

    // Attached only around easyPerform. Detach comes before easyCleanup, so the token never holds
    // a handle that has been freed.
    if (request.token)
        request.token->Attach(handle);
    const CURLcode code = Curl().easyPerform(handle);
    if (request.token)
        request.token->Detach();
    // Stays -1 when the transfer failed; MapDownloadResult looks at the status only for CURLE_OK.
    long status = -1;
    if (code == CURLE_OK)
        Curl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    Curl().easyCleanup(handle);
    // libcurl does not copy a header list, so it may be freed only once the handle is gone.
    Curl().slistFreeAll(list);

    int32_t result = TavHTTP::MapDownloadResult(code, static_cast<int32_t>(status));
    // A piece that could not be stored, or content that could not be
    // committed, is a failed download whatever the server said. Only a
    // complete download replaces the previous file: a cut, refused or
    // unmodified transfer leaves it as it was.
    const bool closed = file.Close(result == TavHTTP::kDownloaded && !context.writeFailed);
    if (context.writeFailed || !closed)
        result = TavHTTP::kDownloadFailed;

    // After kNotModified or a failure the caller's outputs are left untouched. After a range error
    // the digests describe the bytes fed so far, such as the part kept for the resume, so the
    // caller can still check that part.
    if (result == TavHTTP::kDownloaded || result == TavHTTP::kRangeError) {
        if (request.dateResult) {
            const char* lastModified = nullptr;
            for (int32_t i = 0; i < context.headerCount && !lastModified; ++i) {
                if (std::strcmp(headers[i].name.CStr(), "Last-Modified") == 0)
                    lastModified = headers[i].value.CStr();
            }
            // If no such header was recorded, the date that was sent with the request is handed
            // back.
            request.dateResult->AssignCString(lastModified ? lastModified : request.modifiedSince);
        }
        md5.Finish();
        sha1.Finish();
        if (request.md5Text) {
            TavStringT text;
            md5.GetHexString(text);
            // 32 hexadecimal digits and the terminator, so the caller's md5Text must have room for
            // at least 33 characters.
            std::memcpy(request.md5Text, text.CStr(), 33);
        }
        if (request.sha1Result)
            sha1.AppendHexString(*request.sha1Result);
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Internal helpers

void* TavHTTPInternal::AllocateBlock(size_t size)
{
    return TavMemory::Allocate(TavHeap::GetDefaultVirtualHeap(), &HTTPMemoryId(), size, 16, 0, __FILE__, __func__,
                               __LINE__);
}

// Takes back blocks from AllocateBlock; both must name the same heap and memory id.
void TavHTTPInternal::FreeBlock(void* block)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &HTTPMemoryId(), block);
}

int32_t TavHTTPInternal::IsActive()
{
    return g_initialised.load();
}

// Used when the caller supplied the buffer, which cannot grow. With a capacity of 100 and 80 bytes
// stored, a piece of 30 is not copied at all: bodySize stays 80 and bodyFitted becomes 0. The full
// count is still returned, so the transfer runs on and its status remains available.
size_t TavHTTPInternal::UserBufferWriter(char* data, size_t size, size_t count, void* userdata)
{
    if (!IsActive())
        return 0;
    auto* response = static_cast<TavHTTPResponse*>(userdata);
    const size_t n = size * count;
    if (static_cast<size_t>(response->bodySize) + n <= static_cast<size_t>(response->bodyCapacity)) {
        std::memcpy(response->body + response->bodySize, data, n);
        response->bodySize += static_cast<int32_t>(n);
    } else {
        response->bodyFitted = 0;
    }
    return n;
}

// Collects the body in a block that the response owns. A body over a limit is not cut short;
// returning 0 fails the transfer instead.
size_t TavHTTPInternal::GrowingWriter(char* data, size_t size, size_t count, void* userdata)
{
    if (!IsActive())
        return 0;
    auto* response = static_cast<TavHTTPResponse*>(userdata);
    const size_t n = size * count;
    const size_t needed = static_cast<size_t>(response->bodySize) + n;
    if (needed > static_cast<size_t>(g_settings.maxBodySize))
        return 0;
    // The request's own limit applies on top of the global one, and 0 means it has none. With a
    // limit of 1000 and 900 bytes stored, a piece of 200 needs 1100 and ends the transfer.
    if (response->bodyLimit > 0 && needed > static_cast<size_t>(response->bodyLimit))
        return 0;
    // Doubling keeps the number of copies low for a body that arrives in many pieces. A need of
    // 1000 allocates 2001 bytes and records a capacity of 2000; the extra byte leaves room for the
    // terminator even when the body fills the capacity. The test for a null body gives an empty
    // piece a valid, terminated block too.
    if (needed > static_cast<size_t>(response->bodyCapacity) || !response->body) {
        char* grown = static_cast<char*>(AllocateBlock(2 * needed + 1));
        if (!grown)
            return 0;
        if (response->body && response->bodySize > 0)
            std::memcpy(grown, response->body, static_cast<size_t>(response->bodySize));
        if (response->body)
            FreeBlock(response->body);
        response->body = grown;
        response->bodyCapacity = static_cast<int32_t>(2 * needed);
    }
    if (n > 0)
        std::memcpy(response->body + response->bodySize, data, n);
    response->bodySize = static_cast<int32_t>(needed);
    // The terminator lets the body be read as a C string; bodySize does not count it.
    response->body[needed] = 0;
    return n;
}

size_t TavHTTPInternal::ResponseHeaderCallback(char* data, size_t size, size_t count, void* userdata)
{
    auto* response = static_cast<TavHTTPResponse*>(userdata);
    const size_t n = size * count;
    TavHTTP::ParseHeaderLine(response->headers, &response->headerCount, data, n);
    return n;
}

// Starts libcurl on first use, and may be called from any thread before each transfer. After a
// success it only takes the lock and returns 1. After a failure g_curlStarted stays false, so the
// next call tries again.
int32_t TavHTTPInternal::StartCurl()
{
    std::lock_guard<std::mutex> lock(g_curlMutex);
    if (!g_curlStarted && TavHTTPInternal::OpenCurl()) {
        g_curlStarted = Curl().globalInit(CURL_GLOBAL_ALL) == CURLE_OK;
        if (g_curlStarted)
            MakeUserAgent();
    }
    return g_curlStarted ? 1 : 0;
}

// Builds a handle for one request without running it, and returns null if libcurl or the handle is
// not available. The caller owns the handle. The header list, body, response and token are kept by
// pointer and must outlive the transfer.
void* TavHTTPInternal::CreateTransfer(const TransferSetup& setup)
{
    if (!StartCurl())
        return nullptr;
    CURL* handle = Curl().easyInit();
    if (!handle)
        return nullptr;
    SetCommonOptions(handle, setup.url, SpeedTime(setup.timeout));
    if (setup.headers)
        Curl().easySetopt(handle, CURLOPT_HTTPHEADER, setup.headers);
    if (setup.setMethod) {
        // Giving libcurl post fields makes the request a POST. The explicit size lets the body
        // contain zero bytes, as libcurl would otherwise measure it with strlen.
        if (setup.body && setup.bodySize > 0) {
            Curl().easySetopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(setup.bodySize));
            Curl().easySetopt(handle, CURLOPT_POSTFIELDS, setup.body);
        } else {
            Curl().easySetopt(handle, CURLOPT_HTTPGET, 1L);
        }
    }
    if (setup.totalTimeout > 0)
        Curl().easySetopt(handle, CURLOPT_TIMEOUT, static_cast<long>(setup.totalTimeout));
    if (setup.caFile && setup.caFile[0])
        Curl().easySetopt(handle, CURLOPT_CAINFO, setup.caFile);
    TavHTTPResponse* response = setup.response;
    response->bodyLimit = setup.maxBodySize;
    // A body that is present but not owned is the caller's buffer, which must be neither
    // reallocated nor freed. Anything else goes to the growing writer.
    if (response->body && !response->bodyOwned)
        Curl().easySetopt(handle, CURLOPT_WRITEFUNCTION, &UserBufferWriter);
    else
        Curl().easySetopt(handle, CURLOPT_WRITEFUNCTION, &GrowingWriter);
    Curl().easySetopt(handle, CURLOPT_WRITEDATA, response);
    Curl().easySetopt(handle, CURLOPT_HEADERFUNCTION, &ResponseHeaderCallback);
    Curl().easySetopt(handle, CURLOPT_HEADERDATA, response);
    SetProgress(handle, setup.token);
    return handle;
}

// Called after a transfer has finished. It returns 1 when the handle has been pointed at the
// redirect's target and must be performed again. On 0 the response stands as it is, so a refused
// or surplus redirect reaches the caller as its 3xx answer.
int32_t TavHTTPInternal::PrepareRedirect(void* handle, int32_t* method, int32_t* redirectsLeft,
                                         TavHTTPResponse* response)
{
    if (*redirectsLeft <= 0)
        return 0;
    long status = 0;
    Curl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (!IsRedirectStatus(status))
        return 0;
    char* target = nullptr;
    char* from = nullptr;
    // libcurl fills this in with an absolute address when it was not told to follow redirects
    // itself. It is null when the answer named no target.
    Curl().easyGetinfo(handle, CURLINFO_REDIRECT_URL, &target);
    Curl().easyGetinfo(handle, CURLINFO_EFFECTIVE_URL, &from);
    if (!target || !from)
        return 0;
    // 303 turns a POST into a GET; 301 and 302 keep the POST (as 307 and
    // 308 do), so its body goes to the target.
    const bool toGet = *method == TavHTTPRequest::kMethodPost && status == 303;
    // A POST answered with 303 goes on as a GET without its body, so it may move to another host.
    // A POST answered with 302 still carries its body, and IsRedirectAllowed then insists on the
    // same host.
    const bool keepsBody = *method == TavHTTPRequest::kMethodPost && !toGet;
    if (!TavHTTP::IsRedirectAllowed(from, target, keepsBody ? 1 : 0))
        return 0;
    const std::string next(target); // the handle owns the text it gave
    Curl().easySetopt(handle, CURLOPT_URL, next.c_str());
    if (toGet) {
        Curl().easySetopt(handle, CURLOPT_HTTPGET, 1L);
        *method = TavHTTPRequest::kMethodGet;
    }
    --*redirectsLeft;
    // Drops what the redirect answer delivered, so the next transfer's content does not follow on
    // from it.
    response->ClearContent();
    return 1;
}

// ---------------------------------------------------------------------------
// Transfer token

TavHTTPTransferToken::TavHTTPTransferToken()
{
    m_mutex = TAV_NEW(&HTTPMemoryId()) TavMutex();
    m_mutex->Initialise();
}

TavHTTPTransferToken::~TavHTTPTransferToken()
{
    m_mutex->Destroy();
    TAV_DELETE(m_mutex);
}

// The handle is set only between Attach and Detach, so it also serves as the sign of a running
// transfer.
int32_t TavHTTPTransferToken::IsTransferring()
{
    TavScopedLock lock(*m_mutex);
    return m_handle ? 1 : 0;
}

// Only sets a flag and returns at once. The transfer stops when libcurl next calls the progress
// callback, so it may go on for a moment.
void TavHTTPTransferToken::Cancel()
{
    TavScopedLock lock(*m_mutex);
    m_cancel = 1;
}

float TavHTTPTransferToken::GetBytesExpected()
{
    TavScopedLock lock(*m_mutex);
    return m_bytesExpected;
}

float TavHTTPTransferToken::GetBytesReceived()
{
    TavScopedLock lock(*m_mutex);
    return m_bytesReceived;
}

float TavHTTPTransferToken::GetSecondsElapsed()
{
    TavScopedLock lock(*m_mutex);
    return m_secondsElapsed;
}

// Resets the counters and the cancel flag, so a token can serve one transfer after another. A
// Cancel therefore counts only for a transfer that is already attached.
void TavHTTPTransferToken::Attach(void* handle)
{
    TavScopedLock lock(*m_mutex);
    m_handle = handle;
    m_bytesExpected = 0.0f;
    m_bytesReceived = 0.0f;
    m_secondsElapsed = 0.0f;
    m_cancel = 0;
}

// Leaves the counters alone, so the last progress can still be read after the transfer has ended.
void TavHTTPTransferToken::Detach()
{
    TavScopedLock lock(*m_mutex);
    m_handle = nullptr;
}

// Runs on the transferring thread, inside easyPerform, while other threads may be reading the
// counters; hence the lock. The result is 1 once Cancel was called, which makes ProgressCallback
// abort.
int32_t TavHTTPTransferToken::Progress(float expected, float received, float)
{
    TavScopedLock lock(*m_mutex);
    m_bytesExpected = expected;
    m_bytesReceived = received;
    if (m_handle) {
        double total = 0.0;
        Curl().easyGetinfo(static_cast<CURL*>(m_handle), CURLINFO_TOTAL_TIME, &total);
        m_secondsElapsed = static_cast<float>(total);
    }
    return m_cancel ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Client

int32_t TavHTTP::Initialise(const TavHTTPSettings& settings)
{
    // A second call while running keeps the first settings and still reports success. New settings
    // take effect only after a Shutdown.
    if (g_initialised.load())
        return 1;
    {
        std::lock_guard<std::mutex> lock(g_curlMutex);
        g_settings = settings;
        g_userAgent.clear();
        // libcurl can already be running here, because GetUserAgent may start it before
        // Initialise. The agent must then be made again from the new settings; otherwise StartCurl
        // makes it later.
        if (g_curlStarted)
            MakeUserAgent();
    }
    // The thread starts with the first queued request: a run that sends
    // nothing (and the start before the first frame) has no thread of its
    // own competing for the processors.
    TavHTTPThread::Initialise();
    g_initialised.store(1);
    return 1;
}

void TavHTTP::Shutdown()
{
    if (!g_initialised.load())
        return;
    // The HTTP thread is shut down before libcurl's global cleanup, which must not run while a
    // transfer still uses the library.
    TavHTTPThread::Shutdown();
    g_initialised.store(0);
    std::lock_guard<std::mutex> lock(g_curlMutex);
    if (g_curlStarted)
        Curl().globalCleanup();
    // Lets a later Initialise work again: the next StartCurl repeats the global set-up.
    g_curlStarted = false;
}

int32_t TavHTTP::IsInitialised()
{
    return g_initialised.load();
}

// May be slow on the first call, since it can start libcurl. The text belongs to g_userAgent, so
// the pointer must not be kept across another Initialise.
const char* TavHTTP::GetUserAgent()
{
    TavHTTPInternal::StartCurl(); // the agent names libcurl's version
    std::lock_guard<std::mutex> lock(g_curlMutex);
    return g_userAgent.c_str();
}

int32_t TavHTTP::GetWorkerDelay()
{
    return g_settings.workerDelay;
}

int32_t TavHTTP::GetMaxBodySize()
{
    return g_settings.maxBodySize;
}

void TavHTTP::Update()
{
    if (g_initialised.load() && TavHTTPThread::HasWork())
        TavHTTPThread::Wake();
}

namespace {

// Copies a request into a slot of the HTTP thread and returns its id, or -1 if it was not queued.
// The lock is held from the allocation to the start of the thread, so the thread cannot see a
// half-filled request. Each early return after Lock must unlock.
int32_t Queue(const char* url, int32_t method, const void* body, int32_t bodySize,
              const TavHTTPRequestOptions* options, uint8_t releaseWhenFinished)
{
    if (!g_initialised.load() || !url)
        return -1;
    TavHTTPThread::Lock();
    TavHTTPRequest* request = TavHTTPThread::AllocateRequest();
    if (!request) {
        TavHTTPThread::Unlock();
        return -1;
    }
    if (method == TavHTTPRequest::kMethodPost && body && bodySize > 0) {
        // The body is copied, so the caller may free its own as soon as this returns.
        request->body = TavHTTPInternal::AllocateBlock(static_cast<size_t>(bodySize));
        if (!request->body) {
            TavHTTPThread::FreeRequest(request);
            TavHTTPThread::Unlock();
            return -1;
        }
        std::memcpy(request->body, body, static_cast<size_t>(bodySize));
        request->bodySize = bodySize;
    }
    request->method = method;
    request->url.AssignCString(url);
    if (options) {
        request->timeout = options->timeout;
        request->maxBodySize = options->maxBodySize;
        request->totalTimeout = options->totalTimeout;
        request->caFile.AssignCString(options->caFile ? options->caFile : "");
        request->followRedirects = options->followRedirects;
        // Without libcurl the request fails as it starts; its headers are not needed.
        const int32_t headerCount = TavHTTPInternal::OpenCurl() ? options->headerCount : 0;
        for (int32_t i = 0; i < headerCount; ++i) {
            // slistAppend returns null on failure and leaves the old list intact. Assigning that
            // null directly would lose the headers already added, so the list is replaced only on
            // success.
            curl_slist* list = Curl().slistAppend(request->headerList, options->headers[i].CStr());
            if (list)
                request->headerList = list;
        }
        // Unlike the body to send, the receiving buffer is the caller's own memory and must stay
        // valid until the request has finished.
        if (options->userBuffer)
            request->response->SetUserBuffer(options->userBuffer, options->userBufferSize);
    }
    // Following redirects means one hop: PrepareRedirect counts this down and refuses the next
    // one.
    request->redirectsLeft = request->followRedirects ? 1 : 0;
    request->releaseWhenFinished = releaseWhenFinished;
    // Read while the request is still ours. After Unlock it is in the thread's hands and the
    // pointer must not be used.
    const int32_t id = request->id;
    TavHTTPThread::QueueRequest(request);
    TavHTTPThread::Start();
    TavHTTPThread::Unlock();
    return id;
}

} // namespace

int32_t TavHTTP::GetAsync(const char* url, const TavHTTPRequestOptions* options, uint8_t releaseWhenFinished)
{
    return Queue(url, TavHTTPRequest::kMethodGet, nullptr, 0, options, releaseWhenFinished);
}

int32_t TavHTTP::PostAsync(const char* url, const void* body, int32_t bodySize, const TavHTTPRequestOptions* options,
                           uint8_t releaseWhenFinished)
{
    // A post without content is sent as a GET, for example when bodySize is 0 or body is null.
    const int32_t method = (body && bodySize > 0) ? TavHTTPRequest::kMethodPost : TavHTTPRequest::kMethodGet;
    return Queue(url, method, body, bodySize, options, releaseWhenFinished);
}

// Never waits for the transfer: a queued or running request gives kResponsePending and the caller
// asks again later. The response is written only for kResponseDone.
int32_t TavHTTP::GetResponse(int32_t id, TavHTTPResponse& response)
{
    if (!g_initialised.load())
        return kResponseUnknown;
    TavHTTPThread::Lock();
    TavHTTPRequest* request = TavHTTPThread::GetRequest(id);
    int32_t result = kResponseUnknown;
    // A released request is no longer its caller's: its answer is never
    // handed out.
    if (!request || !TavHTTPThread::IsRequestInUse(request) || request->releaseRequested) {
        result = kResponseUnknown;
    } else if (TavHTTPThread::IsQueued(request) || TavHTTPThread::IsRunning(request)) {
        result = kResponsePending;
    } else if (TavHTTPThread::IsDone(request)) {
        // Taking the answer also frees the request, as a failure does below, so a final result is
        // given once and the id is spent.
        response.TakeFrom(*request->response);
        TavHTTPThread::FreeRequest(request);
        result = kResponseDone;
    } else if (TavHTTPThread::IsFailed(request)) {
        TavHTTPThread::FreeRequest(request);
        result = kResponseFailed;
    }
    TavHTTPThread::Unlock();
    return result;
}

// Marks the request and leaves freeing it to the thread, since a transfer may still be using it.
// From here on GetResponse answers kResponseUnknown for this id.
void TavHTTP::ReleaseRequest(int32_t id)
{
    if (!g_initialised.load())
        return;
    TavHTTPThread::Lock();
    TavHTTPRequest* request = TavHTTPThread::GetRequest(id);
    if (request && TavHTTPThread::IsRequestInUse(request))
        request->releaseRequested = 1;
    TavHTTPThread::Unlock();
    // Woken after Unlock, so the thread does not wake only to wait for the lock.
    TavHTTPThread::Wake();
}

// Blocks the calling thread until the answer is complete. The return value speaks of the transfer
// only: a 404 that arrived in full returns 1, with 404 in statusCode. On 0 the libcurl code is in
// transferResult.
int32_t TavHTTP::SendRequest(const char* url, const void* body, int32_t bodySize,
                             const TavHTTPRequestOptions* options, TavHTTPResponse& response,
                             TavHTTPTransferToken* token)
{
    response.Reset();
    if (!g_initialised.load() || !url || !TavHTTPInternal::StartCurl()) {
        response.transferResult = CURLE_FAILED_INIT;
        return 0;
    }
    const TavHTTPRequestOptions defaults;
    const TavHTTPRequestOptions& used = options ? *options : defaults;
    if (used.userBuffer)
        response.SetUserBuffer(used.userBuffer, used.userBufferSize);
    curl_slist* list = nullptr;
    for (int32_t i = 0; i < used.headerCount; ++i) {
        curl_slist* grown = Curl().slistAppend(list, used.headers[i].CStr());
        if (grown)
            list = grown;
    }
    TavHTTPInternal::TransferSetup setup;
    setup.url = url;
    setup.headers = list;
    setup.body = body;
    setup.bodySize = bodySize;
    setup.timeout = used.timeout;
    setup.maxBodySize = used.maxBodySize;
    setup.totalTimeout = used.totalTimeout;
    setup.caFile = used.caFile;
    setup.response = &response;
    setup.token = token;
    CURL* handle = static_cast<CURL*>(TavHTTPInternal::CreateTransfer(setup));
    if (!handle) {
        Curl().slistFreeAll(list);
        response.transferResult = CURLE_FAILED_INIT;
        return 0;
    }
    int32_t method = (body && bodySize > 0) ? TavHTTPRequest::kMethodPost : TavHTTPRequest::kMethodGet;
    int32_t redirectsLeft = used.followRedirects ? 1 : 0;
    if (token)
        token->Attach(handle);
    CURLcode code;
    // The second pass runs only after PrepareRedirect has changed the handle's address. It uses
    // the same handle, so headers, timeouts and writers carry over, and statusCode ends up as that
    // of the last answer.
    for (;;) {
        code = Curl().easyPerform(handle);
        if (code != CURLE_OK)
            break;
        long status = -1;
        Curl().easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.statusCode = static_cast<int32_t>(status);
        if (!TavHTTPInternal::PrepareRedirect(handle, &method, &redirectsLeft, &response))
            break;
    }
    if (token)
        token->Detach();
    Curl().easyCleanup(handle);
    Curl().slistFreeAll(list);
    response.transferResult = code;
    return code == CURLE_OK ? 1 : 0;
}

int32_t TavHTTP::GetAndSaveToFile(const char* url, const char* localPath, int32_t resume, int32_t timeout,
                                  TavHTTPTransferToken* token, char* md5Text, const char* sha1Prefix,
                                  TavStringT* sha1Result)
{
    if (!g_initialised.load() || !url || !localPath)
        return kDownloadFailed;
    DownloadRequest request;
    request.url = url;
    request.localPath = localPath;
    request.resume = resume != 0;
    // Unlike SpeedTime, zero is passed on here, and libcurl takes it as no low-speed check at all.
    // Negative values give 30.
    request.speedTime = timeout < 0 ? 30 : timeout;
    request.token = token;
    request.md5Text = md5Text;
    request.sha1Prefix = sha1Prefix;
    request.sha1Result = sha1Result;
    return RunDownload(request);
}

int32_t TavHTTP::GetAndSaveToFileIfModified(const char* url, const char* localPath, int32_t timeout,
                                            const char* dateText, TavStringT* dateResult,
                                            TavHTTPTransferToken* token, char* md5Text, const char* sha1Prefix,
                                            TavStringT* sha1Result)
{
    if (!g_initialised.load() || !url || !localPath)
        return kDownloadFailed;
    DownloadRequest request;
    request.url = url;
    request.localPath = localPath;
    request.speedTime = SpeedTime(timeout);
    // Made non-null even without a date, because RunDownload chooses the conditional path by this
    // pointer and may hand the text back in dateResult.
    request.modifiedSince = dateText ? dateText : "";
    request.dateResult = dateResult;
    request.token = token;
    request.md5Text = md5Text;
    request.sha1Prefix = sha1Prefix;
    request.sha1Result = sha1Result;
    return RunDownload(request);
}

// The HTTP status matters only when the transfer itself succeeded. So 403 after CURLE_OK gives
// kForbidden, while a timeout gives kTimedOut whatever the status. Statuses and codes without a
// case of their own, such as 404 or a write error, become kDownloadFailed.
int32_t TavHTTP::MapDownloadResult(int32_t transferResult, int32_t statusCode)
{
    switch (transferResult) {
    case CURLE_OK:
        if (statusCode == 200 || statusCode == 204 || statusCode == 206)
            return kDownloaded;
        if (statusCode == 304)
            return kNotModified;
        if (statusCode == 403)
            return kForbidden;
        return kDownloadFailed;
    case CURLE_OPERATION_TIMEDOUT: return kTimedOut;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return kNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kNoConnection;
    case CURLE_REMOTE_ACCESS_DENIED: return kForbidden;
    case CURLE_RANGE_ERROR: return kRangeError;
    case CURLE_BAD_CONTENT_ENCODING: return kBadContentEncoding;
    case CURLE_ABORTED_BY_CALLBACK: return kAborted;
    default: return kDownloadFailed;
    }
}

// Returns constant text that must not be freed. The -1 case is the value a transfer's status holds
// before libcurl has reported one.
const char* TavHTTP::GetStatusText(int32_t statusCode)
{
    switch (statusCode) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authorization Required";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 414: return "Request URI Too Long";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case -1: return "Unknown: No internet connection perhaps";
    default: return "Unknown";
    }
}

// Receives one raw line at a time, not terminated by zero, so every search is bounded by length.
// "Content-Length: 42\r\n" has 20 bytes with the colon at 14, and is stored as "Content-Length"
// and "42".
void TavHTTP::ParseHeaderLine(TavHTTPHeader* slots, int32_t* count, const char* line, size_t length)
{
    // The record has room for 32 headers; later lines are ignored.
    if (*count < 0 || *count >= TavHTTPResponse::kMaxHeaders || !line)
        return;
    // The status line is not a header, but its reason text could contain a colon and be taken for
    // one.
    if (length >= 5 && std::memcmp(line, "HTTP/", 5) == 0)
        return;
    // The blank line that ends the headers has no colon, so it is dropped here and uses no slot.
    const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
    if (!colon)
        return;
    TavHTTPHeader& slot = slots[*count];
    size_t nameLength = static_cast<size_t>(colon - line);
    // Longer names, and values below, are cut to kMaxHeaderText bytes and still recorded.
    if (nameLength > static_cast<size_t>(kMaxHeaderText))
        nameLength = kMaxHeaderText;
    slot.name.Clear();
    slot.name.AppendBytes(line, static_cast<uint32_t>(nameLength));
    slot.value.Clear();
    const size_t fromColon = length - static_cast<size_t>(colon - line);
    // The value is read from two characters past the colon up to the carriage return. If there is
    // none the value stays empty, yet the name is still counted.
    if (fromColon > 2) {
        const char* start = colon + 2;
        const char* end = line + length;
        const char* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<size_t>(end - start)));
        if (cr) {
            size_t valueLength = static_cast<size_t>(cr - start);
            if (valueLength > static_cast<size_t>(kMaxHeaderText))
                valueLength = kMaxHeaderText;
            slot.value.AppendBytes(start, static_cast<uint32_t>(valueLength));
        }
    }
    ++*count;
}

// Both addresses must have a scheme and a host part that SplitURL can find, or the answer is 0.
// Going from http to https is allowed.
int32_t TavHTTP::IsRedirectAllowed(const char* fromURL, const char* toURL, int32_t keepsBody)
{
    std::string fromScheme, fromHost, toScheme, toHost;
    if (!SplitURL(fromURL, &fromScheme, &fromHost) || !SplitURL(toURL, &toScheme, &toHost))
        return 0;
    if (toScheme != "http" && toScheme != "https")
        return 0;
    // Never downgrade: what was asked for over TLS is not re-sent in clear.
    if (fromScheme == "https" && toScheme != "https")
        return 0;
    // A request body may hold data meant for one server only, so it is not sent on to a different
    // host. A redirect without a body may change hosts.
    if (keepsBody && fromHost != toHost)
        return 0;
    return 1;
}
