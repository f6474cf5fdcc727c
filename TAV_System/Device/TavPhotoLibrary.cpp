/*
 * Hands an image file to the platform's photo album and reduces the outcome to one state value,
 * which the album's completion callback settles.
 */
#include "TavPhotoLibrary.h"

#include "PhotoAlbum.h"
#include "TavFile.h"
#include "TavString.h"

#include <cstdio>

TavPhotoLibrary::TavPhotoLibrary() = default;

TavPhotoLibrary::~TavPhotoLibrary() = default;

bool TavPhotoLibrary::SaveImage(const TavStringT& path)
{
    m_state = kSaving;
    char platformPath[512];
    if (!TavFile::ResolvePath(platformPath, sizeof(platformPath), path.CStr())) {
        // The answer stays true even here, so callers learn of the failure from the state.
        m_state = kFailed;
        return true;
    }
    platform::shell::PhotoAlbum::SaveImageFile(platformPath, [this](const std::string& error) {
        if (!error.empty())
            std::fprintf(stderr, "Photo album: %s\n", error.c_str());
        m_state = error.empty() ? kSaved : kFailed;
    });
    return true;
}

void TavPhotoLibrary::Reset()
{
    m_state = kIdle;
}
