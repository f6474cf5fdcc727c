/*
 * Stores upgrade levels by generator name, where an unset name reads as level 0 and therefore as
 * not owned.
 */
#include "CartUpgrades.h"

#include "StandInRecord.h"

#include <map>
#include <string>

namespace {
std::map<std::string, int32_t> g_levels;
}

int32_t CartUpgrades::GetLevel(const char* name)
{
    // Null shares the entry of the empty name, here and in SetLevel.
    const auto found = g_levels.find(name ? name : "");
    return found == g_levels.end() ? 0 : found->second;
}

bool CartUpgrades::GetLevelForGenerator(const char* name)
{
    return GetLevel(name) > 0;
}

void CartUpgrades::SetLevel(const char* name, int32_t level)
{
    standins::RecordF("CartUpgrades::SetLevel", "%s,%d", name, level);
    g_levels[name ? name : ""] = level;
}

void CartUpgrades::Clear()
{
    g_levels.clear();
}
