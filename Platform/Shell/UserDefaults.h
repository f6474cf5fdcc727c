#pragma once

// The application's small persistent key/value store ("user defaults").
//
// Values live in memory and are written through to one text file,
// "UserDefaults.txt" in the store's folder (the application data folder
// unless a test sets another), on every change. The file is read on first
// use; a line that cannot be read is skipped with a warning and the rest is
// kept. Keys are non-empty and hold no tab or line break.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace platform::shell {

class UserDefaults
{
public:
    // The application's store, in AppDataFolder() until SetFolder is called.
    static UserDefaults& Standard();

    explicit UserDefaults(std::filesystem::path folder = {});

    // Moves the store to another folder and reads what is stored there.
    void SetFolder(const std::filesystem::path& folder);
    std::filesystem::path FilePath();

    // 0 when the key is absent or holds a text.
    double DoubleForKey(const std::string& key);
    std::optional<std::string> StringForKey(const std::string& key);
    bool HasKey(const std::string& key);

    // Return false (and change nothing) for a key that is not allowed or when
    // the file cannot be written.
    bool SetDouble(const std::string& key, double value);
    bool SetString(const std::string& key, const std::string& value);
    bool Remove(const std::string& key);

private:
    using Value = std::variant<double, std::string>;
    void LoadLocked();
    bool SaveLocked();
    bool SetLocked(const std::string& key, Value value);

    std::mutex m_mutex;
    std::filesystem::path m_folder;
    bool m_loaded = false;
    std::map<std::string, Value> m_values;
};

} // namespace platform::shell
