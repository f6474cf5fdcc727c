/*
 * Holds the live start-up record and the subsystem flags, and starts the engine from them. A
 * record is applied first, which copies it and hands its scale and notification callbacks to the
 * system services; TavStartEngineSubsystems then starts what the flags ask for. Services are
 * optional function pointers, and one that is null is skipped. The file also turns update rates
 * into frame intervals and keeps the list of open-URL callbacks.
 */
#include "TavAppStartUp.h"

#include "TavMemory.h"
#include "TavSystem.h"

#include <cstring>

namespace {

TavMemoryId s_memId("TavAppStartUp");
TavMemoryId s_openURLMemId("AppDelegate");

TavAppStartUp g_config;
uint32_t g_flags = 0;

} // namespace

void TavAppStartUp::SetApplicationName(const char* name)
{
    // strncpy does not terminate a name that fills its limit, so the zeroed last byte does. A null
    // name leaves the field empty.
    std::memset(applicationName, 0, sizeof(applicationName));
    if (name)
        std::strncpy(applicationName, name, kNameLength - 1);
}

TavAppStartUp* TavAppStartUp::ApplyPlatformDefaults(TavAppStartUp* record)
{
    return record;
}

TavAppStartUp& TavGetAppConfig()
{
    return g_config;
}

uint32_t* TavGetStartUpFlags()
{
    return &g_flags;
}

void TavApplyStartUpConfig(const TavAppStartUp* record)
{
    if (!record)
        return;
    // The live record may itself be passed in after being edited in place; then only the services
    // are informed again.
    if (record != &g_config)
        g_config = *record;
    g_config.applicationName[TavAppStartUp::kNameLength - 1] = 0;
    const TavSystemServices& services = TavGetSystemServices();
    if (services.deviceUpdateScreenSize)
        services.deviceUpdateScreenSize(g_config.screenScale);
    // A null callback is not forwarded, so applying a record without one does not clear the one
    // the service was given earlier.
    if (g_config.localNotificationCallback && services.setLocalNotificationCallback)
        services.setLocalNotificationCallback(g_config.localNotificationCallback);
    if (g_config.remoteNotificationCallback && services.setRemoteNotificationCallback)
        services.setRemoteNotificationCallback(g_config.remoteNotificationCallback);
}

// Multisampling is dropped only when both masks are known and share no bit. Level 4 with masks 2
// and 5 gives 0; with masks 2 and 6, or with either mask 0, it stays 4.
int32_t TavCheckMultisampleLevel(int32_t level, uint32_t benchmarkClassMask, uint32_t classMask)
{
    if (level != 0 && benchmarkClassMask != 0 && classMask != 0 && (benchmarkClassMask & classMask) == 0)
        return 0;
    return level;
}

void TavStartEngineSubsystems()
{
    const TavSystemServices& services = TavGetSystemServices();
    if (g_flags & kTavStartUpSystem) {
        TavSystem::Initialise();
        if (services.deviceInitialiseSessionTracker)
            services.deviceInitialiseSessionTracker();
    }
    if ((g_flags & kTavStartUpInput) && services.inputInitialise)
        services.inputInitialise();
    if (g_flags & kTavStartUpGraphics) {
        if (services.perfInitialise)
            services.perfInitialise();
        // The benchmark has read its cached result by now; its class mask is
        // 0 until a result exists, which keeps the level.
        uint32_t benchmarkMask = services.perfDeviceClassMask ? services.perfDeviceClassMask() : 0;
        // Settled before graphicsInitialise, which receives this same block and must see the final
        // level.
        g_config.graphics.multisampleLevel =
            TavCheckMultisampleLevel(g_config.graphics.multisampleLevel, benchmarkMask, g_config.multisampleClassMask);
        if (services.graphicsInitialise)
            services.graphicsInitialise(&g_config.graphics);
    }
}

int32_t TavFirstActivationFrameInterval(uint32_t rate)
{
    // Rates above 60 give 0, which the caller has to handle.
    return rate == 0 ? 1 : static_cast<int32_t>(60u / rate);
}

int32_t TavFrameIntervalForRate(uint32_t rate)
{
    if (rate == 0)
        return 1;
    // Single precision on purpose: the constants sit just below 60 and 0.5,
    // so 24 and 25 frames per second both give 2 and 120 gives 0 (raised to 1).
    volatile float quotient = 59.999996f / static_cast<float>(rate);
    // For rate 24 the sum is about 2.4999998 + 0.4999999, just under 3, and is cut to 2; exact
    // constants would reach 3. volatile keeps each step rounded to a float.
    volatile float sum = quotient + 0.49999991f;
    int32_t interval = static_cast<int32_t>(sum);
    return interval < 1 ? 1 : interval;
}

TavLinkedList<TavOpenURLNode>& TavGetOpenURLCallbacks()
{
    // Never destroyed: its nodes live until the process ends.
    static auto* list = new TavLinkedList<TavOpenURLNode>();
    return *list;
}

TavOpenURLNode* TavAddOpenURLCallback(TavOpenURLCallback callback)
{
    // The same callback added twice gets two nodes, kept in order of registration.
    TavOpenURLNode* node = TAV_NEW(&s_openURLMemId) TavOpenURLNode();
    node->callback = callback;
    TavGetOpenURLCallbacks().Append(&node->node);
    return node;
}
