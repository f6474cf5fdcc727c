/*
 * Follows audio events from request to end: the manager finds an event by hashed name, the event
 * asks the sound system for an instance, and the instance reports back through its user pointer
 * and callbacks. Much of the testing concerns that link back, which must be cut when an instance
 * is replaced or its event destroyed. Time moves only through the explicit Update and Render
 * calls.
 */
#include "AudioTestBundle.h"

#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventManager.h"
#include "Audio/AudioPlayFlags.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using AudioEventTest = audiotest::AudioBundle;

TEST_F(AudioEventTest, ACooldownRefusesUntilTheManagersUpdatesAddUpToIt)
{
    AudioEventManager manager;
    AudioEvent* event = manager.AddEvent(TavHashId("Bang"), TavHashId("Hit"));
    ASSERT_NE(event, nullptr);
    event->GetCooldown().SetDuration(2.0f);
    EXPECT_EQ(manager.PlayEvent(TavHashId("Bang"), 0), event);
    // Three updates reach 1.5 s and are refused; the fourth reaches exactly 2.0 s and is enough.
    // The refused requests in between must not start the wait again.
    for (int32_t i = 0; i < 3; ++i) {
        manager.Update(0.5f);
        EXPECT_EQ(manager.PlayEvent(TavHashId("Bang"), 0), nullptr) << "after " << 0.5f * (i + 1) << " s";
    }
    manager.Update(0.5f);
    EXPECT_EQ(manager.PlayEvent(TavHashId("Bang"), 0), event);
    EXPECT_EQ(manager.PlayEvent(TavHashId("Other"), 0), nullptr);
}

TEST_F(AudioEventTest, PlayIfIdleWaitsForTheLiveInstanceToFinish)
{
    AudioEventManager manager;
    manager.AddEvent(TavHashId("Bang"), TavHashId("Hit"));
    ASSERT_NE(manager.PlayEvent(TavHashId("Bang"), kAudioPlayIfIdle), nullptr);
    // The first request's one-shot is still live, since nothing has been rendered yet, so the
    // second is refused.
    EXPECT_TRUE(manager.HasActiveEvent(TavHashId("Bang")));
    EXPECT_EQ(manager.PlayEvent(TavHashId("Bang"), kAudioPlayIfIdle), nullptr);
    Render(4096);  // 20 ms one-shot ends
    TavSound::Update();
    EXPECT_FALSE(manager.HasActiveEvent(TavHashId("Bang")));
    EXPECT_NE(manager.PlayEvent(TavHashId("Bang"), kAudioPlayIfIdle), nullptr);
}

TEST_F(AudioEventTest, AnExclusiveContainerStopsItsEarlierSoundsAndAPlainOneOverlaps)
{
    const TavHashId loop("Loop");
    for (bool exclusive : {true, false}) {
        Audio3dContainer container(exclusive);
        TavSoundEventHandle* first = container.CreateEvent(&loop, 0);
        ASSERT_NE(first, nullptr);
        // Never placed: the container's NaN attributes reach the sound.
        EXPECT_TRUE(std::isnan(first->position[0]));
        TavSoundEventHandle* second = container.CreateEvent(&loop, 0);
        ASSERT_NE(second, nullptr);
        // An exclusive container must have stopped the first sound when the second was created; a
        // plain one leaves both playing.
        EXPECT_EQ(first->playing != 0, !exclusive) << (exclusive ? "exclusive" : "plain");
        EXPECT_TRUE(second->playing);
        const float position[4] = {1, 2, 3, 1}, zero[4] = {};
        container.SetAttributes(position, zero, zero);
        // Attributes set on the container reach a sound that is already playing, replacing the NaN
        // position it began with.
        EXPECT_EQ(second->position[2], 3.0f);
        TavSoundEvent::Stop(first, true);
        TavSoundEvent::Stop(second, true);
        TavSound::Update();
        EXPECT_EQ(container.GetMemberCount(), 0u) << "ended sounds leave the container";
    }
}

TEST_F(AudioEventTest, AddingAnExistingIdKeepsTheFirstEventAndTheSetStaysSorted)
{
    AudioEventManager manager;
    AudioEvent* first = manager.AddEvent(TavHashId("Bang"), TavHashId("Hit"));
    // A duplicate answers null rather than the existing event, so callers cannot take the result
    // as a lookup.
    EXPECT_EQ(manager.AddEvent(TavHashId("Bang"), TavHashId("Loop")), nullptr);
    EXPECT_EQ(manager.FindEvent(TavHashId("Bang")), first);
    EXPECT_EQ(first->GetSoundId(), TavHashId("Hit"));
    // Hash order differs from name order, so these additions need not arrive sorted; the lookups
    // below fail if one is put in the wrong place.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        ASSERT_NE(manager.AddEvent(TavHashId(name), TavHashId("Hit")), nullptr);
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "Bang"})
        EXPECT_NE(manager.FindEvent(TavHashId(name)), nullptr) << name;
    // Seven letters and "Bang"; the refused duplicate adds nothing.
    EXPECT_EQ(manager.GetCount(), 8u);
}

