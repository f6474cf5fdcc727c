// The file-system thread: the request pool, its three lists, the executor of
// every request and the per-frame completion step.

#include "TavAppCallback.h"
#include "TavAssert.h"
#include "TavCompressedFile.h"
#include "TavEvent.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavPackedFileSystem.h"
#include "TavThread.h"
#include "internal/TavFileSystemInternal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The temporary file of a save: "<target>.saving-" and six mkstemp characters.
constexpr const char* kSavingSuffix = ".saving-";

// Built on first use, so it does not depend on the order in which globals of different files are
// constructed.
TavMemoryId& FileMemoryId()
{
    static TavMemoryId s_id("TAV File");
    return s_id;
}

// Owns everything the request queue uses. A record moves from the free pool to pending, to
// finished and back to the free pool. It stays in pending while it executes, so an empty pending
// list means that nothing is queued and nothing is running.
struct FileSystemState {
    TavFileRequest records[TavFile::kRequestPoolSize];
    TavLinkedList<TavFileRequest> freePool;
    TavLinkedList<TavFileRequest> pending;
    TavLinkedList<TavFileRequest> finished;
    // Guards the lists, every record and the fields of files with requests
    // (plain: never taken twice by one thread).
    TavMutex queueMutex;
    // Serialises synchronous callers from posting until their completion
    // (recursive: a synchronous operation may run inside another's drain).
    TavMutex requestMutex;
    // The thread's wake-up: one signal per posted request (and one to stop).
    TavEvent wake;
    // Shared by every synchronous caller; only the holder of the request
    // mutex waits on it.
    TavEvent sharedCompletion;
    // Raised by the thread each time it finishes a request, so that a caller
    // waiting for its requests sleeps until there is something to complete.
    std::mutex finishMutex;
    std::condition_variable finishSignal;
    // Counts finished requests. Waiters compare it with a value they read earlier, so a
    // notification sent before they begin to wait is not lost.
    uint64_t finishCount = 0;
    // Held while a request executes, on the thread or on a synchronous
    // caller's own thread (below): one request runs at a time, in the order
    // they were posted.
    std::mutex executeMutex;
    // Started by the first request posted to it (StartThreadOnce): a run
    // whose requests are all synchronous ones finding nothing queued (the
    // start before the first frame) never needs it.
    TavThread* thread = nullptr;
    std::mutex threadMutex;
    std::atomic<bool> threadStarted{false};
    std::atomic<bool> quit{false};
    // Temporary files of saves still open (file-system thread only): the
    // clean-up of stale temporaries must not take them.
    std::vector<std::string> liveTemporaries;
};

// Exists between InitialiseFileSystem and ShutdownFileSystem and is null outside that time.
FileSystemState* g_state = nullptr;
std::atomic<int32_t> g_initialised{0};
// Set on the file-system thread alone. A synchronous request from there would wait for the very
// thread it runs on.
thread_local bool t_isFileSystemThread = false;

const char kThreadName[] = "File-System thread";

void SleepOneMillisecond()
{
    const timespec delay = {0, 1000000};
    nanosleep(&delay, nullptr);
}

// ---- Completion (queue mutex held).

void CompleteRequest(TavFileRequest* request)
{
    // Copies the outcome from the record into the caller's result and the file object. In a
    // result, status 3 stands for outstanding, 1 for done and 2 for failed.
    TavFileRequestResult* result = request->result;
    TavFile* file = request->owner;
    switch (request->operation) {
    // The question itself counts as answered whether or not the file is there; the answer is in
    // the value.
    case kTavFileOpExists:
        if (result) {
            result->status = 1;
            result->value = request->resultStatus == 0 ? 1 : 0;
        }
        break;
    case kTavFileOpSize:
    case kTavFileOpTell:
        if (result) {
            result->status = 1;
            result->value = request->resultValue;
        }
        break;
    case kTavFileOpLoad:
        if (file) {
            if (result)
                result->status = file->m_error ? 2 : 1;
            file->m_handle = nullptr;
            // The loaded block is handed to the file here and not by the executor, so the data
            // appears to the owner only at a completion step. From then on the file owns it and
            // FreeData releases it.
            if (request->resultStatus != 0) {
                file->m_data = nullptr;
                file->m_dataView = nullptr;
                file->m_size = 0;
            } else {
                file->m_data = request->resultData;
                file->m_dataView = request->resultData;
                file->m_size = request->resultValue;
            }
        }
        break;
    case kTavFileOpRead:
    case kTavFileOpReadStream:
    case kTavFileOpWrite:
    case kTavFileOpWriteStream:
        if (result) {
            result->status = (file && file->m_error) ? 2 : 1;
            result->value = request->resultValue;
            result->errorCode = request->resultError;
            result->threadStatus = request->resultStatus;
        }
        break;
    case kTavFileOpClose:
        // A save reports its outcome when its close (the commit) is done.
        if (result) {
            result->status = (file && file->m_error) ? 2 : 1;
            result->value = file ? file->m_bytesWritten : 0;
            result->threadStatus = request->resultStatus;
        }
        break;
    case kTavFileOpDelete:
        if (result)
            result->status = request->resultStatus == 0 ? 1 : 2;
        break;
    // Open, seek and flush write no result. Posting one of them with a result would leave its
    // status at 3, and WaitForResult would not return.
    default:
        break;
    }
}

void ReleaseRequest(TavFileRequest* request)
{
    g_state->finished.Remove(&request->queueNode);
    g_state->freePool.Append(&request->queueNode);
    // The record leaves the file's list only after its outcome was written, so a caller that sees
    // an empty list also sees the results.
    if (request->fileNode.IsLinked() && request->owner)
        request->owner->m_requests.Remove(&request->fileNode);
    request->owner = nullptr;
}

// Completes the oldest finished request, whoever posted it. The queue mutex must be held, and
// false means that nothing was finished.
bool CompleteFirstFinished()
{
    TavLinkedListNode<TavFileRequest>* node = g_state->finished.GetHead();
    if (!node)
        return false;
    CompleteRequest(node->item);
    ReleaseRequest(node->item);
    return true;
}

