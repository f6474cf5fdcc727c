/*
 * Keeps a fixed table of font pointers that one thread can fill while another reads. Loading and
 * unloading swap a pointer under the mutex and destroy the displaced font after releasing it.
 * Initialise must come first, since the calls that lock test its flag before touching the mutex.
 */
#include "GameFonts.h"

#include "TavDebug.h"
#include "TavFont.h"
#include "TavMutex.h"

#include <atomic>

namespace {

struct FontSlots {
    // Atomic so that the unlocked GetFont reads a whole pointer; ordering
    // comes from the mutex the writer and IsFontLoaded take.
    std::atomic<TavFont*> fonts[GameFonts::kSlotCount] = {};
    TavMutex mutex;
    std::atomic<bool> initialised = false;
    GameFonts::CreateFunction create = nullptr;
    GameFonts::DestroyFunction destroy = nullptr;
};

FontSlots g_slots;

TavFont* CreateFont(const char* name)
{
    return g_slots.create ? g_slots.create(name) : TavFont::Create(name);
}

void DestroyFont(TavFont* font)
{
    if (!font)
        return;
    if (g_slots.destroy)
        g_slots.destroy(font);
    else
        TavFont::Destroy(font);
}

bool ValidSlot(int32_t slot)
{
    return slot >= 0 && slot < GameFonts::kSlotCount;
}

} // namespace

// Fonts are destroyed by the function installed at that moment, not the one paired with their
// maker, so change these only while the slots are empty.
void GameFonts::SetFontFactory(CreateFunction create, DestroyFunction destroy)
{
    g_slots.create = create;
    g_slots.destroy = destroy;
}

void GameFonts::Initialise()
{
    if (g_slots.initialised)
        return;
    // TavFont draws every missing glyph with '?' (TavFont::kDefaultCodePoint).
    g_slots.mutex.Initialise();
    // Set last, so a thread that sees true finds the mutex ready.
    g_slots.initialised = true;
}

void GameFonts::Deinitialise()
{
    if (!g_slots.initialised)
        return;
    // No lock is taken here, so other threads must have stopped using the slots.
    for (std::atomic<TavFont*>& slot : g_slots.fonts) {
        TavFont* font = slot.exchange(nullptr);
        if (font && font->loaded)
            DestroyFont(font);
    }
    g_slots.mutex.Destroy();
    g_slots.initialised = false;
}

bool GameFonts::IsInitialised()
{
    return g_slots.initialised;
}

void GameFonts::LoadFont(int32_t slot, const char* name)
{
    if (!g_slots.initialised || !ValidSlot(slot) || slot == kUnusedSlot || !name) {
        TavDebug::Printf("game fonts: font \"%s\" refused for slot %d", name ? name : "", slot);
        return;
    }
    TavFont* font = CreateFont(name);
    g_slots.mutex.Lock();
    // A null from CreateFont is stored too: the slot becomes empty and its old font is still
    // destroyed.
    TavFont* previous = g_slots.fonts[slot].exchange(font);
    g_slots.mutex.Unlock();
    // A factory may return the font already in the slot; destroying it would leave the slot
    // dangling.
    if (previous != font)
        DestroyFont(previous);
}

void GameFonts::UnloadFont(int32_t slot)
{
    if (!g_slots.initialised || !ValidSlot(slot))
        return;
    g_slots.mutex.Lock();
    TavFont* font = g_slots.fonts[slot].exchange(nullptr);
    g_slots.mutex.Unlock();
    DestroyFont(font);
}

TavFont* GameFonts::GetFont(int32_t slot)
{
    // Needs no initialised test, as it never touches the mutex.
    return ValidSlot(slot) ? g_slots.fonts[slot].load(std::memory_order_relaxed) : nullptr;
}

bool GameFonts::IsFontLoaded(int32_t slot)
{
    if (!g_slots.initialised || !ValidSlot(slot))
        return false;
    g_slots.mutex.Lock();
    const bool loaded = g_slots.fonts[slot].load(std::memory_order_relaxed) != nullptr;
    g_slots.mutex.Unlock();
    return loaded;
}
