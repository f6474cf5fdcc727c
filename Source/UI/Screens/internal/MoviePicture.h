#pragma once

// Draws an image into a movie's picture placeholder: the first texture of
// one of the movie's texture groups (MovieTextureManager). Used by the
// screens that show photos and profile pictures.

class TavTexture;

namespace moviepicture {

// The group's first texture, or null when the movie (by file name) or the
// group is not there.
TavTexture* FindTarget(const char* movieFile, const char* groupName);
// Copies the texture into the target inside the graphics device's render
// block (opening one when the caller is not inside one). Nothing when either
// is null.
void Draw(TavTexture* target, TavTexture* texture);
// Loads the image file and draws it; false (nothing drawn) when the file is
// missing or cannot be decoded.
bool DrawFile(TavTexture* target, const char* path);

} // namespace moviepicture
