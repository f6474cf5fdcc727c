#pragma once

// The timed production of the resources the player's generators yield (trees,
// hives, coops, the coin chest). Every name of the delivery tables
// (ResourceData) gets one GeneratedResource. While the player owns the
// generator and the resource is not waiting, a kind-2 event timer runs for the
// owned upgrade's cadence; when it runs out the resource is ready with the
// upgrade's coin value. Collecting pays the coins and starts the next cycle.
// One set for the program; main thread.

#include "TavString.h"

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedResource {
    TavStringT name;    // also its timer's name
    int32_t group = -1; // 0 "DELIVERY_UI", 1 "DELIVERY_WORLD"; -1 until initialised
    // The sound events its audio object carries (its own first, then the
    // defaults it does not have).
    std::vector<std::string> audio;
    bool ready = false;     // produced, waiting to be collected
    bool announced = false; // "Produce" played for the waiting resource
    int32_t amount = 0;     // coins paid on collection
    int32_t lastLevel = -1; // the upgrade level the previous update saw

    // Event 29, pays the coins (source kind 2), clears the record, plays
    // "Collected" and destroys the timer (the next update starts a new one).
    static void Collect(GeneratedResource& record);
    // Seconds left on its timer (negative once run out); 0 without one.
    static int64_t GetTimeRemaining(const GeneratedResource& record);
};

namespace ResourceGenerator {

// Both groups' records from the delivery tables. A name listed twice in a
// table gets one record (the second is refused with a log).
void Initialise();
void InitialiseResources(int32_t group);
// Deletes every record (the timers stay with the game clock).
void Deinitialise();
// Once per frame: group 0, then group 1.
void Update();
void UpdateGroup(int32_t group);
GeneratedResource* FindResource(int32_t group, const char* name);
// A record of that name, in either group, has been announced.
bool HasResource(const char* name);
bool PlayerOwnsItem(const char* name);
int32_t GetCoinValue(const char* name);
int32_t GetCoinValueByItem(const char* name);
// Ready with its coin value and event 30; null when there is no such record
// or it is ready already.
GeneratedResource* MakeReady(int32_t group, const char* name);
// Marks it announced and plays "Produce"; 1, or 0 when the group lacks it.
int32_t PlayResourceAudio(int32_t group, const char* name);

} // namespace ResourceGenerator
