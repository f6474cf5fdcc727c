#pragma once

// The Kumbara feats: physical stunts the player makes the Tumbo perform. The
// manager owns one tracker of each of the fifteen kinds (they turn game
// events and the Tumbo's body state into reports) and the feats read from
// "Media/GlobalData/KumbaraCombos.json" (each up to six requirements on
// trackers). Every frame it updates the trackers, steps the feats and runs
// the completion of each complete feat: its combo entry, investigatory
// experience where it happened, and game event 84 (feat name, "Tumbo", the
// investigatory total), which Kumbara quests and the feat-complete tracker
// hear.
//
// A module of plain functions over module-wide state, made and released by
// the game's Initialise/Deinitialise order. Progress is never saved: a
// restart starts every feat afresh. Score data is read and kept, never
// scored. Main thread only.

#include "TavString.h"

#include <cstddef>
#include <cstdint>

class GameEventValue;
class KumbaraCombo;
class KumbaraFeat;
class KumbaraTracker;
struct TavDictionaryEntry;

namespace KumbaraManager {

inline constexpr const char* kFeatsPath = "Media/GlobalData/KumbaraCombos.json";
inline constexpr float kDefaultLevelSkewMultiplier = 0.5f;

// Creates the trackers, loads the feats file (a missing or unreadable file
// leaves no feats; the trackers still run) and starts hearing game events.
void Initialise();
// The same with the feats of an already loaded file's root (null: none).
void InitialiseWithFeats(const TavDictionaryEntry* root);
// Stops hearing events and frees the feats, the combo and the trackers.
// Safe when not initialised.
void Deinitialise();
bool IsInitialised();

// Builds the feats of the file's root object onto the trackers. A feat with
// no trackers, more than six, an "Event" that names no tracker kind, a
// requirement without a number "RequiredValue", or no number
// "InactiveResetDuration" is refused with a log; the others load. Returns the
// number of feats loaded.
int32_t LoadFeats(const TavDictionaryEntry* root);

// The frame step: trackers in kind order, every feat's step, completions
// and resets, then the combo's window.
void Update(float dt);
// Passes the event to every tracker in kind order; ignored until Initialise.
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
// A world object is going: no tracker keeps it. Reaches the trackers
// whether or not events are heard.
void OnObjectRemoved(const void* object);
// The combo's debug drawing hook; draws nothing.
void RenderDebug();

// The shop item breadcrumbs point to for the first feat of that name
// (byte-exact); "" when no feat has it.
TavStringT GetBreadcrumbShopId(const char* featName);
inline TavStringT GetFeatBreadcrumbShopId(const char* featName)
{
    return GetBreadcrumbShopId(featName);
}

// Where a feat happened: the first entity of the kind that its trigger's
// first non-negated "UserData" filter names, else the Tumbo (the origin
// without one).
void FindFeatPlace(const KumbaraFeat& feat, float outPlace[3]);

float GetLevelSkewMultiplier();
int32_t GetFeatCount();
// Null outside [0, count).
KumbaraFeat* GetFeat(int32_t index);
// Null outside the kinds or while there are no trackers.
KumbaraTracker* GetTracker(int32_t kind);
const KumbaraCombo& GetCombo();
// The last feat completed since Initialise ("" for none), for the debug
// overlay.
const char* GetLastFeatName();
// The debug overlay's line: "Feat: <last feat>  Combo: <entries>" ("Feat:
// none" before the first), cut to fit size bytes (NUL included).
void FormatStatus(char* out, size_t size);

} // namespace KumbaraManager
