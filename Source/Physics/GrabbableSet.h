#pragma once

// The grabbable set as the game uses it: the shapes the character may grab
// or brace against, registered in the behaviour runtime's registry (keyed by
// the physics shape) with a one-word record each. The registry is made and
// freed with the behaviour plug-in; while it does not exist nothing is
// registered and no record is allocated. Records come from the middleware's
// counted allocation, so they show in its allocated-bytes counter.
//
// Main thread (or a state worker while the main thread does not step).

#include <cstdint>

namespace platform::physics {
class Shape;
}

namespace GrabbableSet {

// Whether the registry exists.
bool Exists();
// A new record (its word 0); null while the registry does not exist.
uint32_t* CreateRecord();
// Frees a record from CreateRecord; null is ignored.
void DestroyRecord(uint32_t* record);
// Registers the shape with the record and answers the record now registered
// for it. A shape already registered keeps its first record: that one is
// answered and the new one is freed. Null (the record freed) without a
// registry or a shape.
uint32_t* Insert(uint32_t* record, const platform::physics::Shape* shape);
// Unregisters the shape (when registered with that record) and frees the
// record. Null record: nothing.
void Remove(uint32_t* record, const platform::physics::Shape* shape);
// The record registered for the shape, or null.
uint32_t* Lookup(const platform::physics::Shape* shape);

} // namespace GrabbableSet
