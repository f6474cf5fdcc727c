#pragma once

// Stand-in for SubScreenQuests until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SubScreenQuests {
void ShowNotification();
// Refreshes the task list (forced: after a skip).
void UpdateTasks(bool forced);
void ShowPauseNotification(bool show);
void ShowTaskNotification(const char* questId, bool reminder, bool fromTerm);
// The per-frame notification handling: the frame time, the first active
// quest's id (null: none), whether anything or a completion changed.
void UpdateNotifications(float dt, const char* firstActiveQuest, bool changed, bool completionChanged);
void ShowQuests();
// Offers the player a social post of a finished term; nothing is posted
// unless the player confirms.
void OfferSocialPost(const char* postTypeId, const char* termTitle);
using IntroClosed = void (*)();
void ShowIntro(const char* title, const char* text, const char* head, IntroClosed onClosed);
void HideIntro();
void ShowMe();
void HideMe();
} // namespace SubScreenQuests