// Called with the queue mutex held.
TavFileRequest* AllocateRecord(TavFile* owner)
{
    // When every record is in use the caller waits for the thread to finish
    // some and completes them itself, rather than reusing a record in use.
    while (g_state->freePool.IsEmpty()) {
        if (!CompleteFirstFinished()) {
            // The mutex is given up during the sleep, because FinishRequest needs it to move a
            // record to the finished list. The lists can therefore change inside this function
            // although the caller entered with the mutex held.
            g_state->queueMutex.Unlock();
            SleepOneMillisecond();
            g_state->queueMutex.Lock();
        }
    }
    TavFileRequest* request = g_state->freePool.GetHead()->item;
    g_state->freePool.Remove(&request->queueNode);
    // Entering pending fixes the request's place in the order of execution. The fields are filled
    // in under the same lock before an executor can see them.
    g_state->pending.Append(&request->queueNode);
    const int32_t id = request->id;
    request->operation = 0;
    std::memset(request->path, 0, sizeof(request->path));
    request->memoryId = nullptr;
    request->count = 0;
    request->origin = 0;
    request->buffer = nullptr;
    request->owner = owner;
    request->resultValue = 0;
    request->resultStatus = 0;
    request->resultData = nullptr;
    request->resultError = 0;
    request->completion = nullptr;
    request->result = nullptr;
    request->id = id;
    if (owner)
        owner->m_requests.Append(&request->fileNode);
    return request;
}

// ---- Candidate search.

struct FoundFile {
    // At most one of handle and packed is set. The caller has to close the handle. The candidate
    // is the index for ApplyExtensionSearch that names the file opened, and it stays -1 for a
    // packed one.
    FILE* handle = nullptr;
    const TavPackedFileEntry* packed = nullptr;
    int32_t candidate = -1;
};

// Searches the packed files first and then every alternative of the path in turn. For each
// candidate the override folder goes before the ordinary place, so an override of the first
// alternative wins over an ordinary file of the second.
FoundFile FindForReading(const char* path, bool refuseProtected)
{
    FoundFile found;
    found.packed = TavPackedFileSystem::Find(path);
    if (found.packed)
        return found;
    const int32_t count = TavFile::GetExtensionSearchCount(path);
    char candidate[TavFile::kPathCapacity];
    char resolved[TavFile::kPathCapacity];
    char overridePath[TavFile::kPathCapacity];
    for (int32_t i = 0; i < count; ++i) {
        if (!TavFile::ApplyExtensionSearch(candidate, sizeof(candidate), path, i))
            continue;
        if (TavFileSystemInternal::IsOverrideEnabled() &&
            TavFile::ResolveOverridePath(overridePath, sizeof(overridePath), candidate) &&
            TavFile::ResolvePath(resolved, sizeof(resolved), overridePath)) {
            found.handle = std::fopen(resolved, "rb");
            if (found.handle) {
                found.candidate = i;
                return found;
            }
        }
        if (refuseProtected) {
            char normalised[TavFile::kPathCapacity];
            std::snprintf(normalised, sizeof(normalised), "%s", candidate);
            TavFile::NormalisePath(normalised);
            // Listed data files can only be loaded whole, where they are checked.
            if (TavFile::IsProtected(normalised))
                return found;
        }
        if (!TavFile::ResolvePath(resolved, sizeof(resolved), candidate))
            continue;
        found.handle = std::fopen(resolved, "rb");
        if (found.handle) {
            found.candidate = i;
            return found;
        }
    }
    return found;
}

