#pragma once

// What the stand-ins below the world read of a world object: its name, its
// root actor's position and whether it has a body. The game installs the readers (GameMain), as do
// tests that make real objects; without them an object reads as unnamed at
// the origin. The change that builds the last stand-in reading objects
// deletes this file.

class DynamicObject;

struct WorldObjectView {
    const char* (*name)(const DynamicObject* object) = nullptr;
    // The root actor's position, w 1.
    void (*rootPosition)(const DynamicObject* object, float out[4]) = nullptr;
    bool (*hasBody)(const DynamicObject* object) = nullptr;

    // Installs a copy; empty readers remove them.
    static void Install(const WorldObjectView& view);
    static const char* NameOf(const DynamicObject* object);
    static void RootPositionOf(const DynamicObject* object, float out[4]);
    // False without a reader or an object.
    static bool HasBody(const DynamicObject* object);
};
