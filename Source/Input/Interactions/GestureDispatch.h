#pragma once

// Installs the gesture dispatch (Interaction::CreateInteractionFromTapGesture
// and ...FromHoldGesture) as the interaction list's handlers of decided
// fingers, with the tutorial's tap and hold permissions (InteractionGame) as
// the list's questions. `beforeTap` (may be null) runs before each permitted
// tap is dispatched.

namespace GestureDispatch {
void Install(void (*beforeTap)());
// Back to no dispatch.
void Uninstall();
} // namespace GestureDispatch