// A regular file is measured without moving its position. Other streams are measured by seeking to
// the end and back to the start, which is why this must run before the first read; -1 reports a
// failure.
int64_t StreamLength(FILE* handle)
{
    struct stat info;
    if (fstat(fileno(handle), &info) == 0 && S_ISREG(info.st_mode))
        return static_cast<int64_t>(info.st_size);
    if (std::fseek(handle, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(handle);
    std::fseek(handle, 0, SEEK_SET);
    return end;
}

// A rename is recorded in the folder, so the folder itself has to be synced for the new name to
// outlast a power cut. "a.txt" syncs "." and "/a.txt" syncs "/". Failures are ignored, as the file
// is already in place.
void SyncParentDirectory(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A save killed before its Close leaves "<name>.saving-XXXXXX" beside its
// target. Before the target is saved again, such leftovers for the same name
// are removed, except those of saves still open in this process.
void RemoveStaleTemporaries(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + kSavingSuffix;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // The length test keeps files that merely start with the prefix: for "save.dat",
        // "save.dat.saving-a1B2c3" is taken while a longer name is not.
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 || std::strlen(name) != prefix.size() + 6)
            continue;
        const std::string path = folder + "/" + name;
        const auto& live = g_state->liveTemporaries;
        if (std::find(live.begin(), live.end(), path) == live.end())
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// The list of live temporaries is not covered by the queue mutex. Its users run inside Execute,
// which both of its callers enter with the execute mutex held.
void ForgetTemporary(const std::string& path)
{
    auto& live = g_state->liveTemporaries;
    const auto it = std::find(live.begin(), live.end(), path);
    if (it != live.end())
        live.erase(it);
}

// ---- Executor (file-system thread). `request` is the thread's private copy.

void ExecuteLoad(TavFileRequest& request, TavFile* file)
{
    // Assumes failure, so that the early returns below need to set no more than the file's error.
    request.resultStatus = 2;
    {
        TavScopedLock lock(g_state->queueMutex);
        // An error left by an earlier request on the same file makes this one fail without
        // touching the disk.
        if (file->m_error)
            return;
        file->m_candidate = -1;
    }
    // 0: no limit.
    const int64_t limit = request.count > 0 ? request.count : INT32_MAX;
    // The load has no refusal of listed files, because it reads the whole content and can check it
    // below.
    FoundFile found = FindForReading(request.path, false);
    if (found.packed && found.packed->size > limit) {
        TavScopedLock lock(g_state->queueMutex);
        file->m_error = 2;
        return;
    }
    if (found.packed) {
        void* block = TavFileSystemInternal::Allocate(static_cast<size_t>(found.packed->size));
        TavPackedFileSystem::ReadAll(found.packed, block);
        request.resultData = block;
        request.resultValue = found.packed->size;
        request.resultStatus = 0;
        return;
    }
    if (!found.handle) {
        TavScopedLock lock(g_state->queueMutex);
        file->m_error = 2;
        return;
    }
    const int64_t length = StreamLength(found.handle);
    void* block = nullptr;
    // The limit is at most INT32_MAX, so a length that passes here also fits the 32-bit size used
    // from now on.
    bool ok = length >= 0 && length <= limit;
    if (ok) {
        block = TavFileSystemInternal::Allocate(static_cast<size_t>(length));
        ok = block != nullptr;
    }
    if (ok && length > 0)
        ok = std::fread(block, 1, static_cast<size_t>(length), found.handle) == static_cast<size_t>(length);
    std::fclose(found.handle);
    int32_t size = static_cast<int32_t>(ok ? length : 0);
    if (ok) {
        // The bytes are checked against the entry of the file actually read:
        // an x.tga request served by x.pvr is checked as x.pvr.
        char normalised[TavFile::kPathCapacity];
        if (!TavFile::ApplyExtensionSearch(normalised, sizeof(normalised), request.path, found.candidate))
            std::snprintf(normalised, sizeof(normalised), "%s", request.path);
        TavFile::NormalisePath(normalised);
        // A listed file that fails its check is not used.
        ok = TavFile::CheckFileProtection(normalised, block, size) == 1;
    }
    if (ok)
        ok = TavFileInflateWholeFile(&block, &size) == 1 && size <= limit;
    if (!ok) {
        TavFileSystemInternal::Free(block);
        TavScopedLock lock(g_state->queueMutex);
        file->m_error = 2;
        return;
    }
    TavScopedLock lock(g_state->queueMutex);
    // Set only on success, so a failed load leaves the -1 from the start of this function.
    file->m_candidate = found.candidate;
    request.resultValue = size;
    request.resultData = block;
    request.resultStatus = 0;
}

void ExecuteOpen(TavFileRequest& request, TavFile* file)
{
    int32_t mode;
    {
        TavScopedLock lock(g_state->queueMutex);
        if (file->m_error)
            return;
        file->m_handle = nullptr;
        file->m_packed = TavPackedFilePosition();
        file->m_candidate = -1;
        file->m_commitPath.clear();
        file->m_temporaryPath.clear();
        file->m_bytesWritten = 0;
        // The mode is copied under the lock and the disk work then runs without it. The outcome is
        // gathered in locals and published in one step at the end.
        mode = file->m_mode;
    }
    FILE* handle = nullptr;
    int32_t size = 0;
    int32_t candidate = -1;
    const TavPackedFileEntry* packed = nullptr;
    std::string commitPath;
    std::string temporaryPath;
    // The flags are tested in this order, so reading wins over every other mode and appending over
    // updating. Append and update write into the existing file directly, so they have no temporary
    // file and a later Discard cannot take their changes back.
    if (mode & TavFile::kModeRead) {
        FoundFile found = FindForReading(request.path, true);
        if (found.packed) {
            packed = found.packed;
            size = packed->size;
        } else if (found.handle) {
            const int64_t length = StreamLength(found.handle);
            // Sizes and positions are 32-bit in the file object, so a longer file is closed again
            // and the open fails.
            if (length >= 0 && length <= INT32_MAX) {
                handle = found.handle;
                size = static_cast<int32_t>(length);
                candidate = found.candidate;
            } else {
                std::fclose(found.handle);
            }
        }
    } else {
        char resolved[TavFile::kPathCapacity];
        if (TavFile::ResolvePath(resolved, sizeof(resolved), request.path)) {
            if (mode & TavFile::kModeAppend) {
                handle = std::fopen(resolved, "ab");
            } else if (mode & TavFile::kModeUpdate) {
                handle = std::fopen(resolved, "rb+");
            } else {
                // New content goes to a temporary file beside the target and
                // replaces it only when complete (see Close).
                RemoveStaleTemporaries(resolved);
                // The temporary file lies in the target's own folder, because a rename can replace
                // the target in one step only within one file system. For "save.dat" it is named
                // "save.dat.saving-" and six characters.
                std::string pattern = std::string(resolved) + kSavingSuffix + "XXXXXX";
                // mkstemp writes the chosen characters into the string, so `pattern` holds the
                // real name afterwards. It creates the file for the owner alone, hence the change
                // of permissions that follows.
                const int fd = ::mkstemp(pattern.data());
                if (fd >= 0) {
                    ::fchmod(fd, 0644);
                    handle = ::fdopen(fd, "wb");
                    if (!handle) {
                        ::close(fd);
                        ::unlink(pattern.c_str());
                    } else {
                        commitPath = resolved;
                        temporaryPath = pattern;
                        // Recorded so that another save of the same target does not remove this
                        // file as a leftover while it is still being written.
                        g_state->liveTemporaries.push_back(pattern);
                    }
                }
            }
        }
    }
    TavScopedLock lock(g_state->queueMutex);
    if (!handle && !packed) {
        file->m_error = 2;
        request.resultStatus = 2;
        return;
    }
    file->m_handle = handle;
    file->m_size = size;
    file->m_candidate = candidate;
    file->m_commitPath = commitPath;
    file->m_temporaryPath = temporaryPath;
    if (packed) {
        file->m_packed.packed = 1;
        file->m_packed.entry = packed;
        file->m_packed.position = 0;
    }
    if (mode & TavFile::kModeZlibStream) {
        // The stream is opened with the queue mutex held. That mutex is not recursive, so
        // TavFileCompressedStream::Open must neither take it nor post a request. When it fails,
        // the handle and the stream stay with the file until its close releases them.
        file->m_stream = TAV_NEW(&FileMemoryId()) TavFileCompressedStream();
        if (TavFileCompressedStream::Open(file->m_stream, file) != 0)
            file->m_error = 2;
    }
}

void ExecuteClose(TavFileRequest& request, TavFile* file)
{
    TavFileCompressedStream* stream;
    {
        TavScopedLock lock(g_state->queueMutex);
        stream = file->m_stream;
    }
    // The stream works on this file, so it is closed while the handle is still open. The error is
    // read after that, and a failure while closing the stream therefore also prevents the commit.
    if (stream) {
        TavFileCompressedStream::Close(stream, file);
        TAV_DELETE(stream);
    }
    FILE* handle;
    bool packed;
    bool synced;
    int32_t error;
    std::string commitPath;
    std::string temporaryPath;
    {
        TavScopedLock lock(g_state->queueMutex);
        file->m_stream = nullptr;
        handle = file->m_handle;
        packed = file->m_packed.packed != 0;
        synced = (file->m_mode & TavFile::kModeUnsynced) == 0;
        error = file->m_error;
        // Swapping takes the names over and leaves the file's own strings empty, so one temporary
        // file is committed once.
        commitPath.swap(file->m_commitPath);
        temporaryPath.swap(file->m_temporaryPath);
    }
    bool failed = false;
    if (handle && !packed) {
        if (!temporaryPath.empty()) {
            ForgetTemporary(temporaryPath);
            // Each call stands to the left of its `&& ok`, so it runs even after a failure: the
            // handle is closed in every case. An error from any earlier request makes ok false
            // from the start.
            bool ok = error == 0;
            ok = std::fflush(handle) == 0 && ok;
            ok = (!synced || ::fsync(fileno(handle)) == 0) && ok;
            ok = std::fclose(handle) == 0 && ok;
            // The rename comes after the content was flushed, synced where asked for, and closed.
            // Until then the old target is untouched, and after a failure the temporary file is
            // removed and the old content remains.
            if (ok && std::rename(temporaryPath.c_str(), commitPath.c_str()) == 0) {
                if (synced)
                    SyncParentDirectory(commitPath);
            } else {
                ::unlink(temporaryPath.c_str());
                failed = true;
            }
        } else {
            // Without a temporary file, a failing close counts as a failure only for a file opened
            // for writing.
            failed = std::fclose(handle) != 0 && (file->m_mode & TavFile::kModeWrite);
        }
    }
    TavScopedLock lock(g_state->queueMutex);
    if (failed) {
        file->m_error = 2;
        request.resultStatus = 2;
    }
    // Clearing the mode here is why TavFile::Close reads it before posting.
    file->m_mode = 0;
    file->m_handle = nullptr;
    file->m_packed = TavPackedFilePosition();
}

// Runs one request on the private copy. Callers hold the execute mutex but not the queue mutex,
// since the disk work may take long; each step takes the queue mutex briefly where it changes the
// file's fields.
void Execute(TavFileRequest& request)
{
    TavFile* file = request.owner;
    switch (request.operation) {
    case kTavFileOpExists: {
        FoundFile found = FindForReading(request.path, false);
        if (found.handle)
            std::fclose(found.handle);
        // The handle is compared with null only, after it was closed, to tell whether something
        // was opened.
        request.resultStatus = (found.handle || found.packed) ? 0 : 2;
        break;
    }
    case kTavFileOpSize: {
        FoundFile found = FindForReading(request.path, false);
        if (found.packed) {
            // The length as stored. A load of the same path can give another size, because it
            // inflates the content.
            request.resultValue = found.packed->size;
        } else if (found.handle) {
            const int64_t length = StreamLength(found.handle);
            request.resultValue = (length >= 0 && length <= INT32_MAX) ? static_cast<int32_t>(length) : 0;
            std::fclose(found.handle);
        }
        break;
    }
    case kTavFileOpLoad:
        ExecuteLoad(request, file);
        break;
    case kTavFileOpOpen:
        ExecuteOpen(request, file);
        break;
    case kTavFileOpRead:
    case kTavFileOpWrite: {
        FILE* handle;
        bool packed;
        {
            TavScopedLock lock(g_state->queueMutex);
            if (file->m_error) {
                request.resultStatus = 2;
                return;
            }
            handle = file->m_handle;
            packed = file->m_packed.packed != 0;
        }
        if (request.operation == kTavFileOpRead) {
            if (packed) {
                request.resultValue = TavPackedFileSystem::Read(&file->m_packed, request.buffer, request.count);
                break;
            }
            const size_t got = handle && request.count > 0
                                   ? std::fread(request.buffer, 1, static_cast<size_t>(request.count), handle)
                                   : 0;
            if (handle && std::ferror(handle)) {
                request.resultValue = 0;
                request.resultStatus = 2;
                TavScopedLock lock(g_state->queueMutex);
                file->m_error = 2;
            } else if (got == 0) {
                request.resultStatus = 2;
                request.resultError = -1;
            } else {
                request.resultValue = static_cast<int32_t>(got);
            }
        } else {
            const size_t put = handle && request.count > 0
                                   ? std::fwrite(request.buffer, 1, static_cast<size_t>(request.count), handle)
                                   : 0;
            request.resultValue = static_cast<int32_t>(put);
            TavScopedLock lock(g_state->queueMutex);
            // Fewer bytes written than asked for is a failure that stays with the file and later
            // stops the commit. A negative count is treated as zero, which writes nothing and
            // succeeds when there is a handle.
            if (!handle || put != static_cast<size_t>(request.count < 0 ? 0 : request.count) || std::ferror(handle)) {
                request.resultStatus = 2;
                file->m_error = 2;
            } else {
                file->m_bytesWritten += static_cast<int32_t>(put);
            }
        }
        break;
    }
    case kTavFileOpSeek: {
        if (file->m_packed.packed) {
            // For a seek, the count field carries the offset.
            TavPackedFileSystem::Seek(&file->m_packed, request.count, request.origin);
            break;
        }
        static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
        // Origins 0, 1 and 2 mean start, current position and end. Anything else counts as the
        // start.
        const int whence = kWhence[(request.origin >= 0 && request.origin <= 2) ? request.origin : 0];
        if (!file->m_handle || std::fseek(file->m_handle, request.count, whence) != 0) {
            request.resultStatus = 2;
            TavScopedLock lock(g_state->queueMutex);
            file->m_error = 2;
        }
        break;
    }
    case kTavFileOpTell:
        if (file->m_packed.packed)
            request.resultValue = file->m_packed.position;
        else
            request.resultValue = file->m_handle ? static_cast<int32_t>(std::ftell(file->m_handle)) : -1;
        break;
    case kTavFileOpClose:
        ExecuteClose(request, file);
        break;
    case kTavFileOpFlush:
        // Passes the buffered bytes to the system without syncing them to the disk; that happens
        // in the close of a save.
        if (file->m_handle && !file->m_packed.packed)
            std::fflush(file->m_handle);
        break;
    case kTavFileOpDelete: {
        char resolved[TavFile::kPathCapacity];
        // Deletes the resolved path alone: no extension alternatives, override folder or packed
        // files are considered, unlike in the search for reading.
        request.resultStatus =
            (TavFile::ResolvePath(resolved, sizeof(resolved), request.path) && std::remove(resolved) == 0) ? 0 : 2;
        break;
    }
    default:
        // The refresh from the update server is never posted on this platform.
        request.resultStatus = 2;
        break;
    }
}

// The executor's private copy of a pending record (queue mutex held).
void TakeRequest(TavFileRequest* record, TavFileRequest& work)
{
    // Copying lets the executor work without the queue mutex. The result and completion pointers
    // are left out because they are used from the record itself, by CompleteRequest and
    // FinishRequest.
    work.id = record->id;
    work.operation = record->operation;
    std::memcpy(work.path, record->path, sizeof(work.path));
    work.memoryId = record->memoryId;
    work.count = record->count;
    work.origin = record->origin;
    work.buffer = record->buffer;
    work.owner = record->owner;
    record->resultValue = 0;
    record->resultStatus = 0;
    record->resultData = nullptr;
    record->resultError = 0;
}

// An executed request's results back into its record, which moves from the
// pending list to the finished one; its waiters are woken.
void FinishRequest(TavFileRequest* record, const TavFileRequest& work)
{
    {
        TavScopedLock lock(g_state->queueMutex);
        record->resultValue = work.resultValue;
        record->resultStatus = work.resultStatus;
        record->resultData = work.resultData;
        record->resultError = work.resultError;
        g_state->pending.Remove(&record->queueNode);
        g_state->finished.Append(&record->queueNode);
        // Signalled after the record has reached the finished list, so the woken caller finds it
        // there. Once the lock is released another thread may complete and recycle the record, so
        // it is not touched below.
        if (record->completion)
            record->completion->Signal();
    }
    {
        std::lock_guard<std::mutex> finish(g_state->finishMutex);
        ++g_state->finishCount;
    }
    g_state->finishSignal.notify_all();
}

// The body of the file-system thread: one run of the thread, started once,
// that serves the request queue until the file system stops.
void FileSystemThreadMain(void*)
{
    t_isFileSystemThread = true;
    // One step below the thread that started the file system.
    TavThread::ApplyWorkerPriority();
    for (;;) {
        // One wake-up empties the whole queue, so later signals may find nothing to do, which is
        // harmless. No request is overlooked, since Post signals after its record is in the list.
        g_state->wake.Wait();
        for (;;) {
            // Taken before the queue mutex, here and in ExecuteWhenIdle. Keeping this order avoids
            // a deadlock, and no other request can start between choosing this record and running
            // it.
            std::lock_guard<std::mutex> executing(g_state->executeMutex);
            TavFileRequest* record;
            TavFileRequest work;
            {
                TavScopedLock lock(g_state->queueMutex);
                TavLinkedListNode<TavFileRequest>* node = g_state->pending.GetHead();
                if (!node)
                    break;
                record = node->item;
                TakeRequest(record, work);
            }
            Execute(work);
            FinishRequest(record, work);
        }
        // Tested only when the queue was found empty, so requests posted before the stop are still
        // carried out.
        if (g_state->quit.load())
            return;
    }
}

// Completes finished requests in order until `done`; while nothing is
// finished it waits for the thread to finish the next request (no polling).
template <typename Condition>
void DrainUntil(Condition done)
{
    for (;;) {
        // Read before looking, so that a request finished after the look
        // still wakes the wait below.
        uint64_t seen;
        {
            std::lock_guard<std::mutex> finish(g_state->finishMutex);
            seen = g_state->finishCount;
        }
        bool completed;
        bool isDone;
        {
            // `done` runs with the queue mutex held, so it must not take that mutex: the
            // conditions look at m_requests directly and not through HasPendingRequests. The
            // completion before it may belong to any file or caller.
            TavScopedLock lock(g_state->queueMutex);
            completed = CompleteFirstFinished();
            isDone = done();
        }
        if (isDone)
            return;
        if (completed)
            continue;
        std::unique_lock<std::mutex> finish(g_state->finishMutex);
        // Reached when nothing was finished and the condition does not hold, so the awaited
        // request is still pending and will raise the count. If it was 5 when read above and a
        // request finished in between, it is now 6 and the wait returns at once.
        g_state->finishSignal.wait(finish, [seen] { return g_state->finishCount != seen; });
    }
}

// A new pending record for the parameters (queue mutex held).
TavFileRequest* QueueRecord(TavFile* owner, const TavFilePostParameters& parameters)
{
    // Marked outstanding before the record can be executed, so the status cannot overwrite an
    // outcome.
    if (parameters.result)
        parameters.result->status = 3;
    TavFileRequest* request = AllocateRecord(owner);
    request->operation = parameters.operation;
    if (parameters.operation == kTavFileOpLoad)
        request->memoryId = &FileMemoryId();
    // The path is copied and cut to the record's size, so the caller's text may go at once. The
    // buffer and the result are kept as pointers: the buffer must live until the request was
    // executed, the result until it was completed.
    if (parameters.path)
        std::snprintf(request->path, sizeof(request->path), "%s", parameters.path);
    request->buffer = parameters.buffer;
    request->count = parameters.count;
    request->origin = parameters.origin;
    request->result = parameters.result;
    request->completion = parameters.completion;
    return request;
}

// A synchronous request that finds nothing queued before it and the thread
// at rest is executed here, on the caller's thread, which would only wait
// for it: handing it to the thread and back costs two wake-ups, and on a
// busy machine each waits for a processor (the start's reads, one after the
// other, waited milliseconds so before the first frame). False, with nothing
// done, when requests are queued or the thread is at work: the request then
// takes its place in the queue.
bool ExecuteWhenIdle(TavFile* owner, const TavFilePostParameters& parameters)
{
    std::unique_lock<std::mutex> executing(g_state->executeMutex, std::try_to_lock);
    if (!executing.owns_lock())
        return false;
    TavFileRequest* record;
    TavFileRequest work;
    {
        TavScopedLock lock(g_state->queueMutex);
        // The list also holds the request being executed. The test keeps the order: work posted
        // earlier that the thread has not picked up yet must run first.
        if (!g_state->pending.IsEmpty())
            return false;
        // The request goes through the pending list although it runs here, so that requests posted
        // meanwhile line up behind it and FinishRequest can move it like any other.
        record = QueueRecord(owner, parameters);
        TakeRequest(record, work);
    }
    Execute(work);
    FinishRequest(record, work);
    return true;
}

// Posts one request, waits for its execution and drains until `done`.
template <typename Condition>
void PostSync(TavFile* owner, TavFilePostParameters parameters, Condition done)
{
    TAV_ASSERT(g_initialised.load() == 1, "the file system is not started");
    TAV_ASSERT(!t_isFileSystemThread, "a synchronous file request from the file-system thread");
    // Held from posting to the end of the wait, because all synchronous callers share one event.
    // Without it, one caller could take the signal meant for another.
    g_state->requestMutex.LockRecursive();
    if (!ExecuteWhenIdle(owner, parameters)) {
        parameters.completion = &g_state->sharedCompletion;
        TavFileSystemInternal::Post(owner, parameters);
        g_state->sharedCompletion.Wait();
    }
    g_state->requestMutex.UnlockRecursive();
    // Execution alone does not deliver the outcome, so the finished list is drained here. The
    // request mutex is free again by then, since draining does not use the shared event.
    DrainUntil(done);
}

} // namespace

// ---- Internal interface.

namespace {

void StartThreadOnce()
{
    // The quick test on each post avoids the mutex once the thread runs. Its acquire pairs with
    // the release below, so a caller that sees true also sees the thread pointer.
    if (g_state->threadStarted.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(g_state->threadMutex);
    if (g_state->thread)
        return;
    // The thread's function serves the queue until the file system stops, so
    // it is started with a single run.
    g_state->thread = TavThread::Create(kThreadName, FileSystemThreadMain, nullptr, TavThread::kDefaultPriority);
    TavThread::Signal(g_state->thread);
    g_state->threadStarted.store(true, std::memory_order_release);
}

} // namespace

void TavFileSystemInternal::Post(TavFile* owner, const TavFilePostParameters& parameters)
{
    {
        TavScopedLock lock(g_state->queueMutex);
        QueueRecord(owner, parameters);
    }
    // The record is queued first and the signal comes last. A thread just started finds the signal
    // waiting for it, and a running one finds the record when it wakes.
    StartThreadOnce();
    g_state->wake.Signal();
}

// For a result that was given to a posted request. It also completes other finished requests on
// the way, so their results may change during the call.
void TavFileSystemInternal::WaitForResult(TavFileRequestResult* result)
{
    DrainUntil([result] { return result->status != 3; });
}

void TavFileSystemInternal::WaitForFileRequests(TavFile* file)
{
    DrainUntil([file] { return file->m_requests.IsEmpty(); });
}

// Blocks from here have to go back through Free, which names the same heap and memory id.
// TavFile::FreeData does so for loaded data.
void* TavFileSystemInternal::Allocate(size_t size)
{
    return TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &FileMemoryId(), size, 16, 1);
}

void TavFileSystemInternal::Free(void* block)
{
    TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &FileMemoryId(), block);
}

TavMemoryId* TavFileSystemInternal::GetMemoryId() { return &FileMemoryId(); }

// ---- Start, stop, per frame.

int32_t TavFile::InitialiseFileSystem()
{
    if (g_initialised.load())
        return 1;
    // The setter leaves at least a "/", so this catches the case in which it was not called at
    // all.
    if (GetResourceDirectory()[0] == '\0')
        TAV_FATAL("the resource directory must be set before the file system starts");
    g_state = TAV_NEW(&FileMemoryId()) FileSystemState();
    for (int32_t i = 0; i < kRequestPoolSize; ++i) {
        // The id is the record's index in the pool and stays with it through every reuse.
        g_state->records[i].id = i;
        g_state->freePool.Append(&g_state->records[i].queueNode);
    }
    g_state->wake.Initialise();
    g_state->queueMutex.Initialise();
    g_state->sharedCompletion.Initialise();
    g_state->requestMutex.InitialiseRecursive();
    // Set last, after the lists, mutexes and events are ready, since the other entry points take
    // it as leave to use them.
    g_initialised.store(1);
    return 1;
}

void TavFile::ShutdownFileSystem()
{
    if (!g_initialised.load())
        return;
    // Raised before the signal, so that the thread woken by it already sees the request to stop.
    g_state->quit.store(true);
    g_state->wake.Signal();
    // The queue's run ends after the requests already posted; then the
    // thread itself is stopped.
    if (g_state->thread) {
        TavThread::WaitDone(g_state->thread);
        TavThread::Destroy(g_state->thread);
        g_state->thread = nullptr;
    }
    {
        TavScopedLock lock(g_state->queueMutex);
        // Completes what is left, so that results are delivered and every file's request list is
        // emptied before the records it links to are destroyed.
        while (CompleteFirstFinished()) {
        }
    }
    g_initialised.store(0);
    g_state->requestMutex.DestroyRecursive();
    g_state->sharedCompletion.Destroy();
    g_state->queueMutex.Destroy();
    g_state->wake.Destroy();
    TAV_DELETE(g_state);
    g_state = nullptr;
}

// Meant to be called once per frame. A call completes at most one request, so three finished
// asynchronous requests need three calls unless a waiting caller drains them first.
void TavFile::Update()
{
    if (!g_initialised.load())
        return;
    char failed[kPathCapacity];
    if (TakeFileProtectionFailure(failed, sizeof(failed)))
    {
        TavAppCallbackData data;
        data.text = failed;
        // Called before the queue mutex is taken, so the callback may itself post file requests.
        // The text is a local buffer and is valid during the call only.
        TavAppCallback::Call(kTavAppEventDataCheckFailed, &data);
    }
    TavScopedLock lock(g_state->queueMutex);
    CompleteFirstFinished();
}

int32_t TavFile::IsFileSystemStarted()
{
    return g_initialised.load() == 1 ? 1 : 0;
}

int32_t TavFile::IsFileSystemThread() { return t_isFileSystemThread ? 1 : 0; }

// ---- Path-only requests.

int32_t TavFile::Exists(const char* path)
{
    TavFileRequestResult result;
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpExists;
    parameters.path = path;
    parameters.result = &result;
    PostSync(nullptr, parameters, [&result] { return result.status != 3; });
    return result.value & 0xFF ? 1 : 0;
}

// Gives a bare number: an empty file and one whose length cannot be given in 32 bits both return
// 0.
int32_t TavFile::GetFileSize(const char* path)
{
    TavFileRequestResult result;
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpSize;
    parameters.path = path;
    parameters.result = &result;
    PostSync(nullptr, parameters, [&result] { return result.status != 3; });
    return result.value;
}

int32_t TavFile::Delete(const char* path)
{
    TavFileRequestResult result;
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpDelete;
    parameters.path = path;
    parameters.result = &result;
    PostSync(nullptr, parameters, [&result] { return result.status != 3; });
    return result.status == 1 ? 1 : 0;
}

namespace {

// Runs an asynchronous save to its end. The file system must be started, since g_state is used
// directly, and the request mutex guards the shared event as in PostSync. Staying until the end
// keeps `data`, the result and the local file alive while the requests use them.
int32_t SaveAndWait(const char* path, const void* data, int32_t size, int32_t mode)
{
    TavFile file;
    TavFileRequestResult result;
    g_state->requestMutex.LockRecursive();
    file.SaveAsync(path, data, size, &result, &g_state->sharedCompletion, mode);
    g_state->sharedCompletion.Wait();
    g_state->requestMutex.UnlockRecursive();
    // The event tells only that the close was executed. The file's list must be empty as well,
    // because its destructor asserts that.
    DrainUntil([&] { return result.status != 3 && file.m_requests.IsEmpty(); });
    return result.status == 1 ? 1 : 0;
}

} // namespace

int32_t TavFile::Save(const char* path, const void* data, int32_t size)
{
    return SaveAndWait(path, data, size, 0);
}

// Leaves out the sync of the file and of its folder. The target is still replaced by a rename, so
// a stopped process leaves the old content, but a power cut may lose the new one.
int32_t TavFile::SaveUnsynced(const char* path, const void* data, int32_t size)
{
    return SaveAndWait(path, data, size, kModeUnsynced);
}

// `lastSaved` belongs to the caller and should be kept for one path. It is only a quick first
// test: equal bytes in memory lead to a comparison with the file before the save is skipped. An
// empty content is written every time.
int32_t TavFile::SaveIfChanged(const char* path, const void* data, int32_t size, std::string& lastSaved)
{
    if (size > 0 && data && lastSaved.size() == static_cast<size_t>(size) &&
        std::memcmp(lastSaved.data(), data, lastSaved.size()) == 0) {
        // The file itself must still hold them: anything may have replaced it.
        TavFile file;
        // The limit makes a file that has grown beyond `size` fail to load, so it is saved again
        // instead of being read whole.
        if (file.Load(path, size) && file.GetSize() == size && std::memcmp(file.GetData(), data, lastSaved.size()) == 0)
            return 1;
    }
    if (!Save(path, data, size)) {
        // After a failed save the content of the file is in doubt, so the next call must not be
        // skipped.
        lastSaved.clear();
        return 0;
    }
    lastSaved.assign(static_cast<const char*>(data), static_cast<size_t>(size));
    return 1;
}

// Writes on the calling thread without the queue, so it needs no started file system. The path is
// a platform path and is used as it stands. The steps match those of a save: temporary file, sync,
// rename, sync of the folder.
int32_t TavFile::SaveNow(const char* platformPath, const void* data, size_t size, uint32_t permissions)
{
    if (!platformPath || !*platformPath || (!data && size))
        return 0;
    std::string temporary = std::string(platformPath) + kSavingSuffix + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return 0;
    bool ok = ::fchmod(fd, static_cast<mode_t>(permissions)) == 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A write may take fewer bytes than offered: with 10 bytes and a first result of 6, the next
    // turn offers the last 4. An interrupted call is repeated, and a result of 0 counts as a
    // failure so the loop cannot spin.
    for (size_t done = 0; ok && done < size;) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        done += ok ? static_cast<size_t>(written) : 0;
    }
    // Sync and close stand before `ok`, so the descriptor is closed after a failed write too.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), platformPath) != 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    SyncParentDirectory(platformPath);
    return 1;
}

