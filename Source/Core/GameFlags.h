#pragma once

// The flags the whole game consults once per frame: the world paused (the
// scenes and pop-ups stop it) and touches blocked. Atomics: the state workers
// read them too.

namespace GameFlags {

bool IsWorldPaused();
void SetWorldPaused(bool on);
bool IsTouchBlocked();
void SetTouchBlocked(bool on);

// Back to the start values (tests).
void Reset();

} // namespace GameFlags
