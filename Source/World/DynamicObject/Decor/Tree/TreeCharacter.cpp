/*
 * Creates and destroys a tree's animation character; Create starts the network's state right after
 * construction, because Update is empty and nothing in this class would start it later.
 */
#include "Tree/TreeCharacter.h"

#include "AnimNetworkIdsCherryTree.h"

// The cherry tree's top machine is its empty-named node.
TreeCharacter::TreeCharacter(AnimNetworkDef* definition)
    : DecorCharacter(definition, &AnimNetworkIds::CherryTreeNodeIDs[2])
{
}

TreeCharacter* TreeCharacter::Create(AnimNetworkDef* definition)
{
    if (!definition)
        return nullptr;
    auto* character = new TreeCharacter(definition);
    character->SetInitialNetworkState();
    return character;
}

void TreeCharacter::Destroy(TreeCharacter* character)
{
    Character::Destroy(character);
}

void TreeCharacter::Update(float) {}
