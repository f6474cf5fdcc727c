#pragma once

// The level's sound trigger volumes: oriented boxes, each with a sound's
// name, read from the level's SFX trigger file when the world is populated.
// They stay in one list until the game manager clears them. Nothing starts
// their sounds; the step's call is a debug display that is off.
//
// Main thread (or the Initialise Game worker while the main thread only
// shows the loading screen).

#include "TavString.h"

#include <cstdint>

struct TavJSONValue;

struct AudioTrigger {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};    // the box centre, w 1
    float halfExtents[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // w 1
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // quaternion x, y, z, w
    // halfExtents x² + y² + z²: the sphere around the box, a quick test.
    float boundingRadiusSquared = 0.0f;
    TavStringT sound;
    AudioTrigger* next = nullptr;
    AudioTrigger* previous = nullptr;

    // Inside: nearer the centre than the bounding sphere, and within the
    // half extents on every axis of the box (a face counts as inside).
    bool Contains(const float point[3]) const;
};

namespace AudioTriggers {

// The game's start-up hook; nothing to do.
void Initialise();
// Reads the level's file: one trigger per element of "AUDIO_TRIGGERS" that
// has all four keys with vectors of the right length and finite numbers, in
// file order. Nothing when the path is empty or the file cannot be read; a
// bad element is reported and skipped. The number added.
int32_t Load(const char* path);
int32_t LoadDocument(const TavJSONValue* root, TavStringT* outMessages = nullptr);
AudioTrigger* AddAudioTrigger(const float position[3], const float orientation[4], const float halfExtents[3],
                              const char* sound);
// The world step's last call: the triggers' debug display, which nothing
// switches on, so it does nothing.
void Update();
// Unlinks and frees every trigger.
void Clear();

int32_t GetCount();
const AudioTrigger* GetHead();

} // namespace AudioTriggers
