#pragma once

// DynamicObjectTypeFactory: what makes the objects of its factory types,
// holding what those objects ask of the systems above the world, which it
// hands each object as it makes it. Register puts it in the object
// factory's type table for its types (DynamicObject::SetTypeFactory),
// Unregister, or its end, takes it out again. Main thread.

#include "DynamicObject/DynamicObject.h"

#include <span>

class DynamicObjectTypeFactory {
public:
    // Takes itself out of the type table for every type it is still
    // registered for, so that the table never holds a factory that is gone.
    virtual ~DynamicObjectTypeFactory();
    DynamicObjectTypeFactory(const DynamicObjectTypeFactory&) = delete;
    DynamicObjectTypeFactory& operator=(const DynamicObjectTypeFactory&) = delete;

    void Register();
    void Unregister();

    // Makes the object of the object file at the transform, running the
    // creation template itself; null refuses the object file, and the
    // factory makes the plain object instead.
    virtual DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                                  const TavDictionaryEntry* settings) = 0;

protected:
    // `types`: the factory types it makes (borrowed; it outlives the
    // factory).
    explicit DynamicObjectTypeFactory(std::span<const DynamicObject::Type> types) : m_types(types) {}

private:
    std::span<const DynamicObject::Type> m_types;
};

// PlainObjectFactory: the object factory's default, which stands behind the
// plain object of an object file no type's factory makes (or one its factory
// refuses) and behind every type's own factory: it holds the systems above
// the world (DynamicObjectWorld) that every object made while it is
// registered keeps, whichever factory makes it. Register makes it the
// default; Unregister, or its end, takes it out again, and the objects it
// gave its world to see the harmless one from then on (they may outlive it).
// Without one registered, objects keep the harmless world. Main thread.
class PlainObjectFactory {
public:
    // `world`: borrowed; it outlives the factory.
    explicit PlainObjectFactory(DynamicObjectWorld& world) : m_world(world) {}
    ~PlainObjectFactory();
    PlainObjectFactory(const PlainObjectFactory&) = delete;
    PlainObjectFactory& operator=(const PlainObjectFactory&) = delete;

    void Register();
    void Unregister();

    DynamicObjectWorld& GetWorld() const { return m_world; }

private:
    DynamicObjectWorld& m_world;
};
