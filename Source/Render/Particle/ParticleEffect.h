#pragma once

// The base of the world's weather effects (falling snow, leaves, blossom):
// every effect is linked into one global list from construction to
// destruction, updated by its owner and drawn, in list order, by RenderAll
// after the frame's other transparent effects. Main thread only.

#include <cstdint>
#include <vector>

class TavTexture;

class ParticleEffect {
public:
    ParticleEffect();
    virtual ~ParticleEffect();
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    virtual void Initialise() {}
    // Destroys every texture and empties the arrays.
    virtual void Release();
    virtual void Update(float /*dt*/) {}
    virtual void Render() {}

    // Release, then delete (null is fine).
    static void Destroy(ParticleEffect* effect);
    static void Update(ParticleEffect* effect, float dt);
    // Updates every effect of the list.
    static void UpdateAll(float dt);
    // Draws every effect of the list with alpha blending (the target's alpha
    // kept), depth test and write on and no culling; the render states are
    // restored afterwards.
    static void RenderAll();
    // Destroys every effect of the list.
    static void DestroyAll();

    static ParticleEffect* GetFirst() { return s_head; }
    ParticleEffect* GetNext() const { return m_next; }
    static int32_t GetCount() { return s_count; }
    // A stopped effect is kept but neither updated nor drawn by the list.
    void SetRunning(bool running) { m_running = running; }
    bool IsRunning() const { return m_running; }

protected:
    std::vector<TavTexture*> m_textures;

private:
    bool m_running = true;
    ParticleEffect* m_previous = nullptr;
    ParticleEffect* m_next = nullptr;
    static ParticleEffect* s_head;
    static ParticleEffect* s_tail;
    static int32_t s_count;
};
