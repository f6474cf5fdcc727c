#include "TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tavtest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavtest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

} // namespace tavtest
