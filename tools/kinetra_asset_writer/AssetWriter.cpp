#include "AssetWriter.h"

#include <cstring>

namespace KinetraTools {

uint32_t ByteImage::u32(uint32_t value)
{
    const uint32_t at = size();
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return at;
}

uint32_t ByteImage::u16(uint16_t value)
{
    const uint32_t at = size();
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
    return at;
}

uint32_t ByteImage::u8(uint8_t value)
{
    const uint32_t at = size();
    m_bytes.push_back(value);
    return at;
}

uint32_t ByteImage::f32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return u32(bits);
}

uint32_t ByteImage::raw(const void* data, size_t count)
{
    const uint32_t at = size();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
    return at;
}

uint32_t ByteImage::zeros(size_t count)
{
    const uint32_t at = size();
    m_bytes.resize(m_bytes.size() + count, 0);
    return at;
}

uint32_t ByteImage::align(uint32_t alignment)
{
    while (m_bytes.size() % alignment != 0)
        m_bytes.push_back(0);
    return size();
}

void ByteImage::patchU32(uint32_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes writeIDMappedStringTable(const std::vector<StringEntry>& entries)
{
    ByteImage image;
    const uint32_t count = static_cast<uint32_t>(entries.size());
    image.u32(count);
    image.u32(0);
    const uint32_t idsField = image.u32(0);
    const uint32_t offsetsField = image.u32(0);
    const uint32_t dataField = image.u32(0);
    image.patchU32(idsField, image.size());
    for (const StringEntry& entry : entries)
        image.u32(entry.id);
    image.patchU32(offsetsField, image.size());
    uint32_t stringOffset = 0;
    for (const StringEntry& entry : entries)
    {
        image.u32(stringOffset);
        stringOffset += static_cast<uint32_t>(entry.name.size()) + 1;
    }
    image.patchU32(dataField, image.size());
    for (const StringEntry& entry : entries)
        image.raw(entry.name.c_str(), entry.name.size() + 1);
    image.align(4);
    return image.take();
}

Bytes writeStringTableSet(const std::array<std::vector<StringEntry>, 4>& tables)
{
    ByteImage image;
    image.zeros(20);
    for (uint32_t i = 0; i < 5; ++i)
    {
        image.align(4);
        image.patchU32(4 * i, image.size());
        const Bytes table = writeIDMappedStringTable(i < 4 ? tables[i] : std::vector<StringEntry>{});
        image.raw(table.data(), table.size());
    }
    return image.take();
}

Bytes writeAttribHeader(uint16_t typeID, uint16_t refCount)
{
    ByteImage image;
    image.u16(typeID);
    image.u16(refCount);
    image.zeros(12);
    return image.take();
}

Bytes writeArrayAttrib(uint16_t typeID, const std::vector<uint32_t>& values)
{
    const uint32_t elementBytes = typeID == 6 ? 1 : 4;
    const uint32_t count = static_cast<uint32_t>(values.size());
    const uint32_t size = (elementBytes * count + 47) & ~15u;
    ByteImage image;
    const Bytes header = writeAttribHeader(typeID);
    image.raw(header.data(), header.size());
    image.u32(count);
    image.u32(count == 0 ? 0 : 32);
    image.zeros(8);
    for (uint32_t value : values)
    {
        if (elementBytes == 1)
            image.u8(static_cast<uint8_t>(value));
        else
            image.u32(value);
    }
    image.zeros(size - image.size());
    return image.take();
}

Bytes writeFloatArrayAttrib(const std::vector<float>& values)
{
    std::vector<uint32_t> bits(values.size());
    if (!values.empty())
        std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
    return writeArrayAttrib(9, bits);
}

Bytes writeBlendNxMDefAttrib(uint16_t a, uint16_t b, const std::vector<float>& x, const std::vector<float>& y)
{
    const uint32_t cells = uint32_t(a) * b;
    ByteImage image;
    const Bytes header = writeAttribHeader(69);
    image.raw(header.data(), header.size());
    image.u32(32);
    image.u32(32 + 4 * cells);
    image.u16(a);
    image.u16(b);
    image.zeros(4);
    for (const std::vector<float>* values : {&x, &y})
        for (uint32_t k = 0; k < cells; ++k)
        {
            uint32_t bits = 0;
            if (k < values->size())
                std::memcpy(&bits, &(*values)[k], sizeof(bits));
            image.u32(bits);
        }
    image.zeros(((image.size() + 15) & ~size_t(15)) - image.size());
    return image.take();
}

Bytes writeTransformBufferAttrib(const std::vector<Transform>& channels)
{
    const uint32_t length = static_cast<uint32_t>(channels.size());
    const uint32_t words = (length + 31) / 32;
    const uint32_t padded = (length + 3) & ~3u;
    const uint32_t usedOffset = 32;
    const uint32_t descriptorsOffset = usedOffset + 8 + 4 * words;
    const uint32_t pointersOffset = descriptorsOffset + 24;
    const uint32_t positionsOffset = (pointersOffset + 8 + 15) & ~15u;
    const uint32_t attitudesOffset = positionsOffset + 16 * padded;
    const uint32_t bufferSize = (attitudesOffset + 16 * padded + 15) & ~15u;

    ByteImage image;
    const Bytes header = writeAttribHeader(13);
    image.raw(header.data(), header.size());
    image.u32(32);
    image.zeros(12);
    // The data buffer; its offsets count from its own start (32).
    image.u32(bufferSize);
    image.u32(16);
    image.u32(length);
    std::vector<uint32_t> usedWords(words, 0);
    bool full = true;
    for (uint32_t c = 0; c < length; ++c)
    {
        if (channels[c].used)
            usedWords[c / 32] |= 1u << (31 - c % 32);
        else
            full = false;
    }
    image.u8(full ? 1 : 0);
    image.zeros(3);
    image.u32(2);
    image.u32(descriptorsOffset);
    image.u32(pointersOffset);
    image.u32(usedOffset);
    image.u32(length);
    image.u32(words);
    for (uint32_t w = 0; w < words; ++w)
        image.u32(usedWords[w]);
    for (uint32_t type : {2u, 6u})
    {
        image.u32(type);
        image.u32(16);
        image.u32(16);
    }
    image.u32(positionsOffset);
    image.u32(attitudesOffset);
    image.zeros(32 + positionsOffset - image.size());
    for (uint32_t c = 0; c < padded; ++c)
    {
        const Transform t = c < length ? channels[c] : Transform{};
        for (float v : t.position)
            image.f32(v);
    }
    for (uint32_t c = 0; c < padded; ++c)
    {
        const Transform t = c < length ? channels[c] : Transform{};
        for (float v : t.attitude)
            image.f32(v);
    }
    image.zeros(32 + bufferSize - image.size());
    image.align(16);
    return image.take();
}

Bytes writeFixedAttrib(uint16_t typeID, uint32_t size, const Bytes& payload)
{
    ByteImage image;
    const Bytes header = writeAttribHeader(typeID);
    image.raw(header.data(), header.size());
    image.raw(payload.data(), payload.size());
    if (image.size() < size)
        image.zeros(size - image.size());
    return image.take();
}

Bytes writeBundle(const std::vector<BundleAsset>& assets)
{
    ByteImage image;
    for (const BundleAsset& asset : assets)
    {
        image.u32(kBundleVersion);
        image.u32(0);
        image.u32(asset.type);
        image.u32(asset.id);
        image.raw(asset.guid.data(), asset.guid.size());
        image.u32(static_cast<uint32_t>(asset.data.size()));
        image.u32(asset.alignment);
        image.align(asset.alignment);
        image.raw(asset.data.data(), asset.data.size());
        image.align(4);
    }
    return image.take();
}

Bytes writeCharacterControllerDef(const CharacterControllerDefDesc& def)
{
    ByteImage image;
    image.u32(0);
    image.f32(def.height);
    image.zeros(8);
    image.f32(def.radius);
    image.f32(def.skinWidth);
    image.f32(def.stepHeight);
    image.f32(def.maxPushForce);
    image.f32(def.maxSlopeAngle);
    image.align(16);
    return image.take();
}

} // namespace KinetraTools
