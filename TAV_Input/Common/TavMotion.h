#pragma once

// The device-motion reader.
//
// On this platform it reads nothing: its per-frame step only runs when one of
// its enable flags is set, and nothing sets one. The only motion input that
// reaches the engine is the shake gesture, which the platform layer queues
// through TavTouch::QueueMotionBegan / QueueMotionEnded. The reader keeps its
// constants and a ring of attitude samples so that a platform with sensors
// has somewhere to put them.

#include <cstdint>

class TavMotion {
public:
    static constexpr int32_t kSampleCount = 10;
    static constexpr float kGravity = 9.81f;

    // Enable flag bits.
    static constexpr uint32_t kEnableAttitude = 1;
    static constexpr uint32_t kEnableAcceleration = 2;
    static constexpr uint32_t kEnableThirdMode = 8;

    // One attitude sample: angles divided by pi.
    struct Sample {
        float angles[3] = {0.0f, 0.0f, 0.0f};
        uint8_t valid = 0;
    };

    // Sets the constants and identity rotations, clears the sample ring and
    // marks the reader initialised. Calling it again does nothing.
    static void Initialise();
    static void Deinitialise();
    static bool IsInitialised();

    // Returns at once before Initialise or while every enable flag is clear
    // (always, on this platform).
    static void Update();

    static uint32_t GetEnableFlags();
    static float GetGravity();
    static const Sample& GetSample(int32_t index); // index modulo kSampleCount
    // Mean of the valid samples' angles (0 when none).
    static void GetMeanAttitude(float outAngles[3]);
};
