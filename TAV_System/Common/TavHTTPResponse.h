#pragma once

// The record an HTTP transfer fills: up to 32 response headers, the body,
// the HTTP status and libcurl's transfer result.
//
// Callers of the HTTP client own their records; the HTTP thread keeps one per
// pooled request and moves its content into the caller's record when the
// caller collects it. A record is used by one thread at a time.
//
// The body is either engine-grown (owned, allocated under the memory id
// "TavHTTP", always followed by a zero byte, freed by the record) or a
// caller's buffer (not owned; pieces that do not fit are dropped and the
// fitted flag drops to 0).

#include "TavString.h"

#include <cstdint>

struct TavHTTPHeader {
    TavStringT name;  // initial capacity 32
    TavStringT value; // initial capacity 64
};

class TavHTTPResponse {
public:
    static constexpr int32_t kMaxHeaders = 32;

    // Empty record: no headers, no body, status -1, transfer result 0,
    // fitted 1, owned 1.
    TavHTTPResponse();
    ~TavHTTPResponse();
    TavHTTPResponse(const TavHTTPResponse&) = delete;
    TavHTTPResponse& operator=(const TavHTTPResponse&) = delete;

    // Frees an owned body, empties every header string, count 0, status -1,
    // transfer result 0, fitted 1, owned 1.
    void Reset();
    // Resets this record, then takes the other's status, transfer result,
    // body (with its ownership), headers and count; the other is left reset
    // without freeing the body it handed over.
    void TakeFrom(TavHTTPResponse& other);
    // Makes the caller's buffer the body (not owned, size 0).
    void SetUserBuffer(void* buffer, int32_t capacity);
    // Forgets the body so far (a redirect's or a failed attempt's) but keeps
    // a caller's buffer and an owned block for reuse; headers emptied.
    void ClearContent();

    const char* GetData() const { return body; }
    int32_t GetSize() const { return bodySize; }
    int32_t GetBodyFitted() const { return bodyFitted; }
    int32_t GetStatusCode() const { return statusCode; }
    int32_t GetTransferResult() const { return transferResult; }
    // libcurl's text for the transfer result.
    const char* GetCurlErrorText() const;
    int32_t GetHeaderCount() const { return headerCount; }
    // The value of the first header whose name equals `name` ignoring ASCII
    // case, or null.
    const char* FindHeader(const char* name) const;

    // Filled by the HTTP layer.
    TavHTTPHeader headers[kMaxHeaders];
    int32_t headerCount = 0;
    char* body = nullptr;
    int32_t bodyCapacity = 0;
    int32_t bodySize = 0;
    uint8_t bodyFitted = 1;
    uint8_t bodyOwned = 1;
    int32_t statusCode = -1;
    int32_t transferResult = 0;
    // The request's own body limit (0: the settings' limit); set by the HTTP
    // layer when the transfer starts.
    int32_t bodyLimit = 0;

private:
    void FreeBody();
};
