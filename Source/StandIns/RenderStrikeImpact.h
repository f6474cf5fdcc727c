#pragma once

// Stand-in for RenderStrikeImpact until the system is built: each call records itself
// (StandInRecord.h). The change that builds the system deletes this file.

#include <cstdint>

namespace RenderStrikeImpact {
// An impact ring at the position; the quality flag picks the ring.
void Create(const float position[4], bool quality, uint32_t strikeCount);
// An impact ring of a named level ("LEVEL_3", "LEVEL_4") at a position.
void CreateByName(const float position[4], const char* level);
} // namespace RenderStrikeImpact
