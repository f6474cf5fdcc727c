/*
 * Swaps a core item's model among the scenes of its asset. The constructor notes the base model,
 * decides whether level models are allowed and may put the world level's model in place;
 * ShowLevelModel later changes it on request. Both go through Replace, which keeps the base
 * instance and destroys other models it supersedes. m_current, m_base and m_level must change
 * together, since later swaps decide from them what to destroy.
 */
#include "Renderable/RenderObject/RenderCartItem.h"

#include "DynamicObject/DynamicObjectSpecification.h"

#include "Tav3dDatabase.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

RenderCartItem* RenderCartItem::Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                       const char* name, const char* levelName)
{
    if (!objectSpec)
        return nullptr;
    Tav3dDatabase* asset = DynamicObjectSpecification::GetRenderAsset(objectSpec, false);
    const auto* effects = static_cast<const RenderObjectEffectsRecord*>(objectSpec->renderable.effects.get());
    auto* renderer =
        new RenderCartItem(asset, physicsEntity, objectSpec->renderable.visible, name, effects, levelName);
    renderer->SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
    return renderer;
}

RenderCartItem::RenderCartItem(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible, const char* name,
                               const RenderObjectEffectsRecord* effects, const char* levelName)
    : GameRenderObject(asset, physicsEntity, visible, name, effects)
{
    m_base = GetFirstInstance(kOpaquePass);
    m_current = m_base;
    // A name longer than 255 characters is cut to fit; "courtyard" becomes "COURTYARD" before the
    // scene lookup.
    char level[256] = {};
    if (levelName) {
        std::snprintf(level, sizeof level, "%s", levelName);
        for (char* c = level; *c; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    const bool hasLevelModel = asset && level[0] && asset->FindScene(level);
    if (asset) {
        // Entry 1 of the name table is tested, ignoring case, and only when the table has more
        // than one entry.
        const Tav3dNameTable& subScenes = asset->GetNameTable(Tav3dNameTable::kSubScenes);
        if (subScenes.names.size() > 1 && subScenes.GetName(1) && strcasecmp(subScenes.GetName(1), "LEVEL1") == 0 &&
            !hasLevelModel)
            m_levelsEnabled = 0;
    }
    if (hasLevelModel && m_levelsEnabled && Replace(level))
        m_environmentModel = 1;
}

bool RenderCartItem::Replace(const char* scene)
{
    // The new instance is added before anything is taken away, so a missing scene leaves the shown
    // model in place.
    Tav3dDatabase* asset = GetAsset();
    Tav3dInstance* next = asset ? AddInstance(asset, scene) : nullptr;
    if (!next)
        return false;
    // Going from LEVEL1 to LEVEL2 destroys the LEVEL1 instance; the base is spared because m_base
    // still points to it.
    if (m_current != m_base)
        DestroyInstance(m_current);
    if (m_base)
        RemoveInstance(m_base);
    m_current = next;
    // The new model takes the renderer's world matrix at once.
    SetMatrix(GetMatrix());
    return true;
}

bool RenderCartItem::ShowLevelModel(int32_t level)
{
    if (!m_levelsEnabled || level < 0)
        return false;
    if (level == m_level)
        return true;
    // The kept base instance is registered again rather than built anew. When the world level's
    // model was installed at the start, level 0 instead goes through Replace with "ENVIRONMENT".
    if (level == 0 && !m_environmentModel) {
        // Back to the bare look: the base model is the asset's "ENVIRONMENT".
        if (m_current != m_base)
            DestroyInstance(m_current);
        if (m_base)
            RegisterInstance(m_base);
        m_current = m_base;
        m_level = 0;
        SetMatrix(GetMatrix());
        return true;
    }
    char scene[256];
    if (level == 0)
        std::snprintf(scene, sizeof scene, "ENVIRONMENT");
    else
        std::snprintf(scene, sizeof scene, "LEVEL%d", static_cast<int>(level));
    // m_level is set only after success, so a failed request can be tried again and is not
    // mistaken for the level already shown.
    if (!Replace(scene))
        return false;
    m_level = level;
    return true;
}
