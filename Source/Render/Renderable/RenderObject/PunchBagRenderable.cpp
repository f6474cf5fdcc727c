/*
 * Builds the punch bag's renderer and draws its chain as a strip through three points read from
 * the bag. UpdateAnimations is where the chain's alpha moves, GetChainStrip turns the curve and
 * that alpha into strip data, and ApplyShadowSettings draws it. The bag is held by reference, so
 * it must outlive the renderer's calls to it.
 */
#include "Renderable/RenderObject/PunchBagRenderable.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "PunchBag/PunchBag.h"
#include "VFX/GameRenderSpecialEffects.h"

#include <algorithm>

PunchBagRenderable* PunchBagRenderable::Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                               const char* name, const PunchBag& owner)
{
    if (!objectSpec)
        return nullptr;
    Tav3dDatabase* asset = DynamicObjectSpecification::GetRenderAsset(objectSpec, false);
    // The cast is unchecked: the specification must hold a RenderObjectEffectsRecord here, or
    // null.
    const auto* effects = static_cast<const RenderObjectEffectsRecord*>(objectSpec->renderable.effects.get());
    auto* renderer =
        new PunchBagRenderable(asset, physicsEntity, objectSpec->renderable.visible, name, effects, owner);
    renderer->SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
    return renderer;
}

PunchBagRenderable::PunchBagRenderable(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible,
                                       const char* name, const RenderObjectEffectsRecord* effects,
                                       const PunchBag& owner)
    : GameRenderObject(asset, physicsEntity, visible, name, effects), m_owner(owner)
{
}

void PunchBagRenderable::UpdateAnimations(float dt)
{
    // The base goes first, so the test below sees the object animation as that update leaves it.
    GameRenderObject::UpdateAnimations(dt);
    // With dt 0.1 the alpha gains 2.0 * 0.1 = 0.2, so five such steps take it from 0 to 1.
    if (!GetObjectAnimation())
        m_chainAlpha = std::min(1.0f, std::max(0.0f, m_chainAlpha + kChainFadeRate * dt));
}

bool PunchBagRenderable::GetChainStrip(float outUpper[4], float outMiddle[4], float outLower[4],
                                       float outColour[4]) const
{
    if (GetObjectAnimation())
        return false;
    platform::physics::Vec3 upper;
    platform::physics::Vec3 middle;
    platform::physics::Vec3 lower;
    // The outputs are written only after this succeeds; on false the caller's arrays are
    // untouched.
    if (!m_owner.GetChainCurve(upper, middle, lower))
        return false;
    const platform::physics::Vec3* points[3] = {&upper, &middle, &lower};
    float* out[3] = {outUpper, outMiddle, outLower};
    for (int32_t i = 0; i < 3; ++i) {
        out[i][0] = points[i]->x;
        out[i][1] = points[i]->y;
        out[i][2] = points[i]->z;
        out[i][3] = 1.0f;
    }
    outColour[0] = outColour[1] = outColour[2] = kChainGrey;
    // Half faded in, the strip's alpha is 0.85 * 0.5 = 0.425.
    outColour[3] = kChainOpacity * m_chainAlpha;
    return true;
}

void PunchBagRenderable::ApplyShadowSettings(int32_t pass)
{
    float upper[4];
    float middle[4];
    float lower[4];
    float colour[4];
    if (GetChainStrip(upper, middle, lower, colour))
        GameRenderSpecialEffects::DrawStrip(upper, middle, lower, kChainWidth, colour,
                                            GameRenderSpecialEffects::GetChainTexture());
    GameRenderObject::ApplyShadowSettings(pass);
}
