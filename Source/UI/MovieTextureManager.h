#pragma once

// Render-target textures put in the place of a movie's exported placeholder
// images as soon as the movie's definition is loaded, from the "Textures"
// list of the movie's info (MovieInfoManager), and taken back when the movie
// is unloaded. A flash-manager listener, registered before the screens.
// Initialise and Deinitialise run with the screens (no movie loaded); the
// rest on the main thread inside the flash manager's notifications.

#include "TavString.h"

#include <cstdint>
#include <string>
#include <vector>

class TavTexture;

struct MovieTextureGroup {
    TavStringT name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<TavTexture*> textures;  // "Count" long; owned by the set
};

struct MovieTextureSet {
    TavStringT movieFileName;
    std::vector<MovieTextureGroup> groups;  // one per "Textures" element, in file order
};

struct TavDictionaryEntry;

// One element of a movie info's "Textures", as read.
struct MovieTextureSpec {
    std::string name;
    int32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;
};

namespace MovieTextureManager {

// Largest side and count of textures a group gets; beyond them (or at 0 or
// below) a group gets none.
inline constexpr int32_t kMaxTextureSide = 4096;
inline constexpr int32_t kMaxTexturesPerGroup = 64;

// The "Textures" array of a movie's info (null: none), one spec per element
// in file order: "Name" a string, "Count", "Width" and "Height" integers or
// truncated numbers; a key an element lacks (or holds as another kind) keeps
// the previous element's value. Empty without a non-empty array.
std::vector<MovieTextureSpec> ReadTextureSpecs(const TavDictionaryEntry* info);

// Creates the manager and adds it as a flash-manager listener.
void Initialise();
// Removes the listener and deletes the manager and any remaining sets.
void Deinitialise();
bool IsInitialised();
// The set made for the movie (names matched as the flash manager does), or null.
MovieTextureSet* FindMovie(const TavStringT& movieFileName);
// The first group of that name, ignoring case, or null.
MovieTextureGroup* FindTextureGroup(MovieTextureSet* set, const char* name);
// The export name of texture j of a group: name + j, except the plain name
// when the group has one texture and the movie exports no "<name>0".
std::string ExportName(const char* name, int32_t count, int32_t index, bool movieExportsIndexedName);

} // namespace MovieTextureManager
