#pragma once

// Ties the shop catalogue (ShoppingInventory) to the services' shop. When
// the services start, the services' shop data loads (their cached copy of
// this application version, else "Media/Metadata/shop.json") and the
// catalogue is built from it; when they stop, both are emptied. A newer
// catalogue the services fetch during play is made current at the services
// and raises a flag; the running catalogue is never rebuilt in place: the
// next return from the background restarts the game, and the restart builds
// the newer copy.
//
// Load runs on the Initialise Game worker, Unload on the Deinitialise Game
// worker; the rest on the main thread (IsLoaded also from the start-up wait
// on the Initialise Game worker). Each flag has one writer at a time.

#include <cstdint>

struct TavSvcsShopMessage;

namespace ShopMetadata {

constexpr const char* kDefaultDocument = "Media/Metadata/shop.json";

// Loads the services' shop data, builds the catalogue (empty when nothing
// loaded) and clears the new-catalogue flag.
void Load();
// Empties the catalogue and the services' shop; clears the loaded flag.
void Unload();
// Whether shop data loaded when the services started.
bool IsLoaded();
// A shop message from the services: a completed fetch (type 1) whose
// catalogue is not empty becomes the services' current one and raises the
// flag (1); anything else changes nothing (0). The built catalogue is not
// touched.
int32_t OnShopMessage(const TavSvcsShopMessage* message);
// Whether a newer catalogue waits for the next restart.
bool HasNewCatalogue();

} // namespace ShopMetadata
