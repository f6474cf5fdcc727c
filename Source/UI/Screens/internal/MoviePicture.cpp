/*
 * Copies an image over a texture that belongs to a movie: FindTarget looks that texture up, Draw
 * renders a source texture into it, and DrawFile wraps Draw between loading a temporary texture
 * and destroying it.
 */
#include "internal/MoviePicture.h"

#include "MovieTextureManager.h"
#include "ScreenInterface.h"

#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavPostProcess.h"
#include "TavTexture.h"

namespace moviepicture {

TavTexture* FindTarget(const char* movieFile, const char* groupName)
{
    MovieTextureSet* set = MovieTextureManager::FindMovie(TavStringT(movieFile));
    MovieTextureGroup* group = set ? MovieTextureManager::FindTextureGroup(set, groupName) : nullptr;
    return group && !group->textures.empty() ? group->textures.front() : nullptr;
}

void Draw(TavTexture* target, TavTexture* texture)
{
    if (!target || !texture)
        return;
    // Remembers who opened the block, so a caller already inside one still has it open afterwards.
    const bool opened = !TavGraphicsDevice::IsInRenderBlock();
    if (opened)
        TavGraphicsDevice::BeginRenderBlock();
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    TavPostProcess::RenderToTarget(target, texture, kWhite, 1, nullptr, nullptr);
    if (opened)
        TavGraphicsDevice::EndRenderBlock();
}

bool DrawFile(TavTexture* target, const char* path)
{
    // Exists has to answer exactly 1; any other result counts as a missing file and nothing is
    // loaded.
    if (!target || !path || TavFile::Exists(path) != 1)
        return false;
    // 80: keep the image's RGBA 8888 as it is.
    constexpr int32_t kKeepRgba = 80;
    TavTexture* texture =
        TavTexture::CreateFromFile(ScreenInterface::GetMemoryId(), path, 0, kKeepRgba, nullptr, 0, 0);
    if (!texture)
        return false;
    Draw(target, texture);
    TavTexture::Destroy(texture);
    return true;
}

} // namespace moviepicture
