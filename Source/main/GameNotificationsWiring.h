#pragma once

#include "CompositionPart.h"

class NotificationManager;
class ProfileSource;

// Connects the local notifications and the two prompts (push permission,
// rate the app) to the game: the game clock and its event timers, the sleep
// record, the profile's repairs and statistics, the current quest, the object
// specs, the flow manager's popups, the icon table and the settings menu.
// The notifications are handed the game in the slot, which reads profile's
// profile (it outlives the slot's part).
void InstallNotifications(CompositionPartPtr& slot, NotificationManager& notifications, const ProfileSource& profile);
