/*
 * Runs the drive state machine by hand, one Update per frame, on made-up network flags, and checks
 * the state it reports and the calls that reach its outputs. Flags builds the bit array a network
 * would supply, and Recorder keeps the calls in order. Initialise comes first, then in each frame
 * the Request and Suppress calls, then Update, which weighs them against the flags and uses them
 * up.
 */
#include "DriveStateMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using State = DriveStateMachine::State;

struct Flags {
    uint8_t bytes[32] = {};
    Flags& Set(uint32_t flag)
    {
        // Flags are packed eight to a byte, lowest bit first: flag 35 is bit 3 of byte 4, so it
        // ORs in 0x08. The flag must be below 256 to stay inside the 32 bytes.
        bytes[flag / 8] |= static_cast<uint8_t>(1u << (flag % 8));
        return *this;
    }
};

// Records what the machine does to its character.
struct Recorder final : public DriveStateMachine::Outputs {
    std::vector<std::string> requests;
    // One entry per call, not per change, so a test can check what was set in each frame.
    std::vector<bool> ankles;
    int somatraEntries = 0;

    void SendRequest(const char* request) override { requests.push_back(request); }
    void SetAnkleCollision(bool on) override { ankles.push_back(on); }
    void EnteredSomatra() override { ++somatraEntries; }
};

TEST(DriveStateMachine, TheNetworksFlagsGiveTheCurrentState)
{
    struct Case {
        uint32_t flag;
        State state;
        bool outOfAction;
    };
    const Case cases[] = {
        {35, DriveStateMachine::kDriveHK, false},        {36, DriveStateMachine::kDriveHKFeet, false},
        {37, DriveStateMachine::kDriveSK, false},        {38, DriveStateMachine::kProDrive, false},
        {39, DriveStateMachine::kDriveSplitBody, false}, {41, DriveStateMachine::kDriveSomatra, true},
        {40, DriveStateMachine::kDriveNone, false},
    };
    for (const Case& c : cases) {
        Flags flags;
        flags.Set(c.flag);
        bool outOfAction = false;
        EXPECT_EQ(DriveStateMachine::StateFromFlags(flags.bytes, &outOfAction), c.state) << "flag " << c.flag;
        EXPECT_EQ(outOfAction, c.outOfAction) << "flag " << c.flag;
    }
    EXPECT_EQ(DriveStateMachine::StateFromFlags(Flags().bytes, nullptr), DriveStateMachine::kDriveNone);
    // Both pointers may be null: no flags reads as no drive state, and the out-of-action result is
    // optional.
    EXPECT_EQ(DriveStateMachine::StateFromFlags(nullptr, nullptr), DriveStateMachine::kDriveNone);
    // The first match wins.
    Flags both;
    both.Set(41).Set(37);
    EXPECT_EQ(DriveStateMachine::StateFromFlags(both.bytes, nullptr), DriveStateMachine::kDriveSK);
}

