#pragma once

// Private to TavSystem: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_TavSystem
#error "an internal header of TavSystem: include its public headers instead"
#endif

// The HTTP client's view of libcurl, which the platform layer opens on first
// use (see CurlLibrary.h): the HTTP thread opens it for the first queued
// request, a synchronous transfer on its own thread.

#include "CurlLibrary.h"

using TavCurlLibrary = platform::curl::Functions;

namespace TavHTTPInternal {

inline const TavCurlLibrary* OpenCurl() { return platform::curl::Open(); }
inline const TavCurlLibrary* OpenedCurl() { return platform::curl::Opened(); }
inline const TavCurlLibrary& Curl() { return platform::curl::Get(); }
inline const char* CurlOpenError() { return platform::curl::OpenError(); }
// Tests: only while TavHTTP is shut down and no transfer runs.
inline void SetCurlLibraryName(const char* fileName) { platform::curl::SetLibraryName(fileName); }

} // namespace TavHTTPInternal
