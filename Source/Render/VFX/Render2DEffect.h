#pragma once

// Camera-facing quads: one instance of a small effect model whose
// "D_NORECSHAD_CAMFACING*" material turns it to the camera, placed, spun
// about its facing axis, grown or shrunk over its life and brightened
// through "BASE_COLOUR". Every effect lives in one global list, updated by
// the special effects each frame and drawn additively after the trails.
// Glows are held by their creator (which destroys them); pulses, sparkles
// and impact rings are fire-and-forget. Main thread only.

#include "TavMatrix.h"

#include <cstdint>

class Tav3dDatabase;
class Tav3dInstance;
struct GameRenderBounds;

class Render2DEffect {
public:
    // Loads the four models (impact ring, sparkle, pulse, glow); a model
    // that does not load leaves its effects off.
    static void InitialiseAll();
    // Destroys every effect, then frees the models.
    static void DeinitialiseAll();
    // Updates every effect, then destroys the finished ones.
    static void UpdateAll(float dt);
    // Additive blending, depth test (less or equal) without depth write, no
    // culling; effects not shown in photos are skipped while capturing.
    static void RenderAll(bool capturingPhoto);
    // Unlinks and frees the effect with its instance (null is fine).
    static void Destroy(Render2DEffect* effect);
    static int32_t GetCount();
    static Render2DEffect* GetFirst();
    Render2DEffect* GetNext() const { return m_next; }
    // The one effect update (also run by UpdateAll).
    static void Update(Render2DEffect& effect, float dt);
    // Installs a model for a unit (tests), owned from then on: freed by
    // DeinitialiseAll or the next install. Unit 0 impact ring, 1 sparkle,
    // 2 pulse, 3 glow.
    static void SetModel(int32_t unit, Tav3dDatabase* model);

    // Made by the units below; `instance` is owned.
    Render2DEffect(Tav3dInstance* instance, const float position[4]);
    ~Render2DEffect();
    Render2DEffect(const Render2DEffect&) = delete;
    Render2DEffect& operator=(const Render2DEffect&) = delete;

    Tav3dInstance* instance = nullptr;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float time = 0.0f;
    float angle = 0.0f;
    float duration = 1.0f;
    float startScale = 1.0f;
    float endScale = 1.0f;
    bool pingPong = false;
    // Radians added per update, whatever the frame time.
    float angularSpeed = 0.0f;
    bool fade = false;
    bool shownInPhotos = true;
    float colourValue = 1.0f;
    bool looping = false;
    // Written by Update: the scale and brightness drawn.
    float scale = 1.0f;
    float brightness = 1.0f;

private:
    Render2DEffect* m_previous = nullptr;
    Render2DEffect* m_next = nullptr;
};

namespace RenderGlow {
// A looping glow (null when the glow model lacks the root scene).
Render2DEffect* Create(const float position[4], float scale, const char* rootScene);
} // namespace RenderGlow

namespace RenderPulse {
// A pulse at the middle of the bounds' +z face, sized by the half height.
Render2DEffect* Create(const GameRenderBounds& bounds, const char* rootScene, bool shownInPhotos);
} // namespace RenderPulse

namespace RenderSparkle {
Render2DEffect* Create(const float position[4], const char* rootScene);
} // namespace RenderSparkle

namespace RenderStrikeImpact {
// An impact ring from root scene "LEVEL_4" when strong, else "LEVEL_3".
Render2DEffect* Create(const float position[4], bool strong);
Render2DEffect* CreateByName(const float position[4], const char* rootScene);
} // namespace RenderStrikeImpact
