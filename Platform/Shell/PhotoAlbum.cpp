/*
 * Checks a picture by decoding it in full, then copies the original file into the album folder
 * under the first free number. One static state holds the permission, the folder and the list of
 * saved files, with no lock. The outcome travels in `error` to a single completion call, made
 * before SaveImageFile returns.
 */
#include "PhotoAlbum.h"

#include "AppFolders.h"
#include "PlatformImage.h"

#include <system_error>

namespace platform::shell {

namespace {

struct AlbumState
{
    bool accessAllowed = true;
    std::filesystem::path folder;
    std::vector<std::filesystem::path> saved;
};

AlbumState& State()
{
    static AlbumState state;
    return state;
}

} // namespace

void PhotoAlbum::SaveImageFile(const std::filesystem::path& file, const Completion& completion)
{
    AlbumState& s = State();
    std::string error;
    if (!s.accessAllowed) {
        error = "access to the photo album is not allowed";
    } else if (!LoadPlatformImage(file, &error)) {
        if (error.empty())
            error = "not a picture";
    } else {
        const std::filesystem::path folder = Folder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // The extension follows the content, not the source's name. With IMG_1.png and IMG_2.png
        // present the next PNG becomes IMG_3.png, while a JPEG can still become IMG_1.jpg.
        const char* extension = DetectImageFileType(file) == ImageFileType::PNG ? ".png" : ".jpg";
        std::filesystem::path target;
        for (int n = 1;; ++n) {
            target = folder / ("IMG_" + std::to_string(n) + extension);
            if (!std::filesystem::exists(target, ec))
                break;
        }
        if (!std::filesystem::copy_file(file, target, ec) || ec)
            error = "the picture cannot be written: " + ec.message();
        else
            s.saved.push_back(target);
    }
    if (completion)
        completion(error);
}

void PhotoAlbum::SetAccessAllowed(bool allowed)
{
    State().accessAllowed = allowed;
}

std::filesystem::path PhotoAlbum::Folder()
{
    const std::filesystem::path& folder = State().folder;
    return folder.empty() ? AppDataFolder() / "Pictures" : folder;
}

void PhotoAlbum::SetFolder(const std::filesystem::path& folder)
{
    State().folder = folder;
}

const std::vector<std::filesystem::path>& PhotoAlbum::Saved()
{
    return State().saved;
}

void PhotoAlbum::Reset()
{
    // Forgets the list and the set folder and allows access again; the copied files stay on disk.
    State() = AlbumState{};
}

} // namespace platform::shell
