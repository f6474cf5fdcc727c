#include "ExternalURL.h"

#include <cstdio>
#include <strings.h>

namespace platform::shell {

namespace {

std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

bool HasScheme(const std::string& url, const char* scheme)
{
    const size_t length = std::char_traits<char>::length(scheme);
    return url.size() > length && strncasecmp(url.c_str(), scheme, length) == 0;
}

} // namespace

bool CanOpenExternalURL(const std::string& url)
{
    return HasScheme(url, "mailto:") || HasScheme(url, "http://") || HasScheme(url, "https://");
}

bool OpenExternalURL(const std::string& url)
{
    if (!CanOpenExternalURL(url))
        return false;
    Opened().push_back(url);
    std::fprintf(stderr, "Open outside the application: %s\n", url.c_str());
    return true;
}

const std::vector<std::string>& OpenedExternalURLs()
{
    return Opened();
}

void ClearOpenedExternalURLs()
{
    Opened().clear();
}

} // namespace platform::shell
