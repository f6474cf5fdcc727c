#pragma once

// The game's front end to the engine's particle system: the seven effects
// game code fires by number, spawning instances of them or of any other
// definition with a colour, intensity and scale, and the per-frame update
// and drawing of every instance. Main thread only.

#include "TavMatrix.h"

#include <cstdint>

class TavParticleEffect;
class TavParticleEffectInstance;

enum class ParticleEffectId : int32_t {
    CollectablePickup = 0,
    CollectableWaiting = 1,
    DustCloud = 2,
    ObjectDisappear = 3,
    OrbTrail = 4,
    OrbExplode = 5,
    SparklePoint = 6,
};

namespace GameRenderParticle {

constexpr int32_t kEffectCount = 7;

// Loads the seven definitions (SparklePoint from its low-quality file on a
// low-end device); a file that does not load leaves its entry empty.
void Initialise(bool lowEndDevice);
void Deinitialise();
// The definition of a table entry (null: none or out of range).
TavParticleEffect* GetEffect(int32_t id);
// The file of a table entry for the device class.
const char* GetEffectPath(int32_t id, bool lowEndDevice);

// A new instance of the definition at the position, pointing up, with the
// colour's alpha replaced by the intensity clamped to [0, 1] and every
// emitter scaled. With autoRelease the particle system frees it when it has
// finished (do not keep it); otherwise the caller releases it. Null for a
// null definition.
TavParticleEffectInstance* EmitTemplate(TavParticleEffect* effect, const float colour[4], const float position[4],
                                        float intensity, float scale, bool autoRelease);
void Release(TavParticleEffectInstance* instance);
// The same for table entry id (0 to 6); null for another id or an entry
// that did not load.
TavParticleEffectInstance* Emit(int32_t id, const float colour[4], const float position[4], float intensity,
                                float scale, bool autoRelease);
// The table entry an engine instance was made from; -1 for an instance of
// another definition.
int32_t GetEffectId(const TavParticleEffectInstance& instance);
// Advances every particle instance of the engine.
void Update(float dt);
// Draws every instance with the view made from the camera's world matrix.
void Render(const TavMatrix& cameraWorld, const TavMatrix& projection, float fieldOfView);
// The view Render draws with (column-major, GL order): the 3D camera's view
// of the same camera world matrix.
void ViewFromCamera(const TavMatrix& cameraWorld, float outView[16]);

} // namespace GameRenderParticle
