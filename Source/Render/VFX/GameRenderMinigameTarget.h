#pragma once

// The rings drawn on the ground for every active minigame zone: a spinning
// targeting ring (one turn a second) or a sumo ring, coloured by the zone.
// The zones come from the minigames through the installed source. Main
// thread, except Initialise and Deinitialise.

#include <cstdint>

class Tav3dInstance;

struct MinigameRingZone {
    // 0 sumo ring, 1 targeting ring; any other kind draws nothing.
    int32_t kind = 0;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

namespace GameRenderMinigameTarget {

// The active zones in list order: how many, and zone i. The program
// implements it; left as it is there is no zone.
class ZoneSource {
public:
    virtual ~ZoneSource() = default;
    virtual int32_t Count() { return 0; }
    virtual bool Get(int32_t /*index*/, MinigameRingZone& /*out*/) { return false; }
};
// The source (not owned; it outlives its use); null: no zone.
void SetZoneSource(ZoneSource* source);

// Loads both ring models and makes their instances (a missing model leaves
// its kind of ring undrawn).
void Initialise();
void Deinitialise();
// phase = (phase + dt) minus its whole part.
void Update(float dt);
// A ring per active zone (not while a photo is captured).
void Render();

float GetPhase();
// The targeting ring's spin about the vertical axis (x, y, z, w).
void SpinQuaternion(float phase, float out[4]);
// The ring's world matrix for a zone: uniform scale 2 x radius at its
// position.
void RingMatrix(const MinigameRingZone& zone, float out[16]);

} // namespace GameRenderMinigameTarget
