#pragma once

// The game's web pages (the settings' suggestion, bug-report and legal links,
// the legal screen's privacy policy and terms): the in-app web view over the
// whole screen, with its close and back bar, pages scaled to fit, on a grey
// background. Main thread only.

namespace GameWebPages {
// Opens the address; nothing happens while a page is already open.
void Open(const char* address);
} // namespace GameWebPages
