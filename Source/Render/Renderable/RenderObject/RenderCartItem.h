#pragma once

// The renderer of a core item: an object renderer that swaps its model for
// one of its asset's level models ("LEVEL1", "LEVEL2", ...; level 0 is the
// asset's "ENVIRONMENT" model, the bare look before the first level). An
// asset with a root scene named after the world's level (upper case, such
// as "COURTYARD") shows that model from the start instead of its
// "ENVIRONMENT" one. The base model stays owned while another is shown, out
// of the pass lists. Main thread only.

#include "Renderable/RenderObject/GameRenderObject.h"

#include <cstdint>

class RenderCartItem final : public GameRenderObject {
public:
    // A renderer of the object file's render asset following the entity;
    // null without an object file. Shows level 0.
    // levelName is the world's level (null or "": none).
    static RenderCartItem* Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                  const char* name, const char* levelName = nullptr);

    RenderCartItem(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible, const char* name,
                   const RenderObjectEffectsRecord* effects, const char* levelName = nullptr);

    // Level models follow the whole object: no object animation writes
    // their matrix.
    void UpdateAnimatedTransform() override {}

    // Shows the level's model; false, changing nothing, when the asset has
    // no such model. The level already shown changes nothing.
    bool ShowLevelModel(int32_t level);
    int32_t GetShownLevel() const { return m_level; }
    // Whether the level models may be shown: not for an asset that names its
    // first sub-scene "LEVEL1" but has no model of the world's level.
    bool AreLevelsEnabled() const { return m_levelsEnabled != 0; }
    // Whether the model of the world's level replaced the base model.
    bool ShowsEnvironmentModel() const { return m_environmentModel != 0; }
    Tav3dInstance* GetCurrentModel() const { return m_current; }
    Tav3dInstance* GetBaseModel() const { return m_base; }

private:
    // Shows the root scene's model in place of the current one; false,
    // changing nothing, when the asset has no such scene.
    bool Replace(const char* scene);

    uint8_t m_levelsEnabled = 1;
    uint8_t m_environmentModel = 0;
    Tav3dInstance* m_current = nullptr;
    Tav3dInstance* m_base = nullptr;
    int32_t m_level = 0;
};