// ---- File objects.

TavFile::TavFile() : m_requests(this) {}

TavFile::~TavFile()
{
    // Records in the queue point back at this object, so it has to outlive them.
    TAV_ASSERT(m_requests.IsEmpty(), "a file object destroyed with requests outstanding");
    FreeData();
}

void TavFile::FreeData()
{
    TavFileSystemInternal::Free(m_data);
    m_data = nullptr;
    m_dataView = nullptr;
    m_size = 0;
}

// A request counts as outstanding until its completion step, not just until it was executed.
// Polling this without calling Update or one of the waiting functions can therefore stay at 1.
int32_t TavFile::HasPendingRequests() const
{
    if (!g_state)
        return 0;
    TavScopedLock lock(g_state->queueMutex);
    return m_requests.IsEmpty() ? 0 : 1;
}

int32_t TavFile::Load(const char* path)
{
    return Load(path, 0);
}

int32_t TavFile::Load(const char* path, int32_t maxBytes)
{
    // The completion overwrites the data pointer without releasing the old block, so the block of
    // an earlier load is freed first.
    FreeData();
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpLoad;
    parameters.path = path;
    parameters.count = maxBytes > 0 ? maxBytes : 0;
    PostSync(this, parameters, [this] { return m_requests.IsEmpty(); });
    // An empty file yields 0 as well, because a size above zero is required. An error from an
    // earlier operation on this object also gives 0, since loading does not clear it.
    return (m_error == 0 && m_data && m_size > 0) ? 1 : 0;
}

