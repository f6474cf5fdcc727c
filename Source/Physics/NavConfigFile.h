#pragma once

// The level's navigation configuration: an XML file whose root <NavConfig>
// holds one element per build parameter (CellSize, CellHeight, TileSize,
// TumboHeight, TumboMaxClimb, TumboRadius, MaxEdgeLength, MaxEdgeError,
// RegionMinSize, RegionMergeSize, DetailSampleDistance, DetailSampleError,
// WalkableSlopeAngle), each a number.

#include "TavString.h"

#include <cstdint>

struct NavBuildSettings;

namespace NavConfigFile {

// Reads the text (parsed in place; the caller keeps it alive while this
// runs). Every element must be present once as a finite number in its range
// (sizes above 0; a tile with its border at most 255 cells wide, as the tile
// cache stores widths in a byte; slope 0 to 90 degrees). 1 with `out`
// filled; 0 with `out` unchanged and the reason in `error` (optional).
int32_t Parse(char* text, NavBuildSettings* out, TavStringT* error);
// The same from a file through the engine's file layer.
int32_t Load(const char* path, NavBuildSettings* out, TavStringT* error);

} // namespace NavConfigFile
