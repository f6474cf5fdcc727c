#pragma once

// The saved-photos album: a "Pictures" folder in the application's data
// folder (or a folder a test sets). Saving checks that the file is a PNG or
// JPEG picture and copies it in under a new name; the completion reports
// whether that failed. Access can be refused, as the user can refuse it on a
// device.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform::shell {

class PhotoAlbum
{
public:
    // Called once with an error text, empty on success.
    using Completion = std::function<void(const std::string& error)>;

    static void SaveImageFile(const std::filesystem::path& file, const Completion& completion);

    static void SetAccessAllowed(bool allowed);
    static std::filesystem::path Folder();
    // Empty: back to the data folder's "Pictures".
    static void SetFolder(const std::filesystem::path& folder);
    // The pictures saved by this process, in order.
    static const std::vector<std::filesystem::path>& Saved();
    static void Reset();
};

} // namespace platform::shell
