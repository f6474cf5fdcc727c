#pragma once

// The renderer of a core item: an object renderer that swaps its model for
// one of its asset's level models ("LEVEL1", "LEVEL2", ...; level 0 is the
// asset's "ENVIRONMENT" model, the bare look before the first level). The
// base model stays owned while a level model is shown, out of the pass
// lists. Main thread only.

#include "Renderable/RenderObject/GameRenderObject.h"

#include <cstdint>

class RenderCartItem final : public GameRenderObject {
public:
    // A renderer of the object file's render asset following the entity;
    // null without an object file. Shows level 0.
    static RenderCartItem* Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                  const char* name);

    RenderCartItem(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible, const char* name,
                   const RenderObjectEffectsRecord* effects);

    // Level models follow the whole object: no object animation writes
    // their matrix.
    void UpdateAnimatedTransform() override {}

    // Shows the level's model; false, changing nothing, when the asset has
    // no such model. The level already shown changes nothing.
    bool ShowLevelModel(int32_t level);
    int32_t GetShownLevel() const { return m_level; }
    Tav3dInstance* GetCurrentModel() const { return m_current; }
    Tav3dInstance* GetBaseModel() const { return m_base; }

private:
    Tav3dInstance* m_current = nullptr;
    Tav3dInstance* m_base = nullptr;
    int32_t m_level = 0;
};
