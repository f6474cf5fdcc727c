#pragma once

// Stand-in for the UI kit's flash manager (TavFlashManager) until the engine builds it: the program's calls do
// nothing and succeed. Its names are the game's own (no engine symbol): the
// game's boot reaches it through GameEngine.h, and the change that builds the
// engine system points that table at it and deletes this file.

#include <cstdint>

namespace TavFlashManagerStandIn {
// Movie 1 for any path.
int32_t LoadMovie(const char* path);
void UnloadMovie(int32_t movie);
void RegisterCallback(int32_t movie, const char* name, const char* path);
void InvokeMovieMethod(int32_t movie, const char* method, const char* format);
} // namespace TavFlashManagerStandIn
