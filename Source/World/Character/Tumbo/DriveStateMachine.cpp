/*
 * Turns the network's animation flags and one frame's wishes into a drive mode, and asks the
 * network for that mode when the two differ. Update reads the shown mode from the flags, lets
 * WantedState choose among the request bits left after suppression, then runs Exit on the old
 * state object and Enter on the new one. Enter sends the request name through Outputs. Wishes must
 * therefore be made before Update, and no transition happens until Initialise has run.
 */
#include "DriveStateMachine.h"

#include "AnimationStateFlag.h"

namespace {

bool HasFlag(const uint8_t* flags, uint32_t flag)
{
    // Flag 10, for instance, is bit 2 of byte 1.
    return flags && ((flags[flag / 8] >> (flag % 8)) & 1u) != 0;
}

const char* const kRequestNames[DriveStateMachine::kNumStates] = {
    "DriveHK", "DriveHKFeet", "DriveSK", "DriveSplitBody", "DriveSomatra", "ProDrive", nullptr};

// Entering DriveSomatra also lets the character react to it (the deflect
// and punch-bag routines listen).
class DriveStateSomatra final : public DriveState {
public:
    using DriveState::DriveState;
    void Enter() override
    {
        DriveState::Enter();
        if (DriveStateMachine::Outputs* out = m_machine.GetOutputs())
            out->EnteredSomatra();
    }
};

} // namespace

void DriveState::Enter()
{
    const char* request = DriveStateMachine::RequestName(m_id);
    DriveStateMachine::Outputs* out = m_machine.GetOutputs();
    if (request && out)
        out->SendRequest(request);
}

DriveStateMachine::~DriveStateMachine()
{
    Shutdown();
}

void DriveStateMachine::Initialise(Outputs* outputs)
{
    // The first slot stands for the whole array: once it is filled, a later call leaves even
    // m_outputs as it was.
    if (m_states[0])
        return;
    m_outputs = outputs;
    for (int32_t n = 0; n < kNumStates; ++n) {
        const State state = static_cast<State>(n);
        m_states[n] = state == kDriveSomatra ? new DriveStateSomatra(*this, state) : new DriveState(*this, state);
    }
}

void DriveStateMachine::Shutdown()
{
    for (DriveState*& state : m_states) {
        delete state;
        // Nulling the slot lets Initialise run again and the destructor repeat this call.
        state = nullptr;
    }
}

const char* DriveStateMachine::RequestName(State state)
{
    return state >= 0 && state < kNumStates ? kRequestNames[state] : nullptr;
}

DriveStateMachine::State DriveStateMachine::StateFromFlags(const uint8_t* unionFlags, bool* outOutOfAction)
{
    if (outOutOfAction)
        *outOutOfAction = false;
    // The first match wins; the order is the reverse of WantedState's.
    if (HasFlag(unionFlags, FOLLOW_ANIMATION_HK_FULLBODY))
        return kDriveHK;
    if (HasFlag(unionFlags, FOLLOW_ANIMATION_HK_FEET))
        return kDriveHKFeet;
    if (HasFlag(unionFlags, FOLLOW_ANIMATION_SK))
        return kDriveSK;
    if (HasFlag(unionFlags, FOLLOW_ANIMATION_PRODRIVE))
        return kProDrive;
    if (HasFlag(unionFlags, SPLIT_BODY))
        return kDriveSplitBody;
    if (HasFlag(unionFlags, OUT_OF_ACTION)) {
        if (outOutOfAction)
            *outOutOfAction = true;
        return kDriveSomatra;
    }
    return kDriveNone;
}

DriveStateMachine::State DriveStateMachine::WantedState(uint32_t requests, uint32_t suppressed)
{
    // Suppression wins whatever the call order: DriveSomatra and DriveSK requested with
    // DriveSomatra suppressed gives DriveSK.
    const uint32_t live = requests & ~suppressed;
    if (live & DriveMode::Bit(kDriveSomatra))
        return kDriveSomatra;
    if (live & DriveMode::Bit(kDriveSplitBody))
        return kDriveSplitBody;
    if (live & DriveMode::Bit(kProDrive))
        return kProDrive;
    if (live & DriveMode::Bit(kDriveSK))
        return kDriveSK;
    if (live & DriveMode::Bit(kDriveHKFeet))
        return kDriveHKFeet;
    // No branch tests the DriveHK bit: that mode is the fallback, even when suppressed.
    return (live & DriveMode::Bit(kDriveNone)) ? kDriveNone : kDriveHK;
}

void DriveStateMachine::Update(const uint8_t* unionFlags)
{
    bool outOfAction = false;
    m_current = StateFromFlags(unionFlags, &outOfAction);
    // A body out of action keeps its behaviours driving it unless that is
    // forbidden this frame.
    if (outOfAction)
        m_requests |= DriveMode::Bit(kDriveSomatra);
    const State wanted = WantedState(m_requests, m_suppressed);
    if (wanted != m_current && m_states[0]) {
        m_states[m_current]->Exit();
        m_current = wanted;
        m_states[m_current]->Enter();
    }
    // Cleared after the transition, so a wish made from inside Enter or Exit is dropped too.
    m_requests = 0;
    m_suppressed = 0;
    if (m_outputs)
        m_outputs->SetAnkleCollision(m_current == kDriveSK);
}
