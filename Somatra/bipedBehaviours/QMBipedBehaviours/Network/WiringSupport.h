#pragma once

// Small helpers the wiring classes share when they build and merge their
// junctions.

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// The module as its own class (the wiring knows which class it serves).
template <class M>
M* as(SR::Module* module)
{
    return static_cast<M*>(module);
}

// The network's root, the top of every module's owner chain.
inline MyNetwork* rootOf(SR::Module* module)
{
    return static_cast<MyNetwork*>(module->getRootModule());
}

// A junction of one edge from the store.
template <class Store>
SR::Junction* edgeFrom(Store& store, const void* value, const float* importance)
{
    SR::Junction* junction = store.make(1);
    junction->setEdge(0, value, importance);
    return junction;
}

// The direct input of a record that has no blend arithmetic: the value only
// when the source's importance is above 0, the importance always.
template <class T>
void directRecordInto(const SR::Junction& junction, T& value, float& importance)
{
    importance = junction.combineDirectInput(&value);
}

} // namespace QMBipedBehaviours
