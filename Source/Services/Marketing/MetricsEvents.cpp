// The game's numbered events as analytics events, and the five larger
// cases (purchases, resources, customisation, sharing, idle routines).

#include "Metrics.h"

#include "internal/MetricsInternal.h"

#include "GameEvents.h"
#include "ShoppingInventory.h"

#include <cstdio>
#include <cstring>
#include <mutex>

using namespace MetricsInternal;

namespace {

// While gameState() has this value only the session events are logged, and a session end is
// reported as "quit".
constexpr int32_t kDeinitialiseGame = 5;

// The shared record that LogNamed's getters read, so filling it is all an event has to do before
// logging.
MetricsEventParams& P()
{
    return Metrics::GetCurrentParams();
}

// Callers pass on lookups that may be null, such as CategoryOfItem for an unknown item, so the
// text goes through OrEmpty before it is assigned.
void SetText(TavStringT& out, const char* text)
{
    out.AssignCString(OrEmpty(text));
}

void SetDecimal(TavStringT& out, int32_t value)
{
    // The longest value, "-2147483648", takes 11 characters and the terminator, so 16 bytes hold
    // any int32_t.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    out.AssignCString(text);
}

int32_t GameState()
{
    return Game().gameState();
}

// The category that holds the item, looked up by the item.
const char* CategoryOfItem(const char* itemId)
{
    // FindItem reports through the two pointers; when no category is found the result is null,
    // which callers use to tell an unknown item. The text belongs to the inventory.
    const ShoppingItem* item = nullptr;
    const ShoppingCategory* category = nullptr;
    ShoppingInventory::FindItem(itemId, &item, &category);
    return category ? category->identifier.CStr() : nullptr;
}

// Handles 116 and 117 as session starts and 118 as the session end. The caller has already emptied
// the record, so a 116 start carries no name and success 0, while 117 adds its first text value as
// the name and success 1.
void LogSession(int32_t id, GameEventValue* const* values, int32_t count)
{
    MetricsEventParams& p = P();
    if (id == 118) {
        p.dur = static_cast<float>(Stats().sessionSeconds);
        SetText(p.name, Game().currentActivityName());
        SetText(p.category, GameState() == kDeinitialiseGame ? "quit" : "background");
        p.success = Game().bestTrainingItemsBroken() ? 1 : 0;
        LogNamed("sesEnd");
        return;
    }
    if (id == 117) {
        SetText(p.name, TextAt(values, count, 0));
        p.success = 1;
    }
    // A stored time of 0 means no earlier session was closed; dur is then 0 rather than the whole
    // clock value. Closed at 5000 and started at 5600 gives 600 seconds.
    const int64_t closed = Stats().timeWhenLastSessionClosed;
    p.dur = closed != 0 ? static_cast<float>(Now() - closed) : 0.0f;
    LogNamed("sesStrt");
}

// 125 and 126 are the facebook results, 127 and 128 the gamecentre ones; in each pair the odd
// number is the success.
void LogSocialLogin(int32_t id, GameEventValue* const* values, int32_t count)
{
    MetricsEventParams& p = P();
    if (id == 125 || id == 126) {
        const int32_t type = IntAt(values, count, 0);
        // The first value says what asked for the login: 0, which a missing value also gives,
        // stands for the settings screen, and other numbers are named by the game as post types.
        SetText(p.name, type == 0 ? "Settings" : Game().postTypeName(type));
        SetText(p.category, "facebook");
        const int64_t start = Game().facebookLoginStartTime();
        p.dur = static_cast<float>(Now() - start);
    } else {
        SetText(p.name, "Startup");
        SetText(p.category, "gamecentre");
        p.dur = 0.0f;
    }
    p.success = id == 125 || id == 127 ? 1 : 0;
    // Restarts the timer whose elapsed time LogSocialShare reports, so a share after a login is
    // measured from the login. The returned time is not needed here.
    Game().restartSocialTimer();
    LogNamed("socLog");
}

// The offer's identifier may name an item or a whole category. The item is tried first; otherwise
// the identifier itself is logged as the category with an empty name, and an unknown one leaves
// the iapId empty.
void LogSpecialOffer(GameEventValue* const* values, int32_t count)
{
    MetricsEventParams& p = P();
    const char* id = TextAt(values, count, 0);
    if (const ShoppingItem* item = ShoppingInventory::GetItem(id)) {
        SetText(p.name, id);
        const ShoppingCategory* category = ShoppingInventory::GetCategoryForItem(id);
        SetText(p.category, category ? category->identifier.CStr() : "");
        SetIapId(item->iapId.CStr());
    } else {
        SetText(p.name, "");
        SetText(p.category, id);
        const ShoppingCategory* category = ShoppingInventory::GetCategory(id);
        SetIapId(category ? category->iapId.CStr() : "");
    }
    p.success = BoolAt(values, count, 1) ? 1 : 0;
    SetDeltaHard(IntAt(values, count, 2));
    LogNamed("specOffer");
}

} // namespace

