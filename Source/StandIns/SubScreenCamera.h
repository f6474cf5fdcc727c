#pragma once

// Stand-in for SubScreenCamera until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

namespace SubScreenCamera {
// The camera button's highlight (a quest asks for a photo).
void HighlightCamera(bool on);
// The tutorial hides and shows the sub-screen.
void HideMe();
void ShowMe();
} // namespace SubScreenCamera
