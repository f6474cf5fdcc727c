#pragma once

// The objects' scripted behaviours in the program: "PlayAnim" hands the
// player Tumbo to its custom-behaviour routine, "SnowFalling" makes snow fall
// around the camera for as long as the action lives.

#include <memory>

class CustomBehaviourWorld;
struct FallingSnowDescription;

namespace GameCustomBehaviourWiring {
// The actions' world over the Tumbo, its director, the falling snow and the
// active camera; the world objects' wiring owns it.
std::unique_ptr<CustomBehaviourWorld> MakeWorld();
// The actions ask the world; it outlives its installation.
void Install(CustomBehaviourWorld& world);
// A falling-snow effect of the description in the effect list (it steps
// there every frame), as a handle for its object; null when none was made.
void* CreateSnow(const FallingSnowDescription& description);
void DestroySnow(void* effect);
// Back to no answers; every effect an action made has gone with its object.
void Uninstall();
} // namespace GameCustomBehaviourWiring
