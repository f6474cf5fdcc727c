#pragma once

// Balloons for the tests of the systems above the balloons, which count
// them: balloons without bodies, recorded as tied to a holder, so that
// Balloon::CountAttachedBalloons and Balloon::GetColourName answer as in the
// game. A null holder is the player character: the kit then installs a
// balloon world whose character is a token of its own.

#include "Balloon/BalloonWorld.h"

#include <cstdint>

namespace balloontest {

// A balloon world that answers no to every question and drops every
// request; a test overrides the answers it sets.
class QuietBalloonWorld : public BalloonWorld {
public:
    const void* GetCharacter() const override { return nullptr; }
    platform::physics::RigidActor* GetCharacterPartActor(const char*) const override { return nullptr; }
    bool GetCharacterPosition(float[3]) const override { return false; }
    float GetCharacterMass() const override { return 0.0f; }
    bool IsCharacterLink(const platform::physics::RigidActor*) const override { return false; }
    bool HasAntigravity() const override { return false; }
    bool IsCharacterInteracted() const override { return false; }
    bool IsObjectInteracted(const DynamicObject*) const override { return false; }
    float GetControlParameter(const char*) const override { return 0.0f; }
    void SetControlParameter(const char*, float) override {}
    void BroadcastRequest(const char*) override {}
    bool IsNetworkFlagSet(int32_t) const override { return false; }
    void RequestDrive(uint32_t) override {}
    void SetRadarTracked(const DynamicObject*, bool) override {}
    void OnCharacterTied(const float[3]) override {}
    bool WorldToScreen(const float[3], float[2]) const override { return false; }
    bool GetScreenSize(float[2]) const override { return false; }
    bool GetCameraPosition(float[3]) const override { return false; }
    bool GetViewProjection(float[16], float[2]) const override { return false; }
    int32_t GetInventoryCount(const char*) const override { return 0; }
    void RemoveFromInventory(const char*) override {}
    void OpenInventoryInteractive() override {}
    void EndInventoryInteractive() override {}
    const char* GetShopItemId(const char*) const override { return nullptr; }
    int32_t RegisterInterest(DynamicObject*, float) override { return 0; }
    void UnregisterInterest(int32_t) override {}
    float GetDrawnRadius(const DynamicObject*) const override { return 0.0f; }
};

// Leaves exactly `count` balloons of that colour name ("" red) on the holder,
// making or deleting body-less balloons.
void SetTiedBalloons(const void* holder, const char* colourName, int32_t count);
// Deletes every balloon the kit made and removes its world.
void ResetTiedBalloons();

} // namespace balloontest
