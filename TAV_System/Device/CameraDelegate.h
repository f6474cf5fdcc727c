#pragma once

// The camera picker's bridge: shows the platform's camera picker and turns
// the picture taken into a 32-bit pixel buffer for the engine, written into
// the request record the caller installed.
//
// Pixel-format setting: 1 red, green, blue and an unused byte (255);
// 2 premultiplied alpha first (alpha, red, green, blue); 3 premultiplied
// alpha last (red, green, blue, alpha). Any other value is a programming
// error of the caller.
//
// Main thread only.

#include "ImagePicker.h"

#include <cstdint>
#include <memory>

// The request the picker fills.
struct TavCameraPicture {
    enum : int32_t {
        kReady = 2,     // a picture is in `pixels`
        kCancelled = 3, // cancelled, or not a picture
    };
    int32_t state = 0;
    uint8_t* pixels = nullptr; // width * 4 * height bytes; the receiver frees it with CameraDelegate::FreePixels
    uint32_t width = 0;
    uint32_t height = 0;
};

class CameraDelegate : public platform::shell::ImagePickerDelegate {
public:
    enum : int32_t {
        kPixelFormatNoAlpha = 1,
        kPixelFormatAlphaFirst = 2,
        kPixelFormatAlphaLast = 3,
    };

    CameraDelegate();
    ~CameraDelegate() override;

    // Where the next picture goes (not owned) and its layout.
    void SetRequest(TavCameraPicture* request) { m_request = request; }
    void SetPixelFormat(int32_t format) { m_pixelFormat = format; }

    // False when there is no camera; otherwise shows the picker (editing
    // off) and returns true.
    bool StartCameraController();

    void DidFinishPicking(platform::shell::ImagePicker& picker, const platform::shell::PickedMedia& media) override;
    void DidCancel(platform::shell::ImagePicker& picker) override;

    // The picture's pixels in a pixel format (fatal for an unknown format).
    static uint8_t* MakePixels(const platform::shell::PlatformImage& image, int32_t format);
    static void FreePixels(uint8_t* pixels);

private:
    void Finish();

    TavCameraPicture* m_request = nullptr;
    int32_t m_pixelFormat = kPixelFormatAlphaLast;
    std::unique_ptr<platform::shell::ImagePicker> m_picker;
    // The picker that called back: it lives until the next start, since its
    // call is still running when it is dismissed.
    std::unique_ptr<platform::shell::ImagePicker> m_released;
};
