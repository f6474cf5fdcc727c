#include "CurlLibrary.h"

#include "LazyLibrary.h"

namespace {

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

platform::libraries::LazyTable<platform::curl::Functions>& Curl()
{
    static platform::libraries::LazyTable<platform::curl::Functions> table("libcurl", "libcurl.so.4",
                                                                           "every HTTP request fails", ResolveCurl);
    return table;
}

} // namespace

const platform::curl::Functions* platform::curl::Open()
{
    return Curl().Open();
}

const platform::curl::Functions* platform::curl::Opened()
{
    return Curl().Opened();
}

const platform::curl::Functions& platform::curl::Get()
{
    return Curl().Get();
}

const char* platform::curl::OpenError()
{
    return Curl().Library().OpenError();
}

void platform::curl::SetLibraryName(const char* fileName)
{
    Curl().Library().SetFileName(fileName);
}
