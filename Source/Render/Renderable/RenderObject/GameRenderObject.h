#pragma once

// The renderer of one dynamic world object: the instances of its model's
// passes ("ENVIRONMENT", or "ANIMATIONS" when there is none, and
// "TRANSPARENCY"), following the object's physics entity. Sub-scenes of the
// model named after the entity's actors (or shapes) are bound to them, so
// separately simulated pieces are drawn where the simulation puts them. An
// object animation (a short scripted motion of the whole object) may play
// in its slot and writes the renderable's offset matrix.
//
// Once per frame the owner calls, in this order: UpdateAnimatedTransform,
// GetOwnerActor, UpdateSubInstanceTransforms (force 1 while an object
// animation plays, else 0), UpdateJointMappings, UpdateObjectAnimation, then
// sets `ready` (FrameUpdate does all of it). Main thread only.

#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DynamicObject;
class DynamicObjectSpecification;
class PhysicsEntity;
struct PhysicsMatrix;
class Tav3dDatabase;

// An object animation: advanced by the renderer, sampled into a matrix.
class GameRenderObjectAnimation {
public:
    virtual ~GameRenderObjectAnimation() = default;
    // Advances by dt seconds and writes the pose at the new time.
    virtual void Advance(float dt, TavMatrix& outSample) = 0;
    float time = 0.0f;
    float duration = 0.0f;
    // The renderer deletes it when done; else whoever started it keeps it.
    bool owned = true;
};

class GameRenderObject : public GameRenderable, public RenderObjectEffectOwner {
public:
    enum : int32_t { kAnimationStarted = 0, kAnimationBusy = 1, kAnimationUnknown = 2 };

    // A renderer of the object file's render asset following the entity
    // (may be null); null without an object file. Delete it with Release.
    static GameRenderObject* Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                    const char* name);
    // Deletes the renderer in the slot and clears it (a null slot is fine).
    static void Release(GameRenderObject*& slot);

    // `visible` is the object file's "Visible" flag; ready stays clear until
    // the first frame update. The effect set holds clones of the record's
    // templates (null: the default effects only).
    GameRenderObject(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible, const char* name,
                     const RenderObjectEffectsRecord* effects = nullptr);
    ~GameRenderObject() override;

    bool IsHidden() const override { return false; }
    // Recomputes the entity's bound world matrices (when there are bindings).
    virtual void GetOwnerActor();
    // While an object animation plays: the world matrix from the root actor.
    virtual void UpdateAnimatedTransform();

    void CreatePassInstances();
    // Binds every sub-scene of the asset to the entity's actor or shape of
    // its name, once; then copies every bound transform.
    void CreateSubInstanceTransforms();
    // Copies the bound transforms into the sub-scenes; without force pieces
    // bound to static actors are left as they are.
    void UpdateSubInstanceTransforms(int32_t force);
    // The world matrix from the root actor's pose, always.
    void UpdateTransformFromActor();

    // Starts the animation of that name (made by the installed maker): 1 when
    // one plays and replace is not 1, 2 when no animation has the name, else 0.
    int32_t SetObjectAnimation(const char* name, int32_t replace);
    // The same with an animation object (rewound to 0); 2 for null (see the
    // effect owner's overrides below).
    void UpdateObjectAnimation(float dt);
    GameRenderObjectAnimation* GetObjectAnimation() const { return m_animation; }
    using AnimationMaker = GameRenderObjectAnimation* (*)(const char* name);
    static void SetAnimationMaker(AnimationMaker maker);

    // The owner's whole frame update, in the order above, then the effects.
    void FrameUpdate(float dt);
    // Bounds over the instances moved to the root actor's position (the
    // world matrix's translation without an entity).
    void GetWorldCentre(GameRenderBounds& out) const override;

    // The object's effects (switched by name, saved with the object).
    RenderObjectEffectSet& GetEffects() { return *m_effects; }
    void SetEffectActive(const char* name, int32_t state) { m_effects->SetEffectActive(name, state); }

    // RenderObjectEffectOwner.
    void SetMaterialVector(const char* pattern, const char* parameter, const float value[4]) override;
    void SetMaterialFloat(const char* pattern, const char* parameter, float value) override;
    // The instances' parameter blocks: valid until the pass lists change.
    bool GetMaterialSlots(const char* pattern, const char* parameter, int32_t size,
                          std::vector<uint8_t*>& out) override;
    int32_t SetObjectAnimation(GameRenderObjectAnimation* animation, int32_t replace) override;
    const ObjectUsage* GetUsage() const override;
    const ObjectUsage* const* GetUsageSlot() const override;
    bool HasWorldObject() const override { return m_worldObject != nullptr; }
    // The world object the renderer draws (its usage record), or null.
    void SetWorldObject(const DynamicObject* object)
    {
        m_worldObject = object;
        MaterialsChanged();
    }
    const DynamicObject* GetWorldObject() const { return m_worldObject; }
    bool GetShapeWorldPosition(const char* shapeName, float out[3]) const override;
    bool GetViewerPosition(float out[3]) const override;
    bool GetEntityBounds(float outCentre[3], float outSize[3]) const override;
    bool GetActorWorldMatrix(const char* actorName, float out[16]) const override;
    bool GetGrabPoint(float outGrab[3], float outActor[3]) const override;
    bool GetEntityPosition(float out[3]) const override;
    GameRenderable* GetOwnerRenderable() override { return this; }
    Tav3dDatabase* GetOwnerAsset() const override { return m_asset; }

    Tav3dDatabase* GetAsset() const { return m_asset; }
    PhysicsEntity* GetPhysicsEntity() const { return m_physics; }
    // Sub-scene bindings (empty until built): the physics matrix and whether
    // its body is static.
    struct Binding {
        const PhysicsMatrix* matrix = nullptr;
        bool isStatic = false;
    };
    const std::vector<Binding>& GetBindings() const { return m_bindings; }
    bool HasBindings() const { return m_bindingsBuilt; }

protected:
    void InstancesChanged() override { MaterialsChanged(); }

private:
    void DropAnimation();

    Tav3dDatabase* m_asset = nullptr;
    PhysicsEntity* m_physics = nullptr;
    std::vector<Binding> m_bindings;
    bool m_bindingsBuilt = false;
    GameRenderObjectAnimation* m_animation = nullptr;
    // Held in the renderer itself: the frame's effect update then reads no
    // other allocation first.
    std::optional<RenderObjectEffectSet> m_effects;
    const DynamicObject* m_worldObject = nullptr;
};
