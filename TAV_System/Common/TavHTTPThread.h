#pragma once

// The "TavHTTP Thread": runs every asynchronous request of the HTTP client
// through libcurl's multi interface.
//
// A fixed pool of 32 requests, each bound to the response record with the
// same index, moves through the lists free -> queued -> running -> done ->
// free. The client's calls (queue, poll, release) only change records and
// lists under the HTTP mutex; all libcurl work on asynchronous transfers
// happens on the thread, which holds the mutex while it changes lists and
// sets up transfers and releases it while libcurl waits and performs.
// Transfers advance only when the thread is woken (once per frame by
// TavHTTP::Update while a request is queued or running).
//
// The failed list exists for the polling interface; every finished transfer
// is reported as done and judged by its status and transfer result.

#include "TavLinkedList.h"
#include "TavString.h"

#include <cstdint>

class TavHTTPResponse;
struct curl_slist;

struct TavHTTPRequest {
    enum : int32_t { kMethodNone = 0, kMethodGet = 1, kMethodPost = 2 };

    void Initialise(int32_t inId);
    // URL emptied, method 0, timeout 30, flags cleared, header list and body
    // freed, response unbound.
    void Reset();

    TavStringT url;                   // initial capacity 16
    int32_t method = kMethodNone;
    int32_t id = 0;
    int32_t timeout = 30;
    int32_t maxBodySize = 0;  // 0: the settings' limit
    int32_t totalTimeout = 0; // seconds; 0: none
    TavStringT caFile;        // empty: the system's authorities
    void* transferHandle = nullptr;   // libcurl easy handle while running
    curl_slist* headerList = nullptr;
    void* body = nullptr;             // owned (memory id "TavHTTP")
    int32_t bodySize = 0;
    TavHTTPResponse* response = nullptr;
    TavLinkedListNode<TavHTTPRequest> node{this};
    uint8_t followRedirects = 0;
    uint8_t releaseWhenFinished = 0;
    uint8_t releaseRequested = 0;
    uint8_t finished = 0;
    // Redirects still allowed for this request (one when following).
    int32_t redirectsLeft = 0;
};

class TavHTTPThread {
public:
    static constexpr int32_t kPoolSize = 32;

    // The 32 requests and responses, all free in id order; the HTTP mutex.
    static int32_t Initialise();
    // The wake event and the worker thread (woken once so that its loop
    // starts), once: the client calls it, under the HTTP mutex, as it queues
    // a request; later calls do nothing.
    static int32_t Start();
    // Sets the stop flag, wakes the thread and waits for it: running
    // transfers are stopped, the multi handle ended, the pool freed.
    static void Shutdown();

    static void Lock();
    static void Unlock();
    static void Wake();

    // The pooled record of an id 0-31 (null outside).
    static TavHTTPRequest* GetRequest(int32_t id);
    // Under the mutex: the first free record with its response bound, or
    // null when none is free.
    static TavHTTPRequest* AllocateRequest();
    // Under the mutex: removed from its list, response and request reset,
    // appended to the free list.
    static void FreeRequest(TavHTTPRequest* request);
    // Under the mutex: appended to the queued list.
    static void QueueRequest(TavHTTPRequest* request);
    // 1 unless the record is on the free list.
    static int32_t IsRequestInUse(const TavHTTPRequest* request);
    static int32_t IsQueued(const TavHTTPRequest* request);
    static int32_t IsRunning(const TavHTTPRequest* request);
    static int32_t IsDone(const TavHTTPRequest* request);
    static int32_t IsFailed(const TavHTTPRequest* request);
    // 1 while any request is queued or running.
    static int32_t HasWork();
    static int32_t IsStarted();
};
