/*
 * Counts balloons from a map keyed by holder and balloon id, which only SetStandInAttachedBalloons
 * fills. SpawnForCharacter just records itself, so spawning does not change a count. ResetStandIn
 * empties the map.
 */
#include "Balloon.h"

#include "StandInRecord.h"

#include <map>
#include <string>
#include <utility>

namespace {
std::map<std::pair<const void*, std::string>, int32_t> g_attached;
} // namespace

void Balloon::SetCurrentType(int32_t type)
{
    standins::RecordF("Balloon::SetCurrentType", "%d", type);
}

void Balloon::SpawnForCharacter(int32_t attachmentPoint, float countdown)
{
    standins::RecordF("Balloon::SpawnForCharacter", "%d,%g", attachmentPoint, static_cast<double>(countdown));
}

int32_t Balloon::CountAttachedBalloons(const void* holder, const char* balloonId)
{
    const std::string wanted = balloonId ? balloonId : "";
    int32_t count = 0;
    for (const auto& [key, n] : g_attached)
        if (key.first == holder && (wanted.empty() || key.second == wanted))
            count += n;
    return count;
}

void Balloon::SetStandInAttachedBalloons(const void* holder, const char* balloonId, int32_t count)
{
    // Setting the same holder and id again replaces the count.
    g_attached[{holder, balloonId ? balloonId : ""}] = count;
}

const char* Balloon::GetColourName(const DynamicObject*)
{
    return "";
}

void Balloon::ResetStandIn()
{
    g_attached.clear();
}
