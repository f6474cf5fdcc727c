#pragma once

// The player's director for tests of the game above it (the minigames,
// quests, interactions): a real AI director over recording routines
// (FakeDirector.h), handed to the systems under test as the player's
// (Routines()).
// This header does not name the director or the character, so that tests
// which also drive the world's stand-ins can use it.

#include "AIRoutine.h"
#include "Routines/PlayerRoutines.h"

#include <cstdint>
#include <memory>
#include <vector>

struct DirectorFixture;

class PlayerDirectorFixture {
public:
    PlayerDirectorFixture();
    ~PlayerDirectorFixture();
    PlayerDirectorFixture(const PlayerDirectorFixture&) = delete;
    PlayerDirectorFixture& operator=(const PlayerDirectorFixture&) = delete;

    // Makes the routine of that kind the running one (its target object
    // `target` when given).
    void Run(int32_t kind, DynamicObject* target = nullptr);
    // The routine's target object, as if it had chosen it.
    void SetTarget(int32_t kind, DynamicObject* target);
    // Whether the routine counts as running (IsActive), whatever the
    // director last did with it.
    void SetActive(int32_t kind, bool active);
    // How many requests the routine was prepared for, and the last one's
    // object.
    int32_t Requests(int32_t kind) const;
    DynamicObject* LastRequestObject(int32_t kind) const;
    // How many times the routine was asked to stop.
    int32_t StopRequests(int32_t kind) const;
    // The stack's kinds, bottom first.
    std::vector<int32_t> Stack() const;
    DirectorFixture& Get() { return *m_fixture; }
    // The fixture's director as the player's, for the systems under test.
    const PlayerRoutines& Routines() const;

private:
    std::unique_ptr<DirectorFixture> m_fixture;
};

// The player's director for a fixture that makes it on first use (Get): as
// the source the fixture hands its systems it answers none until then, and
// none again after Reset.
class PlayerDirectorOnUse final : public PlayerRoutines {
public:
    PlayerDirectorFixture& Get();
    void Reset() { m_director.reset(); }
    AIDirector* GetDirector() const override;

private:
    std::unique_ptr<PlayerDirectorFixture> m_director;
};
