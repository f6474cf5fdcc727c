#pragma once

// Engine files.
//
// Engine code names files by engine paths: relative paths (resolved against
// the bundle's resource folder), "CACHE:" and "DOCUMENTS:" paths (the
// application's cache and data folders), "UPDATE:" paths (kept with their
// prefix under the resource folder) and absolute platform paths. A read-type
// lookup tries the registered extension alternatives first: with "tga" ->
// "pvr" registered, a request for x.tga is served by x.pvr when it exists.
//
// Every read and write of a TavFile is a request executed by one worker
// thread, the "File-System thread" (a TavThread whose single run serves a
// pool of 128 request records; a recursive request mutex serialises the
// synchronous callers, a plain mutex guards the lists). Synchronous operations block the caller
// until their request is done and answer 1 for success, 0 for failure.
// Request results use 3 pending, 1 done, 2 failed.
//
// Saving never writes over the previous file: a file opened for writing
// (neither append nor update) is written into a temporary file in the same
// folder, which is flushed, synced and renamed over the target at Close, and
// only when every write succeeded. A crash or a full disk leaves the old file.
//
// Paths with the "CACHE:", "DOCUMENTS:" and "UPDATE:" prefixes cannot leave
// the folder they select: a rest that is absolute, holds ':' or a ".."
// component is refused (it resolves to nothing and the request fails). A
// relative path cannot climb out of the resource folder either. Links count:
// a path below one of these folders whose link (of a folder or of the file)
// leads outside it, dangles or loops is refused the same way.

#include "TavLinkedList.h"
#include "TavPackedFileSystem.h"

#include <cstdint>
#include <cstdio>
#include <string>

class TavEvent;
class TavFileCompressedStream;
struct TavFileRequest;

// Filled in by the completion of a request.
struct TavFileRequestResult {
    int32_t status = 1;       // 3 pending, 1 done, 2 failed
    int32_t value = 0;        // byte count, size or position; exists: first byte is the flag
    int32_t errorCode = 0;
    int32_t threadStatus = 0; // the request's own status: 0 succeeded, 2 failed
};

// A chunk header as read by TavFile::ReadChunkHeader. On disk it is 36 bytes:
// the name, 32 bytes padded with zeros, then the payload size (int32 LE).
struct TavFileChunkHeader {
    int32_t size = 0;
    char name[33] = {};
};

class TavFile {
public:
    enum : int32_t {
        kModeRead = 0x10,
        kModeWrite = 0x20,
        kModeZlibStream = 0x40,
        kModeAppend = 0x100, // with kModeWrite
        kModeUpdate = 0x200, // with kModeWrite
        // With kModeWrite, for a file that can be made again (a cache): it
        // replaces the old one whole, as every write does, but is not
        // synced to the disk, so after a power cut it may be missing or cut
        // short, which its reader must refuse.
        kModeUnsynced = 0x400,
    };

    enum : int32_t { kPathCapacity = 1024, kRequestPoolSize = 128 };

    TavFile();
    // A file must have no outstanding request when destroyed (wait for
    // asynchronous saves first); the loaded block is freed.
    ~TavFile();
    TavFile(const TavFile&) = delete;
    TavFile& operator=(const TavFile&) = delete;

    // ---- Directory settings (1024-byte buffers, paths cut beyond that).
    // Always appends '/'.
    static void SetResourceDirectory(const char* path);
    // Append '/' unless the path already ends with '/' or '\'.
    static void SetCacheDirectory(const char* path);
    static void SetDocumentsDirectory(const char* path);
    // Copied unchanged; consulted for relative paths only while enabled.
    static void SetOverrideDirectory(const char* path);
    static void SetOverrideEnabled(int32_t enabled);
    static const char* GetResourceDirectory();
    static const char* GetCacheDirectory();
    static const char* GetDocumentsDirectory();

