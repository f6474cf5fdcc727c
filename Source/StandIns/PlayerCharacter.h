#pragma once

// Stand-in for the player character until it is built: a Character on the
// player's network type (entry 0) with the physics controller, which borrows
// the pool's behaviour character when made and gives it back when destroyed.
// Before each physics sub-step it tells the behaviour character to drive
// every mapped part of the body (the balance settings the standing-biped
// tests use; the behaviour node itself does not say it). Its frames are
// counted for the program's tests. The change that builds the player
// character deletes this file.

#include "Character.h"

#include <cstdint>
#include <vector>

class PlayerCharacter final : public Character {
public:
    // The character at the origin, with the pooled behaviour character when
    // the pool has one free.
    explicit PlayerCharacter(AnimNetworkDef* definition);
    ~PlayerCharacter() override;

    void SetInitialNetworkState() override {}
    void Update(float dt) override;

    // One physics sub-step around the scene's simulation, as the world runs
    // it: pre-physics, PhysXUtils::Simulate, post-physics, then Update.
    void StepWithPhysics(float dt);
    // The halves around the simulation, for a world that steps the scene
    // itself: pre-physics; then post-physics and Update.
    void StepPrePhysics(float dt);
    void StepPostPhysics(float dt);

    uint64_t GetPrePhysicsSteps() const { return m_prePhysicsSteps; }
    uint64_t GetPostPhysicsSteps() const { return m_postPhysicsSteps; }
    uint64_t GetUpdates() const { return m_updates; }

private:
    void DriveAllParts();

    std::vector<uint8_t> m_channels;
    uint64_t m_prePhysicsSteps = 0;
    uint64_t m_postPhysicsSteps = 0;
    uint64_t m_updates = 0;
    bool m_borrowed = false;
};
