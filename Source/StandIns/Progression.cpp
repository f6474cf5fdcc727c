/*
 * Keeps the player's level, experience and level table in memory. AddXp raises the experience and
 * then calls the installed check, but the level moves only through SetLevel or Reset; ComputeLevel
 * just works out an answer. Save and Load leave a record and do not touch these values.
 */
#include "Progression.h"

#include "StandInRecord.h"

namespace {
int32_t g_level = 1;
int32_t g_xp = 0;
std::vector<int32_t> g_table;
void (*g_check)(int32_t) = nullptr;
} // namespace

void Progression::Initialise()
{
    standins::Record("Progression::Initialise");
}

void Progression::GrantAllPendingRewards()
{
    standins::Record("Progression::GrantAllPendingRewards");
}

void Progression::UpdatePendingItemRewards([[maybe_unused]] float dt)
{
    standins::RecordF("Progression::UpdatePendingItemRewards", "%g", static_cast<double>(dt));
}

int32_t Progression::GetLevel()
{
    return g_level;
}

int32_t Progression::GetXp()
{
    return g_xp;
}

void Progression::SetLevel(int32_t level)
{
    standins::RecordF("Progression::SetLevel", "%d", level);
    g_level = level;
}

void Progression::SetXp(int32_t xp)
{
    standins::RecordF("Progression::SetXp", "%d", xp);
    g_xp = xp;
}

void Progression::AddXp(int32_t amount, int32_t bonus, int32_t reason)
{
    standins::RecordF("Progression::AddXp", "%d,%d,%d", amount, bonus, reason);
    // The experience is raised before the check runs, so the check sees the new total.
    g_xp += amount;
    if (g_check)
        g_check(reason);
}

int32_t Progression::ComputeLevel()
{
    standins::Record("Progression::ComputeLevel");
    // A negative level starts at 0, as the cast would otherwise wrap to a huge index. With the
    // table 0, 100, 250 and level 1, 120 experience passes over 100 and stops at 250, giving 2;
    // 300 experience runs off the end and gives 3. An empty table gives 0.
    for (size_t i = g_level < 0 ? 0 : static_cast<size_t>(g_level); i < g_table.size(); ++i)
        if (g_table[i] > g_xp)
            return static_cast<int32_t>(i);
    return static_cast<int32_t>(g_table.size());
}

// Hands out the live table, so callers fill it through the reference and ComputeLevel sees their
// changes at once.
std::vector<int32_t>& Progression::LevelTable()
{
    return g_table;
}

void Progression::AddPendingReward([[maybe_unused]] const char* type, [[maybe_unused]] int32_t quantity,
                                   [[maybe_unused]] int32_t unitValue)
{
    standins::RecordF("Progression::AddPendingReward", "%s,%d,%d", type, quantity, unitValue);
}

void Progression::SetLevelUpCheck(void (*check)(int32_t reason))
{
    g_check = check;
}

// Also drops the installed check, which has to be set again before AddXp can report to it.
void Progression::Reset()
{
    g_level = 1;
    g_xp = 0;
    g_table.clear();
    g_check = nullptr;
}

void Progression::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("Progression::Save");
}

void Progression::Load(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    standins::Record("Progression::Load");
}