int32_t TavFile::Open(const char* path, int32_t mode)
{
    // Stored before posting, as the executor reads the mode from the file object and not from the
    // request.
    m_mode = mode;
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpOpen;
    parameters.path = path;
    PostSync(this, parameters, [this] { return m_requests.IsEmpty(); });
    return m_error == 0 ? 1 : 0;
}

int32_t TavFile::Read(void* buffer, int32_t count, int32_t* outCount)
{
    if (outCount)
        *outCount = 0;
    if (m_mode & kModeZlibStream)
        return TavFileCompressedStream::Read(m_stream, this, buffer, count, IsFileSystemThread(), outCount);
    TavFileRequestResult result;
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpRead;
    parameters.buffer = buffer;
    parameters.count = count;
    parameters.result = &result;
    PostSync(this, parameters, [&result] { return result.status != 3; });
    if (outCount)
        *outCount = result.value;
    // Success means the full count. With 40 bytes left and 100 asked for, 40 are delivered and
    // reported in outCount, but the return value is 0.
    return (result.status == 1 && result.errorCode == 0 && result.value == count) ? 1 : 0;
}

int32_t TavFile::Write(const void* buffer, int32_t count, int32_t* outCount)
{
    if (outCount)
        *outCount = 0;
    if (m_mode & kModeZlibStream) {
        // The compressed stream is told whether it runs on the file-system thread, where a
        // synchronous request is not allowed.
        const int32_t ok = TavFileCompressedStream::Write(m_stream, this, buffer, count, IsFileSystemThread());
        if (ok && outCount)
            *outCount = count;
        return ok;
    }
    TavFileRequestResult result;
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpWrite;
    parameters.buffer = const_cast<void*>(buffer);
    parameters.count = count;
    parameters.result = &result;
    PostSync(this, parameters, [&result] { return result.status != 3; });
    if (outCount)
        *outCount = result.value;
    // The bytes may still be in the stream's buffer at this point. A full disk can show up only at
    // Close, so its return value has to be checked as well.
    return (result.status == 1 && result.value == count) ? 1 : 0;
}

