#pragma once

// Strike trails: a glowing ribbon that follows a moving point (a striking
// hand or foot, a deflected projectile) with a flare at its head and a
// particle emitter riding on the head. A caller starts a trail, feeds it
// the head every frame and stops it; the trail then shrinks away by one
// point a frame and is destroyed once nothing of it is left. Gold and blue
// trails each have their own particle definition and textures. The arrays
// are made at Start; updating and drawing allocate nothing. Main thread.

#include "VFX/GameRenderSpecialEffects.h"

#include <cstdint>
#include <vector>

class TavParticleEffectInstance;

enum class TrailColour : int32_t { Gold = 0, Blue = 1 };

class RenderTrail {
public:
    // Loads each colour's particle definition, strip and flare textures
    // (a missing file leaves that part off).
    static void Initialise();
    // Destroys every trail, then the assets.
    static void Deinitialise();
    // A new active trail holding the position; capacity ceil(duration x 30),
    // at least 2.
    static RenderTrail* Start(TrailColour colour, const float position[4], float duration);
    static void AddPoint(RenderTrail* trail, const float position[4]);
    // The trail shrinks away on its own afterwards: do not use it again.
    static void Stop(RenderTrail* trail);
    static void Destroy(RenderTrail* trail);
    static void UpdateAll(float dt);
    static void RenderAll();
    static int32_t GetCount();
    static RenderTrail* GetFirst();

    // The ribbon's brightness and width along it (t 0 head, 1 tail).
    static void GetStripColour(float t, float outColour[4]);
    static float GetStripWidth(float t);

    // Fills the strip (2 x point count vertices) as the draw does and
    // answers the vertex count (0 below two points); the base colour and
    // the flare's half size too.
    int32_t BuildVertices(float outBaseColour[4], float* outFlareHalfSize);

    RenderTrail* GetNext() const { return m_next; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetPointCount() const { return m_pointCount; }
    bool IsActive() const { return m_active; }
    const StripVertex* GetStripVertices() const { return m_strip.data(); }
    TavParticleEffectInstance* GetEmitter() const { return m_emitter; }

private:
    RenderTrail() = default;
    void Render();

    RenderTrail* m_previous = nullptr;
    RenderTrail* m_next = nullptr;
    TrailColour m_colour = TrailColour::Gold;
    std::vector<float> m_ring;    // capacity x 4
    std::vector<float> m_scratch; // capacity x 4, newest first
    std::vector<StripVertex> m_strip;
    TavParticleEffectInstance* m_emitter = nullptr;
    bool m_active = true;
    int32_t m_capacity = 0;
    int32_t m_newest = 0;
    int32_t m_pointCount = 0;
};
