#include "Quests/InvestigatoryAchievement.h"

#include "GameStates.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "Quests/ResourceSources.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include <vector>

namespace {

Progression* Record()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->progression : nullptr;
}

} // namespace

int32_t InvestigatoryAchievement::Award(const float position[3], bool isNew, uint32_t flags)
{
    if (GameStates::GetCurrentState() != GameStates::kMainGame)
        return 0;
    Progression* record = Record();
    if (isNew && record) {
        const std::vector<int32_t>& caps = Progression::FeatCaps();
        const int32_t level = Progression::GetLevel();
        const int32_t cap =
            level >= 0 && static_cast<size_t>(level) < caps.size() ? caps[static_cast<size_t>(level)] : 0;
        const int64_t room = static_cast<int64_t>(cap) - record->investigatoryXp;
        if (room >= 1) {
            const int32_t divider = Progression::GetFeatXpDivider() > 0 ? Progression::GetFeatXpDivider() : 1;
            int32_t step = cap / divider;
            if (step < 2)
                step = 1;
            const int32_t award = room < step ? static_cast<int32_t>(room) : step;
            record->investigatoryXp += award;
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
    const Progression* record = Record();
    return record ? record->investigatoryXp : 0;
}

void InvestigatoryAchievement::SetGrantedXp(int32_t xp)
{
    if (Progression* record = Record())
        record->investigatoryXp = xp;
}

void InvestigatoryAchievement::OnTimerExpired(int64_t)
{
    SetGrantedXp(0);
}
