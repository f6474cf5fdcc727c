/*
 * Checks how the radar turns what it senses into drive requests, limb stiffness and ignored
 * objects, one Update at a time. A fake host supplies the flags, speeds and parameters and stores
 * what the radar writes back, so a test can feed one frame's result into the next. Impulses and
 * thresholds are given to the radar itself before the update that uses them. Some tests run
 * several updates, since impulses fade, thresholds expire and stiffness recovers over time.
 */
#include "TumboRadar.h"

#include "AnimationStateFlag.h"
#include "DriveMode.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class FakeRadarHost final : public RadarHost {
public:
    bool HasUnionFlag(uint32_t flag) const override { return flags.count(flag) != 0; }
    bool IsRootMotionRunning() const override { return rootMotionRunning; }
    float GetControlParameter(const char* name) const override
    {
        const auto it = parameters.find(name);
        return it == parameters.end() ? 0.0f : it->second;
    }
    // Written into the same map that GetControlParameter reads, so the radar finds its own last
    // value in the next update, as the recovery and sleepiness tests need.
    void SetControlParameter(const char* name, float value) override { parameters[name] = value; }
    void SetIgnoreMasks(uint32_t contact, int32_t grab) override
    {
        contactMask = contact;
        grabMask = grab;
    }
    int32_t GetCurrentRoutineKind() const override { return kind; }
    float GetSceneKineticEnergy() const override { return spin; }
    uint32_t CountNearbyShapes() override { return nearby; }
    int32_t GetDriveState() const override { return driveState; }
    // Keeps one entry per request, so the whole history over several frames can be compared, while
    // GetLastRequests() shows only the latest.
    void RequestDrive(uint32_t bits) override { requests.push_back(bits); }
    float GetLimbMeanSpeed(int32_t limb) const override { return limbSpeed[limb]; }
    Entity* GetStandingObject() const override { return standing; }
    void SetObjectIgnored(Entity* object, bool on) override { ignored[object] = on; }
    void SetObjectTracked(Entity* object, bool on) override { tracked[object] = on; }

    std::set<uint32_t> flags;
    std::map<std::string, float> parameters;
    uint32_t contactMask = 0;
    int32_t grabMask = 0;
    int32_t kind = 6;
    bool rootMotionRunning = false;
    float spin = 0.0f;
    uint32_t nearby = 0;
    int32_t driveState = 0;
    std::vector<uint32_t> requests;
    float limbSpeed[TumboRadar::kNumLimbs] = {};
    Entity* standing = nullptr;
    // Reading a missing key with operator[] inserts false, so a false result proves a release only
    // after the same object has been seen as true.
    std::map<Entity*, bool> ignored;
    std::map<Entity*, bool> tracked;
};

constexpr float kRadarDt = 1.0f / 60.0f;

TEST(TumboRadar, OneHardContactAsksForSomatraForThreeFrames)
{
    FakeRadarHost host;
    TumboRadar radar(host);
    radar.Initialise();
    // Given once, the impulse halves with each update: 40, 20, 10, 5. No further contact is needed
    // for the second and third request.
    radar.AddLimbImpulse(3, 40.0f);
    for (int32_t frame = 0; frame < 4; ++frame)
        radar.Update(kRadarDt);
    // 40 > 30, then 20 and 10 > 5, then 5 is not above 5.
    EXPECT_EQ(host.requests, std::vector<uint32_t>({0x11, 0x11, 0x11, 0x01}));
    EXPECT_EQ(host.contactMask, TumboRadar::kContactIgnoreBit);
    EXPECT_EQ(host.grabMask, static_cast<int32_t>(TumboRadar::kGrabIgnoreBit));
}

