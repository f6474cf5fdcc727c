/*
 * Makes uniquely named folders with mkdtemp: one session folder, and one folder inside it per
 * TempDir. The session is a function static, built on first use and either taken over from the
 * environment or created and published there. A folder that cannot be made aborts the program.
 */
#include "TempDir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tavtest {

namespace {

constexpr const char* kSessionVariable = "TAVTEST_SESSION_DIR";

struct Session {
    std::filesystem::path path;
    pid_t owner = 0; // the process that made the folder and removes it

    Session()
    {
        std::error_code ec;
        const char* inherited = std::getenv(kSessionVariable);
        if (inherited && inherited[0] && std::filesystem::is_directory(inherited, ec)) {
            // owner stays 0 here, so a process that joined the session never removes it.
            path = inherited;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "tavtest-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("tavtest: cannot make the session folder");
            std::abort();
        }
        // mkdtemp has replaced the X's in place, so pattern now holds the real path.
        path = pattern;
        owner = ::getpid();
        ::setenv(kSessionVariable, pattern.c_str(), 1);
    }

    ~Session()
    {
        // A forked child shares this object but not the ownership.
        if (owner != 0 && owner == ::getpid()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

} // namespace

const std::filesystem::path& TempDir::SessionFolder()
{
    static Session session;
    return session.path;
}

TempDir::TempDir()
{
    std::string pattern = (SessionFolder() / "dir-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("tavtest: cannot make a temporary folder");
        std::abort();
    }
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace tavtest
