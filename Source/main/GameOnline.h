#pragma once

#include "CompositionPart.h"

class ProfileSource;

// Connects the online hub (OnlineServices, GameServices, the profile sync's
// messages) to the game through the program's implementations of their
// interfaces: the content prompts, Game Center, the purchases, social
// sharing, the game manager's pop-ups and Game Center reset, the device's
// push token and store link, the shop catalogue, the profile sync's load,
// release, messages and decisions, the analytics' session and the portal's
// advertising rules.
// The profile sync loads, and the online hub's messages replace, profile's
// profile (it outlives the slot's parts).
void InstallOnlineServices(CompositionPartPtr& slot, const ProfileSource& profile);