// Suppressed bits are taken out of the requests, then the strongest one left decides. 0x10 beats
// 0x08, 0x20 beats 0x04 and 0x02 beats 0x40; with nothing left the answer is kDriveHK. The last
// two rows differ only in 0x20, which still gets through when kAllRequests is suppressed.
TEST(DriveStateMachine, RequestsAndSuppressionsGiveTheWantedState)
{
    struct Case {
        uint32_t requests;
        uint32_t suppressed;
        State wanted;
    };
    const Case cases[] = {
        {0x10 | 0x08, 0, DriveStateMachine::kDriveSomatra},
        {0x20 | 0x04, 0, DriveStateMachine::kProDrive},
        {0x40 | 0x02, 0, DriveStateMachine::kDriveHKFeet},
        {0x40, 0, DriveStateMachine::kDriveNone},
        {0x40, 0x40, DriveStateMachine::kDriveHK},
        {0x10, 0x10, DriveStateMachine::kDriveHK},
        {0x01, 0, DriveStateMachine::kDriveHK},
        {0, 0, DriveStateMachine::kDriveHK},
        {0x1E, DriveMode::kAllRequests, DriveStateMachine::kDriveHK},
        {0x3E, DriveMode::kAllRequests, DriveStateMachine::kProDrive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveStateMachine::WantedState(c.requests, c.suppressed), c.wanted)
            << "requests " << c.requests << " suppressed " << c.suppressed;
}

TEST(DriveStateMachine, EnteringAStateSendsItsRequestAndDriveNoneSendsNothing)
{
    struct Case {
        uint32_t requests;
        const char* sent;
    };
    const Case cases[] = {{0x10 | 0x08, "DriveSomatra"}, {0x20 | 0x04, "ProDrive"},  {0x40 | 0x02, "DriveHKFeet"},
                          {0x08, "DriveSplitBody"},      {0x04, "DriveSK"},          {0x40, nullptr}};
    for (const Case& c : cases) {
        // Declared before the machine, which keeps a pointer to it, so that it is destroyed after
        // the machine.
        Recorder recorder;
        DriveStateMachine machine;
        machine.Initialise(&recorder);
        // The network shows the full-body mode (flag 35).
        machine.Request(c.requests);
        machine.Update(Flags().Set(35).bytes);
        if (c.sent) {
            // Exactly one request: the weaker bit set beside the winner must not send its own.
            ASSERT_EQ(recorder.requests.size(), 1u) << "requests " << c.requests;
            EXPECT_EQ(recorder.requests[0], c.sent);
        } else {
            EXPECT_TRUE(recorder.requests.empty()) << "requests " << c.requests;
            EXPECT_EQ(machine.GetCurrentState(), DriveStateMachine::kDriveNone);
        }
        EXPECT_EQ(recorder.somatraEntries, c.requests & 0x10 ? 1 : 0);
    }
}

TEST(DriveStateMachine, OutOfActionWithSomatraSuppressedAsksForDriveHK)
{
    Recorder recorder;
    DriveStateMachine machine;
    machine.Initialise(&recorder);
    // Flag 41 by itself counts as a wish for Somatra, and suppressing 0x10 cancels that wish too.
    // The network still shows Somatra, so the machine has to ask for the way back.
    machine.Suppress(0x10);
    machine.Update(Flags().Set(41).bytes);
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0], "DriveHK");
    // Out of action alone keeps the behaviours driving: nothing to send.
    recorder.requests.clear();
    DriveStateMachine second;
    second.Initialise(&recorder);
    second.Update(Flags().Set(41).bytes);
    EXPECT_TRUE(recorder.requests.empty());
    EXPECT_EQ(second.GetCurrentState(), DriveStateMachine::kDriveSomatra);
}

TEST(DriveStateMachine, ARequestLastsOneFrameAndDriveHKIsSentUntilTheNetworkShowsIt)
{
    Recorder recorder;
    DriveStateMachine machine;
    machine.Initialise(&recorder);
    machine.Request(0x04);
    machine.Update(Flags().Set(35).bytes);
    EXPECT_EQ(recorder.requests, std::vector<std::string>{"DriveSK"});
    // Update clears both masks, so a behaviour that wants to hold a state must ask again before
    // every Update.
    EXPECT_EQ(machine.GetRequests(), 0u);
    EXPECT_EQ(machine.GetSuppressed(), 0u);
    // Not repeated: the network, now in SK, is asked back to the default.
    machine.Update(Flags().Set(37).bytes);
    EXPECT_EQ(recorder.requests.back(), "DriveHK");
    // No drive flag at all: DriveHK every frame until one shows.
    recorder.requests.clear();
    for (int frame = 0; frame < 3; ++frame)
        machine.Update(Flags().bytes);
    machine.Update(Flags().Set(35).bytes);
    machine.Update(Flags().Set(35).bytes);
    // Three frames without a flag give three requests; the two frames showing flag 35 add none.
    EXPECT_EQ(recorder.requests, (std::vector<std::string>{"DriveHK", "DriveHK", "DriveHK"}));
}

TEST(DriveStateMachine, AnkleBitsOnlyInDriveSKIncludingItsEntryFrame)
{
    Recorder recorder;
    DriveStateMachine machine;
    machine.Initialise(&recorder);
    machine.Update(Flags().Set(35).bytes);
    // Entry frame: the flags still say full body, the machine enters SK.
    machine.Request(0x04);
    machine.Update(Flags().Set(35).bytes);
    machine.Request(0x04);
    machine.Update(Flags().Set(37).bytes);
    // SK wished no more.
    machine.Update(Flags().Set(37).bytes);
    // One value for each of the four updates: full body, entry into SK, SK held by a second
    // request, then SK dropped because no request came, although the flags still show 37.
    EXPECT_EQ(recorder.ankles, (std::vector<bool>{false, true, true, false}));
}

TEST(DriveStateMachine, WithoutStateObjectsNothingIsSent)
{
    Recorder recorder;
    DriveStateMachine machine;
    // This request would send DriveSK on an initialised machine. The same pair of calls is
    // repeated after Shutdown, which must leave the machine as silent as it was before Initialise.
    machine.Request(0x04);
    machine.Update(nullptr);
    EXPECT_TRUE(recorder.requests.empty());
    machine.Initialise(&recorder);
    machine.Shutdown();
    machine.Request(0x04);
    machine.Update(nullptr);
    EXPECT_TRUE(recorder.requests.empty());
}

} // namespace