// A failed seek sets the file's lasting error, and later reads and writes then fail too.
int32_t TavFile::Seek(int32_t offset, int32_t origin)
{
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpSeek;
    parameters.count = offset;
    parameters.origin = origin;
    PostSync(this, parameters, [this] { return m_requests.IsEmpty(); });
    return m_error == 0 ? 1 : 0;
}

// For a compressed stream this is the position in the file beneath it, as m_stream is not
// consulted. Without an open file it is -1.
int32_t TavFile::Tell()
{
    TavFileRequestResult result;
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpTell;
    parameters.result = &result;
    PostSync(this, parameters, [&result] { return result.status != 3; });
    return result.value;
}

int32_t TavFile::Close()
{
    // Read before the close is posted, because the executor sets the mode to 0.
    const bool committing = (m_mode & kModeWrite) != 0;
    if (m_stream) {
        // Outstanding reads of the stream have to end first, since the close deletes the stream
        // they belong to.
        TavFileCompressedStream::FinishReads(m_stream, this);
        TavFileSystemInternal::WaitForFileRequests(this);
    }
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpClose;
    PostSync(this, parameters, [this] { return m_requests.IsEmpty(); });
    // Only a file opened for writing reports failure here; an error while reading does not change
    // the result.
    return (committing && m_error) ? 0 : 1;
}

