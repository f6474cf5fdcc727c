#pragma once

// A tree's animation character: the cherry tree's network (type 2,
// "CherryTree.qmb"), started in the state of its top machine and then left
// standing in that pose (its frame does nothing). Main thread.

#include "DecorCharacter.h"

class AnimNetworkDef;

class TreeCharacter final : public DecorCharacter {
public:
    static constexpr int32_t kNetworkType = 2;

    // A character on the definition in its starting state; null for a null
    // definition (the tree's network did not load).
    static TreeCharacter* Create(AnimNetworkDef* definition);
    // Null is ignored.
    static void Destroy(TreeCharacter* character);

    // The tree keeps the pose it started in.
    void Update(float dt) override;

private:
    explicit TreeCharacter(AnimNetworkDef* definition);
    ~TreeCharacter() override = default;
};
