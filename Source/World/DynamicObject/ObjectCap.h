#pragma once

// How much the player may have in the world at once: every object belongs
// to a capping group of its object spec, each group is worth a number of
// points, and the device class sets the cap on their sum. After a placement
// the inventory asks whether the world is nearly full; once per main-game
// frame the objects beyond the cap are removed, oldest first, and their shop
// items go back to the inventory.
//
// No cap (a missing file, a missing or zero "DEVICE_POINTS_CAP") removes
// nothing and never warns: objects are only ever removed on a cap the data
// sets. Load runs on the Initialise Game worker while the main thread runs
// no game logic; everything else on the main thread.

#include <cstdint>

class ProfileSource;
struct TavJSONValue;

namespace ObjectCap {

inline constexpr const char* kPath = "Media/Objects/ObjectCap.json";

// What the cap asks of the systems above the world; the program installs
// one, tests their own. Here the device is a high-end one, no popup shows,
// nothing is reported and there is no profile to give items back to: that is
// what the cap sees when no world is installed.
class World {
public:
    virtual ~World() = default;

    virtual bool IsLowEndDevice() const { return false; }
    // The world-full popup: 1 shown, 0 when the profile has seen it.
    virtual int32_t ShowCapPopup() { return 0; }
    // A removal pass removed this many objects.
    virtual void LogCleanUp(int32_t) {}
    // The profile whose inventory gets a removed object's item back; asked
    // each time (ProfileSource::None here).
    virtual const ProfileSource& GetProfileSource() const;
};
// Null: the harmless one. Not owned; it outlives every call that reaches it.
void SetWorld(World* world);

// Empties the table, then reads the file ("GROUP_ITEM_POINTS": group name
// to points, a fraction truncated toward zero; "DEVICE_POINTS_CAP": "Low" or
// "High" by device class). LoadFrom reads a parsed document (null: nothing).
void Load();
void LoadFrom(const TavJSONValue* root);

// The points of the first entry of the group (a TavHashId of its name); 0
// for a group that is not listed.
int32_t GetPoints(uint32_t group);
int32_t GetMaxPoints();
// 0: no cap.
int32_t GetCap();

// The popup's answer when one more object of the heaviest group would reach
// the cap, else 0 (always 0 without a cap).
int32_t CheckCapacity();
// Removes objects while the world's total is above the cap.
void EnforceCap();

} // namespace ObjectCap
