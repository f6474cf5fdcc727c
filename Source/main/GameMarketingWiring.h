#pragma once

#include "CompositionPart.h"

class ProfileSource;

// Connects the marketing manager, the promotions and the analytics
// (Source/Services/Marketing) to the game: the table of what they read of the
// profile, the world, the screens and the services (MarketingGame.h), the
// online settings' marketing members and advertising sandbox, the Flash UI's
// "DoInterstitial", the profile's first-run analytics and repair-video
// question. The table is the part made in the slot.
// The answers read profile's profile (it outlives the part).
void InstallMarketing(CompositionPartPtr& slot, const ProfileSource& profile);
// Reads the marketing members and the advertising sandbox switch of the
// online settings file (refused with the settings: a file others may read
// leaves them empty) into the table in the slot, which answers them to the
// manager and the analytics. Before the providers start.
void LoadMarketingSettings(CompositionPartPtr& slot);
