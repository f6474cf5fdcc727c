#pragma once

// What the machine tells about itself, standing in for the device's
// hardware and system queries, its locale, its vendor identifier and the
// advertising-identifier service.
//
// Model, system name and version and the device's name come from uname;
// country and language from the locale settings (LC_ALL, LC_MESSAGES, LANG);
// identifiers are UUID texts kept in files of the application's data folder
// (mode 0600), made on first use.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::device {

struct DeviceFacts {
    std::string model;          // uname machine, such as x86_64
    std::string systemName;     // uname sysname
    std::string systemVersion;  // uname release
    std::string deviceName;     // uname nodename
    std::string country;        // "GB" from en_GB.UTF-8; empty when none
    std::string language;       // "en-GB" from en_GB.UTF-8; "en" when no country
    int32_t availableProcessors = 1;
};

DeviceFacts ReadDeviceFacts();
// The locale text in use ("C" when none is set).
std::string LocaleText();
// Language and country of a locale text such as "pt_BR.UTF-8@euro".
std::string LocaleLanguage(const std::string& locale);
std::string LocaleCountry(const std::string& locale);

// Seconds since 1970 at which the system booted.
int64_t BootTime();

// A random (version 4) UUID as upper-case text in groups 8-4-4-4-12.
std::string CreateUUIDText();

// The folder of the identifier files; empty returns to the application's
// data folder.
void SetIdentifierFolder(const std::filesystem::path& folder);
// The identifier of the application's vendor on this machine.
std::string VendorIdentifier();
// The identifier a kept identifier file ("vendor.id") holds: its first line
// when that is UUID text (kMaxIdentifierFileBytes are read at most). False
// for anything else, which makes a new identifier.
inline constexpr size_t kMaxIdentifierFileBytes = 64;
bool ParseKeptIdentifier(std::string_view bytes, std::string* outIdentifier);

// Advertising-identifier service.
bool IsAdvertisingSupportPresent();
void SetAdvertisingSupportPresent(bool present);
// Whether the user allows advertising tracking (off unless set).
bool IsAdvertisingTrackingEnabled();
void SetAdvertisingTrackingEnabled(bool enabled);
// The advertising identifier; reading it makes one when none exists yet.
std::string AdvertisingIdentifier();
// Number of AdvertisingIdentifier calls so far (diagnostics and tests).
int32_t AdvertisingIdentifierReads();

} // namespace platform::device
