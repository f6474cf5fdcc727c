#pragma once

// The remotely tunable numbers of training: per minigame type the
// consecutive-move interval size, and per training item (keyed by its shop
// name) its group, practice, competency, moves-per-training, mastery and the
// trampoline's lateral-bounce ranges. Fed by the "Training" metadata section;
// every missing section, item or key answers its default. Main thread only.

#include <cstdint>

struct TavDictionaryEntry;
class TavStringT;

namespace TrainingData {

constexpr int32_t kMetadataSection = 15;

// Registers the section listener and loads the section when present.
void Initialise();
void Deinitialise();
// The section listener: replaces everything read before.
void Load(const TavDictionaryEntry* root);

uint32_t GetConsecutiveMoveIntervalSize(int32_t minigameType);
// True and the group copied when the item names one; out untouched otherwise.
bool GetItemGroup(const char* shopName, TavStringT* out);

uint32_t GetNumSessions(const char* shopName);
float GetMinCompetency(const char* shopName);
float GetMaxCompetency(const char* shopName);
uint32_t GetMinNumSuccessfulMoves(const char* shopName);
uint32_t GetMaxNumSuccessfulMoves(const char* shopName);
uint32_t GetItemPlus1NumSuccessfulMoves(const char* shopName);
uint32_t GetItemPlus2NumSuccessfulMoves(const char* shopName);
uint32_t GetNumSessionsStartMastery(const char* shopName);
uint32_t GetNumSessionsFinishMastery(const char* shopName);
float GetMinLateralBounceNoise(const char* shopName);
float GetMaxLateralBounceNoise(const char* shopName);
float GetMinLateralBounceStrength(const char* shopName);
float GetMaxLateralBounceStrength(const char* shopName);

// Completed sessions over NUM_SESSIONS, within 0..1 (a zero NUM_SESSIONS
// gives 1 once practised, 0 before).
float GetSessionFraction(const char* shopName);
// MIN..MAX_COMPETENCY by the session fraction, within 0..1.
float GetItemCompetency(const char* shopName);
// The successful moves of every item whose "GROUP" is exactly group.
uint32_t GetGroupSuccessfulMoves(const char* group);

} // namespace TrainingData
