/*
 * Keeps one texture together with the name it was loaded under. SetFilename compares length and
 * bytes, and frees the old texture through ReleaseTexture before loading another, as the
 * destructor does.
 */
#include "TextureFromFilename.h"

#include "TavMemory.h"
#include "TavTexture.h"

#include <cstring>

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId id("TextureFromFilename");
    return id;
}

// RGBA 8888 kept as it is for single-level images.
constexpr int32_t kLoadOptions = 80;

} // namespace

TextureFromFilename::~TextureFromFilename()
{
    ReleaseTexture();
}

TavTexture* TextureFromFilename::SetFilename(const TavStringT& name)
{
    if (name.GetLength() == 0)
        return nullptr;
    // The name is stored before the load, so a failed load also answers null here on the next
    // request.
    if (name.GetLength() == m_filename.GetLength() &&
        std::memcmp(name.CStr(), m_filename.CStr(), name.GetLength()) == 0)
        return m_texture;
    ReleaseTexture();
    m_filename = name;
    m_texture = TavTexture::CreateFromFile(&MemoryId(), m_filename.CStr(), 0, kLoadOptions, nullptr, 0, 0);
    return m_texture;
}

void TextureFromFilename::ReleaseTexture()
{
    TavTexture::Destroy(m_texture);
    m_texture = nullptr;
}
