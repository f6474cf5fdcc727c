#pragma once

// Stand-in for SubScreenXP until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenXP {
void ShowActiveBoosts();
void FlagAnimateNextRefresh();
void HideAllBoosts();
// The training item's progress bar: shown moving from start to end percent.
void ShowDamage(const char* item, float barStart, float barEnd, bool hasClose, bool hasProgressBar);
void DamageFlash();
void DamageHide();
// The tutorial hides and shows the sub-screen.
void HideMe();
void ShowMe();
// The tutorial lets the XP bar's next show or hide through.
void TutorialPass();
} // namespace SubScreenXP
