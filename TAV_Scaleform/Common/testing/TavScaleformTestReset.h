#pragma once

// Puts the UI globals back as a test found them: the flash manager down with
// its hooks cleared, every movie and every TavScaleform destroyed, no loader
// and no screen size. For the tear-down of tests that load movies.
void TavScaleformTestReset();
