// Directory and file management that runs on the caller's thread.

#include "TavFile.h"

#include <sys/xattr.h>

#include <filesystem>
#include <system_error>

namespace {

// Taking the array by reference makes sizeof(out) the full kPathCapacity, not a pointer's size. A
// null path, a refused one and an empty result all answer false, so callers stop before touching
// the disk.
bool Resolve(const char* path, char (&out)[TavFile::kPathCapacity])
{
    return path && TavFile::ResolvePath(out, sizeof(out), path) != nullptr && out[0] != '\0';
}

} // namespace

int32_t TavFile::CreateDirectory(const char* path)
{
    char resolved[kPathCapacity];
    if (!Resolve(path, resolved))
        return 0;
    std::error_code error;
    std::filesystem::create_directories(resolved, error);
    // create_directories answers false without an error when the folder already exists, so success
    // is judged by the folder being there afterwards.
    return (!error && std::filesystem::is_directory(resolved, error)) ? 1 : 0;
}

int32_t TavFile::DeleteDirectory(const char* path)
{
    char resolved[kPathCapacity];
    if (!Resolve(path, resolved))
        return 0;
    std::error_code error;
    if (!std::filesystem::is_directory(resolved, error))
        return 0;
    // On failure remove_all returns the largest uintmax_t, which passes the > 0 test; the error
    // check turns that into 0.
    return std::filesystem::remove_all(resolved, error) > 0 && !error ? 1 : 0;
}

int32_t TavFile::Move(const char* destination, const char* source, int32_t replace)
{
    char to[kPathCapacity];
    char from[kPathCapacity];
    if (!Resolve(destination, to) || !Resolve(source, from))
        return 0;
    std::error_code error;
    if (std::filesystem::exists(to, error)) {
        if (replace != 1)
            return 0;
        std::filesystem::remove_all(to, error);
    }
    // A rename works within one file system; a target on another sets error and answers 0.
    std::filesystem::rename(from, to, error);
    return error ? 0 : 1;
}

int32_t TavFile::Copy(const char* destination, const char* source, int32_t replace)
{
    char to[kPathCapacity];
    char from[kPathCapacity];
    if (!Resolve(destination, to) || !Resolve(source, from))
        return 0;
    std::error_code error;
    if (std::filesystem::exists(to, error)) {
        if (replace != 1)
            return 0;
        std::filesystem::remove_all(to, error);
    }
    // Without the recursive option a folder's subfolders would be left out.
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
    return error ? 0 : 1;
}

int32_t TavFile::SetDoNotBackUp(const char* path)
{
    char resolved[kPathCapacity];
    if (!Resolve(path, resolved))
        return 0;
    // Flags 0 creates or replaces the attribute, so marking a file twice succeeds.
    const char value = 1;
    // Linux keeps unprivileged attributes in the "user." namespace.
    return ::setxattr(resolved, "user.com.apple.MobileBackup", &value, 1, 0) == 0 ? 1 : 0;
}
