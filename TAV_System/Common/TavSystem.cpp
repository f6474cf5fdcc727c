#include "TavSystem.h"

#include "TavDateTime.h"
#include "TavDebug.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavMemory.h"
#include "TavPackedFileSystem.h"
#include "TavRandom.h"
#include "TavThread.h"
#include "TavTimer.h"
#include "TavTrustedTime.h"

namespace {
TavSystemServices g_services;
}

void TavSetSystemServices(const TavSystemServices& services)
{
    g_services = services;
}

const TavSystemServices& TavGetSystemServices()
{
    return g_services;
}

void TavSystem::Initialise()
{
    // 1. Device layer: its mutex and clock offsets, the file system's
    //    folders (which the file system below needs), reachability.
    if (g_services.deviceInitialiseSystem)
        g_services.deviceInitialiseSystem();
    // 2. Memory system ready.
    TavMemory::InitialiseLate();
    TavMemory::Initialise();
    // 3. Frame clock: frame time 1/60 s until the second update.
    TavTimer::Initialise();
    // 4. Date-time conversions' mutex.
    TavDateTime::InitialiseMutex();
    // 5. Seed the C library's generator.
    TavRandom::SeedStandardLibrary();
    // 6. File system and its request pool (the device layer set its folders).
    TavFile::InitialiseFileSystem();
    // 7. Packed file system, no packs mounted.
    TavPackedFileSystem::Initialise();
    // 8. Debug output mutex.
    TavDebug::InitialiseMutex();
    // 9. Pop-up alert delegate.
    if (g_services.popupInitialise)
        g_services.popupInitialise();
    // 10. Hidden text field for the keyboard.
    if (g_services.keyboardInitialise)
        g_services.keyboardInitialise();
    // 11. Scheduling-priority range of the main thread.
    TavThread::InitialiseThreadManager();
    // 12. HTTP library, user agent and HTTP thread.
    if (g_services.httpInitialise)
        g_services.httpInitialise();
    else
        TavHTTP::Initialise();
    // 13. The trusted clock's start.
    if (g_services.trustedTimeInitialise)
        g_services.trustedTimeInitialise();
    else
        TavTrustedTime::Initialise();
    // 14. Notifications: the remembered push-prompt flag.
    if (g_services.notificationsInitialise)
        g_services.notificationsInitialise();
}

int32_t TavSystem::Update()
{
    // 1. Measure the frame; everything after reads this frame time.
    TavTimer::Update();
    const float frameTime = TavTimer::GetFrameTime();
    // 2. Memory.
    TavMemory::Update(frameTime);
    // 3. Wake the HTTP thread when requests wait.
    TavHTTP::Update();
    // 4. Trusted clock's request state.
    TavTrustedTime::Update();
    // 5. Finished file requests; failed data checks as event 10.
    TavFile::Update();
    // 6. Crash-report upload retries; its result is ours.
    return g_services.crashLoggerUpdate ? g_services.crashLoggerUpdate() : 0;
}
