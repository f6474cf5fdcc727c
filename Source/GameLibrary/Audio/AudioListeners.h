#pragma once

// The 3D listeners passed to the sound system every frame. Their users write
// the records directly (listener 0 follows the main camera); the sound
// system receives only the active ones, renumbered from 0 in table order.

#include <cstdint>

struct TavMatrix;

struct AudioListener {
    uint8_t active = 0;
    float position[4] = {};
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
    float velocity[4] = {};
};

namespace AudioListeners {

// An empty table (no listener active).
bool Initialise();
// Frees the table.
void Release();
// Grows the table to index + 1 records when needed (new ones inactive, at
// the origin, unrotated); counts the listener active once.
void Enable(int32_t index);
void Disable(int32_t index);
// The record, or null past the table's end.
AudioListener* Get(int32_t index);
int32_t GetActiveCount();
// Where Update sends the listeners (the sound system unless a test says).
class Sink {
public:
    virtual ~Sink() = default;
    virtual void SetCount(int32_t count) = 0;
    virtual void SetAttributes(int32_t index, const TavMatrix& transform, const float* velocity) = 0;
};
// Sends the active count, then each active listener's transform and
// velocity, numbered from 0 in table order (to the sound system, or `sink`).
void Update();
void Update(Sink& sink);
// Rows 0-2: the quaternion's rotated x, y and z axes (fourth components 0);
// row 3: the position with w = 1.
void BuildTransform(const AudioListener& listener, TavMatrix* outTransform);

} // namespace AudioListeners
