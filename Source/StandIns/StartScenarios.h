#pragma once

// Stand-in for StartScenarios until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace StartScenarios {
void Load();
void Clear();
void OnEnterMainGame();
void OnLeaveMainGame();
int32_t PlayStartScenario(int32_t kind);
void ChooseEnvironmentSwitchScenario();
} // namespace StartScenarios