// Entry point for each numbered game event. It empties the record, fills it from the event's
// values and the game's state and logs under a fixed name; unlisted numbers are traced and then
// ignored. The lock is held throughout, so a session event from a worker thread cannot mix its
// values with one being filled on the main thread.
void Metrics::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    std::lock_guard<std::recursive_mutex> lock(MetricsLock());
    {
        char line[64];
        std::snprintf(line, sizeof line, "Metrics::OnGameEvent(%d,%d)", id, count);
        Game().trace(line);
    }
    MetricsEventParams& p = P();
    // Clears what the previous event left, so a case sets only the fields it needs. The deltas and
    // the pairs are not cleared.
    p.Reset();
    // Tested before the shutdown check below, because the session end must still be logged while
    // the game is being deinitialised.
    if (id == 116 || id == 117 || id == 118) {
        LogSession(id, values, count);
        return;
    }
    if (GameState() == kDeinitialiseGame)
        return;
    switch (id) {
    case 2:
        // Only stores the gain for later events and logs nothing: values of 120 and 150 leave a
        // delta of 30.
        SetDeltaXP(FloatAt(values, count, 1) - FloatAt(values, count, 0));
        break;
    case 6:
        SetText(p.category, TextAt(values, count, 0));
        p.dur = Stats().timeSinceLastLevelup;
        LogNamed("lvlUp");
        break;
    case 29:
        LogResourceCollected(GameState(), values, count);
        break;
    case 35:
    case 36:
    case 60:
    case 90:
        LogPurchaseEvent(id, values, count);
        break;
    case 49: {
        // Logged only when the second value is true and a minigame is running; the third value
        // becomes the success flag.
        if (!BoolAt(values, count, 1) || !Game().minigameActive())
            break;
        SetText(p.name, TextAt(values, count, 0));
        SetText(p.category, Game().trainingObjectName());
        p.dur = Stats().timeSinceLastQualityMove;
        // The elapsed time is read into dur first; clearing it before would lose the time since
        // the last quality move.
        Game().clearQualityMoveTime();
        p.success = BoolAt(values, count, 2) ? 1 : 0;
        if (Game().trainingProgressInUse())
            SetDeltaXP(0.0f);
        LogNamed("perfMove");
        break;
    }
    case 59: {
        const char* itemId = TextAt(values, count, 0);
        const ShoppingItem* item = nullptr;
        const ShoppingCategory* category = nullptr;
        ShoppingInventory::FindItem(itemId, &item, &category);
        // The repair mode and the gems paid are taken from the game only when the item is known.
        // Gems spent count as negative: 5 paid give a hard delta of -5. An unknown item is still
        // logged, with an empty name and category.
        if (item && category) {
            SetText(p.name, itemId);
            SetText(p.category, category->identifier.CStr());
            p.success = Game().takeRepairMode();
            SetDeltaHard(-Game().takeRepairGemsPaid());
            SetDeltaSoft(0);
        }
        LogNamed("repItm");
        break;
    }
    case 64: {
        const char* itemId = TextAt(values, count, 0);
        // An item in no category leaves name and category empty, but the event is logged all the
        // same.
        if (const char* category = CategoryOfItem(itemId)) {
            SetText(p.name, itemId);
            SetText(p.category, category);
        }
        LogNamed("getItm");
        break;
    }
    case 67: {
        const char* itemId = TextAt(values, count, 0);
        const ShoppingItem* item = nullptr;
        const ShoppingCategory* category = nullptr;
        ShoppingInventory::FindItem(itemId, &item, &category);
        // Unlike the two item events above, an unknown item is not logged here, and neither is a
        // training item.
        if (!item || !category || item->training)
            break;
        SetText(p.name, itemId);
        SetText(p.category, category->identifier.CStr());
        LogNamed("destItm");
        break;
    }
    case 83:
        SetText(p.name, TextAt(values, count, 0));
        SetText(p.category, BoolAt(values, count, 1) ? "boost" : "play");
        LogNamed("useItm");
        break;
    case 84:
        SetText(p.name, TextAt(values, count, 0));
        SetText(p.category, TextAt(values, count, 1));
        SetDeltaXP(static_cast<float>(IntAt(values, count, 2)));
        LogNamed("perfFeat");
        break;
    case 89:
        SetText(p.name, TextAt(values, count, 0));
        SetText(p.category, TextAt(values, count, 1));
        // The flag is inverted: a true third value gives success 0, a false or missing one gives
        // 1.
        p.success = BoolAt(values, count, 2) ? 0 : 1;
        p.dur = FloatAt(values, count, 3);
        SetDeltaSoft(IntAt(values, count, 4));
        SetDeltaHard(IntAt(values, count, 5));
        SetDeltaXP(static_cast<float>(IntAt(values, count, 6)));
        LogNamed("compTask");
        break;
    case 91:
        SetText(p.name, TextAt(values, count, 0));
        LogNamed("pauseStrt");
        break;
    case 92:
        SetText(p.name, TextAt(values, count, 0));
        p.success = BoolAt(values, count, 1) ? 1 : 0;
        LogNamed("pauseEnd");
        break;
    case 95:
        SetText(p.name, TextAt(values, count, 0));
        p.success = BoolAt(values, count, 1) ? 1 : 0;
        p.dur = FloatAt(values, count, 2);
        LogNamed("compQust");
        break;
    case 99:
        // Remembers what is worn now; LogCustomisationChanges compares against it when event 100
        // arrives.
        Game().customisation(Snapshot());
        SnapshotTaken() = true;
        break;
    case 100:
        LogCustomisationChanges();
        break;
    case 104:
    case 105: {
        // The item is the second value here, not the first. 104 and 105 differ only in success, 1
        // and 0.
        const char* itemId = TextAt(values, count, 1);
        SetText(p.name, itemId);
        SetText(p.category, CategoryOfItem(itemId));
        p.success = id == 104 ? 1 : 0;
        p.dur = Stats().minigameRunningTime;
        SetDeltaXP(static_cast<float>(IntAt(values, count, 3)));
        const ShoppingItem* item = ShoppingInventory::GetItem(itemId);
        // An item the inventory does not know earns no coins, so a soft delta from an earlier
        // event does not carry over.
        SetDeltaSoft(item ? item->coinvalue : 0);
        LogNamed("mgEnd");
        break;
    }
    case 106:
        LogIdlePerformance(id, values, count);
        break;
    case 120:
        SetText(p.name, Game().currentLevelName());
        // The tip index counts from 0 and is reported from 1, so index 0 is logged as "1".
        SetDecimal(p.category, Game().loadingTipIndex() + 1);
        p.success = BoolAt(values, count, 0) ? 1 : 0;
        p.dur = static_cast<float>(IntAt(values, count, 1));
        LogNamed("loadComp");
        break;
    case 123: {
        MarketingUnlock unlock;
        // The count is tested because both texts are needed to look up the unlock; only an unlock
        // of kind 2 is logged.
        if (count != 2 ||
            !Game().unlockDescription(TextAt(values, count, 0), TextAt(values, count, 1), unlock) || unlock.kind != 2)
            break;
        SetText(p.name, unlock.name.CStr());
        SetText(p.category, unlock.item.CStr());
        const float since = Stats().timeSinceLastMoveUnlock;
        // A negative time is reported as 0.
        p.dur = since > 0.0f ? since : 0.0f;
        LogNamed("unlockMove");
        break;
    }
    case 125:
    case 126:
    case 127:
    case 128:
        LogSocialLogin(id, values, count);
        break;
    case 129:
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
    case 135:
    case 136:
        LogSocialShare(id, values, count);
        break;
    case 137:
    case 138: {
        SetText(p.name, TextAt(values, count, 0));
        SetText(p.category, TextAt(values, count, 1));
        p.success = id == 137 ? 1 : 0;
        const int64_t now = Now();
        // The time since the gem shop opened or since the previous purchase event, whichever came
        // last, because the timer is restarted on the next line. Opened at 100, with events at 130
        // and 150, the durations are 30 and 20.
        p.dur = static_cast<float>(now - PurchaseTimer());
        PurchaseTimer() = now;
        // Exactly one currency carries the amount and the other is set to 0, so an older delta is
        // not reported with this purchase.
        if (p.category == "gems") {
            SetDeltaHard(IntAt(values, count, 2));
            SetDeltaSoft(0);
        } else {
            SetDeltaSoft(IntAt(values, count, 2));
            SetDeltaHard(0);
        }
        LogNamed("purIAP");
        break;
    }
    case 146:
        LogSpecialOffer(values, count);
        break;
    case 149:
        p.success = BoolAt(values, count, 0) ? 1 : 0;
        LogNamed("rateTheApp");
        break;
    case 150:
        p.success = BoolAt(values, count, 0) ? 1 : 0;
        LogNamed("allowPushNots");
        break;
    case 151:
        p.success = BoolAt(values, count, 0) ? 1 : 0;
        p.dur = FloatAt(values, count, 1);
        SetDecimal(p.name, IntAt(values, count, 2));
        LogNamed("sleepStart");
        break;
    case 152:
        p.dur = FloatAt(values, count, 0);
        SetDecimal(p.name, IntAt(values, count, 1));
        SetDeltaSoft(IntAt(values, count, 2));
        SetDeltaHard(IntAt(values, count, 3));
        LogNamed("sleepReward");
        break;
    default:
        break;
    }
}

