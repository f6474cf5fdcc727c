#pragma once

// The punch bag's renderer: the object renderer of its model, and the chain
// between handle and bag drawn as a textured strip along the chain's curve
// (taut: straight; slack: sagging). The chain fades in over half a second
// of frames and is not drawn while an object animation plays. Main thread.

#include "Renderable/RenderObject/GameRenderObject.h"

class PunchBag;

class PunchBagRenderable final : public GameRenderObject {
public:
    static constexpr float kChainWidth = 0.05f;
    static constexpr float kChainGrey = 0.25f;
    static constexpr float kChainOpacity = 0.85f;
    // Alpha gained per second of drawing.
    static constexpr float kChainFadeRate = 2.0f;

    // As GameRenderObject::Create, for the bag `owner` (kept, not owned: the
    // renderer goes with its object). Null without an object file. Delete
    // it with GameRenderObject::Release.
    static PunchBagRenderable* Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                      const char* name, const PunchBag& owner);

    PunchBagRenderable(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible, const char* name,
                       const RenderObjectEffectsRecord* effects, const PunchBag& owner);

    // The chain's strip as the frame draws it: its upper end, middle and
    // lower end (w 1) and colour; false while an object animation plays or
    // when the bag has no chain joint. Reads only: the fade is the update's.
    bool GetChainStrip(float outUpper[4], float outMiddle[4], float outLower[4], float outColour[4]) const;
    float GetChainAlpha() const { return m_chainAlpha; }

    // Draws the chain, then the base's settings.
    void ApplyShadowSettings(int32_t pass) override;
    // The base's animations, then the chain's fade: unless an object
    // animation plays (the alpha then stays), the alpha rises by the fade
    // rate times the step, up to 1. A frame drawn or not, twice or once,
    // fades the chain alike.
    void UpdateAnimations(float dt) override;

private:
    const PunchBag& m_owner;
    float m_chainAlpha = 0.0f;
};
