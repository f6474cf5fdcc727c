#pragma once

// The shipped bundle's network definitions, loaded for a test whose own
// resource folder then takes over the file system.

#include "AnimNetworkTypeManager.h"
#include "TavFile.h"
#include "TavKinetra.h"

namespace kinetratesting {

// Starts the engine's animation runtime and loads every type's network from
// the bundle folder; the file system is shut again afterwards. Whether every
// definition loaded. TavKinetra::UnloadNetworkDefinitions and Shutdown undo it.
inline bool LoadBundleNetworks(const char* bundle, AnimNetworkTypeManager& types)
{
    TavFile::SetResourceDirectory(bundle);
    TavFile::InitialiseFileSystem();
    TavKinetra::Initialise(nullptr);
    const bool loaded = TavKinetra::LoadNetworkDefinitions(types) == 0;
    TavFile::ShutdownFileSystem();
    return loaded;
}

} // namespace kinetratesting