TEST(TumboRadar, WhatEachSenseAsksFor)
{
    // The numbers stand in the order impulse, spin, time to impact, hazard-free time, nearby
    // shapes, thresholds. In the expected bits 0x01 is present in every row; a nearby object adds
    // 0x04, a split body in danger 0x08, and a hard hit, spin or coming impact 0x10.
    struct Case {
        const char* name;
        std::set<uint32_t> flags;
        float impulse, spin, timeToImpact, hazardFree;
        uint32_t nearby;
        float thresholdA, thresholdB;
        uint32_t expected;
        int32_t routine = 6; // the current routine's kind (6: none of those named here)
    };
    // Many rows set up the same sense with and without a state that mutes it. Sleeping mutes
    // nearness, spin and a coming impact, but an impulse of 31 still gets through and gives 0x11.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, 5, 0, -1, -1, 0x01},
        {"near", {}, 0, 0, 0, 5, 1, -1, -1, 0x05},
        {"near while sleeping", {SLEEPING}, 0, 0, 0, 5, 1, -1, -1, 0x01},
        {"near while flipping", {FORWARD_FLIP}, 0, 0, 0, 5, 1, -1, -1, 0x01},
        {"near while walking", {LOCOMOTION}, 0, 0, 0, 5, 1, -1, -1, 0x01},
        {"near while starting a walk", {TO_LOCOMOTION}, 0, 0, 0, 5, 1, -1, -1, 0x01},
        {"near while stopping", {TO_IDLE}, 0, 0, 0, 5, 1, -1, -1, 0x01},
        {"near while fighting", {FIGHTING}, 0, 0, 0, 5, 1, -1, -1, 0x01},
        {"near while meditating", {MEDITATE_IDLE}, 0, 0, 0, 5, 1, -1, -1, 0x01},
        {"near while sitting down to meditate", {}, 0, 0, 0, 5, 1, -1, -1, 0x01, 10},
        {"big hit while walking", {LOCOMOTION}, 31, 0, 0, 5, 1, -1, -1, 0x11},
        {"big hit while sleeping", {SLEEPING}, 31, 0, 0, 5, 1, -1, -1, 0x11},
        {"spin while sleeping", {SLEEPING}, 0, 5, 0.2f, 5, 0, -1, -1, 0x01},
        {"spin", {}, 0, 0.31f, 0, 5, 0, -1, -1, 0x11},
        {"impact soon", {}, 0, 0, 0.2f, 5, 0, -1, -1, 0x11},
        {"impact too soon to count", {}, 0, 0, 0.01f, 5, 0, -1, -1, 0x01},
        {"split body", {SPLIT_BODY}, 0, 0, 0, 0.5f, 0, -1, -1, 0x09},
        {"split body, safe", {SPLIT_BODY}, 0, 0, 0, 1.0f, 0, -1, -1, 0x01},
        {"panic: spin below 100", {}, 0, 99, 0, 5, 0, 100, 20, 0x01},
        {"panic: spin above 100", {}, 0, 101, 0, 5, 0, 100, 20, 0x11},
        {"panic: small knock", {}, 6, 0, 0, 5, 0, 100, 20, 0x11},
        {"panic, calm: small knock", {FIGHTING}, 6, 0, 0, 5, 0, 100, 20, 0x01},
        {"panic, calm: over 20", {FIGHTING}, 21, 0, 0, 5, 0, 100, 20, 0x11},
        {"fight against the bag", {FIGHTING}, 149, 0, 0, 5, 0, -1, 150, 0x01},
    };
    for (const Case& c : cases) {
        // A new host and radar per row, because an impulse left over from one row would carry into
        // the next.
        FakeRadarHost host;
        host.flags = c.flags;
        host.spin = c.spin;
        host.nearby = c.nearby;
        host.kind = c.routine;
        host.parameters["ControlParameters|TimeToImpact"] = c.timeToImpact;
        host.parameters["ControlParameters|Hazard_free_time"] = c.hazardFree;
        TumboRadar radar(host);
        radar.Initialise();
        radar.AddLimbImpulse(0, c.impulse);
        // A negative threshold means that no routine sets one, and the default stays. The call
        // comes right before the update because a set threshold lasts for one update only.
        if (c.thresholdA >= 0.0f)
            radar.SetThresholdA(c.thresholdA);
        if (c.thresholdB >= 0.0f)
            radar.SetThresholdB(c.thresholdB);
        radar.Update(kRadarDt);
        EXPECT_EQ(radar.GetLastRequests(), c.expected) << c.name;
    }
}

// The correction that ends a walk's stop or a step still carries and turns
// the character once the network shows its idle: near an object the soft
// drive waits until it has run.
TEST(TumboRadar, NearAnObjectTheSoftDriveWaitsForTheLastCorrection)
{
    // Only the running correction differs between the two rounds, so the missing 0x04 in the first
    // can come from nothing else.
    for (const bool correcting : {true, false}) {
        FakeRadarHost host;
        host.nearby = 1;
        host.rootMotionRunning = correcting;
        TumboRadar radar(host);
        radar.Initialise();
        radar.Update(kRadarDt);
        EXPECT_EQ(radar.GetLastRequests(), correcting ? 0x01u : 0x05u) << correcting;
    }
}

TEST(TumboRadar, OnHighPlaceKeepsTheBodyCalm)
{
    FakeRadarHost host;
    host.kind = 29;
    // Far above the 0.31 that is enough for 0x11 in the table above, so the routine kind is what
    // holds the request back.
    host.spin = 10.0f;
    TumboRadar radar(host);
    radar.Update(kRadarDt);
    EXPECT_EQ(radar.GetLastRequests(), 0x01u);
}

