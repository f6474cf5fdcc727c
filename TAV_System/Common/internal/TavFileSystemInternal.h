#pragma once

// Private to TavSystem: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_TavSystem
#error "an internal header of TavSystem: include its public headers instead"
#endif

// Internals of the file layer shared by the request machinery, the
// compressed stream, the path search and the data-file check. Not for use
// outside the file layer.

#include "TavFile.h"
#include "TavLinkedList.h"

#include <cstdint>
#include <cstdio>

class TavEvent;
class TavMemoryId;

enum TavFileOperation : int32_t {
    kTavFileOpExists = 1,
    kTavFileOpSize = 2,
    kTavFileOpLoad = 3,
    kTavFileOpOpen = 4,
    kTavFileOpRead = 5,
    kTavFileOpReadStream = 6,
    kTavFileOpWrite = 7,
    kTavFileOpWriteStream = 8,
    kTavFileOpSeek = 9,
    kTavFileOpTell = 10,
    kTavFileOpClose = 11,
    kTavFileOpFlush = 12,
    kTavFileOpDelete = 13,
    kTavFileOpRefresh = 14,
};

// One request record of the fixed pool. The parameter area runs from the
// path to the result record and is cleared whenever a record is allocated.
struct TavFileRequest {
    int32_t id = 0;
    TavLinkedListNode<TavFileRequest> queueNode{this};
    TavLinkedListNode<TavFileRequest> fileNode{this};
    int32_t operation = 0;
    char path[TavFile::kPathCapacity] = {};
    TavMemoryId* memoryId = nullptr; // of the block of a load
    int32_t count = 0; // byte count, or seek offset
    int32_t origin = 0;
    void* buffer = nullptr;
    TavFile* owner = nullptr;
    int32_t resultValue = 0;
    int32_t resultStatus = 0; // 0 succeeded, 2 failed
    void* resultData = nullptr;
    int32_t resultError = 0;
    TavEvent* completion = nullptr;
    TavFileRequestResult* result = nullptr;
};

struct TavFilePostParameters {
    int32_t operation = 0;
    const char* path = nullptr;
    void* buffer = nullptr;
    int32_t count = 0;
    int32_t origin = 0;
    TavFileRequestResult* result = nullptr;
    TavEvent* completion = nullptr;
};

namespace TavFileSystemInternal {

// Posts a request without waiting (a result record gets status 3 first).
// Blocks only while all records are in use, completing finished ones.
void Post(TavFile* owner, const TavFilePostParameters& parameters);
// Completes finished requests until the record's status is no longer 3.
void WaitForResult(TavFileRequestResult* result);
// Completes finished requests until the file has none outstanding.
void WaitForFileRequests(TavFile* file);

// Blocks of loaded files: the engine heap under the memory id "TAV File",
// 16-byte aligned. Free accepts null.
void* Allocate(size_t size);
void Free(void* block);
TavMemoryId* GetMemoryId();

// Directory settings that the search needs.
int32_t IsOverrideEnabled();

} // namespace TavFileSystemInternal
