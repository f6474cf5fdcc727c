#pragma once

// DriveStateMachine: which drive mode moves the player character's body
// (animation alone, hard- or soft-keyframed physics, split body, behaviours
// alone) and the request that asks the network for it. Each frame it reads
// the mode the network is in from its animation-state flags, picks the
// wanted mode from this frame's requests and suppressions, and on a change
// enters the wanted mode, whose entry sends its request. Requests and
// suppressions last one frame: a wish must be repeated while it holds. The
// current mode is re-derived from the flags every frame, so while the
// network shows no drive mode and nothing is requested "DriveHK" is sent
// every frame until it does.
//
// One per player character; main thread only.

#include "DriveMode.h"

#include <cstdint>

class DriveState;

class DriveStateMachine {
public:
    // The modes and their request bits (DriveMode.h).
    using State = DriveMode::State;
    using enum DriveMode::State;

    // What the machine does to its character, so that it can be driven
    // without one.
    class Outputs {
    public:
        virtual ~Outputs() = default;
        // Sends the network request of that name (set).
        virtual void SendRequest(const char* request) = 0;
        // The soft-keyframed mode's ankle collision bits on (true) or off.
        virtual void SetAnkleCollision(bool on) = 0;
        // DriveSomatra was entered.
        virtual void EnteredSomatra() = 0;
    };

    DriveStateMachine() = default;
    ~DriveStateMachine();
    DriveStateMachine(const DriveStateMachine&) = delete;
    DriveStateMachine& operator=(const DriveStateMachine&) = delete;

    // Makes the seven state objects. Shutdown (or the destructor) deletes
    // them; a second Initialise changes nothing. `outputs` (not owned; it
    // outlives the machine's use) may be null: nothing is done to a
    // character.
    void Initialise(Outputs* outputs);
    void Shutdown();

    void Request(uint32_t bits) { m_requests |= bits; }
    void Suppress(uint32_t bits) { m_suppressed |= bits; }

    // One frame: the current state from the union flag set (32 bytes, flag i
    // is bit i % 8 of byte i / 8; null: none set), the wanted state, the
    // change (exit, enter), the frame's wishes cleared, and the ankle bits
    // set in DriveSK and cleared otherwise.
    void Update(const uint8_t* unionFlags);

    // The state the network shows, by the flags; the wanted state, by
    // priority: DriveSomatra, DriveSplitBody, ProDrive, DriveSK, DriveHKFeet,
    // then DriveHK unless DriveNone alone is wished.
    static State StateFromFlags(const uint8_t* unionFlags, bool* outOutOfAction);
    static State WantedState(uint32_t requests, uint32_t suppressed);
    // The request a state's entry sends; null for DriveNone.
    static const char* RequestName(State state);

    State GetCurrentState() const { return m_current; }
    uint32_t GetRequests() const { return m_requests; }
    uint32_t GetSuppressed() const { return m_suppressed; }
    Outputs* GetOutputs() const { return m_outputs; }

private:
    Outputs* m_outputs = nullptr;
    State m_current = kDriveHK;
    uint32_t m_requests = 0;
    uint32_t m_suppressed = 0;
    DriveState* m_states[kNumStates] = {};
};

// One drive mode. Exit does nothing in every mode, and no mode has work of
// its own each frame; Enter sends the mode's request (DriveNone sends
// nothing).
class DriveState {
public:
    DriveState(DriveStateMachine& machine, DriveStateMachine::State id) : m_machine(machine), m_id(id) {}
    virtual ~DriveState() = default;
    DriveStateMachine::State GetId() const { return m_id; }
    virtual void Enter();
    virtual void Exit() {}

protected:
    DriveStateMachine& m_machine;
    DriveStateMachine::State m_id;
};
