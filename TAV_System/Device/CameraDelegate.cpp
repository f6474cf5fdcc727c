/*
 * Shows the camera picker and passes its outcome to the installed request. StartCameraController()
 * creates the picker with this object as delegate; the picker then calls DidFinishPicking() or
 * DidCancel(), which fill in the request if there is one and end in Finish().
 */
#include "CameraDelegate.h"

#include "TavAssert.h"

CameraDelegate::CameraDelegate() = default;

CameraDelegate::~CameraDelegate() = default;

bool CameraDelegate::StartCameraController()
{
    using platform::shell::ImagePicker;
    if (!ImagePicker::IsSourceAvailable(ImagePicker::Source::Camera))
        return false;
    m_released.reset();
    m_picker = std::make_unique<ImagePicker>(this);
    m_picker->allowsEditing = false;
    m_picker->Present();
    return true;
}

uint8_t* CameraDelegate::MakePixels(const platform::shell::PlatformImage& image, int32_t format)
{
    if (format < kPixelFormatNoAlpha || format > kPixelFormatAlphaLast)
        TAV_FATAL("camera pixel format %d is not 1, 2 or 3", format);
    // Widened before multiplying, so the product is not limited to 32 bits.
    const size_t count = static_cast<size_t>(image.width) * image.height;
    uint8_t* pixels = new uint8_t[count * 4];
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* in = &image.rgba[i * 4];
        const uint32_t a = in[3];
        // Drawn over a cleared bitmap: colours are premultiplied by alpha.
        const uint8_t r = static_cast<uint8_t>((in[0] * a + 127) / 255);
        const uint8_t g = static_cast<uint8_t>((in[1] * a + 127) / 255);
        const uint8_t b = static_cast<uint8_t>((in[2] * a + 127) / 255);
        uint8_t* out = &pixels[i * 4];
        if (format == kPixelFormatAlphaFirst) {
            out[0] = static_cast<uint8_t>(a);
            out[1] = r;
            out[2] = g;
            out[3] = b;
        } else {
            out[0] = r;
            out[1] = g;
            out[2] = b;
            // Without alpha the colours stay premultiplied, so a translucent pixel comes out
            // darkened, as if drawn over black.
            out[3] = format == kPixelFormatAlphaLast ? static_cast<uint8_t>(a) : 255;
        }
    }
    return pixels;
}

void CameraDelegate::FreePixels(uint8_t* pixels)
{
    // Must match the new[] in MakePixels(); null is allowed.
    delete[] pixels;
}

void CameraDelegate::DidFinishPicking(platform::shell::ImagePicker&, const platform::shell::PickedMedia& media)
{
    if (m_request) {
        // An edited image wins over the original; with neither, the request counts as cancelled.
        const platform::shell::PlatformImage* image =
            media.editedImage ? &*media.editedImage : (media.originalImage ? &*media.originalImage : nullptr);
        if (media.mediaType != platform::shell::kMediaTypeImage || !image) {
            m_request->state = TavCameraPicture::kCancelled;
        } else {
            m_request->pixels = MakePixels(*image, m_pixelFormat);
            m_request->width = image->width;
            m_request->height = image->height;
            // Set last, once the pixels and the size are in place.
            m_request->state = TavCameraPicture::kReady;
        }
    }
    Finish();
}

void CameraDelegate::DidCancel(platform::shell::ImagePicker&)
{
    if (m_request)
        m_request->state = TavCameraPicture::kCancelled;
    Finish();
}

void CameraDelegate::Finish()
{
    if (m_picker)
        m_picker->Dismiss();
    m_released = std::move(m_picker);
}
