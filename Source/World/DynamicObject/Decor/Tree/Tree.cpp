#include "Tree/Tree.h"

#include "Tree/TreeCharacter.h"

#include "DynamicObject/DynamicObjectSpecification.h"

#include "JsonHelpers.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include <cstdio>

namespace pp = platform::physics;

DynamicObject* Tree::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                            const TavDictionaryEntry*)
{
    {
        const TavJSONValue* data = nullptr;
        TavStringT typeName;
        if (!objectSpec || !JsonHelpers::GetObject(objectSpec->document.GetRoot(), "COREITEM_DATA", &data) ||
            !JsonHelpers::GetString(data, "Type", &typeName) ||
            ParseCoreItemType(typeName.CStr()) == CoreItemType::kNone) {
            std::fprintf(stderr, "Tree: %s has no known core item type; made as a plain object\n",
                         objectSpec ? objectSpec->name.CStr() : "(null)");
            return nullptr;
        }
    }
    auto* tree = static_cast<Tree*>(CreateAndInitialise(
        objectSpec, transform, [](DynamicObjectSpecification* spec, void*) -> DynamicObject* { return new Tree(spec); },
        nullptr));
    tree->LoadCoreItemData(objectSpec->document.GetRoot());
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
