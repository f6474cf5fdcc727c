// The 76 analytics parameters: each name with the getter that writes its
// value as text when an event listing it is logged. Integers are signed
// decimal, floats "%f", flags "TRUE" or "FALSE".

#include "internal/MetricsInternal.h"

#include "MarketingSettings.h"

#include "ShoppingInventory.h"
#include "TavMarketingManager.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace MetricsInternal;

namespace {

// Integer getters all write through here. An int32_t argument widens to int64_t with its sign
// kept, so -5 becomes "-5".
void Int(TavStringT& value, int64_t number)
{
    // The longest int64_t text, "-9223372036854775808", is 20 characters plus the terminator, so
    // nothing is cut off.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, number);
    value.AssignCString(text);
}

void Float(TavStringT& value, float number)
{
    // The largest finite float prints 39 digits before the point. With a sign, the point, six
    // decimals and the terminator that is 48 bytes, so the buffer must not shrink below that.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(number));
    value.AssignCString(text);
}

void Flag(TavStringT& value, bool on)
{
    value.AssignCString(on ? "TRUE" : "FALSE");
}

void Text(TavStringT& value, const char* text)
{
    value.AssignCString(OrEmpty(text));
}

// Getters that test this and fail write nothing, so the value stays as the caller handed it over.
// That is different from reporting 0.
bool HasProfile()
{
    return Game().hasProfile();
}

int32_t Level()
{
    return Game().level();
}

int32_t Xp()
{
    return Game().xp();
}

int32_t LevelCount()
{
    return Game().levelCount();
}

// The experience that completes level i, or the player's own total past the
// table's end.
int32_t LevelTarget(int32_t i)
{
    // Valid indices run from 0 to LevelCount() - 1. With 50 levels, index 50 gives Xp(), so a
    // caller that subtracts Xp() gets 0 instead of reading outside the table.
    if (i >= 0 && i < LevelCount())
        return Game().levelXp(i);
    return Xp();
}

int32_t InventoryCount(const char* itemId)
{
    return Game().inventoryItemCount(itemId);
}

int32_t UnlocksForItem(const char* itemId)
{
    return Game().countUnlocksForItem(itemId);
}

// The social profile, only with the player's consent to share it.
bool SharedSocialProfile(MarketingSocialProfile& out)
{
    // The order matters: with sharing switched off, neither the Facebook state nor the profile is
    // read. The contents of out count only when this returns true.
    return Game().settings().shareSocialProfile && Game().facebookOpen() &&
           Game().socialProfile(out);
}

// A pair that is absent is written as "0", but one that is present with an empty value stays
// empty. If the caller supplied the name twice, the first pair wins.
void Pair(const char* name, TavStringT& value)
{
    const TavStringT* found = Metrics::GetCurrentParams().pairs.Find(name);
    value.AssignCString(found ? found->CStr() : "0");
}

// The index must be 0, 1 or 2, the slots that the game fills. Without a profile the game is not
// asked and the initial zeros are reported.
int32_t BalloonCount(int32_t which)
{
    int32_t counts[3] = {0, 0, 0};
    if (HasProfile())
        Game().balloons(counts);
    return counts[which];
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// MetricsParameter. Changing the number of entries means changing kParameterCount too: too many
// initialisers do not compile, and too few leave trailing entries with a null name, which
// FindParameter would pass to strcmp.
const MetricsParameter kParameters[MetricsInternal::kParameterCount] = {
    {"cohort", [](const TavStringT&, TavStringT& v) {
         if (HasProfile())
             Int(v, Game().playStartTime());
     }},
    {"sesCnt", [](const TavStringT&, TavStringT& v) {
         if (HasProfile())
             Int(v, Game().totalPlaySessions());
     }},
    {"level", [](const TavStringT&, TavStringT& v) { Int(v, Level()); }},
    {"cProg", [](const TavStringT&, TavStringT& v) { Int(v, Game().unlockedLevelCount()); }},
    {"fProg", [](const TavStringT&, TavStringT& v) {
         // The result is the best count within a single category, not a sum. Categories reaching
         // 2, 5 and 3 report 5.
         const int32_t level = Level();
         int32_t best = 0;
         for (const auto& group : ShoppingInventory::GetCatalogue().GetGroups()) {
             for (const auto& category : group->categories) {
                 int32_t reached = 0;
                 for (const auto& item : category->items) {
                     // This ends the category at its first item without training instead of
                     // skipping it, so the order of items matters. Two training items, one without
                     // and then another training item count 2 at most.
                     if (!item->training)
                         break;
                     // An item that unlocks exactly at the player's level counts as reached.
                     if (item->GetFirstIndexUnlockLevel() <= level)
                         ++reached;
                 }
                 best = reached > best ? reached : best;
             }
         }
         Int(v, best);
     }},
    {"itmCnt", [](const TavStringT&, TavStringT& v) { Int(v, Game().inventoryUsageItemCount()); }},
    {"qstCount", [](const TavStringT&, TavStringT& v) { Int(v, Stats().termsCompleted); }},
    {"qstID", [](const TavStringT& event, TavStringT& v) {
         if (event == "FTUE_TaskCollected") {
             // This is a reference to the shared current parameters, so clearing the name below
             // affects the rest of the event: a "name" parameter written after this one comes out
             // empty. The text has to be copied into the value before the clear, because it is
             // read from that same string.
             MetricsEventParams& p = Metrics::GetCurrentParams();
             Text(v, p.name.CStr());
             p.name.AssignCString("");
             return;
         }
         Text(v, Game().currentQuestId());
     }},
    {"mgCount", [](const TavStringT&, TavStringT& v) { Int(v, Stats().trainingSessions); }},
    {"mgSes", [](const TavStringT&, TavStringT& v) { Int(v, Stats().minigamesThisSession); }},
    {"IAPses", [](const TavStringT&, TavStringT& v) { Int(v, Stats().iapsMade); }},
    {"hrdBal", [](const TavStringT&, TavStringT& v) { Int(v, Game().gems()); }},
    {"hrdWon", [](const TavStringT&, TavStringT& v) { Int(v, Stats().hardWon); }},
    {"hrdEarn", [](const TavStringT&, TavStringT& v) { Int(v, Stats().hardEarned); }},
    {"hrdBuy", [](const TavStringT&, TavStringT& v) { Int(v, Stats().hardBought); }},
    {"hrdSpent", [](const TavStringT&, TavStringT& v) { Int(v, Stats().hardSpent); }},
    {"sftBal", [](const TavStringT&, TavStringT& v) { Int(v, Game().coins()); }},
    {"sftWon", [](const TavStringT&, TavStringT& v) { Int(v, Stats().softWon); }},
    {"sftEarn", [](const TavStringT&, TavStringT& v) { Int(v, Stats().softEarned); }},
    {"sftBuy", [](const TavStringT&, TavStringT& v) { Int(v, Stats().softBought); }},
    {"sftSpent", [](const TavStringT&, TavStringT& v) { Int(v, Stats().softSpent); }},
    {"xpBal", [](const TavStringT&, TavStringT& v) { Int(v, Xp()); }},
    {"xpNext", [](const TavStringT& event, TavStringT& v) {
         int32_t i = Level();
         // For "lvlUp" the target is one entry further on, limited to the level count. With 50
         // levels, level 48 uses entry 49, while level 49 uses index 50, where LevelTarget returns
         // Xp() and the difference is 0.
         if (event == "lvlUp") {
             const int32_t count = LevelCount();
             i = i + 1 < count ? i + 1 : count;
         }
         // Widening before the subtraction keeps it from overflowing 32 bits. The result is
         // negative when the player already has more than the target.
         Int(v, static_cast<int64_t>(LevelTarget(i)) - Xp());
     }},
    {"xpPcnt", [](const TavStringT&, TavStringT& v) {
         const int32_t level = Level();
         const int32_t target = LevelTarget(level);
         // No target (level 0, or a table entry of 0) reports 0, never nan or inf.
         float percent = 0.0f;
         // An experience of 150 against a target of 200 gives "75.000000". Past the end of the
         // table the target equals Xp(), so any nonzero experience reports 100.
         if (level >= 1 && target != 0)
             percent = 100.0f * static_cast<float>(Xp()) / static_cast<float>(target);
         Float(v, percent);
     }},
    {"fb", [](const TavStringT&, TavStringT& v) { Flag(v, Game().facebookOpen()); }},
    {"gc", [](const TavStringT&, TavStringT& v) { Flag(v, Game().gameCenterLoggedIn()); }},
    {"name", [](const TavStringT&, TavStringT& v) { Text(v, Metrics::GetCurrentParams().name.CStr()); }},
    {"category", [](const TavStringT&, TavStringT& v) { Text(v, Metrics::GetCurrentParams().category.CStr()); }},
    {"dur", [](const TavStringT&, TavStringT& v) { Float(v, Metrics::GetCurrentParams().dur); }},
    {"success", [](const TavStringT&, TavStringT& v) { Int(v, Metrics::GetCurrentParams().success); }},
    {"mmVer", [](const TavStringT&, TavStringT& v) { Text(v, TavMarketingManager::GetConfigurationVersion().CStr()); }},
    {"dlcID", [](const TavStringT&, TavStringT& v) {
         // Only a null version becomes "0"; an empty one is written as it is.
         const char* version = Game().contentVersion();
         Text(v, version ? version : "0");
     }},
    {"metaID", [](const TavStringT&, TavStringT& v) { Text(v, Game().metadataVersion()); }},
    {"shopID", [](const TavStringT&, TavStringT& v) { Text(v, Game().shopId()); }},
    {"movCnt", [](const TavStringT&, TavStringT& v) {
         // The total is 64 bits wide, so adding up 32-bit counts over the whole catalogue does not
         // overflow.
         int64_t total = 0;
         ShoppingInventory::GetCatalogue().ForEachIndexedItem(
             [&](const ShoppingItem& item) { total += UnlocksForItem(item.identifier.CStr()); });
         Int(v, total);
     }},
    {"movThis", [](const TavStringT& event, TavStringT& v) {
         // For this event the caller's name parameter is used as the item identifier, so it must
         // be set before the event is logged.
         if (event == "mgEnd") {
             Int(v, UnlocksForItem(Metrics::GetCurrentParams().name.CStr()));
             return;
         }
         const char* object = Game().trainingObjectName();
         // An "unlockMove" without an active minigame or a training object falls through to "0"
         // below. The null test also keeps a null name from reaching countUnlockedNaming.
         if (event == "unlockMove" && Game().minigameActive() && object) {
             // The count is reported less one, so 3 goes out as 2.
             Int(v, Game().countUnlockedNaming(object) - 1);
             return;
         }
         Text(v, "0");
     }},
    {"trnCnt", [](const TavStringT&, TavStringT& v) {
         // Adds up quantities, not distinct items: owning 3 of one training item and 4 of another
         // gives 7.
         int64_t total = 0;
         ShoppingInventory::GetCatalogue().ForEachIndexedItem([&](const ShoppingItem& item) {
             if (item.training)
                 total += InventoryCount(item.identifier.CStr());
         });
         Int(v, total);
     }},
    {"mstCnt", [](const TavStringT&, TavStringT& v) {
         int64_t total = 0;
         ShoppingInventory::GetCatalogue().ForEachIndexedItem([&](const ShoppingItem& item) {
             // An item needs at least three unlocks to count, and then adds one however many it
             // has. Unlock counts of 2, 3 and 5 give 2.
             if (UnlocksForItem(item.identifier.CStr()) > 2)
                 ++total;
         });
         Int(v, total);
     }},
    {"env", [](const TavStringT&, TavStringT& v) { Text(v, Game().currentLevelName()); }},
    {"itmEnv", [](const TavStringT&, TavStringT& v) { Int(v, Game().liveObjectCount()); }},
    {"hitCnt", [](const TavStringT&, TavStringT& v) { Int(v, Stats().numSuccessfulMoves); }},
    {"dscCnt", [](const TavStringT& event, TavStringT& v) {
         const char* name = Metrics::GetCurrentParams().name.CStr();
         // For "destItm" the answer covers the whole category of the named item, adding the
         // inventory count of each item in it. A name that belongs to no category reports 0. Other
         // events report the session count for the name instead.
         if (event == "destItm") {
             int64_t total = 0;
             if (const ShoppingCategory* category = ShoppingInventory::GetCategoryForItem(name)) {
                 for (const auto& item : category->items)
                     total += InventoryCount(item->identifier.CStr());
             }
             Int(v, total);
             return;
         }
         Int(v, ShoppingInventory::GetCategorySessionCount(name));
     }},
    {"thsCnt", [](const TavStringT& event, TavStringT& v) {
         // The event decides where the number comes from: the inventory for the training object's
         // spec, the permission requests, the postponed ratings, or the inventory for the item in
         // the name parameter. A null spec or an empty name reports 0 without an inventory lookup.
         if (event == "unlockMove") {
             const char* spec = Game().trainingObjectSpecName();
             Int(v, spec ? Game().inventoryCountForSpecName(spec) : 0);
         } else if (event == "allowPushNots") {
             Int(v, Game().permissionRequests());
         } else if (event == "rateTheApp") {
             Int(v, Game().numAskMeLaters());
         } else {
             const char* name = Metrics::GetCurrentParams().name.CStr();
             Int(v, name[0] ? Game().inventoryCountForItemSpec(name) : 0);
         }
     }},
    {"misCnt", [](const TavStringT&, TavStringT& v) { Int(v, Stats().numMissedMoves); }},
    {"notfCnt", [](const TavStringT&, TavStringT& v) { Int(v, Game().placedNotifications()); }},
    {"paused", [](const TavStringT&, TavStringT& v) { Flag(v, Game().termPauseRemaining() > 0.0f); }},
    {"breadcrumb", [](const TavStringT& event, TavStringT& v) {
         if (event == "purIAP") {
             Flag(v, Game().hasLevelOrGemCrumbs());
             return;
         }
         // A null crumb reports "FALSE" before any comparison with the name is made.
         const char* crumb = Game().lastGemCrumbItem();
         Flag(v, crumb && Metrics::GetCurrentParams().name == crumb);
     }},
    {"itm", [](const TavStringT& event, TavStringT& v) {
         // Events other than "purIAP" leave the value untouched.
         if (!(event == "purIAP"))
             return;
         const bool crumbs = Game().hasLevelOrGemCrumbs();
         const char* crumb = Game().lastGemCrumbItem();
         // The two missing cases differ: no crumbs at all gives the literal "Null", while crumbs
         // without a gem item give an empty string.
         Text(v, crumbs ? OrEmpty(crumb) : "Null");
     }},
    {"movPerf", [](const TavStringT&, TavStringT& v) { Int(v, Game().minigameSuccessfulMoves()); }},
    {"boostValue", [](const TavStringT&, TavStringT& v) { Float(v, static_cast<float>(Game().boostValue())); }},
    {"dHrd", [](const TavStringT&, TavStringT& v) { Int(v, Metrics::GetDeltaHard()); }},
    {"dSft", [](const TavStringT&, TavStringT& v) { Int(v, Metrics::GetDeltaSoft()); }},
    {"dXP", [](const TavStringT&, TavStringT& v) {
         const float dXP = Metrics::GetDeltaXP();
         // Converting a float outside the range of int32_t is undefined behaviour, so nan,
         // infinities and magnitudes from 2.0e9 up report 0. The bound sits below the limit of
         // 2147483647. The cast drops the fraction towards zero: 12.9 gives 12 and -12.9 gives
         // -12.
         Int(v, std::isfinite(dXP) && std::fabs(dXP) < 2.0e9f ? static_cast<int32_t>(dXP) : 0);
     }},
    {"pcntProg", [](const TavStringT&, TavStringT& v) {
         float progress = 0.0f;
         // When the game has no progress to give, the value is left untouched; the initial 0.0f is
         // not reported.
         if (Game().currentQuestProgress(&progress))
             Float(v, progress);
     }},
    {"numBalloonsInflated", [](const TavStringT&, TavStringT& v) { Int(v, BalloonCount(0)); }},
    {"numBalloonsAttached", [](const TavStringT&, TavStringT& v) { Int(v, BalloonCount(1)); }},
    {"numBalloonsPopped", [](const TavStringT&, TavStringT& v) { Int(v, BalloonCount(2)); }},
    {"lastNotTime", [](const TavStringT&, TavStringT& v) {
         const int64_t due = Game().lastFiredDueTime();
         // Reports the time since the due time: 940 at a Now() of 1000 gives 60. A due time of 0
         // or less gives 0, since subtracting it would report the whole clock value.
         Int(v, due > 0 ? Now() - due : 0);
     }},
    {"lastNotName", [](const TavStringT&, TavStringT& v) {
         const char* key = Game().lastFiredKey();
         Text(v, key ? key : "N/A");
     }},
    {"lstItem", [](const TavStringT&, TavStringT& v) {
         if (HasProfile())
             Text(v, Game().lastRepairQueueItem());
     }},
    {"bstItm", [](const TavStringT&, TavStringT& v) {
         if (HasProfile())
             Text(v, Game().bestItem());
     }},
    {"repCnt", [](const TavStringT&, TavStringT& v) {
         if (HasProfile())
             Int(v, Game().inventoryEntryCounter());
     }},
    {"bckt", [](const TavStringT&, TavStringT& v) { Text(v, Game().bucket()); }},
    {"fbGender", [](const TavStringT&, TavStringT& v) {
         MarketingSocialProfile profile;
         if (SharedSocialProfile(profile))
             Text(v, profile.gender.CStr());
     }},
    {"fbAge", [](const TavStringT&, TavStringT& v) {
         MarketingSocialProfile profile;
         // Bit 1 of the flags must be set for the age, and the date of birth below depends on the
         // same bit. Without it the value is left untouched.
         if (SharedSocialProfile(profile) && (profile.flags & 1u))
             Int(v, profile.age);
     }},
    {"fbLocation", [](const TavStringT&, TavStringT& v) {
         MarketingSocialProfile profile;
         // The location has its own bit, 2, so it can be reported when age and date of birth are
         // not, and the other way round.
         if (SharedSocialProfile(profile) && (profile.flags & 2u))
             Text(v, profile.location.CStr());
     }},
    {"fbDOB", [](const TavStringT&, TavStringT& v) {
         MarketingSocialProfile profile;
         if (SharedSocialProfile(profile) && (profile.flags & 1u))
             Text(v, profile.dateOfBirth.CStr());
     }},
    {"fbNumFriends", [](const TavStringT&, TavStringT& v) {
         MarketingSocialProfile profile;
         // Unlike the other getters that use SharedSocialProfile, this one writes a value either
         // way: 0 when the profile is not shared.
         Int(v, SharedSocialProfile(profile) ? profile.friendCount : 0);
     }},
    {"type", [](const TavStringT&, TavStringT& v) { Pair("type", v); }},
    {"xpShort", [](const TavStringT&, TavStringT& v) { Pair("xpShort", v); }},
    {"sftShort", [](const TavStringT&, TavStringT& v) { Pair("sftShort", v); }},
    {"hrdShort", [](const TavStringT&, TavStringT& v) { Pair("hrdShort", v); }},
    {"xpReq", [](const TavStringT&, TavStringT& v) { Pair("xpReq", v); }},
    {"sftReq", [](const TavStringT&, TavStringT& v) { Pair("sftReq", v); }},
    {"hrdReq", [](const TavStringT&, TavStringT& v) { Pair("hrdReq", v); }},
    {"iapID", [](const TavStringT&, TavStringT& v) { Text(v, Metrics::GetIapId().CStr()); }},
};

} // namespace

const MetricsParameter* MetricsInternal::GetParameters()
{
    return kParameters;
}

// A linear, case-sensitive search; the name must not be null. The result points into the constant
// table, so it stays valid for the whole run and must not be freed.
const MetricsParameter* MetricsInternal::FindParameter(const char* name)
{
    for (const MetricsParameter& parameter : kParameters) {
        if (std::strcmp(parameter.name, name) == 0)
            return &parameter;
    }
    return nullptr;
}
