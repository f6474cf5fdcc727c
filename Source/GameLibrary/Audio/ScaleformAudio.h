#pragma once

// The UI's own audio component, made by AudioManager::InitialiseScaleformAudio
// and played by movies through "_root.audio"; null before it is made and
// after AudioManager::Deinitialise.

class ObjectAudio;

namespace AudioManager {
ObjectAudio* GetScaleformAudio();
} // namespace AudioManager
