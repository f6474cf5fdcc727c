#include "ToolFiles.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace KinetraTools {

bool readFile(const std::filesystem::path& path, std::string& out)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return false;
    std::stringstream text;
    text << input.rdbuf();
    out = text.str();
    return !input.bad();
}

bool writeFileWhole(const std::filesystem::path& path, const void* data, size_t size)
{
    std::filesystem::path temp = path;
    temp += ".partial";
    {
        std::ofstream output(temp, std::ios::binary | std::ios::trunc);
        output.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!output.flush())
        {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error)
        std::filesystem::remove(temp, error);
    return !error;
}

} // namespace KinetraTools
