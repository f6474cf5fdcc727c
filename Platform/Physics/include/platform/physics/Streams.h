#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace platform::physics {

// Byte sinks and sources for cooked meshes.
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    // Returns the number of bytes written.
    virtual uint32_t write(const void* source, uint32_t byteCount) = 0;
};

class InputStream
{
public:
    virtual ~InputStream() = default;
    // Returns the number of bytes read; fewer than asked at the end.
    virtual uint32_t read(void* destination, uint32_t byteCount) = 0;
};

class MemoryOutputStream final : public OutputStream
{
public:
    uint32_t write(const void* source, uint32_t byteCount) override
    {
        const auto* bytes = static_cast<const uint8_t*>(source);
        m_data.insert(m_data.end(), bytes, bytes + byteCount);
        return byteCount;
    }
    const std::vector<uint8_t>& data() const { return m_data; }
    std::vector<uint8_t>& data() { return m_data; }

private:
    std::vector<uint8_t> m_data;
};

// Reads a borrowed byte span.
class MemoryInputStream final : public InputStream
{
public:
    explicit MemoryInputStream(std::span<const uint8_t> data) : m_data(data) {}
    uint32_t read(void* destination, uint32_t byteCount) override
    {
        const size_t n = std::min<size_t>(byteCount, m_data.size() - m_position);
        if (n > 0)
            std::memcpy(destination, m_data.data() + m_position, n);
        m_position += n;
        return static_cast<uint32_t>(n);
    }

private:
    std::span<const uint8_t> m_data;
    size_t m_position = 0;
};

} // namespace platform::physics
