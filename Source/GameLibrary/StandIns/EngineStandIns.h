#pragma once

// Stand-ins for the engine systems the game's start-up does not drive yet: the
// screen's render (graphics), the sound event system and
// music, the UI kit and flash manager, the animation glue and behaviour pool,
// the store manager. The game's boot and run tests check the
// order of these calls through them.
// Each call records itself (see StandInLog.h) and answers a settable value.

#include <cstdint>
class TavStringT;
struct TavSoundEventInit {
    uint32_t poolSize = 0;
    uint32_t sessionFlags = 0;
    int32_t eventChannels = 0;
    int32_t softwareChannels = 0;
};

namespace TavScreen {
void BeginRender();
void EndRender();
} // namespace TavScreen

namespace TavSoundEvent {
int32_t Initialise(const TavSoundEventInit& init);
void SetMediaPath(const char* path);
void Shutdown();
} // namespace TavSoundEvent

namespace TavSoundMusic {
void SetParameter(const char* name, float value);
} // namespace TavSoundMusic

namespace TavScaleform {
int32_t Initialise(uint32_t flags);
void InitialiseGlyphCache(int32_t maxSlotHeight, float maxRasterScale);
void Shutdown();
} // namespace TavScaleform

namespace TavFlashManager {
int32_t LoadMovie(const char* path);
void UnloadMovie(int32_t movie);
void RegisterCallback(int32_t movie, const char* name, const char* path);
void InvokeMovieMethod(int32_t movie, const char* method, const char* format);
} // namespace TavFlashManager

namespace TavKinetra {
void Initialise(void* debugOutput);
void Shutdown();
void CreatePhysicsScene();
void LoadNetworkDefinitions();
void UnloadNetworkDefinitions();
} // namespace TavKinetra

namespace SomatraPool {
void Initialise(int32_t count);
void Shutdown();
} // namespace SomatraPool

namespace TavIAP {
void InitialiseStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey);
} // namespace TavIAP
