#pragma once

// The advertising clients' sandbox switch from the online settings: a
// member "adsSandbox": true in the settings file (TavSvcsSettings.h) makes
// advertisement loads succeed and showing open the shell's sandbox box;
// without it (no file, no member, any other value) the clients stay
// offline, every load failing. The game's marketing front end applies it
// before it starts the adapters.

#include <cstddef>

namespace TavMarketingAdsSettings {

// Reads the file at a platform path; answers the switch as applied.
bool ApplyFromSettingsFile(const char* path);
// The same over the file's text.
bool ApplyFromSettingsText(const char* text, size_t length);

} // namespace TavMarketingAdsSettings
