#pragma once

// A courtyard tree (cherry, apple or bamboo): a core item that plays an
// animation character of its own (TreeCharacter) beside its tells. Unlike
// the other core items it starts with no produce name and no pulse and with
// its lock and level untouched: the unlock refresh of the game events
// (35, 123, 142) first brings them up to date; until then, at level 0, its
// actors stay out of the physics scene. Main thread.

#include "Core/CoreItem.h"

class TreeCharacter;

class Tree final : public CoreItem {
public:
    // The creation template with a tree, its "COREITEM_DATA" and its
    // character. Without the section, or with a type name it does not know,
    // the tree keeps the core item's defaults (no type, level 0).
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec,
                                 const platform::physics::Transform& transform, CoreItemWorld& world);

    Tree(DynamicObjectSpecification* objectSpec, CoreItemWorld& world);
    ~Tree() override;

    // The character's frame, then the core item's.
    void Update(float dt) override;

    // Null when the tree's network did not load.
    TreeCharacter* GetCharacter() const { return m_character; }

private:
    TreeCharacter* m_character = nullptr;
};