TEST(TumboRadar, RoutineThresholdsLastOneFrame)
{
    FakeRadarHost host;
    // The spin stays at 50 in both updates: below the routine's 100 in the first, above the
    // default in the second.
    host.spin = 50.0f;
    TumboRadar radar(host);
    radar.SetThresholdA(100.0f);
    radar.SetThresholdB(20.0f);
    radar.Update(kRadarDt);
    EXPECT_EQ(radar.GetLastRequests(), 0x01u);
    EXPECT_EQ(radar.GetKineticThreshold(), TumboRadar::kDefaultKineticThreshold);
    EXPECT_EQ(radar.GetImpulseThreshold(), TumboRadar::kDefaultImpulseThreshold);
    radar.Update(kRadarDt);
    EXPECT_EQ(radar.GetLastRequests(), 0x11u);
}

TEST(TumboRadar, ProDriveSoftensTheKnockedLimbAndKeepsLimbFiveAtHalf)
{
    FakeRadarHost host;
    host.driveState = DriveMode::kProDrive;
    host.limbSpeed[2] = 0.03f;
    host.limbSpeed[5] = 2.0f;
    // Every limb starts fully stiff, so the lower values after one update come from that update
    // alone.
    for (const char* name : TumboRadar::kProDriveLimbParameters)
        host.parameters[name] = 1.0f;
    TumboRadar radar(host);
    radar.AddLimbImpulse(2, 15.0f);
    radar.Update(kRadarDt);
    // w = 0.8 x (15 - 5) / 20 = 0.4; limb 2: a = 0.5, b = 0.03.
    EXPECT_NEAR(host.parameters[TumboRadar::kProDriveLimbParameters[2]], 0.07f, 1e-5f);
    // Limb 0 was not hit and gets only the shared part, 1 - 0.4 = 0.6. The hit limb ends lower,
    // matching 1 - 0.4 - 0.5 - 0.03 = 0.07. Limb 5 reads 0.5 in spite of its mean speed of 2.0.
    EXPECT_NEAR(host.parameters[TumboRadar::kProDriveLimbParameters[0]], 0.6f, 1e-5f);
    EXPECT_NEAR(host.parameters[TumboRadar::kProDriveLimbParameters[5]], 0.5f, 1e-5f);
    // Recovery at 3 per second towards the new targets.
    host.limbSpeed[2] = 0.0f;
    radar.Update(kRadarDt);
    // Softening took a single update, from 1 to 0.07, while stiffness returns at a limited rate: 3
    // / 60 = 0.05 per update, so 0.12 here.
    EXPECT_NEAR(host.parameters[TumboRadar::kProDriveLimbParameters[2]], 0.07f + 3.0f * kRadarDt, 1e-5f);
    // Outside ProDrive every limb is stiff.
    host.driveState = 0;
    // Leaving ProDrive skips the gradual recovery: one update puts each limb back at exactly 1.
    radar.Update(kRadarDt);
    for (const char* name : TumboRadar::kProDriveLimbParameters)
        EXPECT_EQ(host.parameters[name], 1.0f) << name;
}

TEST(TumboRadar, TheObjectUnderfootIsIgnoredUntilSteppedOff)
{
    FakeRadarHost host;
    TumboRadar radar(host);
    // Invented addresses that serve only as identities and map keys; nothing may dereference them.
    Entity* crate = reinterpret_cast<Entity*>(0x1000);
    Entity* plank = reinterpret_cast<Entity*>(0x2000);
    host.standing = crate;
    radar.Update(kRadarDt);
    EXPECT_TRUE(host.ignored[crate]);
    EXPECT_TRUE(host.tracked[crate]);
    EXPECT_EQ(radar.GetIgnoredObject(), crate);
    // Steps straight from one object to the other, with no frame on the ground between, so a
    // single update has to release the crate and take the plank.
    host.standing = plank;
    radar.Update(kRadarDt);
    EXPECT_FALSE(host.ignored[crate]);
    EXPECT_FALSE(host.tracked[crate]);
    EXPECT_TRUE(host.ignored[plank]);
    host.standing = nullptr;
    radar.Update(kRadarDt);
    EXPECT_FALSE(host.ignored[plank]);
    EXPECT_EQ(radar.GetIgnoredObject(), nullptr);
    // An object leaving the world is forgotten without being touched.
    host.standing = crate;
    radar.Update(kRadarDt);
    // The radar must drop its pointer here, or the next update would hand an object that has left
    // the world back to the host.
    radar.ForgetObject(crate);
    EXPECT_EQ(radar.GetIgnoredObject(), nullptr);
}

TEST(TumboRadar, SleepinessFadesAtAFixedRate)
{
    FakeRadarHost host;
    host.parameters["ControlParameters|SleepyTumbo"] = 0.2f;
    TumboRadar radar(host);
    // A step of a whole second makes the rate visible: 0.2 - 0.15 = 0.05. A second step would
    // reach -0.1 and stops at exactly 0.
    radar.Update(1.0f);
    EXPECT_NEAR(host.parameters["ControlParameters|SleepyTumbo"], 0.05f, 1e-6f);
    radar.Update(1.0f);
    EXPECT_EQ(host.parameters["ControlParameters|SleepyTumbo"], 0.0f);
}

} // namespace
