#pragma once

// The static world of the current level: its sky dome, its environment (an
// opaque and a transparent pass) and, while snow is on, its decorations
// model. It also scrolls the texture coordinates of the water and light-ray
// materials. One environment at a time; main thread only, except Initialise
// and Deinitialise, which run on the render start-up and shut-down workers.
//
// The databases come from the render manager's asset catalogue (which keeps
// and frees them); the three instances are owned here.

#include <cstdint>

class Tav3dAnimation;
class Tav3dDatabase;
class Tav3dInstance;
struct LevelSpec;

namespace GameRenderEnvironment {

// Set by the snow machine: the decorations are shown (created or deleted at
// the next Update). False after Initialise.
extern bool showDecorations;

// Loads the current level's renderer files (not kept), its environment and
// decorations databases (kept) and makes the sky dome and environment
// instances. An environment database without an "ENVIRONMENT" scene is
// refused with a log: nothing is drawn for the level. Returns whether the
// environment has translucent parts.
bool Initialise();
// The same for a given level record (null: nothing to load).
bool InitialiseLevel(const LevelSpec* level);
// Deletes the instances and forgets the databases (the catalogue frees them).
void Deinitialise();
// Scrolls the water (0.2 per second) and ray (0.05 per second) offsets
// downwards, wrapping by 32 below -32; follows showDecorations.
void Update(float dt);

// The three draw steps of the world pass, in this order: the opaque
// environment, the sky dome where it left the background, the translucent
// parts. Each leaves the device's render states as it found them.
// ApplyShadowThreshold comes before any of them and before the objects the
// pass draws ahead of the level: the level's light threshold for taking
// shadows holds for everything drawn in it.
void ApplyShadowThreshold();
void RenderOpaque();
void RenderSkydome();
void RenderTransparent();

// The transform animation of the environment database of that name (case
// ignored): the camera reads "CAM_DEFAULTVIEW" for the level's default view.
// Every environment carries the nodes its callers ask for: a node the loaded
// environment lacks is a fatal data error (the process stops with a message
// naming node and file). Null only while no environment is loaded.
Tav3dAnimation* FindNode(const char* name);

// Readers for the frame and its tests.
bool HasEnvironment();
Tav3dDatabase* GetEnvironmentDatabase();
Tav3dInstance* GetSkydomeInstance();
Tav3dInstance* GetEnvironmentInstance();
Tav3dInstance* GetDecorationsInstance();
// Water offset [0] and ray offset [1]; they keep running across levels.
const float* GetUVOffset();
void SetUVOffset(float water, float ray);

} // namespace GameRenderEnvironment