    // ---- Paths.
    // The normalised platform path of an engine path, written into
    // destination; returns destination, or null (destination empty) when a
    // prefixed or relative path tries to leave its folder, by name or link.
    static char* ResolvePath(char* destination, int32_t capacity, const char* path);
    // 1 with the override candidate "<override dir>\<path>" (to be passed
    // through ResolvePath), 0 for CACHE:/DOCUMENTS: paths or no override dir.
    static int32_t ResolveOverridePath(char* destination, int32_t capacity, const char* path);
    // 1 with the file-cache location of a relative path; 0 when the path
    // holds ':' or starts with a separator.
    static int32_t ResolveUpdatePath(char* destination, int32_t capacity, const char* path);
    // 1 with the file's address on the update server; 0 when the path holds
    // ':', starts with a separator, or the server is not configured.
    static int32_t MakeUpdateURL(char* destination, int32_t capacity, const char* path);
    // '\' -> '/', removes "dir/../" and "/./" parts; in place; returns path.
    static char* NormalisePath(char* path);
    // 1 when a name from outside (download, profile, reply) is a plain
    // relative path: not empty, no ':', no '\', no leading '/', no "." or ".."
    // component, no empty component.
    static int32_t IsPlainRelativePath(const char* path);

    // ---- Extension alternatives (never removed while running).
    // mode 1 replaces the extension, 2 inserts the alternative before it,
    // 3 appends it after it. Texts are copied.
    static void RegisterFileExtensionSearch(const char* extension, const char* alternative, int32_t mode);
    // Forgets every alternative (engine shutdown and tests).
    static void ClearFileExtensionSearch();
    // Text after the last '.', or null.
    static const char* GetExtension(const char* path);
    // 1 + number of alternatives registered for the path's extension.
    static int32_t GetExtensionSearchCount(const char* path);
    // Candidate name number index: the alternatives in registration order,
    // then the path itself. Returns destination (null when it does not fit).
    static char* ApplyExtensionSearch(char* destination, int32_t capacity, const char* path, int32_t index);

    // ---- The file system.
    // Starts the file-system thread; the resource directory must be set (a
    // fatal stop otherwise). Returns 1. A second call does nothing.
    static int32_t InitialiseFileSystem();
    // Stops the thread after its queued requests and releases the pools.
    static void ShutdownFileSystem();
    // Per frame: reports a failed data-file check (application event 10) and
    // completes at most one finished request.
    static void Update();
    static int32_t IsFileSystemThread();
    // 1 between InitialiseFileSystem and ShutdownFileSystem.
    static int32_t IsFileSystemStarted();

    // Synchronous path-only requests.
    static int32_t Exists(const char* path);
    static int32_t GetFileSize(const char* path);
    static int32_t Delete(const char* path);
    // Writes a whole file crash-consistently. 1 when every byte was written
    // and the new file replaced the old one.
    static int32_t Save(const char* path, const void* data, int32_t size);
    // The same for a cache file (kModeUnsynced): no wait for the disk.
    static int32_t SaveUnsynced(const char* path, const void* data, int32_t size);
    // Save, except that nothing is written (no wait for the disk) when the
    // file holds exactly these bytes and they are the ones this caller saved
    // there last (`lastSaved`, which each write updates): a record saved
    // again unchanged, as at a quit right after the loading saved it.
    static int32_t SaveIfChanged(const char* path, const void* data, int32_t size, std::string& lastSaved);
    // The same on the caller's thread, for a platform path (no engine prefix,
    // no file-system thread needed): the bytes go to a temporary file beside
    // the target, created with the permissions (e.g. 0600 for what only the
    // user may read), synced, renamed over the target, and the folder synced.
    // 1 on success; on any failure the old file is kept and nothing is left.
    static int32_t SaveNow(const char* platformPath, const void* data, size_t size, uint32_t permissions);

    // Run on the caller's thread.
    static int32_t CreateDirectory(const char* path);
    static int32_t DeleteDirectory(const char* path);
    static int32_t Move(const char* destination, const char* source, int32_t replace);
    static int32_t Copy(const char* destination, const char* source, int32_t replace);
    // Marks the file as not to be backed up (extended attribute
    // "com.apple.MobileBackup" = 1 where the file system has them). 1 when set.
    static int32_t SetDoNotBackUp(const char* path);

    // ---- File objects.
    // Reads a whole file (compressed whole files inflate transparently). 1
    // when read and not empty.
    int32_t Load(const char* path);
    // The same, refusing (0, error 2, nothing read) a file or inflated
    // content of more than `maxBytes` bytes: one request where asking the
    // size first took two. An empty file reads as 0 with no error.
    int32_t Load(const char* path, int32_t maxBytes);
    void* GetData() const { return m_dataView; }
    int32_t GetSize() const { return m_size; }
    void FreeData();

