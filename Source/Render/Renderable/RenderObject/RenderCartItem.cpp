#include "Renderable/RenderObject/RenderCartItem.h"

#include "DynamicObject/DynamicObjectSpecification.h"

#include "Tav3dDatabase.h"

#include <cstdio>

RenderCartItem* RenderCartItem::Create(DynamicObjectSpecification* objectSpec, PhysicsEntity* physicsEntity,
                                       const char* name)
{
    if (!objectSpec)
        return nullptr;
    Tav3dDatabase* asset = DynamicObjectSpecification::GetRenderAsset(objectSpec, false);
    const auto* effects = static_cast<const RenderObjectEffectsRecord*>(objectSpec->renderable.effects.get());
    auto* renderer = new RenderCartItem(asset, physicsEntity, objectSpec->renderable.visible, name, effects);
    renderer->SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
    return renderer;
}

RenderCartItem::RenderCartItem(Tav3dDatabase* asset, PhysicsEntity* physicsEntity, bool visible, const char* name,
                               const RenderObjectEffectsRecord* effects)
    : GameRenderObject(asset, physicsEntity, visible, name, effects)
{
    m_base = GetFirstInstance(kOpaquePass);
    m_current = m_base;
}

bool RenderCartItem::ShowLevelModel(int32_t level)
{
    if (level == m_level || level < 0)
        return level == m_level;
    Tav3dDatabase* asset = GetAsset();
    if (!asset)
        return false;
    Tav3dInstance* next = m_base;
    if (level > 0) {
        char scene[256];
        std::snprintf(scene, sizeof scene, "LEVEL%d", static_cast<int>(level));
        next = AddInstance(asset, scene);
        if (!next)
            return false;
    }
    if (m_current != m_base)
        DestroyInstance(m_current);
    if (next == m_base) {
        RegisterInstance(m_base);
    } else if (m_base) {
        RemoveInstance(m_base);
    }
    m_current = next;
    m_level = level;
    // The new model takes the renderer's world matrix at once.
    SetMatrix(GetMatrix());
    return true;
}
