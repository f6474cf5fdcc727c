#pragma once

// The vocabulary of the Kumbara feats: the fifteen tracker kinds (their names
// are what the feats file writes), the value types, styles and score styles,
// and the user-data pairs that trackers report and requirements filter on.

#include <cstdint>
#include <span>

// The tracker index; the kind names are "Prod" .. "Land" in this order.
enum KumbaraTrackerKind : int32_t {
    kKumbaraProd = 0,
    kKumbaraThrow = 1,
    kKumbaraDragged = 2,
    kKumbaraAirtime = 3,
    kKumbaraDistance = 4,
    kKumbaraHandGrab = 5,
    kKumbaraFlip = 6,
    kKumbaraPose = 7,
    kKumbaraHit = 8,
    kKumbaraLaunched = 9,
    kKumbaraBalance = 10,
    kKumbaraFeatComplete = 11,
    kKumbaraPunchedEntity = 12,
    kKumbaraWaypoints = 13,
    kKumbaraLand = 14,
};
inline constexpr int32_t kKumbaraTrackerKindCount = 15;

// Which requirement variant a tracker feeds.
enum KumbaraValueType : int32_t { kKumbaraValueInt = 0, kKumbaraValueFloat = 1 };

// A requirement's "TrackerStyle": any other text gives -1, which acts as
// "Open".
enum KumbaraTrackerStyle : int32_t { kKumbaraStyleOther = -1, kKumbaraStyleClosed = 0, kKumbaraStyleOpen = 1 };

// A feat's score style; -1 for other text or no "ScoreData". Held, never
// turned into points.
enum KumbaraScoreStyle : int32_t {
    kKumbaraScoreNone = -1,
    kKumbaraScoreSkewedPoints = 0,
    kKumbaraScoreMultiplier = 1,
    kKumbaraScorePoints = 2,
};

// One user-data pair: hashed key and value texts (TavHashId). `negate` is
// used by filters only (the filter passes when a report lacks the pair);
// reports never set it.
struct KumbaraUserData {
    uint32_t key = 0;
    uint32_t value = 0;
    bool negate = false;
};

// A tracker's report: the pairs that say what happened to whom.
using KumbaraReport = std::span<const KumbaraUserData>;

namespace KumbaraTrackerKinds {
// The kind's name; "" for a number outside the table.
const char* GetName(int32_t kind);
// The kind whose name equals the text byte for byte; -1 for none or null.
int32_t FindByName(const char* name);
int32_t GetValueType(int32_t kind);
// KumbaraTrackerStyle / KumbaraScoreStyle of a text (null: -1).
int32_t GetStyle(const char* text);
int32_t GetScoreStyle(const char* text);
} // namespace KumbaraTrackerKinds

// The ids of the keys and fixed values the trackers report, hashed once.
struct KumbaraIds {
    uint32_t userData, chicken, squirrel, hitObject, hitPart, hitObjectA, hitObjectB, hitObjectGroupA,
        hitObjectGroupB, landType, launchedObject, launchingObject, launchCount, poseType;
    uint32_t tumbo, one, two, either, face, head, bum, environment;

    static const KumbaraIds& Get();
};
