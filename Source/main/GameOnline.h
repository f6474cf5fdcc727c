#pragma once

// Connects the online hub (OnlineServices, GameServices) to the game: the
// game manager's pop-ups and Game Center reset, the device's push token and
// store link, the profile sync's load, release and messages, the analytics' session and
// the portal's advertising rules. Game Center and purchases get no hooks here
// (each is told nothing).
void InstallOnlineServices();