TEST_F(AudioEventTest, AReplacedInstancePlaysOnUnowned)
{
    AudioEventManager manager;
    AudioEvent* event = manager.AddEvent(TavHashId("Hum"), TavHashId("Loop"));
    ASSERT_NE(manager.PlayEvent(TavHashId("Hum"), 0), nullptr);
    // Kept here because the event forgets this handle once the second request replaces it.
    TavSoundEventHandle* first = event->GetInstance();
    ASSERT_NE(manager.PlayEvent(TavHashId("Hum"), 0), nullptr);
    EXPECT_NE(event->GetInstance(), first);
    // The old sound goes on playing, so its link to the event has to be cut at replacement.
    // Otherwise its later end would reach the event and clear the newer instance.
    EXPECT_EQ(first->user, nullptr);
    EXPECT_EQ(first->onFinished, nullptr);
    EXPECT_TRUE(first->playing);
    TavSoundEvent::Stop(first, true);
    TavSound::Update();
    EXPECT_NE(event->GetInstance(), nullptr) << "the old instance's end does not touch the event";
}

// A looping sound at its playback limit is stolen by a second request; the
// sound system restarts it later. Destroying the event in between must leave
// the restarted sound without a way back into the freed event.
TEST_F(AudioEventTest, DestroyReachesAStolenLoopThatIsRestartedLater)
{
    // On the heap so that it can be destroyed halfway through, while the sounds live on.
    auto* manager = new AudioEventManager();
    AudioEvent* event = manager->AddEvent(TavHashId("Hum"), TavHashId("Single"));
    ASSERT_NE(manager->PlayEvent(TavHashId("Hum"), 0), nullptr);
    TavSoundEventHandle* stolen = event->GetInstance();
    const TavHashId single("Single");
    // Made through the audio manager and not through the event, so the event loses its instance to
    // a request it knows nothing about.
    TavSoundEventHandle* thief = AudioManager::CreateEvent(&single, 0);
    ASSERT_NE(thief, nullptr);
    EXPECT_EQ(stolen->stolen, 1);
    EXPECT_EQ(event->GetInstance(), nullptr) << "a stolen instance is no longer current";
    delete manager;  // destroys the event
    // The event had already stopped treating this handle as current, so clearing only the current
    // instance would miss it. All three links must be gone before the loop restarts.
    EXPECT_EQ(stolen->user, nullptr);
    EXPECT_EQ(stolen->onFinished, nullptr);
    EXPECT_EQ(stolen->onStolen, nullptr);
    TavSoundEvent::Stop(thief, true);
    TavSound::Update();  // the thief ends; the stolen loop restarts
    EXPECT_EQ(stolen->playing, 1);
    // Ending the restarted loop is the moment a leftover callback would run with the freed event.
    TavSoundEvent::Stop(stolen, true);
    TavSound::Update();  // its end reaches no event
    Render(1024);
    TavSound::Update();
}

TEST_F(AudioEventTest, StartStopAndVolumeNeedAnInstance)
{
    AudioEventManager manager;
    AudioEvent* event = manager.AddEvent(TavHashId("Hum"), TavHashId("Loop"));
    // The event exists but has not been played, so there is no instance to act on and each call
    // answers 0; so does the manager's StopEvent, although it knows the name.
    EXPECT_EQ(event->Start(), 0);
    EXPECT_EQ(event->Stop(true), 0);
    EXPECT_EQ(event->SetVolume(0.5f), 0);
    EXPECT_EQ(manager.StopEvent(TavHashId("Hum"), true), 0);
    // Creates the instance without starting it, which makes Start's effect on the playing flag
    // visible.
    ASSERT_EQ(event->Play(kAudioPlayUnstarted), 1);
    EXPECT_EQ(event->GetInstance()->playing, 0);
    EXPECT_EQ(event->Start(), 1);
    EXPECT_EQ(event->GetInstance()->playing, 1);
    EXPECT_EQ(event->SetVolume(0.5f), 1);
    EXPECT_FLOAT_EQ(View(event->GetInstance()).volume, 0.5f);
    EXPECT_EQ(manager.StopEvent(TavHashId("Hum"), true), 1);
}

} // namespace
