#pragma once

// The engine's input top level: touches and gestures, the input-binding layer
// stack and the device-motion reader, started and stepped together.

class TavInput {
public:
    // TavTouch::Initialise, TavEventSystem::Initialise, TavMotion::Initialise,
    // in that order. Called once at launch when the input start-up flag is set.
    static void Initialise();
    // TavTouch::Update, TavEventSystem::Update, TavMotion::Update, in that
    // order. Called once per frame on the main thread.
    static void Update();
    // Releases all three in reverse order (shutdown and tests).
    static void Deinitialise();
};
