#pragma once

// The finger moving the object the placement manager is placing: sideways
// finger motion follows the finger's ray in the object's depth plane,
// vertical motion moves it in depth; the Tumbo is kept standing near it and
// the camera frames it. It does nothing while placement mode is off, but
// stays until its finger lifts.

#include "Interaction.h"

#include "Camera/CameraFrameTarget.h"

namespace InteractionGame {
class World;
}

class ObjectPlacementInteraction : public Interaction {
public:
    // Depth moved per screen fraction of vertical finger motion.
    static constexpr float kDepthPerMovement = 15.0f;

    // The placement manager's interaction from now on; its selected object
    // is the placed one. `game` (not owned), whose placement it is, outlives
    // it.
    ObjectPlacementInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game);
    ~ObjectPlacementInteraction() override;

    void* GetTargetObject() override { return placed; }
    void Update(float dt) override;
    // Forgets the placed object and stops the framing; safe to call again.
    void End() override;

    DynamicObject* placed = nullptr;
    CameraFrameTargetRecord frameTarget;

private:
    InteractionGame::World& m_game;
};
