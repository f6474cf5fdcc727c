#pragma once

// Whether a server's host can currently be reached, and how.
//
// A registry of host monitors, shared by reference count and named by small
// integer ids: callers add a monitor for a URL, read its status before they
// send a request, and remove it when done. Statuses: 1 not reachable (also
// for an id without a monitor), 2 reachable through Wi-Fi or a local
// network, 3 reachable through the mobile network.
//
// The registry is locked, so the main thread and the online-services thread
// may both use it. Change callbacks arrive on the thread that runs the
// platform's reachability callbacks (the main loop).

#include <cstdint>
#include <memory>

class TavStringT;

namespace platform::device {
class ReachabilityMonitor;
}

using TavReachabilityStatusCallback = void (*)(int32_t status, int32_t id);

// One monitor of a host (or of an address).
class TavReachabilityObjC {
public:
    // Null when the platform refuses the host name.
    static std::unique_ptr<TavReachabilityObjC> ReachabilityWithHostName(const char* host);
    // A numeric IPv4 address; null when refused.
    static std::unique_ptr<TavReachabilityObjC> ReachabilityWithAddress(const char* address);
    // The internet connection in general (address 0.0.0.0).
    static std::unique_ptr<TavReachabilityObjC> ReachabilityForInternetConnection();
    // The local link (169.254.0.0), with the local Wi-Fi rule.
    static std::unique_ptr<TavReachabilityObjC> ReachabilityForLocalWiFi();

    ~TavReachabilityObjC();

    // Installs the change callback; true when scheduled.
    bool StartNotifier();
    void StopNotifier();
    // 1 when the flags cannot be read; else the local Wi-Fi rule for a local
    // Wi-Fi monitor and the network rule otherwise.
    int32_t CurrentReachabilityStatus();
    bool ConnectionRequired();

    // The network rule, on the platform's flags: not reachable 1; mobile 3;
    // connection on demand or on traffic without intervention 2; connection
    // required 1; otherwise 2.
    static int32_t NetworkStatusForFlags(uint32_t flags);
    // 2 when reachable and direct, else 1.
    static int32_t LocalWiFiStatusForFlags(uint32_t flags);

    int32_t reachabilityId = 0;
    TavReachabilityStatusCallback statusCallback = nullptr;
    char hostname[256] = {};
    int32_t refCount = 0;
    bool localWiFi = false;

private:
    TavReachabilityObjC() = default;
    static void OnChange(platform::device::ReachabilityMonitor* monitor, uint32_t flags, void* context);

    std::unique_ptr<platform::device::ReachabilityMonitor> m_monitor;
};

class TavReachability {
public:
    static constexpr int32_t kNoMonitor = -81;
    enum : int32_t { kNotReachable = 1, kReachableViaWiFi = 2, kReachableViaWWAN = 3 };

    // Next id 0, empty registry. Answers 1.
    static int32_t Initialise();
    // Frees every monitor (tests and orderly exits).
    static void Shutdown();
    // The host of a URL: lower-cased, the scheme dropped, at most 255
    // characters, cut at the first '/'; a port stays.
    static void GetHostName(const char* url, TavStringT& out);
    // A monitor for the URL's host (shared with earlier callers of the same
    // host); its id, or -81 when the platform refuses the host.
    static int32_t AddHost(const char* url);
    // One user less; the monitor goes with its last user.
    static void RemoveHost(int32_t id);
    static int32_t GetStatus(int32_t id);
    static int32_t GetInternetStatus();
    // Installs a change callback on a monitor (none is installed otherwise).
    // optional: the monitors are polled (GetStatus); a change listener is the caller's choice
    static void SetStatusCallback(int32_t id, TavReachabilityStatusCallback callback);
    // Monitors in the registry.
    static int32_t GetMonitorCount();
};
