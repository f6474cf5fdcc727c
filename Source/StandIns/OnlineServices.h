#pragma once

// Stand-in for OnlineServices until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.
//
// Until the online hub is built it also runs the real services client: with
// an online settings file (SetSettingsFile, else "online.json" in the
// documents folder) Initialise starts TavSvcs and Update drives it once a
// frame; without one the program stays offline, sends nothing and says so in
// one line.

#include <cstddef>
#include <cstdint>

// The content prompts the hub drives (DLCInstaller, above this library):
// GameMain installs them. Each entry may be null.
struct OnlineServicesContentHooks {
    void (*initialise)() = nullptr;
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*update)() = nullptr;
    // A content message (TavSvcsDLCMessage); false leaves it pending for a
    // later frame.
    bool (*onMessage)(const void* message) = nullptr;
};

namespace OnlineServices {
void SetContentHooks(const OnlineServicesContentHooks& hooks);
// The online settings file to use instead of "<documents>/online.json"
// (the program's --online option); null or empty: the default.
void SetSettingsFile(const char* path);
// One line for the overlay: the services state and the core id, or
// "offline".
void FormatStatus(char* out, size_t capacity);
void Initialise();
void Shutdown();
void Start();
int32_t WaitForPortal(float seconds);
void Update(float dt);
void Stop();
void StopAll();
} // namespace OnlineServices
