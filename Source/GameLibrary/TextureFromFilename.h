#pragma once

// One texture and the file it came from: a new texture is loaded only when
// the object is given a different file name. The UI's backdrops and screens
// hold their pictures in it. Main thread only.

#include "TavString.h"

class TavTexture;

class TextureFromFilename {
public:
    TextureFromFilename() = default;
    ~TextureFromFilename();
    TextureFromFilename(const TextureFromFilename&) = delete;
    TextureFromFilename& operator=(const TextureFromFilename&) = delete;

    // The texture of the file. An empty name answers null and changes
    // nothing; the held name answers the held texture without loading (null
    // once released); another name frees the held texture and loads the file
    // (null when it cannot be read).
    TavTexture* SetFilename(const TavStringT& name);
    // Frees the texture and keeps the name.
    void ReleaseTexture();

    TavTexture* GetTexture() const { return m_texture; }
    const TavStringT& GetFilename() const { return m_filename; }

private:
    TavTexture* m_texture = nullptr;
    TavStringT m_filename;
};
