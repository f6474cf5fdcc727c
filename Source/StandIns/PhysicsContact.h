#pragma once

// Stand-in for the physics contact record until the world's contacts are
// built: the two actors a contact event names (game event 111 carries a
// pointer to one). The change that builds the system deletes this file.

struct PhysicsContact {
    const void* actors[2] = {nullptr, nullptr};

    bool Joins(const void* a, const void* b) const
    {
        return (actors[0] == a && actors[1] == b) || (actors[0] == b && actors[1] == a);
    }
};
