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

namespace MovieTextureManager {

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
