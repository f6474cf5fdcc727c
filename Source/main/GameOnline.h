#pragma once

#include "CompositionPart.h"

// Connects the online hub (OnlineServices, GameServices, the profile sync's
// messages) to the game through the program's implementations of their
// interfaces: the content prompts, Game Center, the purchases, social
// sharing, the game manager's pop-ups and Game Center reset, the device's
// push token and store link, the shop catalogue, the profile sync's load,
// release, messages and decisions, the analytics' session and the portal's
// advertising rules.
void InstallOnlineServices(CompositionPartPtr& slot);
