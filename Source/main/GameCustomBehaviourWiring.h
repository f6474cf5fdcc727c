#pragma once

// The objects' scripted behaviours in the program: "PlayAnim" hands the
// player Tumbo to its custom-behaviour routine, "SnowFalling" makes snow fall
// around the camera for as long as the action lives.

namespace GameCustomBehaviourWiring {
void Install();
// Back to no answers; every effect an action made has gone with its object.
void Uninstall();
} // namespace GameCustomBehaviourWiring
