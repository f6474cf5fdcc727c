#include "Tree/Tree.h"

#include "Tree/TreeCharacter.h"

#include "DynamicObject/DynamicObjectSpecification.h"

#include "TavKinetra.h"

#include <cstdio>

namespace pp = platform::physics;

DynamicObject* Tree::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                            CoreItemWorld& world)
{
    if (!objectSpec)
        return nullptr;
    auto* tree = static_cast<Tree*>(CreateAndInitialise(
        objectSpec, transform,
        [](DynamicObjectSpecification* spec, void* game) -> DynamicObject* {
            return new Tree(spec, *static_cast<CoreItemWorld*>(game));
        },
        &world));
    if (!tree)
        return nullptr;
    // Without the section (or with a type it does not know) the tree keeps
    // the core item's defaults.
    if (!tree->LoadCoreItemData(objectSpec->document.GetRoot()))
        std::fprintf(stderr, "Tree: %s has no known core item type; it keeps the defaults\n", objectSpec->name.CStr());
    // Level 0 until the unlock refresh: nothing of it stands in the scene.
    if (IsLevelledType(tree->GetCoreType()))
        tree->SetPhysicsInScene(false);
    tree->m_character = TreeCharacter::Create(TavKinetra::GetNetworkDefinition(TreeCharacter::kNetworkType));
    return tree;
}

Tree::Tree(DynamicObjectSpecification* objectSpec, CoreItemWorld& world) : CoreItem(objectSpec, world) {}

Tree::~Tree()
{
    TreeCharacter::Destroy(m_character);
}

void Tree::Update(float dt)
{
    if (m_character)
        m_character->Update(dt);
    CoreItem::Update(dt);
}