    int32_t Open(const char* path, int32_t mode);
    // 1 when exactly count bytes were read / written.
    int32_t Read(void* buffer, int32_t count, int32_t* outCount = nullptr);
    int32_t Write(const void* buffer, int32_t count, int32_t* outCount = nullptr);
    // origin 0 start, 1 current, 2 end. 1 when the seek succeeded.
    int32_t Seek(int32_t offset, int32_t origin);
    // Current position, or -1 when not open.
    int32_t Tell();
    // Closes the file. For a file opened for writing this commits the new
    // content; 0 when anything of the save failed (the old file is kept).
    int32_t Close();
    // Closes without committing: a file opened for writing (neither append
    // nor update) leaves the previous file as it was and its new bytes are
    // removed. Other modes just close. Always 1; the error is cleared.
    int32_t Discard();
    void Flush();

    // Open (write), write and close, posted without waiting. When given, the
    // result record (status 3 until then) is filled when the close has
    // completed: status 1 when the file was written and committed, 2 when
    // anything failed; value = bytes written. The event is signalled when the
    // close has been executed. The data and this object must stay alive
    // until then. `mode` may add kModeUnsynced.
    void SaveAsync(const char* path, const void* data, int32_t size, TavFileRequestResult* result = nullptr,
                   TavEvent* completion = nullptr, int32_t mode = 0);

    // Only when no request is outstanding.
    void ClearError() { m_error = 0; }
    int32_t GetMode() const { return m_mode; }
    int32_t GetError() const { return m_error; }
    // Index of the candidate name that was found, -1 for packed files and
    // files opened for writing.
    int32_t GetCandidate() const { return m_candidate; }
    // 1 while the file has requests that are not completed yet.
    int32_t HasPendingRequests() const;

    // ---- Chunked files and binary readers.
    // 1 when a whole header was read and its size is sane (not negative and,
    // for a plain file, within the bytes left); else 0 with size 0.
    static int32_t ReadChunkHeader(TavFileChunkHeader* header, TavFile* file);
    // Reads and discards the payload (negative sizes skip nothing).
    static void SkipChunk(const TavFileChunkHeader* header, TavFile* file);
    // Read 4 bytes, byte-reversed when swap is 1. 1 when 4 bytes were read.
    static int32_t ReadInt32(TavFile* file, int32_t* destination, int32_t swap);
    static int32_t ReadFloat(TavFile* file, float* destination, int32_t swap);

    // ---- Data-file check manifests (".fsd").
    // 1 when the manifest was loaded, its own digest verified against key,
    // and it was registered.
    static int32_t AddFileProtectionManifest(const char* path, const char* key);
    // The default manifest: "<bundle name><bundle version>.fsd" from the
    // resource folder, with the application's key.
    static int32_t AddDefaultFileProtectionManifest(const char* key);
    static void SetApplicationBundle(const char* bundleName, const char* bundleVersion);
    static int32_t RemoveFileProtectionManifest(const char* path);
    static void RemoveAllFileProtectionManifests();
    static int32_t IsProtected(const char* path);
    // Checks loaded bytes against the manifests. 1 when the file is not listed
    // or matches; 0 when it fails (the failure is remembered and reported by
    // the next Update).
    static int32_t CheckFileProtection(const char* normalisedPath, const void* data, int32_t size);
    // Takes the pending check failure: 1 and its path, or 0.
    static int32_t TakeFileProtectionFailure(char* outPath, int32_t capacity);

    // ---- Used by the file layer itself.
    // Internal state; public so that the request executor and the compressed
    // stream (both internal to the file layer) can reach it.
    int32_t m_mode = 0;
    FILE* m_handle = nullptr;
    TavPackedFilePosition m_packed;
    TavLinkedList<TavFileRequest> m_requests;
    void* m_data = nullptr;
    void* m_dataView = nullptr;
    TavFileCompressedStream* m_stream = nullptr;
    int32_t m_size = 0;
    int32_t m_error = 0;
    int32_t m_candidate = -1;
    // Crash-consistent writing: the target and the temporary file beside it.
    std::string m_commitPath;
    std::string m_temporaryPath;
    int32_t m_bytesWritten = 0;
};
