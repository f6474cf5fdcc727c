#pragma once

// The base of a tutorial: a named state machine the tutorial manager starts
// from the save game, updates each frame and hands the game events to while
// it is current. State names are "" for no state.

#include "TavString.h"

#include <cstdint>

class GameEventValue;
class ProfileSource;

class Tutorial {
public:
    explicit Tutorial(const char* name) : m_name(name) {}
    virtual ~Tutorial() = default;
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;

    virtual void Update(float dt) = 0;
    // Starts at the named state (the save game's record).
    virtual void Start(const char* savedState) = 0;
    virtual void OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* args,
                             [[maybe_unused]] int32_t count)
    {
    }
    virtual const char* GetCurrentState() const = 0;
    virtual const char* GetPendingState() const = 0;
    virtual const char* GetFirstState() const = 0;
    // Moves on to the next state of a fixed chain; the base does nothing.
    virtual void AdvanceState() {}

    const TavStringT& GetName() const { return m_name; }

    // Where the tutorial's record and its metrics are written: the manager's
    // source (not owned; it outlives the tutorial), else one without a
    // profile.
    void SetProfileSource(const ProfileSource& profile) { m_profile = &profile; }
    const ProfileSource& GetProfileSource() const;

private:
    TavStringT m_name;
    const ProfileSource* m_profile = nullptr;
};
