#include "CurlLibrary.h"

#include "LazyLibrary.h"

#include <cassert>

namespace {

platform::curl::Functions g_curlTable;

bool ResolveCurl(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<platform::curl::Functions*>(table);
    return library.Find("curl_global_init", t.globalInit) && library.Find("curl_global_cleanup", t.globalCleanup) &&
           library.Find("curl_version", t.version) && library.Find("curl_easy_init", t.easyInit) &&
           library.Find("curl_easy_setopt", t.easySetopt) && library.Find("curl_easy_perform", t.easyPerform) &&
           library.Find("curl_easy_getinfo", t.easyGetinfo) && library.Find("curl_easy_cleanup", t.easyCleanup) &&
           library.Find("curl_easy_strerror", t.easyStrerror) && library.Find("curl_slist_append", t.slistAppend) &&
           library.Find("curl_slist_free_all", t.slistFreeAll) && library.Find("curl_multi_init", t.multiInit) &&
           library.Find("curl_multi_cleanup", t.multiCleanup) &&
           library.Find("curl_multi_add_handle", t.multiAddHandle) &&
           library.Find("curl_multi_remove_handle", t.multiRemoveHandle) &&
           library.Find("curl_multi_timeout", t.multiTimeout) && library.Find("curl_multi_wait", t.multiWait) &&
           library.Find("curl_multi_perform", t.multiPerform) && library.Find("curl_multi_info_read", t.multiInfoRead);
}

platform::libraries::LazyLibrary& CurlLibrary()
{
    static platform::libraries::LazyLibrary library("libcurl", "libcurl.so.4", "every HTTP request fails", &g_curlTable,
                                                    ResolveCurl);
    return library;
}

} // namespace

const platform::curl::Functions* platform::curl::Open()
{
    return static_cast<const Functions*>(CurlLibrary().Open());
}

const platform::curl::Functions* platform::curl::Opened()
{
    return static_cast<const Functions*>(CurlLibrary().Opened());
}

const platform::curl::Functions& platform::curl::Get()
{
    const Functions* table = Opened();
    assert(table && "libcurl used before it was opened");
    return table ? *table : g_curlTable;
}

const char* platform::curl::OpenError()
{
    return CurlLibrary().OpenError();
}

void platform::curl::SetLibraryName(const char* fileName)
{
    CurlLibrary().SetFileName(fileName);
}
