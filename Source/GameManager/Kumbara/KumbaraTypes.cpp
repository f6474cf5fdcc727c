/*
 * Translates between the feats' texts and the numbers that stand for them. Kind names go through
 * one table in both directions, style texts through exact comparisons, and user-data texts through
 * TavHashId into a single set of ids. Null or unknown text gives -1 in the lookups.
 */
#include "Kumbara/KumbaraTypes.h"

#include "TavHashId.h"

#include <cstring>

namespace {

// An entry's position is its enum value, so "Airtime" must stay at 3. A missing entry would leave
// a null that FindByName hands to strcmp.
constexpr const char* kKindNames[kKumbaraTrackerKindCount] = {
    "Prod",   "Throw", "Dragged",  "Airtime", "Distance",     "HandGrab",      "Flip", "Pose",
    "Hit",    "Launched", "Balance", "FeatComplete", "PunchedEntity", "Waypoints", "Land",
};

uint32_t Id(const char* text)
{
    return TavHashId(text).GetId();
}

} // namespace

const char* KumbaraTrackerKinds::GetName(int32_t kind)
{
    return kind >= 0 && kind < kKumbaraTrackerKindCount ? kKindNames[kind] : "";
}

int32_t KumbaraTrackerKinds::FindByName(const char* name)
{
    if (!name)
        return -1;
    for (int32_t k = 0; k < kKumbaraTrackerKindCount; ++k)
        if (std::strcmp(kKindNames[k], name) == 0)
            return k;
    return -1;
}

int32_t KumbaraTrackerKinds::GetValueType(int32_t kind)
{
    // A number outside the enum counts as Int too.
    switch (kind) {
    case kKumbaraAirtime:
    case kKumbaraDistance:
    case kKumbaraHandGrab:
    case kKumbaraBalance:
        return kKumbaraValueFloat;
    default:
        return kKumbaraValueInt;
    }
}

int32_t KumbaraTrackerKinds::GetStyle(const char* text)
{
    if (text && std::strcmp(text, "Closed") == 0)
        return kKumbaraStyleClosed;
    if (text && std::strcmp(text, "Open") == 0)
        return kKumbaraStyleOpen;
    return kKumbaraStyleOther;
}

int32_t KumbaraTrackerKinds::GetScoreStyle(const char* text)
{
    constexpr const char* kNames[] = {"SkewedPoints", "Multiplier", "Points"};
    // The index doubles as the enum value: "Multiplier" at 1 returns kKumbaraScoreMultiplier.
    for (int32_t s = 0; s < 3; ++s)
        if (text && std::strcmp(text, kNames[s]) == 0)
            return s;
    return kKumbaraScoreNone;
}

const KumbaraIds& KumbaraIds::Get()
{
    // The values fill the fields by position, so this order must match the declaration in
    // KumbaraIds; a swapped pair would still compile.
    static const KumbaraIds ids = {
        Id("UserData"),   Id("Chicken"),        Id("Squirrel"),        Id("HitObject"),       Id("HitPart"),
        Id("HitObjectA"), Id("HitObjectB"),     Id("HitObjectGroupA"), Id("HitObjectGroupB"), Id("LandType"),
        Id("LaunchedObject"), Id("LaunchingObject"), Id("LaunchCount"), Id("PoseType"),
        Id("Tumbo"),      Id("One"),            Id("Two"),             Id("Either"),          Id("Face"),
        Id("Head"),       Id("Bum"),            Id("Environment"),
    };
    return ids;
}
