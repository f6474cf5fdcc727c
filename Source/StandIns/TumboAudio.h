#pragma once

// Stand-in for TumboAudio until the system is built: each call records itself
// (StandInRecord.h). The change that builds the system deletes this file.

namespace TumboAudio {
// The Tumbo's impact sound; forced plays it even while another one sounds.
void PlayImpactEvent(bool forced);
} // namespace TumboAudio
