#pragma once

// The camera picker. The stand-in's camera "takes" an image file: the
// camera is available once a file is set for it (SetCameraFile); a shown
// picker then picks that file when the user takes the picture
// (TakePicture), or is cancelled (Cancel). A PNG or JPEG file comes back as
// an image; any other file (a video, say) comes back as a movie, without
// pixels.

#include "PlatformImage.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform::shell {

class ImagePicker;

constexpr const char* kMediaTypeImage = "public.image";
constexpr const char* kMediaTypeMovie = "public.movie";

struct PickedMedia
{
    std::string mediaType;
    std::optional<PlatformImage> originalImage;
    std::optional<PlatformImage> editedImage;
};

class ImagePickerDelegate
{
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void DidFinishPicking(ImagePicker& picker, const PickedMedia& media) = 0;
    virtual void DidCancel(ImagePicker& picker) = 0;
};

class ImagePicker
{
public:
    enum class Source
    {
        Camera,
    };

    static bool IsSourceAvailable(Source source);
    // The file the camera takes; empty: no camera.
    static void SetCameraFile(const std::filesystem::path& file);

    explicit ImagePicker(ImagePickerDelegate* delegate);
    ~ImagePicker();
    ImagePicker(const ImagePicker&) = delete;
    ImagePicker& operator=(const ImagePicker&) = delete;

    bool allowsEditing = false;

    // Shows the picker (one at a time; the picker is not owned).
    void Present();
    void Dismiss();
    bool IsShowing() const;
    // The picker shown, or null.
    static ImagePicker* Showing();

    // What the user does: take the camera's picture, or cancel.
    void TakePicture();
    void Cancel();

private:
    ImagePickerDelegate* m_delegate;
};

} // namespace platform::shell
