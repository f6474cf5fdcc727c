/*
 * Walks a borrowed byte range with a single cursor. Initialise sets the range, Skip and Read take
 * their limit from GetRemaining, and Seek checks its target against the stored size. A failed call
 * leaves the cursor where it was and records a code that later successes do not erase, so GetError
 * can be tested once after a run of calls.
 */
#include "TavMemoryStream.h"

#include "TavAssert.h"

#include <cstring>

void TavMemoryStream::Initialise(const void* data, size_t size)
{
    m_begin = static_cast<const uint8_t*>(data);
    m_position = m_begin;
    // Null data gives an empty stream whatever size says, so no later call reads through a null
    // pointer.
    m_end = m_begin ? m_begin + size : m_begin;
    m_size = m_begin ? size : 0;
    m_reserved = 0;
    m_error = kErrorNone;
}

size_t TavMemoryStream::Tell() const
{
    return static_cast<size_t>(m_position - m_begin);
}

int32_t TavMemoryStream::Seek(int64_t offset, int32_t mode)
{
    // Work in offsets from begin so that no out-of-range pointer is formed.
    const int64_t current = static_cast<int64_t>(Tell());
    const int64_t size = static_cast<int64_t>(m_size);
    // The offset is checked against the room on each side before it is
    // added, so that no extreme offset can overflow the sum.
    int64_t target = 0;
    bool inside = false;
    switch (mode) {
    case kSeekFromBegin:
        inside = offset >= 0 && offset <= size;
        target = offset;
        break;
    case kSeekFromCurrent:
        // With 10 bytes and the position at 4, offsets from -4 to 6 pass.
        inside = offset >= -current && offset <= size - current;
        target = inside ? current + offset : 0;
        break;
    case kSeekFromEnd:
        inside = offset >= 0 && offset <= size;
        target = inside ? size - offset : 0;
        break;
    default:
        TAV_FATAL("memory stream seek mode %d is not 0, 1 or 2", mode);
    }
    if (!inside) {
        m_error = kErrorSeekOutside;
        return 0;
    }
    m_position = m_begin + target;
    return 1;
}

size_t TavMemoryStream::GetRemaining() const
{
    return m_position < m_end ? static_cast<size_t>(m_end - m_position) : 0;
}

size_t TavMemoryStream::Skip(size_t n)
{
    if (n > GetRemaining()) {
        m_error = kErrorSkipPastEnd;
        return 0;
    }
    m_position += n;
    return n;
}

size_t TavMemoryStream::Read(void* destination, size_t n)
{
    const size_t remaining = GetRemaining();
    // With 3 bytes left, a request for 5 copies 3 and records no error; the next request records
    // one.
    const size_t count = n < remaining ? n : remaining;
    if (count == 0) {
        m_error = kErrorNothingLeft;
        return 0;
    }
    std::memcpy(destination, m_position, count);
    m_position += count;
    return count;
}
