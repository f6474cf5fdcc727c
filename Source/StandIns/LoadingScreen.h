#pragma once

// Stand-in for LoadingScreen until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace LoadingScreen {
void Begin(int32_t style, int32_t mode, bool flag);
void SetProgress(int32_t percent);
void Draw();
bool IsFinished();
void End();
int32_t OnTap(int32_t state, void* data, void* userData);
} // namespace LoadingScreen
