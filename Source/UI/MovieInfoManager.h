#pragma once

// Per-movie info objects read from a JSON file beside the movie: the key of
// "Media/UI/Canvas/common/popup_photo.swf" is the name up to its first "."
// and its info file is the key followed by ".json". A movie's file is read at
// most once per dictionary. Created and destroyed by the canvas with the
// screens (worker threads, no movie loaded); read on the main thread.

#include <string>

struct TavDictionaryEntry;
class TavStringT;

namespace MovieInfoManager {

void Create();
// Accepts none.
void Destroy();
bool Exists();
// The movie's info object (never null while the dictionary exists): the
// root's child named by the key (found without regard to case), else a new
// empty object filled from the key's JSON file when it exists.
TavDictionaryEntry* GetMovieInfo(const TavStringT& movieName);
// The key: the name up to its first "." (the whole name without one).
std::string GetMovieKey(const char* movieName);

} // namespace MovieInfoManager
