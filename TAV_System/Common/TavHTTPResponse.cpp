/*
 * Manages the memory and state of one transfer's answer. FreeBody, shared by the destructor, Reset
 * and SetUserBuffer, gives back an owned body but merely forgets a caller's buffer. TakeFrom hands
 * the body over by pointer and passes header texts one by one, so collecting a large answer moves
 * no body bytes.
 */
#include "TavHTTPResponse.h"

#include "internal/TavCurlLibrary.h"
#include "internal/TavHTTPInternal.h"

#include <strings.h>

TavHTTPResponse::TavHTTPResponse()
{
    for (TavHTTPHeader& header : headers) {
        header.name.Reserve(32);
        header.value.Reserve(64);
    }
}

TavHTTPResponse::~TavHTTPResponse()
{
    FreeBody();
}

void TavHTTPResponse::FreeBody()
{
    if (body && bodyOwned)
        TavHTTPInternal::FreeBlock(body);
    body = nullptr;
    bodyCapacity = 0;
    bodySize = 0;
}

void TavHTTPResponse::Reset()
{
    FreeBody();
    for (TavHTTPHeader& header : headers) {
        header.name.Clear();
        header.value.Clear();
    }
    headerCount = 0;
    statusCode = -1;
    transferResult = 0;
    bodyFitted = 1;
    // A caller's buffer is forgotten here, so SetUserBuffer must be called again after each reset.
    bodyOwned = 1;
    bodyLimit = 0;
}

void TavHTTPResponse::TakeFrom(TavHTTPResponse& other)
{
    // The old body is freed before its pointer is overwritten. The other record must not be this
    // one, or its content would be wiped here.
    Reset();
    statusCode = other.statusCode;
    transferResult = other.transferResult;
    body = other.body;
    bodyCapacity = other.bodyCapacity;
    bodySize = other.bodySize;
    bodyFitted = other.bodyFitted;
    bodyOwned = other.bodyOwned;
    headerCount = other.headerCount;
    for (int32_t i = 0; i < other.headerCount; ++i) {
        headers[i].name.AssignCString(other.headers[i].name.CStr());
        headers[i].value.AssignCString(other.headers[i].value.CStr());
    }
    // The body now belongs to this record.
    other.body = nullptr;
    other.bodyCapacity = 0;
    other.bodySize = 0;
    other.Reset();
}

void TavHTTPResponse::SetUserBuffer(void* buffer, int32_t capacity)
{
    FreeBody();
    body = static_cast<char*>(buffer);
    bodyCapacity = capacity;
    bodySize = 0;
    bodyOwned = 0;
}

void TavHTTPResponse::ClearContent()
{
    bodySize = 0;
    bodyFitted = 1;
    // An owned block stays zero-terminated even when emptied; a caller's buffer is not written to.
    if (body && bodyOwned && bodyCapacity >= 0)
        body[0] = 0;
    for (int32_t i = 0; i < headerCount; ++i) {
        headers[i].name.Clear();
        headers[i].value.Clear();
    }
    headerCount = 0;
    // Back to -1, so a status left by a redirect's answer cannot pass for that of the next
    // attempt.
    statusCode = -1;
    transferResult = 0;
}

const char* TavHTTPResponse::GetCurlErrorText() const
{
    if (const TavCurlLibrary* curl = TavHTTPInternal::OpenedCurl())
        return curl->easyStrerror(static_cast<CURLcode>(transferResult));
    if (transferResult == CURLE_OK)
        return "No error";
    // Nothing was sent: say why rather than a bare set-up failure.
    return TavHTTPInternal::CurlOpenError() ? "libcurl could not be loaded" : "Failed initialization";
}

const char* TavHTTPResponse::FindHeader(const char* name) const
{
    for (int32_t i = 0; i < headerCount; ++i) {
        if (strcasecmp(headers[i].name.CStr(), name) == 0)
            return headers[i].value.CStr();
    }
    return nullptr;
}
