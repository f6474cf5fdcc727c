#pragma once

// Stand-in for the gesture dispatch until it is built: the interaction list
// hands it every decided finger, and it gives each to the camera's rule for
// camera interactions (a hold moved more than the pan threshold becomes a
// camera interaction that takes the finger's record). A tap goes to the
// active camera, which does not react to taps, so taps create nothing. The
// change that builds the gesture dispatch deletes this file.

namespace GestureDispatchStandIn {
// Installs the dispatch in the interaction list.
void Install();
// Back to no dispatch.
void Uninstall();
} // namespace GestureDispatchStandIn
