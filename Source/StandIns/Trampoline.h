#pragma once

// Stand-in for Trampoline until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>
#include <vector>

class DynamicObject;

namespace Trampoline {
void LoadTrampolineData();
void UnloadTrampolineData();

// The trampoline data ("Media/GlobalData/TrampolineData.json") as the
// trampoline minigame reads it; tests fill it.
struct GetOnEntry {
    std::string name;
    int32_t networkIndex = 0;
    float distance = 0.0f;
    std::string unlockableItemName;
};
struct MoveEntry {
    std::string name;
    int32_t networkIndex = 0;
    std::string unlockableItemName;
};
struct TrampolineData {
    std::vector<GetOnEntry> getOns;
    std::vector<MoveEntry> moves;
    std::string movesUnlockableGroupName = "TrampolineMoves";
    // Every trampoline's main actor: its bounds around the object's
    // position (half width in x and z, height) and its bed radius.
    float halfWidth = 1.0f;
    float height = 0.6f;
    float bedRadius = 0.8f;
    // The interaction queries: the trampoline the player holds (null: none)
    // and its linear velocity.
    const DynamicObject* held = nullptr;
    float linearVelocity[3] = {};
};
TrampolineData& GetData();
void ResetStandIn();
const char* GetMovesUnlockableGroupName();
// The world bounds of the trampoline's main actor; false without one.
bool GetMainActorBounds(const DynamicObject* trampoline, float outMin[3], float outMax[3]);
float GetBedRadius(const DynamicObject* trampoline);
// Whether the player holds the trampoline in an interaction.
bool IsHeldByPlayer(const DynamicObject* trampoline);
void GetLinearVelocity(const DynamicObject* trampoline, float outVelocity[3]);
} // namespace Trampoline
