/*
 * Pays experience for discoveries out of a budget that depends on the player's level. Award loads
 * the caps and divider on first use, pays through ResourceSources and adds to a running total,
 * which the timer's expiry sets back to zero. The functions share this state through file-level
 * variables.
 */
#include "Quests/InvestigatoryAchievement.h"

#include "GameMetadata.h"
#include "GameStates.h"
#include "Progression.h"
#include "Quests/ResourceSources.h"
#include "Timer/GameTime.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

namespace {

constexpr int32_t kLevelSection = 1;

int32_t g_grantedXp = 0;
std::vector<int32_t> g_featCaps;
int32_t g_divider = 0;
bool g_applied = false;

} // namespace

int32_t InvestigatoryAchievement::Award(const float position[3], bool isNew, uint32_t flags)
{
    if (GameStates::GetCurrentState() != GameStates::kMainGame)
        return 0;
    if (!g_applied)
        ApplyLevelSection(GameMetadata::GetSection(kLevelSection, ApplyLevelSection));
    if (isNew) {
        const int32_t level = Progression::GetLevel();
        const int32_t cap = level >= 0 && static_cast<size_t>(level) < g_featCaps.size()
                                ? g_featCaps[static_cast<size_t>(level)]
                                : 0;
        // Computed in 64 bits so that no restored total can overflow it. It may be negative, for
        // instance under a lower cap, and then nothing is granted.
        const int64_t room = static_cast<int64_t>(cap) - g_grantedXp;
        if (room >= 1) {
            const int32_t divider = g_divider > 0 ? g_divider : 1;
            // With cap 100 and divider 8 the step is 12: eight discoveries pay 96 and the ninth
            // the remaining 4. A cap of 5 would give 0, raised to 1.
            int32_t step = cap / divider;
            if (step < 2)
                step = 1;
            const int32_t award = room < step ? static_cast<int32_t>(room) : step;
            g_grantedXp += award;
            // A running timer is left alone, so later awards do not postpone the new period.
            if (GameTime::FindEventTimer(kTimerKind, kTimerName) == -1)
                GameTime::StartEventTimer(kTimerKind, kPeriodSeconds, kTimerName, 0);
            ResourceSources::AwardXp(award, kXpSource, position, flags | ResourceSources::kAwardFlyUp, 0);
            return 1;
        }
    }
    ResourceSources::AwardXp(0, kXpSource, position, flags, 0);
    return 1;
}

int32_t InvestigatoryAchievement::GetGrantedXp()
{
    return g_grantedXp;
}

void InvestigatoryAchievement::SetGrantedXp(int32_t xp)
{
    g_grantedXp = xp;
}

void InvestigatoryAchievement::ApplyLevelSection(const TavDictionaryEntry* root)
{
    // Set even when the section is null or has no levels, so Award does not ask for it again until
    // Reset.
    g_applied = true;
    TavDictionaryUtils::GetInt(root, "FeatXpDivider", &g_divider);
    const TavDictionaryEntry* levels = root ? TavDictionaryEntry::GetEntry(root, "Levels", 1) : nullptr;
    if (!levels || levels->type != kTavDictionaryArray)
        return;
    g_featCaps.clear();
    for (const TavDictionaryEntry* level = TavDictionaryEntry::GetEntryByIndex(levels, 0); level;
         level = TavDictionaryEntry::GetNext(level)) {
        int32_t cap = 0;
        TavDictionaryUtils::GetInt(level, "FeatCap", &cap);
        // Added even when the cap is missing, to keep the index equal to the level.
        g_featCaps.push_back(cap);
    }
}

const std::vector<int32_t>& InvestigatoryAchievement::GetFeatCaps()
{
    return g_featCaps;
}

int32_t InvestigatoryAchievement::GetFeatXpDivider()
{
    return g_divider;
}

void InvestigatoryAchievement::Reset()
{
    g_featCaps.clear();
    g_divider = 0;
    g_applied = false;
    // The total is cleared as well, but a timer already running is not stopped.
    g_grantedXp = 0;
}

void InvestigatoryAchievement::OnTimerExpired(int64_t)
{
    g_grantedXp = 0;
}
