#pragma once

// A balloon's renderer: its model blended between the three inflation shapes
// (and flapping while it loses its air) by the balloon's inflation, tinted
// with the balloon's colour, with a specular value that grows with the
// inflation, and the small ring at the string's loose end while the balloon
// floats free or hangs from a finger. The string itself is drawn with the
// world's strips. Main thread.

#include "Balloon/BalloonShape.h"
#include "Renderable/RenderObject/GameRenderObject.h"

#include <cstdint>

class Balloon;
struct Tav3dInstanceBlendTarget;

class BalloonRenderable final : public GameRenderObject {
public:
    static constexpr float kInitialSpecular = 0.6f;
    static constexpr float kUntinted[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    // As GameRenderObject::Create, for the balloon `owner` (kept, not owned:
    // the renderer goes with its balloon). Null without an object file.
    // Delete it with GameRenderObject::Release.
    static BalloonRenderable* Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                     const char* name, const Balloon& owner);

    // The colour is the balloon's colour index (0 red, 1 blue, 2 pink, 3
    // green); any other index leaves the model untinted. The ring is an
    // instance of the model's root scene named by the balloon's ring name.
    BalloonRenderable(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible, const char* name,
                      const RenderObjectEffectsRecord* effects, const Balloon& owner);

    // The blend weights, the specular value and the ring from the balloon's
    // inflation, state and tie, then the base's animations.
    void UpdateAnimations(float dt) override;
    // The tint and the specular value for this renderer's draws; Clear puts
    // the untinted defaults back for the renderers drawn after it.
    void ApplyShadowSettings(int32_t pass) override;
    void ClearShadowSettings(int32_t pass) override;
    // Drawn without the frustum test: the model's own box is its base
    // shape, and the blended shapes reach outside it.
    uint32_t ExtraRenderFlags() const override;
    // The largest half-extent of the model's bounds as last blended: the
    // balloon's collision sphere; 0 without a model.
    float GetCollisionRadius() const;

    const float* GetColour() const { return m_colour; }
    int32_t GetColourIndex() const { return m_colourIndex; }
    float GetSpecular() const { return m_specular; }
    float GetWeight(int32_t target) const { return m_weights[target]; }
    // The weight the model's instance holds for a target (-1 when the model
    // has no such target).
    float GetInstanceWeight(int32_t target) const;
    Tav3dInstance* GetRing() const { return m_ring; }
    bool IsRingShown() const;

private:
    void UpdateRing();
    // The instance's blend targets take m_weights.
    void ApplyWeights();

    const Balloon& m_owner;
    float m_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_colourIndex = -1;
    float m_specular = kInitialSpecular;
    float m_flapPhase = 0.0f;
    float m_weights[BalloonShape::kTargetCount] = {};
    Tav3dInstanceBlendTarget* m_targets[BalloonShape::kTargetCount] = {};
    // The loose end of a free balloon's string, followed frame to frame.
    float m_stringEnd[3] = {};
    bool m_stringEndSet = false;
    Tav3dInstance* m_model = nullptr;
    Tav3dInstance* m_ring = nullptr;
};
