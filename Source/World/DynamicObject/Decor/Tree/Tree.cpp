#include "Tree/Tree.h"

#include "Tree/TreeCharacter.h"

#include "DynamicObject/DynamicObjectSpecification.h"

#include "TavKinetra.h"

#include <cstdio>

namespace pp = platform::physics;

DynamicObject* Tree::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                            const TavDictionaryEntry*)
{
    if (!objectSpec)
        return nullptr;
    auto* tree = static_cast<Tree*>(CreateAndInitialise(
        objectSpec, transform, [](DynamicObjectSpecification* spec, void*) -> DynamicObject* { return new Tree(spec); },
        nullptr));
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

void Tree::RegisterType()
{
    SetTypeCreator(Type::kTree, &Tree::Create);
}

void Tree::UnregisterType()
{
    SetTypeCreator(Type::kTree, nullptr);
}

Tree::Tree(DynamicObjectSpecification* objectSpec) : CoreItem(objectSpec) {}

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
