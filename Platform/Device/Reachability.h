#pragma once

// Whether a host can be reached, standing in for the network reachability
// service.
//
// A host is reachable when the host's resolver gives it an address and the
// system has a route to that address (a datagram socket can be connected to
// it; nothing is sent). Loopback addresses are also local and direct. The
// probe may be replaced (tests drive it).
//
// A monitor may be scheduled with a change callback; RunReachabilityCallbacks
// re-reads every scheduled monitor and calls the callback of each whose
// flags changed (the main loop's turn does this).

#include <cstdint>
#include <memory>
#include <string>

namespace platform::device {

enum ReachabilityFlag : uint32_t {
    kReachabilityReachable = 1u << 0,
    kReachabilityConnectionRequired = 1u << 1,
    kReachabilityConnectionOnTraffic = 1u << 2,
    kReachabilityInterventionRequired = 1u << 3,
    kReachabilityConnectionOnDemand = 1u << 4,
    kReachabilityIsLocalAddress = 1u << 5,
    kReachabilityIsDirect = 1u << 6,
    kReachabilityIsWWAN = 1u << 7,
};

// Flags for a host (name or numeric address, with an optional ":port");
// false when they cannot be read.
using ReachabilityProbe = bool (*)(const std::string& host, uint32_t* outFlags);

// Null restores the resolver probe.
// optional: a test seam; empty, the resolver probe
void SetReachabilityProbe(ReachabilityProbe probe);
// The resolver probe itself.
bool ResolverProbe(const std::string& host, uint32_t* outFlags);

class ReachabilityMonitor;
using ReachabilityCallback = void (*)(ReachabilityMonitor* monitor, uint32_t flags, void* context);

class ReachabilityMonitor {
public:
    // A monitor for a host name; null for a name no resolver accepts (empty,
    // longer than 253 characters, or with characters outside host names).
    static std::unique_ptr<ReachabilityMonitor> CreateWithName(const std::string& host);
    // A monitor for a numeric IPv4 address ("0.0.0.0" for the network in
    // general, "169.254.0.0" for the local link).
    static std::unique_ptr<ReachabilityMonitor> CreateWithAddress(const std::string& address);

    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    bool GetFlags(uint32_t* outFlags);
    // Installs the callback and schedules the monitor; false when it is
    // already scheduled.
    bool Schedule(ReachabilityCallback callback, void* context);
    void Unschedule();
    const std::string& Host() const { return m_host; }

private:
    explicit ReachabilityMonitor(std::string host, bool address) : m_host(std::move(host)), m_address(address) {}

    friend void RunReachabilityCallbacks();
    std::string m_host;
    bool m_address = false;
    bool m_scheduled = false;
    bool m_known = false;
    uint32_t m_lastFlags = 0;
    ReachabilityCallback m_callback = nullptr;
    void* m_context = nullptr;
};

void RunReachabilityCallbacks();

} // namespace platform::device