// Serves four events: 60 is a repair, 90 a skip, 35 a purchase that carries its price, and 36 is
// logged with success 0. The first value may name a category, whose iapId then becomes the name,
// or an item, which is logged under its own identifier.
void Metrics::LogPurchaseEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    MetricsEventParams& p = P();
    const char* first = TextAt(values, count, 0);
    const ShoppingCategory* category = ShoppingInventory::GetCategory(first);
    SetText(p.name, category ? category->iapId.CStr() : first);
    SetDeltaHard(0);
    SetDeltaSoft(0);
    // Asked before "_repair" is appended, since the game has to be given the plain identifier. For
    // the other events the game is not asked at all.
    const bool broken = id == 36 && Game().isInventoryItemBroken(p.name.CStr());
    // A repair wins over the other categories: event 60 for "bag" gives the name "bag_repair",
    // category "repair" and success 1; event 36 for a broken "bag" gives the same texts with
    // success 0.
    if (id == 60 || broken) {
        p.name.AppendCString("_repair");
        SetText(p.category, "repair");
    } else if (id == 90) {
        SetText(p.category, "skip");
    } else {
        SetText(p.category, category ? category->identifier.CStr() : CategoryOfItem(first));
        if (id == 35) {
            // The third value selects the currency and the fourth is the amount: kind 1 with 5
            // sets the hard delta to 5, kind 2 the soft one. Any other kind leaves both at the 0
            // set above.
            const int32_t kind = IntAt(values, count, 2);
            if (kind == 1)
                SetDeltaHard(IntAt(values, count, 3));
            else if (kind == 2)
                SetDeltaSoft(IntAt(values, count, 3));
        }
    }
    p.dur = id == 60 ? static_cast<float>(IntAt(values, count, 1)) : 0.0f;
    p.success = id == 36 ? 0 : 1;
    LogNamed("purItm");
}

