#pragma once

// The state-machine framework's generic state: what every machine asks of
// its states. Concrete machines (the camera's) derive their state base from
// it and give Initialise, Deinitialise, Enter, Update and Exit their meaning.

struct TavDictionaryEntry;

class FsmState {
public:
    virtual ~FsmState() = default;

    // Called once right after construction; false means the state could
    // not be built.
    virtual bool Initialise() = 0;
    // Called by the machine before it deletes the state.
    virtual void Deinitialise() = 0;
    // Saves what the state wants kept under `entry` (an object of its
    // machine's saved array). Nothing by default.
    virtual void SaveState([[maybe_unused]] TavDictionaryEntry* entry) {}
    // Reads what SaveState wrote; false when something it needs is missing.
    virtual bool LoadState([[maybe_unused]] const TavDictionaryEntry* entry) { return true; }
    // `previous` is the state left at the same time, or null.
    virtual void Enter(FsmState* previous) = 0;
    // 1 when the state has finished its entry phase, 0 while it runs on.
    virtual int Update(float dt) = 0;
    // `next` is the state entered at the same time, or null.
    virtual void Exit(FsmState* next) = 0;
};
