#pragma once

// Real animals for tests above the animals: while it lives, the resource
// folder is a fresh temporary one, the world's test objects build on a
// recording physics, and the animal manager lists the animals placed here.
// Whether the player holds an animal is settable.

#include "Animal.h"

#include <memory>

namespace worldtest {
class TestObjects;
}
namespace tavtest {
class TempDir;
}

namespace animaltest {

class WorldAnimals {
public:
    WorldAnimals();
    ~WorldAnimals();
    WorldAnimals(const WorldAnimals&) = delete;
    WorldAnimals& operator=(const WorldAnimals&) = delete;

    // The animal of that kind ("Chicken", "Squirrel"), made on first use,
    // with its root at the position.
    Animal* Place(const char* kind, const float position[3]);
    void SetHeld(const char* kind, bool held);

private:
    std::unique_ptr<tavtest::TempDir> m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
};

} // namespace animaltest
