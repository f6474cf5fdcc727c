/*
 * Gathers machine facts from uname, sysconf, sysinfo and the locale variables, and keeps UUID
 * identifiers in small files. ReadDeviceFacts passes one locale text through LocaleLanguage and
 * LocaleCountry, so both come from the same setting. VendorIdentifier and AdvertisingIdentifier
 * share KeptIdentifier, which reads a file back through ParseKeptIdentifier and falls back to a
 * new text from CreateUUIDText. One mutex guards the identifier folder and the file work; the
 * advertising switches and the read count are atomics outside it.
 */
#include "DeviceFacts.h"

#include "AppFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>

namespace platform::device {

namespace {

std::mutex g_mutex;
std::filesystem::path g_identifierFolder;
std::atomic<bool> g_adSupport{true};
std::atomic<bool> g_tracking{false};
std::atomic<int32_t> g_advertisingReads{0};

// The caller must hold g_mutex, as KeptIdentifier does, because SetIdentifierFolder may change the
// path from another thread.
std::filesystem::path IdentifierFolder()
{
    return g_identifierFolder.empty() ? platform::shell::AppDataFolder() : g_identifierFolder;
}

bool IsUUIDText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens follow groups of 8, 4, 4 and 4 digits: index 8, then 8 + 1 + 4 = 13, then 18
        // and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// The UUID kept in a file of the identifier folder, made when absent or
// unreadable.
std::string KeptIdentifier(const char* name)
{
    // Held across the read and the write, so two threads asking for the first time get the same
    // identifier instead of each making one.
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::filesystem::path path = IdentifierFolder() / name;
    {
        std::ifstream in(path, std::ios::binary);
        char bytes[kMaxIdentifierFileBytes];
        in.read(bytes, sizeof bytes);
        std::string text;
        // A missing file reads zero bytes, and that empty view is refused like any other text that
        // is not a UUID.
        if (ParseKeptIdentifier(std::string_view(bytes, static_cast<size_t>(in.gcount())), &text))
            return text;
    }
    const std::string made = CreateUUIDText();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        // The text goes out without a newline, which ParseKeptIdentifier accepts.
        const ssize_t put = ::write(fd, made.data(), made.size());
        (void)put;
        ::close(fd);
    }
    return made;
}

} // namespace

std::string LocaleText()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to the empty string counts as unset, so the next name is tried.
        if (value && *value)
            return value;
    }
    return "C";
}

std::string LocaleLanguage(const std::string& locale)
{
    // For "pt_BR.UTF-8@euro" the cut is at index 5, leaving "pt_BR" and giving "pt-BR". With no
    // dot or at sign, find_first_of gives npos and substr keeps the whole text.
    const size_t end = locale.find_first_of(".@");
    const std::string base = locale.substr(0, end);
    if (base.empty() || base == "C" || base == "POSIX")
        return "en";
    const size_t underscore = base.find('_');
    if (underscore == std::string::npos)
        return base;
    return base.substr(0, underscore) + "-" + base.substr(underscore + 1);
}

std::string LocaleCountry(const std::string& locale)
{
    const size_t end = locale.find_first_of(".@");
    const std::string base = locale.substr(0, end);
    const size_t underscore = base.find('_');
    return underscore == std::string::npos ? std::string() : base.substr(underscore + 1);
}

DeviceFacts ReadDeviceFacts()
{
    DeviceFacts facts;
    utsname names{};
    if (::uname(&names) == 0) {
        facts.model = names.machine;
        facts.systemName = names.sysname;
        facts.systemVersion = names.release;
        facts.deviceName = names.nodename;
    }
    const std::string locale = LocaleText();
    facts.language = LocaleLanguage(locale);
    facts.country = LocaleCountry(locale);
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure; the count still stays at least 1.
    facts.availableProcessors = processors > 0 ? static_cast<int32_t>(processors) : 1;
    return facts;
}

int64_t BootTime()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // The uptime is in seconds: a clock of 1000 with an uptime of 300 gives 700.
    return static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(info.uptime);
}

std::string CreateUUIDText()
{
    unsigned char bytes[16] = {};
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    size_t got = 0;
    if (random) {
        got = std::fread(bytes, 1, sizeof(bytes), random);
        std::fclose(random);
    }
    if (got != sizeof(bytes)) {
        // No random device: a weaker mix, still unique enough per install.
        uint64_t x = static_cast<uint64_t>(std::time(nullptr)) ^ (static_cast<uint64_t>(::getpid()) << 32);
        for (unsigned char& b : bytes) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<unsigned char>(x);
        }
    }
    // Sets the version digit to 4 and, in byte 8, the top two bits to binary 10: 0xA7 becomes
    // 0x47, and 0xC5 becomes 0x85.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    // Room for 32 digits, 4 hyphens and the closing null.
    char text[37];
    std::snprintf(text, sizeof(text),
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

void SetIdentifierFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_identifierFolder = folder;
}

bool ParseKeptIdentifier(std::string_view bytes, std::string* outIdentifier)
{
    // Without a newline find gives npos, which min turns into the 64-byte limit.
    const std::string line(bytes.substr(0, std::min(bytes.find('\n'), kMaxIdentifierFileBytes)));
    if (!IsUUIDText(line))
        return false;
    if (outIdentifier)
        *outIdentifier = line;
    return true;
}

std::string VendorIdentifier()
{
    return KeptIdentifier("vendor.id");
}

bool IsAdvertisingSupportPresent()
{
    return g_adSupport.load();
}

void SetAdvertisingSupportPresent(bool present)
{
    g_adSupport.store(present);
}

bool IsAdvertisingTrackingEnabled()
{
    return g_tracking.load();
}

void SetAdvertisingTrackingEnabled(bool enabled)
{
    g_tracking.store(enabled);
}

std::string AdvertisingIdentifier()
{
    ++g_advertisingReads;
    return KeptIdentifier("advertising.id");
}

int32_t AdvertisingIdentifierReads()
{
    return g_advertisingReads.load();
}

} // namespace platform::device