void Metrics::LogResourceCollected([[maybe_unused]] int32_t gameState, GameEventValue* const* values, int32_t count)
{
    MetricsEventParams& p = P();
    const char* name = TextAt(values, count, 0);
    const int32_t kind = IntAt(values, count, 1);
    SetText(p.name, name);
    // Kind 1 makes the category from the resource's name, so "coin" becomes "coin_world"; kind 0
    // uses the identifier of the matching cart upgrade. Other kinds leave the category as it was,
    // which is empty when called from OnGameEvent.
    if (kind == 1) {
        SetText(p.category, name);
        p.category.AppendCString("_world");
    } else if (kind == 0) {
        SetText(p.category, Game().cartUpgradeIdForType(name));
    }
    p.dur = Game().takeResourceTime(name, kind);
    LogNamed("colRes");
}

// Compares what is worn now with the snapshot from event 99 and logs one "chngCust" for each slot
// that differs: a new belt and a new suit give two events with the same dur. If nothing changed, a
// single event with success 0 records that.
void Metrics::LogCustomisationChanges()
{
    MetricsEventParams& p = P();
    p.dur = Stats().customisationRunningTime;
    p.success = 0;
    MarketingCustomisation now;
    Game().customisation(now);
    const MarketingCustomisation& before = Snapshot();
    // These arrays and kSlots must keep the same order, and the slot number is also what
    // itemForCustomisation receives: 0 belt, 1 headband, 2 suit.
    const TavStringT* current[3] = {&now.belt, &now.headband, &now.suit};
    const TavStringT* previous[3] = {&before.belt, &before.headband, &before.suit};
    static const char* const kSlots[3] = {"belt", "headband", "suit"};
    bool changed = false;
    for (int32_t slot = 0; slot < 3; ++slot) {
        if (*current[slot] == *previous[slot])
            continue;
        changed = true;
        SetText(p.name, current[slot]->CStr());
        SetText(p.category, kSlots[slot]);
        p.success = 1;
        const char* itemId = Game().itemForCustomisation(slot, current[slot]->CStr());
        const ShoppingItem* item = itemId ? ShoppingInventory::GetItem(itemId) : nullptr;
        // Both prices start at 0 and stay so when the slot has no item or the item has no matching
        // entry; a negative result from FindEntryByIndex must not reach the size_t cast.
        uint32_t soft = 0;
        uint32_t hard = 0;
        if (item) {
            const int32_t entry = item->FindEntryByIndex(1);
            if (entry >= 0) {
                item->GetSoftPrice(static_cast<size_t>(entry), &soft);
                item->GetHardPrice(static_cast<size_t>(entry), &hard);
            }
        }
        SetDeltaSoft(static_cast<int32_t>(soft));
        SetDeltaHard(static_cast<int32_t>(hard));
        LogNamed("chngCust");
    }
    if (!changed) {
        SetText(p.name, "");
        SetText(p.category, "");
        p.success = 0;
        LogNamed("chngCust");
    }
    // The comparison is finished, so the snapshot no longer counts as taken; its contents stay
    // until the next event 99 overwrites them.
    SnapshotTaken() = false;
}

