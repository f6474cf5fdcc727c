/*
 * Keeps secret items as text files, one for each pair of access group and service. The item calls
 * take the one mutex, check the group against the allowed list, then turn group and service into a
 * path. Reading and writing go through ReadItem and WriteItem, which share the field table and the
 * hex coding. The helpers in the unnamed namespace take no lock themselves, so they must be called
 * with the mutex held.
 */
#include "Keychain.h"

#include "AppFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

namespace platform::device {

namespace {

std::mutex g_mutex;
std::filesystem::path g_folder;
std::vector<std::string> g_groups;

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // The high four bits come first: 'M' is 0x4d and gives "4d". The unsigned loop variable
        // keeps bytes above 127 from becoming negative indexes.
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Takes lower-case digits only, as Hex writes them. On a bad digit out may already hold the bytes
// before it, so its content counts only on success.
bool Unhex(const std::string& text, std::string* out)
{
    if (text.size() % 2)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else
                return false;
            // For "4d" the value goes from 0 to 4, then to 4 * 16 + 13 = 77.
            value = value * 16 + digit;
        }
        out->push_back(static_cast<char>(value));
    }
    return true;
}

std::filesystem::path Folder()
{
    return g_folder.empty() ? platform::shell::AppDataFolder() / "Keychain" : g_folder;
}

bool Allowed(const std::string& group)
{
    return g_groups.empty() || std::find(g_groups.begin(), g_groups.end(), group) != g_groups.end();
}

// The folder of one access group. Hex names keep any text a valid, flat file
// name.
std::filesystem::path GroupFolder(const std::string& group)
{
    // The letter keeps the name non-empty for an empty group, which would otherwise name the
    // keychain folder itself. "TEAM" gives "g5445414d".
    std::string name(1, 'g');
    name += Hex(group);
    return Folder() / name;
}

std::filesystem::path ItemPath(const std::string& group, const std::string& service)
{
    return GroupFolder(group) / (Hex(service) + ".item");
}

// The order must match Field, and the count of six must match the loops and the 0x3f mask in
// ReadItem. The names are part of the file format, so renaming one makes existing items
// unreadable.
const char* const kFields[] = {"generic", "account", "service", "label", "description", "data"};

std::string* Field(KeychainItem& item, int index)
{
    std::string* fields[] = {&item.generic, &item.account, &item.service, &item.label, &item.description,
                             &item.valueData};
    return fields[index];
}

bool ReadItem(const std::filesystem::path& path, const std::string& group, KeychainItem* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Filled locally, so the caller's item is untouched when the file turns out damaged.
    KeychainItem item;
    item.accessGroup = group;
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = line.substr(0, equals);
        // Keys not in the table are passed over; a repeated key keeps its last value.
        for (int i = 0; i < 6; ++i) {
            if (key == kFields[i]) {
                if (!Unhex(line.substr(equals + 1), Field(item, i)))
                    return false;
                seen |= 1 << i;
            }
        }
    }
    // The six fields set bits 0 to 5, together 0x3f, so a file that lacks a field is refused.
    if (seen != 0x3f)
        return false;
    if (out)
        *out = item;
    return true;
}

bool WriteItem(const KeychainItem& item)
{
    const std::filesystem::path path = ItemPath(item.accessGroup, item.service);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    ::chmod(Folder().c_str(), 0700);
    ::chmod(path.parent_path().c_str(), 0700);
    std::string content;
    KeychainItem copy = item;
    for (int i = 0; i < 6; ++i)
        content += std::string(kFields[i]) + "=" + Hex(*Field(copy, i)) + "\n";
    // The temporary sits in the item's own folder, so the rename stays within one file system and
    // replaces the item in one step. Its ending keeps a leftover out of KeychainList, which takes
    // only ".item" names.
    std::string temporary = path.string() + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    size_t written = 0;
    while (written < content.size()) {
        // write may take only part of the bytes; the loop goes on from there.
        const ssize_t put = ::write(fd, content.data() + written, content.size() - written);
        if (put <= 0)
            break;
        written += static_cast<size_t>(put);
    }
    // The data is flushed before the rename, or a power loss could leave the item's name on
    // incomplete content.
    const bool ok = written == content.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

void SetKeychainFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
}

std::filesystem::path KeychainFolder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Folder();
}

void SetKeychainAccessGroups(const std::vector<std::string>& groups)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_groups = groups;
}

KeychainStatus KeychainCopyMatching(const std::string& accessGroup, const std::string& service, KeychainItem* out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Allowed(accessGroup))
        return KeychainStatus::kDenied;
    const std::filesystem::path path = ItemPath(accessGroup, service);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return KeychainStatus::kNotFound;
    // The file exists here, so a failed read means a damaged or unreadable item and is kept apart
    // from kNotFound.
    return ReadItem(path, accessGroup, out) ? KeychainStatus::kSuccess : KeychainStatus::kFailed;
}

KeychainStatus KeychainAdd(const KeychainItem& item)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Allowed(item.accessGroup))
        return KeychainStatus::kDenied;
    std::error_code error;
    // The check and the write happen under one lock, so two threads of this process cannot both
    // add the same item.
    if (std::filesystem::exists(ItemPath(item.accessGroup, item.service), error))
        return KeychainStatus::kDuplicate;
    return WriteItem(item) ? KeychainStatus::kSuccess : KeychainStatus::kFailed;
}

KeychainStatus KeychainUpdate(const KeychainItem& item)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Allowed(item.accessGroup))
        return KeychainStatus::kDenied;
    std::error_code error;
    if (!std::filesystem::exists(ItemPath(item.accessGroup, item.service), error))
        return KeychainStatus::kNotFound;
    // The whole file is rewritten, so every field of the new item counts, not only the value.
    return WriteItem(item) ? KeychainStatus::kSuccess : KeychainStatus::kFailed;
}

KeychainStatus KeychainDelete(const std::string& accessGroup, const std::string& service)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Allowed(accessGroup))
        return KeychainStatus::kDenied;
    std::error_code error;
    const std::filesystem::path path = ItemPath(accessGroup, service);
    if (!std::filesystem::exists(path, error))
        return KeychainStatus::kNotFound;
    return std::filesystem::remove(path, error) ? KeychainStatus::kSuccess : KeychainStatus::kFailed;
}

std::vector<KeychainItem> KeychainList(const std::string& accessGroup)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<KeychainItem> items;
    if (!Allowed(accessGroup))
        return items;
    const std::filesystem::path folder = GroupFolder(accessGroup);
    std::error_code error;
    std::vector<std::filesystem::path> paths;
    // A folder that does not exist sets error and gives an empty loop, so a group without items
    // yields an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".item")
            paths.push_back(entry.path());
    }
    // Directory order is unspecified. Hex keeps byte order, and '.' sorts before the digits, so
    // service "a" (61.item) comes before "ab" (6162.item).
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        KeychainItem item;
        // A damaged item is left out and the rest are still listed.
        if (ReadItem(path, accessGroup, &item))
            items.push_back(item);
    }
    return items;
}

} // namespace platform::device
