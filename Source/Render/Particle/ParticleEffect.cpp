#include "Particle/ParticleEffect.h"

#include "TavGraphicsDevice.h"
#include "TavRenderStates.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

ParticleEffect* ParticleEffect::s_head = nullptr;
ParticleEffect* ParticleEffect::s_tail = nullptr;
int32_t ParticleEffect::s_count = 0;

ParticleEffect::ParticleEffect()
{
    m_previous = s_tail;
    if (s_tail)
        s_tail->m_next = this;
    else
        s_head = this;
    s_tail = this;
    ++s_count;
}

ParticleEffect::~ParticleEffect()
{
    if (m_previous)
        m_previous->m_next = m_next;
    else
        s_head = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else
        s_tail = m_previous;
    --s_count;
}

void ParticleEffect::Release()
{
    for (TavTexture* texture : m_textures)
        TavTexture::Destroy(texture);
    m_textures.clear();
}

void ParticleEffect::Destroy(ParticleEffect* effect)
{
    if (!effect)
        return;
    effect->Release();
    delete effect;
}

void ParticleEffect::Update(ParticleEffect* effect, float dt)
{
    if (effect)
        effect->Update(dt);
}

void ParticleEffect::UpdateAll(float dt)
{
    for (ParticleEffect* effect = s_head; effect; effect = effect->m_next)
        if (effect->m_running)
            effect->Update(dt);
}

void ParticleEffect::RenderAll()
{
    if (!s_head)
        return;
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    // Plain alpha blending; the target's alpha only grows, so a clear texel
    // never punches a hole into what the frame shows (or a photo keeps).
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE,
                                        GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD);
    // Tested against the scene, but blended quads write no depth: a clear
    // corner of one leaf must not cut a square out of the leaf behind it.
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetCullMode(2);
    for (ParticleEffect* effect = s_head; effect; effect = effect->m_next)
        if (effect->m_running)
            effect->Render();
    TavGraphicsDevice::SetRenderStates(saved);
    // The 3D primitives' draw leaves GL bindings behind that the device's
    // caches do not know of (the overlay's text drawn after it came out
    // blank): start the caches afresh rather than trust them.
    TavGraphicsDevice::InvalidateStateCache();
}

void ParticleEffect::DestroyAll()
{
    while (s_head)
        Destroy(s_head);
}
