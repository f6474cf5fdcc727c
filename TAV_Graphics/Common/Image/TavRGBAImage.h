#pragma once

// An RGBA 8888 image owned by its holder: width x height pixels of the bytes
// red, green, blue, alpha, rows of width x 4 bytes, top row first.

#include <cstddef>
#include <cstdint>

class TavMemoryId;

// The largest side any image reader accepts. Larger sides are refused before
// anything is allocated: no device samples them, and a few header bytes must
// not be able to ask for gigabytes.
constexpr int32_t kTavMaxImageSide = 16384;

class TavRGBAImage {
public:
    TavRGBAImage() = default;
    ~TavRGBAImage() { Reset(); }
    TavRGBAImage(TavRGBAImage&& other) noexcept { *this = static_cast<TavRGBAImage&&>(other); }
    TavRGBAImage& operator=(TavRGBAImage&& other) noexcept;
    TavRGBAImage(const TavRGBAImage&) = delete;
    TavRGBAImage& operator=(const TavRGBAImage&) = delete;

    // Replaces the pixels with width x height new ones (contents undefined).
    // False, and empty, when a side is outside 1 to kTavMaxImageSide or the
    // allocation fails.
    bool Allocate(TavMemoryId* memoryId, int32_t width, int32_t height);
    void Reset();

    uint8_t* Pixels() { return m_pixels; }
    const uint8_t* Pixels() const { return m_pixels; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Pitch() const { return m_width * 4; }
    size_t Bytes() const { return static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4; }
    bool Empty() const { return m_pixels == nullptr; }

private:
    uint8_t* m_pixels = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    TavMemoryId* m_memoryId = nullptr;
};
