#pragma once

// Whether the physics scene would let the character collide with a shape:
// the scene's own simulation filter asked with the character's four filter
// words against the shape's.

#include <cstdint>

namespace platform::physics {
class Shape;
}

namespace QMBipedBehaviours {

// The character side is described with object attributes 15 and `filter`;
// the shape side with its trigger bit, its actor's dynamic and kinematic
// bits and its simulation filter words. True when the shader keeps the pair,
// that is when the two would collide. A shape
// with no actor or no scene has no filter to ask and passes.
bool passesCollisionFilter(const platform::physics::Shape& shape, const uint32_t (&filter)[4]);

} // namespace QMBipedBehaviours
