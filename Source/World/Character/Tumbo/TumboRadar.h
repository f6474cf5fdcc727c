#pragma once

// TumboRadar: the character's sense of physical danger. Each frame it
// gathers the contact impulses each limb took, how violently the body
// spins, the network's time to impact and whether a dynamic object is near
// the hips, and asks the drive state machine for the mode the body should be
// in: animation, stiffened (DriveSK), split body or fully physical
// (DriveSomatra). In ProDrive it softens each limb by the knocks it took. It
// keeps the object the character stands on out of its own senses and out of
// the grab detection. Routines may raise two thresholds for one frame.
//
// One per player character; main thread only (the contact dispatch that
// adds impulses runs on it too).

#include <cstdint>

class Entity;

// What the radar reads of, and asks of, its character.
class RadarHost {
public:
    virtual ~RadarHost() = default;
    virtual bool HasUnionFlag(uint32_t flag) const = 0;
    virtual float GetControlParameter(const char* name) const = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    // "ControlParameters|ContactIgnore" (unsigned) and "...|GrabIgnore".
    virtual void SetIgnoreMasks(uint32_t contactIgnore, int32_t grabIgnore) = 0;
    // The running routine's kind (-1: none).
    virtual int32_t GetCurrentRoutineKind() const = 0;
    // A root motion (the navigator's correction at the end of a walk or a
    // step) is still carrying or turning the character.
    virtual bool IsRootMotionRunning() const = 0;
    // Sum over the rig's active, dynamic parts of mass x max(0, w - 0.5)².
    virtual float GetSceneKineticEnergy() const = 0;
    // Dynamic shapes within the hip capsule (radius 1 m, half-height 1 m,
    // vertical), the character's own rig and ignored shapes left out.
    virtual uint32_t CountNearbyShapes() = 0;
    // The drive state machine's current state, and its requests.
    virtual int32_t GetDriveState() const = 0;
    virtual void RequestDrive(uint32_t bits) = 0;
    // The mean linear speed (m/s) of the behaviour limb's rig parts.
    virtual float GetLimbMeanSpeed(int32_t limb) const = 0;
    // The entity that owns the ground shape's actor; null when none.
    virtual Entity* GetStandingObject() const = 0;
    // TumboRadar::SetObjectIgnored / SetObjectTracked on the object.
    virtual void SetObjectIgnored(Entity* object, bool ignored) = 0;
    virtual void SetObjectTracked(Entity* object, bool tracked) = 0;
};

class TumboRadar {
public:
    static constexpr int32_t kNumLimbs = 6;
    static constexpr float kDefaultKineticThreshold = 0.3f;
    static constexpr float kDefaultImpulseThreshold = 30.0f;
    static constexpr float kMinorImpulseThreshold = 5.0f;
    static constexpr float kDefaultImpactTimeThreshold = 0.5f;
    // Word 0 bits of a shape that the character's contact handling and this
    // radar ignore, and that the grab detection ignores.
    static constexpr uint32_t kContactIgnoreBit = 0x4000000u;
    static constexpr uint32_t kGrabIgnoreBit = 0x8000000u;
    // At most this many actors of an object, and shapes per actor, are
    // marked; more are logged.
    static constexpr uint32_t kMaxActors = 16;
    static constexpr uint32_t kMaxShapesPerActor = 16;
    static const char* const kProDriveLimbParameters[kNumLimbs];

    explicit TumboRadar(RadarHost& host) : m_host(host) {}

    // Zeroes the impulses and forgets the ignored object.
    void Initialise();
    void Update(float dt);

    // Contact dispatch: an impulse on a limb (0..5; others are dropped).
    void AddLimbImpulse(int32_t limb, float impulse);
    // For this frame only.
    void SetThresholdA(float value) { m_kineticThreshold = value; }
    void SetThresholdB(float value) { m_impulseThreshold = value; }
    // Forgets the object when it is the ignored one (it leaves the world).
    void ForgetObject(Entity* object);

    // Sets (or clears) kContactIgnoreBit in word 0 of both filters of every
    // shape of the object's physics actors. Objects without physics are left
    // alone.
    static void SetObjectIgnored(Entity* object, bool ignored);
    // Non-grabbable while tracked, grabbable again when not.
    static void SetObjectTracked(Entity* object, bool tracked);

    // This frame's requests (what Update asked for last).
    uint32_t GetLastRequests() const { return m_lastRequests; }
    float GetLimbImpulse(int32_t limb) const { return m_limbImpulse[limb]; }
    Entity* GetIgnoredObject() const { return m_ignoredObject; }
    float GetKineticThreshold() const { return m_kineticThreshold; }
    // The scene's kinetic energy as the radar's host measures it.
    float GetSceneKineticEnergy() const { return m_host.GetSceneKineticEnergy(); }
    float GetImpulseThreshold() const { return m_impulseThreshold; }

private:
    void UpdateLimbStiffness(float total, float dt);
    void UpdateStandingObject();

    RadarHost& m_host;
    float m_kineticThreshold = kDefaultKineticThreshold;
    float m_impulseThreshold = kDefaultImpulseThreshold;
    float m_minorImpulseThreshold = kMinorImpulseThreshold;
    float m_impactTimeThreshold = kDefaultImpactTimeThreshold;
    float m_limbImpulse[kNumLimbs] = {};
    Entity* m_ignoredObject = nullptr;
    uint32_t m_lastRequests = 0;
};
