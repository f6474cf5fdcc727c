/*
 * Stores numbers and texts in a map backed by a text file of one record per line. Public methods
 * take the mutex, and the methods ending in Locked expect it to be held already, since std::mutex
 * cannot be locked again by the same thread. Lookups and changes first load the file if needed. A
 * change goes into the map, then the whole file is rewritten, and the map is put back if that
 * fails.
 */
#include "UserDefaults.h"

#include "internal/RecordFile.h"

#include "AppFolders.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace platform::shell {

namespace {

constexpr const char* kFileName = "UserDefaults.txt";
constexpr const char* kHeader = "TavUserDefaults 1";

// Tabs separate the fields and line breaks the records, and SaveLocked writes keys unescaped, so a
// key holding either would break its record.
bool KeyAllowed(const std::string& key)
{
    return !key.empty() && key.find_first_of("\t\n\r") == std::string::npos;
}

} // namespace

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults standard;
    return standard;
}

UserDefaults::UserDefaults(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

void UserDefaults::SetFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(m_mutex);
    m_folder = folder;
    // Nothing needs saving first, because changes are written as they are made. Clearing m_loaded
    // makes the next lookup or change read the new folder.
    m_values.clear();
    m_loaded = false;
}

std::filesystem::path UserDefaults::FilePath()
{
    std::lock_guard lock(m_mutex);
    if (m_folder.empty())
        m_folder = AppDataFolder();
    return m_folder / kFileName;
}

void UserDefaults::LoadLocked()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_folder.empty())
        m_folder = AppDataFolder();
    internal::ReadRecords(m_folder, kFileName, kHeader, "UserDefaults", [this](const std::string& line) {
        // kind TAB key TAB value
        size_t tab1 = line.find('\t');
        // The check keeps npos + 1 from wrapping to 0 and searching from the start.
        size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        // The kind is one character, so the first tab must be at index 1. In "d", tab, "volume",
        // tab, "0.5" the tabs are at 1 and 8, the key is the 6 characters from 2, and the value
        // starts at 9.
        if (tab1 != 1 || tab2 == std::string::npos)
            return false;
        const std::string key = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string text = line.substr(tab2 + 1);
        if (!KeyAllowed(key))
            return false;
        if (line[0] == 'd') {
            // strtod sets errno on a range error but does not clear it on success.
            errno = 0;
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // An empty text would otherwise pass as 0, because strtod stops on its terminator. The
            // end check rejects trailing characters such as "1x", and isfinite rejects "inf" and
            // "nan", which strtod accepts.
            if (text.empty() || !end || *end != 0 || errno != 0 || !std::isfinite(value))
                return false;
            m_values[key] = value;
            return true;
        }
        if (line[0] == 's') {
            std::string value;
            if (!internal::UnescapeField(text, value))
                return false;
            m_values[key] = std::move(value);
            return true;
        }
        return false;
    });
}

bool UserDefaults::SaveLocked()
{
    std::string content = std::string(kHeader) + '\n';
    for (const auto& [key, value] : m_values) {
        if (const double* number = std::get_if<double>(&value)) {
            char buffer[64];
            // Seventeen significant digits are enough for a double to read back as the same value;
            // 0.1 is written as 0.10000000000000001.
            std::snprintf(buffer, sizeof(buffer), "%.17g", *number);
            content += "d\t" + key + '\t' + buffer + '\n';
        } else {
            content += "s\t" + key + '\t' + internal::EscapeField(std::get<std::string>(value)) + '\n';
        }
    }
    return internal::ReplaceFile(m_folder, kFileName, content);
}

bool UserDefaults::SetLocked(const std::string& key, Value value)
{
    if (!KeyAllowed(key))
        return false;
    // Loading must come before the insertion: a later load could overwrite the new value, and
    // saving without it would drop the stored records.
    LoadLocked();
    auto previous = m_values.find(key);
    // A copy, because the assignment below overwrites the value the iterator refers to. Left empty
    // for a new key, so a failed save erases that key instead of restoring it.
    std::optional<Value> old;
    if (previous != m_values.end())
        old = previous->second;
    m_values[key] = std::move(value);
    if (SaveLocked())
        return true;
    if (old)
        m_values[key] = *old;
    else
        m_values.erase(key);
    return false;
}

double UserDefaults::DoubleForKey(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    auto it = m_values.find(key);
    if (it == m_values.end())
        return 0.0;
    // No conversion takes place: a stored text "3" gives 0.
    const double* number = std::get_if<double>(&it->second);
    return number ? *number : 0.0;
}

std::optional<std::string> UserDefaults::StringForKey(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    const std::string* text = std::get_if<std::string>(&it->second);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

bool UserDefaults::HasKey(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    return m_values.count(key) != 0;
}

bool UserDefaults::SetDouble(const std::string& key, double value)
{
    // LoadLocked rejects infinities and NaN, so storing one would lose the value at the next load.
    if (!std::isfinite(value))
        return false;
    std::lock_guard lock(m_mutex);
    return SetLocked(key, value);
}

bool UserDefaults::SetString(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    return SetLocked(key, value);
}

bool UserDefaults::Remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    auto it = m_values.find(key);
    // An absent key counts as success and leaves the file untouched.
    if (it == m_values.end())
        return true;
    Value old = it->second;
    m_values.erase(it);
    if (SaveLocked())
        return true;
    m_values[key] = std::move(old);
    return false;
}

} // namespace platform::shell
