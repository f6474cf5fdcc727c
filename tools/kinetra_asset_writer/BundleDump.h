#pragma once

// Reads a ".qmb" bundle back through the runtime's own locate and prints each
// asset's header and contents (rigs, maps, event tracks, network definitions,
// string-table sets), so a person can see what a bundle holds.

#include "AssetWriter.h"

#include <string>

namespace KinetraTools {

// The text of every asset up to the first bad header. False (with the text up
// to there, and the reason) when the bundle is damaged.
bool dumpBundle(const Bytes& bundle, std::string& out, std::string& outError);

} // namespace KinetraTools
