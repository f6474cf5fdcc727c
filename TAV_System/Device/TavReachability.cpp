/*
 * Turns the platform's reachability flags into three statuses and shares the host monitors behind
 * them. AddHost reduces a URL to its host, then reuses the monitor with that host name or
 * schedules a new one; the id it returns leads the other calls back to that monitor. Status is
 * computed from fresh flags on each request, so nothing is cached. The registry functions take one
 * mutex, while the internet check works outside the registry.
 */
#include "TavReachability.h"

#include "Reachability.h"
#include "TavString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace pd = platform::device;

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<TavReachabilityObjC>> monitors;
    int32_t nextId = 0;
};

Registry& GetRegistry()
{
    // Allocated and never deleted, so no static destructor can remove the mutex or the monitors
    // under a thread still running at exit.
    static Registry* s_registry = new Registry(); // lives until exit
    return *s_registry;
}

} // namespace

// ---- Monitor

std::unique_ptr<TavReachabilityObjC> TavReachabilityObjC::ReachabilityWithHostName(const char* host)
{
    auto monitor = pd::ReachabilityMonitor::CreateWithName(host ? host : "");
    if (!monitor)
        return nullptr;
    std::unique_ptr<TavReachabilityObjC> object(new TavReachabilityObjC());
    object->m_monitor = std::move(monitor);
    std::snprintf(object->hostname, sizeof(object->hostname), "%s", host);
    return object;
}

std::unique_ptr<TavReachabilityObjC> TavReachabilityObjC::ReachabilityWithAddress(const char* address)
{
    auto monitor = pd::ReachabilityMonitor::CreateWithAddress(address ? address : "");
    if (!monitor)
        return nullptr;
    std::unique_ptr<TavReachabilityObjC> object(new TavReachabilityObjC());
    object->m_monitor = std::move(monitor);
    std::snprintf(object->hostname, sizeof(object->hostname), "%s", address);
    return object;
}

std::unique_ptr<TavReachabilityObjC> TavReachabilityObjC::ReachabilityForInternetConnection()
{
    return ReachabilityWithAddress("0.0.0.0");
}

std::unique_ptr<TavReachabilityObjC> TavReachabilityObjC::ReachabilityForLocalWiFi()
{
    auto object = ReachabilityWithAddress("169.254.0.0");
    // The flag makes CurrentReachabilityStatus judge by LocalWiFiStatusForFlags instead of the
    // network rule.
    if (object)
        object->localWiFi = true;
    return object;
}

TavReachabilityObjC::~TavReachabilityObjC()
{
    // StartNotifier gave the platform a raw pointer to this object as its context, so the schedule
    // must end before the memory goes.
    StopNotifier();
}

void TavReachabilityObjC::OnChange(pd::ReachabilityMonitor*, uint32_t, void* context)
{
    auto* object = static_cast<TavReachabilityObjC*>(context);
    // The flags passed in are ignored; the status is read again so that a local Wi-Fi monitor gets
    // its own rule here too.
    if (object->statusCallback)
        object->statusCallback(object->CurrentReachabilityStatus(), object->reachabilityId);
}

bool TavReachabilityObjC::StartNotifier()
{
    return m_monitor->Schedule(&OnChange, this);
}

void TavReachabilityObjC::StopNotifier()
{
    if (m_monitor)
        m_monitor->Unschedule();
}

int32_t TavReachabilityObjC::CurrentReachabilityStatus()
{
    uint32_t flags = 0;
    if (!m_monitor->GetFlags(&flags))
        return TavReachability::kNotReachable;
    return localWiFi ? LocalWiFiStatusForFlags(flags) : NetworkStatusForFlags(flags);
}

bool TavReachabilityObjC::ConnectionRequired()
{
    uint32_t flags = 0;
    return m_monitor->GetFlags(&flags) && (flags & pd::kReachabilityConnectionRequired);
}

// The order of the tests decides the result. Reachable, mobile and connection required together
// give 3, because mobile is tested first. Without mobile, connection required with on demand gives
// 2, but adding intervention required skips that case and gives 1.
int32_t TavReachabilityObjC::NetworkStatusForFlags(uint32_t flags)
{
    if (!(flags & pd::kReachabilityReachable))
        return TavReachability::kNotReachable;
    if (flags & pd::kReachabilityIsWWAN)
        return TavReachability::kReachableViaWWAN;
    if (!(flags & pd::kReachabilityInterventionRequired) &&
        (flags & (pd::kReachabilityConnectionOnDemand | pd::kReachabilityConnectionOnTraffic)))
        return TavReachability::kReachableViaWiFi;
    if (flags & pd::kReachabilityConnectionRequired)
        return TavReachability::kNotReachable;
    return TavReachability::kReachableViaWiFi;
}