void Metrics::LogSocialShare(int32_t id, GameEventValue* const* values, int32_t count)
{
    MetricsEventParams& p = P();
    // "follow" and "like" have fixed names; the other shares carry a post type as their first
    // value.
    if (id == 134)
        SetText(p.name, "follow");
    else if (id == 131)
        SetText(p.name, "like");
    else
        SetText(p.name, Game().postTypeName(IntAt(values, count, 0)));
    // The numbers are grouped by network, so two comparisons are enough: 129 to 131 are facebook,
    // 132 to 134 twitter, 135 and 136 email. This holds only for the range OnGameEvent passes on.
    SetText(p.category, id <= 131 ? "facebook" : (id <= 134 ? "twitter" : "email"));
    // The remaining three, 130, 133 and 136, are reported with success 0.
    p.success = id == 129 || id == 131 || id == 132 || id == 134 || id == 135 ? 1 : 0;
    // Returns the time since the last restart and starts the next interval in one call, so it must
    // run once per share.
    p.dur = Game().restartSocialTimer();
    LogNamed("socShr");
}

void Metrics::LogIdlePerformance([[maybe_unused]] int32_t id, GameEventValue* const* values, int32_t count)
{
    const int32_t kind = IntAt(values, count, 0);
    // Only the routines listed here are reported; a missing first value reads as kind 0 and is
    // dropped too.
    switch (kind) {
    case 10: // MEDITATE
    case 11: // SNEEZE
    case 19: // HIGH_FIVE
    case 20: // TAP_SCREEN
    case 21: // PRESSUPS
    case 23: // BORED
    case 24: // SCRUB_FLOOR
        break;
    default:
        return;
    }
    // A kind the game has no routine for is not logged.
    if (!Game().hasRoutine(kind))
        return;
    MetricsEventParams& p = P();
    // OnGameEvent has already emptied the record, but this method is public and can be called
    // without it.
    p.Reset();
    SetText(p.name, Game().routineKindName(kind));
    LogNamed("perfIdle");
}
