#pragma once

// Placeholders for the screen classes of the canvas's table that are not
// built yet: each is a ScreenInterface (bound to its screen id) or a
// SubScreen (bound to its movie file) under its class's name, created and
// destroyed by the canvas through the class's Create and Destroy, and a
// flash-manager listener while it lives. A sub-screen placeholder keeps its
// movie's object from its load to its deactivation. The change that builds a
// class removes its row here and registers the real class instead.

namespace ScreenStandIns {

// Registers every placeholder with UICanvas::RegisterScreenClass.
void RegisterAll();

} // namespace ScreenStandIns