int32_t TavReachabilityObjC::LocalWiFiStatusForFlags(uint32_t flags)
{
    const uint32_t both = pd::kReachabilityReachable | pd::kReachabilityIsDirect;
    // Both bits must be set: reachable without direct gives 1.
    return (flags & both) == both ? TavReachability::kReachableViaWiFi : TavReachability::kNotReachable;
}

// ---- Registry

int32_t TavReachability::Initialise()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Numbering starts over, so an id kept from before this call may later name a different host's
    // monitor.
    registry.nextId = 0;
    registry.monitors.clear();
    registry.monitors.reserve(8);
    return 1;
}

void TavReachability::Shutdown()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.monitors.clear();
    registry.nextId = 0;
}

void TavReachability::GetHostName(const char* url, TavStringT& out)
{
    TavStringT text(url ? url : "");
    text.ToLower();
    std::string host = text.CStr();
    if (host.find("http://") != std::string::npos)
        host.erase(0, std::min<size_t>(7, host.size()));
    else if (host.find("https://") != std::string::npos)
        host.erase(0, std::min<size_t>(8, host.size()));
    // 255 characters and the terminator just fill a monitor's hostname field, so the stored name
    // is not cut shorter than the one AddHost compares.
    if (host.size() > 255)
        host.resize(255);
    const size_t slash = host.find('/');
    if (slash != std::string::npos)
        host.resize(slash);
    out.AssignCString(host.c_str());
}

int32_t TavReachability::AddHost(const char* url)
{
    TavStringT host;
    GetHostName(url, host);
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The lock covers both the search and the insertion, so two threads adding the same host
    // cannot create two monitors.
    for (auto& monitor : registry.monitors) {
        if (std::strcmp(monitor->hostname, host.CStr()) == 0) {
            ++monitor->refCount;
            return monitor->reachabilityId;
        }
    }
    auto monitor = TavReachabilityObjC::ReachabilityWithHostName(host.CStr());
    // A monitor that cannot be scheduled is freed on return and uses up no id.
    if (!monitor || !monitor->StartNotifier())
        return kNoMonitor;
    monitor->reachabilityId = registry.nextId++;
    monitor->refCount = 1;
    monitor->statusCallback = nullptr;
    const int32_t id = monitor->reachabilityId;
    registry.monitors.push_back(std::move(monitor));
    return id;
}

void TavReachability::RemoveHost(int32_t id)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto it = registry.monitors.begin(); it != registry.monitors.end(); ++it) {
        if ((*it)->reachabilityId == id) {
            // After two AddHost calls for one host, the first removal leaves the count at 1 and
            // the second erases the monitor. Erasing invalidates the iterator, so the loop must
            // not continue past it.
            if (--(*it)->refCount <= 0) {
                (*it)->StopNotifier();
                registry.monitors.erase(it);
            }
            return;
        }
    }
}

int32_t TavReachability::GetStatus(int32_t id)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The lock is held during the platform query, so RemoveHost on another thread cannot free the
    // monitor in the middle of it.
    for (auto& monitor : registry.monitors) {
        if (monitor->reachabilityId == id)
            return monitor->CurrentReachabilityStatus();
    }
    return kNotReachable;
}

int32_t TavReachability::GetInternetStatus()
{
    // A temporary monitor, never scheduled or registered, answers this one query and is freed on
    // return.
    auto monitor = TavReachabilityObjC::ReachabilityForInternetConnection();
    return monitor ? monitor->CurrentReachabilityStatus() : kNotReachable;
}

void TavReachability::SetStatusCallback(int32_t id, TavReachabilityStatusCallback callback)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto& monitor : registry.monitors) {
        // Callers sharing a host share this single slot, so a later callback replaces an earlier
        // one; null turns reports off, and an unknown id changes nothing.
        if (monitor->reachabilityId == id)
            monitor->statusCallback = callback;
    }
}

int32_t TavReachability::GetMonitorCount()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return static_cast<int32_t>(registry.monitors.size());
}
