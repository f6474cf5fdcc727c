/*
 * Folds game events into one atomic set of bits and names the activity from it. Events change
 * their bits as they arrive, while the ad bit is polled at each name query, before the flags are
 * read. Several bits can be set at once, so the order of the names is also their priority.
 */
#include "PlayerActivity.h"

#include "TavMarketingManager.h"

#include "TavString.h"

#include <atomic>

namespace {

constexpr const char* kNames[9] = {"loading",  "adDisplayed", "gemStore", "customisation", "photoScreen",
                                   "training", "inventory",   "idle",     "unknown"};

// Events 116, 119 arrive from the state worker threads too.
std::atomic<uint32_t> g_flags{0};

void Set(uint32_t bit)
{
    g_flags.fetch_or(1u << bit);
}

void Unset(uint32_t bit)
{
    g_flags.fetch_and(~(1u << bit));
}

} // namespace

void PlayerActivity::OnGameEvent(int32_t id, GameEventValue* const*, int32_t)
{
    switch (id) {
    case 119: Set(0); break;
    case 116: {
        uint32_t flags = g_flags.load();
        // Both bits change in one exchange, so a reader can't see loading cleared and idle not yet
        // set. A failed exchange reloads flags and tries again.
        while (!g_flags.compare_exchange_weak(flags, (flags & ~1u) | (1u << 7))) {
        }
        break;
    }
    case 38: Set(2); break;
    case 39: Unset(2); break;
    case 99: Set(3); break;
    case 100: Unset(3); break;
    case 121: Set(4); break;
    case 122: Unset(4); break;
    case 10: Set(5); break;
    case 17:
    case 105: Unset(5); break;
    case 62: Set(6); break;
    case 63: Unset(6); break;
    default: break;
    }
}

TavStringT PlayerActivity::GetCurrentActivityName()
{
    if (TavMarketingManager::IsAnyProviderBusy())
        Set(1);
    else
        Unset(1);
    const uint32_t flags = g_flags.load();
    // Bits 5 and 7 together give "training"; idle shows once the lower bits are clear.
    for (uint32_t bit = 0; bit < 9; ++bit) {
        if (flags & (1u << bit))
            return TavStringT(kNames[bit]);
    }
    return TavStringT("unknown");
}

void PlayerActivity::Reset()
{
    g_flags.store(0);
}

uint32_t PlayerActivity::GetFlags()
{
    return g_flags.load();
}
