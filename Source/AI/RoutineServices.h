#pragma once

// RoutineServices: what the player character's routines reach outside
// themselves: the character's main network and pose, its navigator, and the
// few game systems they touch (the level, balloons and held items, the
// interest director, the camera, quests, timers, the profile...). The
// routines sit below most of those systems, so the program hands their
// director one implementation that forwards to them (GameMain); tests hand
// their own.
//
// Every operation has a harmless answer here (no flag, no balloon, no
// level, nothing happens), which is what the routines see when their
// director was handed none. Main thread only.

#include "QMP/Vector3.h"

#include <cstdint>

class DynamicObject;

class RoutineServices {
public:
    // The network's flag sets (the main network's numbering).
    enum FlagSet : uint32_t { kMain = 0, kDestination = 1, kSource = 2, kUnion = 3 };
    // The two animals an investigation may look at.
    enum Animal : int32_t { kSquirrel = 0, kChicken = 1 };

    virtual ~RoutineServices() = default;

    // --- The character and its main network.
    virtual bool HasFlag(FlagSet, uint32_t) const { return false; }
    // An event with both user values sampled this frame.
    virtual bool HasSampledEvent(int32_t, int32_t) const { return false; }
    // Sends the named request, set.
    virtual void SendRequest(const char*) {}
    virtual void SetParameter(const char*, float) {}
    virtual float GetParameter(const char*) const { return 0.0f; }
    virtual void SetStateMachineState(const char*, const char*) {}
    virtual QMP::Vector3 GetPosition() const { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    // The root's forward axis (w = 0).
    virtual QMP::Vector3 GetForward() const { return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f); }
    // The left (0) or right (1) hand's joint tracker position.
    virtual QMP::Vector3 GetHandPosition(int32_t) const { return GetPosition(); }
    // The z travel of one of the main network cache's trajectory samples.
    virtual float GetCachedSampleZTravel(int32_t) const { return 0.0f; }
    virtual void PlayAudioEvent(const char*) {}
    // Suppresses a drive-state bit for this frame.
    virtual void SuppressDrive(uint32_t) {}

    // --- The character's navigator (-1 idle, 0 moving, 2 move over).
    virtual int32_t GetNavigatorState() const { return -1; }
    virtual void GoTo(const QMP::Vector3&, const QMP::Vector3&, uint32_t) {}
    virtual void UpdateNavigator(float) {}
    virtual void StopNavigator() {}
    // The move is over with the character settled at the navigator's
    // destination (the reachable point nearest the spot asked for).
    virtual bool HasNavigatorArrived() const { return false; }
    // Where the navigator's move ends: the reachable point nearest the spot
    // asked for; false with no move planned.
    virtual bool GetNavigatorDestination(QMP::Vector3*) const { return false; }
    // Whether a move's root motion still carries the character (the rest of
    // a step or a stop, slid over a few tenths of a second).
    virtual bool IsRootMotionRunning() const { return false; }

    // --- Interests: a handle, 0 for none.
    virtual uint32_t RegisterInterest(int32_t, bool, float, float, DynamicObject*) { return 0; }
    virtual void UnregisterInterest(uint32_t) {}

    // --- The world.
    // The current level's name ("" without one).
    virtual const char* GetLevelName() const { return ""; }
    // The level's fourth-wall depth (no wall: very far).
    virtual float GetFourthWallDepth() const { return 1.0e30f; }
    virtual int32_t CountAttachedBalloons() const { return 0; }
    virtual void DetachAllBalloons() {}
    virtual void ReleaseAllBalloons() {}
    virtual void DropHeldItem(int32_t, float) {}
    virtual QMP::Vector3 GetObjectPosition(const DynamicObject*) const { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual void RequestBallGunFire(DynamicObject*) {}
    virtual void StartBallGunFiring(DynamicObject*) {}
    // The animal's object when it exists, has an AI manager and that has a
    // behaviour timer; else null.
    virtual DynamicObject* FindInvestigableAnimal(Animal) const { return nullptr; }
    virtual bool AcceptInvestigation(Animal) { return false; }
    virtual void EndInvestigation(Animal) {}

    // --- The camera and touches.
    // A walkable spot `depth` in front of the camera; false without one.
    virtual bool GetCameraFacingPosition(float, QMP::Vector3&) const { return false; }
    virtual QMP::Vector3 GetCameraPosition() const { return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    // Whether the gesture's ray through the camera hits the character's head.
    virtual bool GestureHitsHead(int32_t) const { return false; }
    // Touch interactions holding the character.
    virtual int32_t CountTouchInteractions() const { return 0; }
    virtual void EnableInteractions() {}
    virtual void ShowPulse(const QMP::Vector3&, const QMP::Vector3&) {}
    virtual void AwardAchievement(const QMP::Vector3&, bool, int32_t) {}

    // --- Progression, quests, minigames, timers.
    // The player's progression level; false without a profile.
    virtual bool GetPlayerLevel(int32_t&) const { return false; }
    // The current quest's first enabled requirement asks for the routine kind.
    virtual bool QuestAsksForRoutine(int32_t) const { return false; }
    virtual void StopActiveMinigame() {}
    // The sleep event timer ("sleep", kind 4).
    virtual bool HasSleepTimer() const { return false; }
    virtual float GetSleepTimerRemaining() const { return 0.0f; }
    virtual void StartSleepTimer(int32_t) {}
    virtual void DestroySleepTimer() {}
    virtual void ProcessSleepRewards() {}

    // --- Sharing: the player's own setting (off unless they turned it on).
    virtual bool IsStorySharingAllowed() const { return false; }
    virtual void PublishStory(int32_t) {}
    // The social handler of the sleep's markup events (on while asleep).
    virtual void EnableSleepStories(bool) {}

    // --- Random draws (the process-wide generator).
    virtual float RandomFloat();
    virtual uint32_t RandomNext();
    virtual uint32_t RandomUInt8();
};
