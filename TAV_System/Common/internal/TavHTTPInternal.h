#pragma once

// Private to TavSystem: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_TavSystem
#error "an internal header of TavSystem: include its public headers instead"
#endif

// Shared by the HTTP client and its worker thread: the "TavHTTP" blocks, the
// libcurl set-up of a transfer, the body writers and the redirect step.

#include <cstddef>
#include <cstdint>

class TavHTTPResponse;
class TavHTTPTransferToken;
struct curl_slist;

namespace TavHTTPInternal {

// Blocks under the memory id "TavHTTP", alignment 16.
void* AllocateBlock(size_t size);
void FreeBlock(void* block);

// 1 between TavHTTP::Initialise and TavHTTP::Shutdown; writers and the
// progress callback stop transfers otherwise.
int32_t IsActive();

// What one transfer (synchronous or asynchronous) is set up with.
struct TransferSetup {
    const char* url = nullptr;
    curl_slist* headers = nullptr;
    // Set the method: POST with the body when both are given, else GET. The
    // asynchronous GET leaves the method to libcurl's default.
    bool setMethod = true;
    const void* body = nullptr;
    int32_t bodySize = 0;
    int32_t timeout = 30;
    int32_t maxBodySize = 0;  // 0: the settings' limit
    int32_t totalTimeout = 0; // seconds; 0: none
    const char* caFile = nullptr;
    TavHTTPResponse* response = nullptr;
    TavHTTPTransferToken* token = nullptr;
};

// Opens libcurl and does its global set-up, once (the set-up again after
// TavHTTP::Shutdown), on whichever thread needs libcurl first; 1 when libcurl
// is ready, 0 when it is missing or its set-up failed (every transfer then
// fails).
int32_t StartCurl();

// A libcurl easy handle set up for the transfer (null when libcurl refuses).
void* CreateTransfer(const TransferSetup& setup);

// After a transfer finished without error: when a redirect is wanted and
// allowed, forgets the answer so far, points the handle at the target
// (switching a POST answered with 303 to GET), counts the redirect down and
// answers 1; otherwise 0 and nothing changes.
int32_t PrepareRedirect(void* handle, int32_t* method, int32_t* redirectsLeft, TavHTTPResponse* response);

// Body writers (libcurl write callbacks; userdata = the response).
size_t UserBufferWriter(char* data, size_t size, size_t count, void* userdata);
size_t GrowingWriter(char* data, size_t size, size_t count, void* userdata);
// Header callback (userdata = the response).
size_t ResponseHeaderCallback(char* data, size_t size, size_t count, void* userdata);

} // namespace TavHTTPInternal
