/*
 * Turns each impact request into a record of its position and ring choice, drawing nothing.
 */
#include "RenderStrikeImpact.h"

#include "StandInRecord.h"

void RenderStrikeImpact::Create(const float position[4], bool quality, uint32_t strikeCount)
{
    // The fourth float is not read. Position (1, 0.5, 2) with quality set and 3 strikes gives
    // "1.000,0.500,2.000,1,3".
    standins::RecordF("RenderStrikeImpact::Create", "%.3f,%.3f,%.3f,%d,%u", static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]), quality ? 1 : 0,
                      strikeCount);
}

void RenderStrikeImpact::CreateByName(const float position[4], const char* level)
{
    // A null level is recorded as empty text, since %s needs a valid string.
    standins::RecordF("RenderStrikeImpact::CreateByName", "%.3f,%.3f,%.3f,%s", static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]), level ? level : "");
}
