#pragma once

// The IK node types (two-bone IK, hips IK and the setup task they share with
// head look and gun aim) as a node library for the runtime core: install it
// with `KR::installNodeLibraryExtension(&KR::getIKNodeLibrary())` before
// `KR::Manager::initLibrary` and `KR::registerCoreTasks`, and networks that use
// these node types run them under their core identifiers.

#include "KR/NodeLibraryExtension.h"

namespace KR {

const NodeLibraryExtension& getIKNodeLibrary();

} // namespace KR
