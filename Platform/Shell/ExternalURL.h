#pragma once

// Addresses the application asks the platform to open outside itself (a
// "mailto:" message, a web page). The shell starts no other program: it
// records the address (tests read the list) and reports it on standard
// error. Only "mailto:", "http:" and "https:" addresses can be opened; any
// other scheme is refused.

#include <string>
#include <vector>

namespace platform::shell {

// True when the address was taken (its scheme can be opened).
bool OpenExternalURL(const std::string& url);
bool CanOpenExternalURL(const std::string& url);
// Every address taken so far, in order.
const std::vector<std::string>& OpenedExternalURLs();
void ClearOpenedExternalURLs();

} // namespace platform::shell