int32_t TavFile::Discard()
{
    if (m_stream) {
        TavFileCompressedStream::FinishReads(m_stream, this);
    }
    // Waiting first keeps requests already posted from meeting the error set below, and the error
    // is then in place before the close is posted.
    TavFileSystemInternal::WaitForFileRequests(this);
    {
        // A pending error makes the close throw the temporary file away.
        TavScopedLock lock(g_state->queueMutex);
        if (m_error == 0)
            m_error = 2;
    }
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpClose;
    PostSync(this, parameters, [this] { return m_requests.IsEmpty(); });
    // Clears the lasting error, including one from before the call, so the object can be opened
    // again.
    m_error = 0;
    return 1;
}

void TavFile::Flush()
{
    TavFilePostParameters parameters;
    parameters.operation = kTavFileOpFlush;
    // Waits for the execution but not for the completion of this very request, which may still be
    // linked to the file afterwards. It has to be completed, by a later waiting call or by Update,
    // before the object is destroyed.
    PostSync(this, parameters, [] { return true; });
}

// Posts open, write and close in a row; their order in the queue is what makes this one save. The
// file object, `data` and the result must stay alive until the last request is completed. Of the
// given mode only the unsynced flag is used.
void TavFile::SaveAsync(const char* path, const void* data, int32_t size, TavFileRequestResult* result,
                        TavEvent* completion, int32_t mode)
{
    m_mode = kModeWrite | (mode & kModeUnsynced);
    TavFilePostParameters open;
    open.operation = kTavFileOpOpen;
    open.path = path;
    TavFileSystemInternal::Post(this, open);
    TavFilePostParameters write;
    write.operation = kTavFileOpWrite;
    write.buffer = const_cast<void*>(data);
    write.count = size;
    // Posted without waiting for the open. If that fails, its error stays in the file, this write
    // fails in turn, and the close reports status 2.
    TavFileSystemInternal::Post(this, write);
    TavFilePostParameters close;
    close.operation = kTavFileOpClose;
    close.result = result;
    // The event is raised when the close was executed, while the result still reads 3. Its final
    // status arrives at the completion step, in Update or a draining wait.
    close.completion = completion;
    TavFileSystemInternal::Post(this, close);
}
