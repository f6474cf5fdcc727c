#pragma once

#include <filesystem>
#include <string>

namespace tavtest {

// A fresh folder, removed with everything in it when the object goes out of
// scope. Tests never write anywhere else.
//
// Every folder lies inside one session folder ("tavtest-XXXXXX" under the
// system's temporary folder) made by the test program's first process and
// named to its children in the environment. Death tests and forked children
// that stop without running destructors leave their folders there, and the
// first process removes the whole session when it exits.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }

    // Makes (or, in a child, joins) the session folder. The test main calls
    // it before any test; TempDir calls it too, for programs without it.
    static const std::filesystem::path& SessionFolder();

private:
    std::filesystem::path m_path;
};

} // namespace tavtest
