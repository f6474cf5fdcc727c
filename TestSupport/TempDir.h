#pragma once

#include <filesystem>
#include <string>

namespace tavtest {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes out of scope. Tests never write anywhere else.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

} // namespace tavtest
