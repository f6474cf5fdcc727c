#pragma once

// A little experience for discovering things (new interactions, routines,
// Kumbara feats), capped per level and period: the Level section's "FeatCap"
// of the current level bounds the experience granted this period, and a
// step of cap / "FeatXpDivider" is paid per discovery. The first award of a
// period starts a 24-hour event timer (kind 5, "InvestigatoryAchievement")
// whose expiry starts a new period.
//
// Main thread only.

#include <cstdint>

#include <vector>

struct TavDictionaryEntry;

namespace InvestigatoryAchievement {

inline constexpr int32_t kTimerKind = 5;
inline constexpr const char* kTimerName = "InvestigatoryAchievement";
inline constexpr int64_t kPeriodSeconds = 86400;
inline constexpr int32_t kXpSource = 10;

// In the main game: a new discovery pays min(cap - granted, step) when room
// is left, with the fly-up added to flags; otherwise 0 experience with the
// caller's flags. Returns 1 in the main game, 0 elsewhere (nothing paid).
// A level past the end of "FeatCap" has no room.
int32_t Award(const float position[3], bool isNew, uint32_t flags);

// The experience granted this period (the profile progression's
// "investigatory_xp").
int32_t GetGrantedXp();
void SetGrantedXp(int32_t xp);

// The feat caps ("FeatCap" of each "Levels" element, level n using element
// n; 0 when missing) and "FeatXpDivider" (kept when missing) from the Level
// section; read from the section on the first Award when not applied before.
void ApplyLevelSection(const TavDictionaryEntry* root);
const std::vector<int32_t>& GetFeatCaps();
int32_t GetFeatXpDivider();
// Caps and divider forgotten (the next Award reads the section again).
void Reset();

// The period's timer ran out: a new period starts.
void OnTimerExpired(int64_t remaining);

} // namespace InvestigatoryAchievement
