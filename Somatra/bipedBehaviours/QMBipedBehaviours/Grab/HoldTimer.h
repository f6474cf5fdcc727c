#pragma once

// How long a hand keeps hold of what it grabbed: the grab modules send it
// with every grab and the arms' hold modules time their holds by it.

namespace QMBipedBehaviours {

struct HoldTimer
{
    // An arm's own timing: a tenth of its time scale at least, no limit, no
    // pause after letting go.
    static HoldTimer forTimeScale(float timeScale) { return {0.1f * timeScale, 3.4028235e38f, 0.0f}; }

    float minHoldTime = 0.0f;  // seconds; a hold lasts at least this long once made
    float maxHoldTime = 0.0f;  // seconds; a hold is let go after this long
    float releasePause = 0.0f; // seconds; after letting go, the same object is not taken again for this long
};

} // namespace QMBipedBehaviours
