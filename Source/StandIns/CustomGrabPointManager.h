#pragma once

// Stand-in for CustomGrabPointManager until the system is built: each call
// records itself (StandInRecord.h) and answers a settable value. The change
// that builds the system deletes this file.

struct CustomGrabPointHit;

namespace CustomGrabPointManager {
// The nearest custom grab point's sphere hit by the ray closer than
// `limit`: fills outHit and returns its object; null here.
void* FindNearest(const float origin[4], const float direction[4], float limit, CustomGrabPointHit* outHit);
} // namespace CustomGrabPointManager
