#pragma once

// In-app purchases and Game Center in the program: the store sandbox's and
// the Game Center sandbox's settings (the online settings file's "store" and
// "gameCenter" objects, with the bundle's sample store by default), the store
// module's start-up, the purchase service's game (one implementation) and
// Game Center's hooks, the shop screens' store prices, and the program's
// command that buys the sample gem pack ("tumbo://buy-gems", the
// desktop's G key).

#include "CompositionPart.h"

#include <cstdint>

class ProfileSource;
class TavStringT;

// The start-up hook of the engine calls table: the sandboxes' settings, then
// the store module (its state file, the store manager). The bundle
// identifier and the store key are not used by the sandbox store and are
// never logged.
void InitialiseGameStoreManager(const TavStringT& bundleIdentifier, const TavStringT& storeKey);

// Installs the purchase service's game, made in the slot the first time, and
// Game Center's hooks (the hub drives both through the program's online
// game).
void InstallPurchasesAndGameCenter(CompositionPartPtr& slot, const ProfileSource& profile);

// The shop catalogue's and the shop screens' store price.
bool GameStorePrice(const char* productId, TavStringT* outPrice);

// The program's command address and the product it buys.
inline constexpr const char* kBuyGemsCommandURL = "tumbo://buy-gems";
inline constexpr const char* kSampleGemPack = "com.tav.tumbo.gems50";
