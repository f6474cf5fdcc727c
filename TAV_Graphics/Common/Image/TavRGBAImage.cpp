/*
 * Holds one heap block of pixels at a time: Allocate and move assignment both release the current
 * block first, and the memory id given to Allocate is kept because Reset passes it back to Free.
 */
#include "TavRGBAImage.h"

#include "TavMemory.h"

TavRGBAImage& TavRGBAImage::operator=(TavRGBAImage&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_pixels = other.m_pixels;
        m_width = other.m_width;
        m_height = other.m_height;
        m_memoryId = other.m_memoryId;
        // The source must forget the block, or its destructor would free it a second time.
        other.m_pixels = nullptr;
        other.m_width = other.m_height = 0;
    }
    return *this;
}

bool TavRGBAImage::Allocate(TavMemoryId* memoryId, int32_t width, int32_t height)
{
    Reset();
    if (width < 1 || height < 1 || width > kTavMaxImageSide || height > kTavMaxImageSide)
        return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_pixels = static_cast<uint8_t*>(TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), memoryId, bytes, 16, 0));
    if (!m_pixels)
        return false;
    m_width = width;
    m_height = height;
    m_memoryId = memoryId;
    return true;
}

void TavRGBAImage::Reset()
{
    if (m_pixels)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), m_memoryId, m_pixels);
    m_pixels = nullptr;
    m_width = m_height = 0;
}
