#pragma once

#include <string>

namespace platform::flashui {
class Loader;
}

// The UI globals as a movie test starts them: the resource, cache and
// documents folders all `folder`, the file system and translator running,
// the loader installed and the 1024 x 768 screen. False when the file system
// did not start.
bool TavScaleformTestStart(const std::string& folder, platform::flashui::Loader* loader);

// Puts the UI globals back as a test found them: the flash manager down with
// its hooks cleared, every movie and every TavScaleform destroyed, no loader
// and no screen size. For the tear-down of tests that load movies.
void TavScaleformTestReset();
