#pragma once

// The program tests' reading of the Tumbo's network, frame by frame: what
// it played and the values its parameters held while the game stepped.

#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Tumbo.h"
#include "HeadlessDriver.h"
#include "NetworkStates.h"

namespace tavtest {

// The network's state where the body's behaviours drive it, the animation
// left.
inline constexpr const char* kBehavioursDrive = "PhysicsStates|Physics|NoAnimation";

// Steps the game `frames` refreshes, the watch reading the Tumbo's network
// after each.
inline void StepWatching(platform::shell::HeadlessDriver& driver, const Tumbo& tumbo,
                         kinetratesting::NetworkWatch& watch, int frames)
{
    for (int i = 0; i < frames; ++i) {
        driver.Step(1);
        if (const AnimNetworkInstance* network = tumbo.GetNetworkInstance())
            watch.Sample(*network);
    }
}

// Whether the Tumbo's network plays the state at the path now.
inline bool Plays(const Tumbo& tumbo, const char* state)
{
    const AnimNetworkInstance* network = tumbo.GetNetworkInstance();
    return network && kinetratesting::Plays(*network, state);
}

} // namespace tavtest
