#pragma once

// A short synthesised sound on each tap. Desktop only: without a window
// (headless) nothing is started and PlayTapSound does nothing.

namespace standin {

// Starts the audio kit on the SDL output with the tap sound; safe to call
// again. Without an audio device the kit runs on its null output.
void StartTapSound();
void PlayTapSound();
void StopTapSound();

} // namespace standin
