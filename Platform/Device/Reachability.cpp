/*
 * Answers whether a host can be reached and tells scheduled monitors when the answer changes.
 * GetFlags asks the replaced probe if there is one, otherwise ResolverProbe, which resolves the
 * host and tries for a route to its addresses. Schedule puts a monitor on a shared list guarded by
 * a mutex, and RunReachabilityCallbacks walks a copy of that list, comparing new flags with the
 * last ones. The list holds plain pointers, and the destructor takes a monitor off it.
 */
#include "Reachability.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::device {

namespace {

std::atomic<ReachabilityProbe> g_probe{nullptr};
std::mutex g_scheduledMutex;
std::vector<ReachabilityMonitor*> g_scheduled;

bool IsHostText(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host) {
        // Colons and brackets are let through because the text may carry a port or an IPv6
        // address, which HostPart takes apart later.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
        if (!ok)
            return false;
    }
    return true;
}

// Host and port text apart ("[::1]:80", "a.example:8080", "a.example").
std::string HostPart(const std::string& text)
{
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        // "[::1]:80" has its closing bracket at index 4, so three characters from index 1 give
        // "::1".
        return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    const size_t colon = text.find(':');
    // A single colon marks a port. Two or more mean a bare IPv6 address, which is kept whole.
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos)
        return text.substr(0, colon);
    return text;
}

bool Probe(const std::string& host, uint32_t* outFlags)
{
    // Loaded once, so a change by another thread cannot make the pointer null between the test and
    // the call.
    const ReachabilityProbe probe = g_probe.load();
    return probe ? probe(host, outFlags) : ResolverProbe(host, outFlags);
}

} // namespace

void SetReachabilityProbe(ReachabilityProbe probe)
{
    g_probe.store(probe);
}

bool ResolverProbe(const std::string& hostText, uint32_t* outFlags)
{
    const std::string host = HostPart(hostText);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    // A name that does not resolve is an answer, not a failed read: the flags are 0 and the result
    // is true.
    if (::getaddrinfo(host.c_str(), "9", &hints, &results) != 0 || !results) {
        *outFlags = 0;
        return true;
    }
    uint32_t flags = 0;
    // Stops at the first address with a route; one whose family the system gives no socket for is
    // passed over.
    for (addrinfo* entry = results; entry && !flags; entry = entry->ai_next) {
        const int fd = ::socket(entry->ai_family, SOCK_DGRAM, 0);
        if (fd < 0)
            continue;
        // Connecting a datagram socket only picks a route; nothing is sent.
        if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
            flags = kReachabilityReachable;
            bool loopback = false;
            if (entry->ai_family == AF_INET) {
                const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
                // The address is in network order; after ntohl its top byte decides, so the whole
                // 127 block counts as loopback.
                loopback = (ntohl(address->sin_addr.s_addr) >> 24) == 127;
            } else if (entry->ai_family == AF_INET6) {
                const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
                loopback = IN6_IS_ADDR_LOOPBACK(&address->sin6_addr);
            }
            if (loopback)
                flags |= kReachabilityIsLocalAddress | kReachabilityIsDirect;
        }
        ::close(fd);
    }
    ::freeaddrinfo(results);
    *outFlags = flags;
    return true;
}

std::unique_ptr<ReachabilityMonitor> ReachabilityMonitor::CreateWithName(const std::string& host)
{
    if (!IsHostText(host))
        return nullptr;
    return std::unique_ptr<ReachabilityMonitor>(new ReachabilityMonitor(host, false));
}

std::unique_ptr<ReachabilityMonitor> ReachabilityMonitor::CreateWithAddress(const std::string& address)
{
    in_addr parsed{};
    // inet_pton takes numeric text only, so a host name is refused without any lookup.
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return nullptr;
    return std::unique_ptr<ReachabilityMonitor>(new ReachabilityMonitor(address, true));
}

ReachabilityMonitor::~ReachabilityMonitor()
{
    Unschedule();
}

bool ReachabilityMonitor::GetFlags(uint32_t* outFlags)
{
    if (m_address && g_probe.load() == nullptr) {
        // The network in general, or the local link: reachable when the
        // machine has any route off itself.
        uint32_t flags = 0;
        // The mask below drops the local flag. The network in general thus gives at most Reachable
        // (1), while the link adds IsDirect: 1 + 64 = 65.
        ResolverProbe(m_host == "0.0.0.0" ? "192.0.2.1" : "169.254.1.1", &flags);
        *outFlags = flags & kReachabilityReachable;
        if (m_host != "0.0.0.0" && *outFlags)
            *outFlags |= kReachabilityIsDirect;
        return true;
    }
    return Probe(m_host, outFlags);
}

bool ReachabilityMonitor::Schedule(ReachabilityCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(g_scheduledMutex);
    if (m_scheduled)
        return false;
    m_callback = callback;
    m_context = context;
    m_scheduled = true;
    // Makes the next successful read count as a change, even when its flags equal those of an
    // earlier schedule.
    m_known = false;
    g_scheduled.push_back(this);
    return true;
}

void ReachabilityMonitor::Unschedule()
{
    std::lock_guard<std::mutex> lock(g_scheduledMutex);
    // Does nothing for a monitor that is not scheduled, so the destructor may call it whatever the
    // state.
    if (!m_scheduled)
        return;
    m_scheduled = false;
    g_scheduled.erase(std::remove(g_scheduled.begin(), g_scheduled.end(), this), g_scheduled.end());
}

void RunReachabilityCallbacks()
{
    std::vector<ReachabilityMonitor*> monitors;
    {
        // The lock ends before the callbacks run, as one that calls Schedule or Unschedule takes
        // the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_scheduledMutex);
        monitors = g_scheduled;
    }
    for (ReachabilityMonitor* monitor : monitors) {
        uint32_t flags = 0;
        // A failed read keeps the last flags, so it is not taken for a change.
        if (!monitor->GetFlags(&flags))
            continue;
        const bool changed = !monitor->m_known || flags != monitor->m_lastFlags;
        // Stored before the call, so a callback that runs this function again does not hear the
        // same change twice.
        monitor->m_known = true;
        monitor->m_lastFlags = flags;
        if (changed && monitor->m_callback)
            monitor->m_callback(monitor, flags, monitor->m_context);
    }
}

} // namespace platform::device
