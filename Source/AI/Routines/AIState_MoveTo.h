#pragma once

// AIState_MoveTo: a routine's sub-state that walks the character to a spot
// and facing through the navigator and completes once it stands there in
// IDLE_IDLE; arriving in any other pose starts the move again next frame.
// A move the navigator ends short of the spot is walked again too, once: the
// second one toward the same spot that ends short completes the state where
// the character stands.
// The high-place routine holds one (never queued by it) and the
// customisation routine walks to its spot with one.

#include "RoutineState.h"

#include "QMP/Vector3.h"

#include <cstdint>

class AIState_MoveTo final : public RoutineState {
public:
    AIState_MoveTo(int32_t index, Routine* routine, Tumbo* character) : RoutineState(index, routine, character) {}

    void Configure(const QMP::Vector3& position, const QMP::Vector3& facing, uint32_t flags, int32_t mode);
    bool IsConfigured() const { return m_configured; }
    const QMP::Vector3& GetPosition() const { return m_position; }
    const QMP::Vector3& GetFacing() const { return m_facing; }
    uint32_t GetFlags() const { return m_flags; }
    // The navigator's path mode (the program's navigator walks in mode 0).
    int32_t GetMode() const { return m_mode; }

    int32_t Enter() override { return 1; }
    int32_t Update(float dt) override;
    // Clears the configuration.
    int32_t Exit() override;

private:
    bool m_configured = false;
    uint32_t m_flags = 0;
    int32_t m_mode = 0;
    QMP::Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_facing{0.0f, 0.0f, 0.0f, 1.0f};
    RoutineSteps::ShortWalks m_shortWalks;
};
