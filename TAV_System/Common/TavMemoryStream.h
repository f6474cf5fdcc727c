#pragma once

// A read cursor over a buffer it does not own.
//
// The position always stays within [begin, end]: Seek refuses a target
// outside the buffer (answers 0, position unchanged), so the bytes left
// (end - position) can never wrap round; Read and Skip never touch memory
// past the end.
//
// Error codes: 0 none, 1 a skip went past the end, 2 a read found nothing
// left, 3 a seek went outside the buffer.

#include <cstddef>
#include <cstdint>

class TavMemoryStream {
public:
    enum Error : int32_t { kErrorNone = 0, kErrorSkipPastEnd = 1, kErrorNothingLeft = 2, kErrorSeekOutside = 3 };
    enum SeekMode : int32_t { kSeekFromBegin = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

    // begin = position = data, end = data + size, error 0.
    void Initialise(const void* data, size_t size);

    // Position minus begin.
    size_t Tell() const;
    // Mode 0: begin + offset; 1: position + offset; 2: end - offset. Any other
    // mode is a programming error (fatal stop). A target outside the buffer is
    // refused: answers 0, sets error 3 and leaves the position; otherwise
    // answers 1.
    int32_t Seek(int64_t offset, int32_t mode);
    // Advances n bytes and answers n; when fewer than n are left, sets error 1,
    // answers 0 and leaves the position.
    size_t Skip(size_t n);
    // Copies min(n, bytes left) bytes and advances; when that is 0 (nothing
    // left, or n is 0) sets error 2 and answers 0.
    size_t Read(void* destination, size_t n);

    // Bytes between the position and the end (0 at the end).
    size_t GetRemaining() const;
    size_t GetSize() const { return m_size; }
    int32_t GetError() const { return m_error; }
    void ClearError() { m_error = kErrorNone; }
    const uint8_t* GetPosition() const { return m_position; }

private:
    const uint8_t* m_begin = nullptr;
    const uint8_t* m_end = nullptr;
    const uint8_t* m_position = nullptr;
    size_t m_size = 0;
    uint32_t m_reserved = 0;
    int32_t m_error = kErrorNone;
};
