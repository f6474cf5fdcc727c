#pragma once

// libcurl, opened on first use (see LazyLibrary.h). The types and constants
// come from libcurl's header.

#include <curl/curl.h>

namespace platform::curl {

// The libcurl functions the engine's HTTP client and the social kits' transport
// call; every entry is set once the library is open.
struct Functions {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_global_cleanup) globalCleanup = nullptr;
    decltype(&curl_version) version = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_timeout) multiTimeout = nullptr;
    decltype(&curl_multi_wait) multiWait = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
};

// Opens libcurl on the first call (any thread; the others wait) and answers
// its table; null when the library or one of its functions is missing, which
// is logged once. Later calls answer the same without trying again.
const Functions* Open();

// The table when libcurl is open, else null; never opens it.
const Functions* Opened();

// The table of an open libcurl: only where a handle or list that libcurl
// made shows it is open.
const Functions& Get();

// Why libcurl could not be opened, or null when it is open or not tried yet.
const char* OpenError();

// Tests: the file name to open next (null: libcurl.so.4); forgets the table
// and any failure so the next use opens again. Only while no transfer runs;
// the library already open stays loaded.
void SetLibraryName(const char* fileName);

} // namespace platform::curl
