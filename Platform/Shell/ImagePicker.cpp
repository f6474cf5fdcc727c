#include "ImagePicker.h"

namespace platform::shell {

namespace {
std::filesystem::path g_cameraFile;
ImagePicker* g_showing = nullptr;
} // namespace

bool ImagePicker::IsSourceAvailable(Source)
{
    return !g_cameraFile.empty();
}

void ImagePicker::SetCameraFile(const std::filesystem::path& file)
{
    g_cameraFile = file;
}

ImagePicker::ImagePicker(ImagePickerDelegate* delegate)
    : m_delegate(delegate)
{
}

ImagePicker::~ImagePicker()
{
    Dismiss();
}

void ImagePicker::Present()
{
    g_showing = this;
}

void ImagePicker::Dismiss()
{
    if (g_showing == this)
        g_showing = nullptr;
}

bool ImagePicker::IsShowing() const
{
    return g_showing == this;
}

ImagePicker* ImagePicker::Showing()
{
    return g_showing;
}

void ImagePicker::TakePicture()
{
    PickedMedia media;
    if (DetectImageFileType(g_cameraFile) != ImageFileType::Unknown) {
        media.originalImage = LoadPlatformImage(g_cameraFile);
        media.mediaType = media.originalImage ? kMediaTypeImage : kMediaTypeMovie;
    } else {
        media.mediaType = kMediaTypeMovie;
    }
    if (m_delegate)
        m_delegate->DidFinishPicking(*this, media);
}

void ImagePicker::Cancel()
{
    if (m_delegate)
        m_delegate->DidCancel(*this);
}

} // namespace platform::shell
