#include "ShopMetadata.h"

#include "ShoppingInventory.h"
#include "TavSvcsGameShop.h"

#include <atomic>

namespace {

// Written by one thread at a time (the state workers, then the main thread);
// atomics so the start-up wait's reads are well defined.
std::atomic<bool> g_loaded{false};
std::atomic<bool> g_newCatalogue{false};

} // namespace

void ShopMetadata::Load()
{
    g_loaded = TavSvcsGameShop::LoadData(kDefaultDocument) == 1;
    ShoppingInventory::CreateFromShopData();
    g_newCatalogue = false;
}

void ShopMetadata::Unload()
{
    ShoppingInventory::Clear();
    TavSvcsGameShop::Reset();
    g_loaded = false;
}

bool ShopMetadata::IsLoaded()
{
    return g_loaded;
}

int32_t ShopMetadata::OnShopMessage(const TavSvcsShopMessage* message)
{
    // The services post a shop message only for a completed fetch; any
    // other kind is handed back untouched.
    if (!message || TavSvcsGameShop::GetMessageType(message) != 1)
        return 0;
    if (TavSvcsGameShop::TakeNewCatalogue() != 1)
        return 0;
    g_newCatalogue = true;
    return 1;
}

bool ShopMetadata::HasNewCatalogue()
{
    return g_newCatalogue;
}
