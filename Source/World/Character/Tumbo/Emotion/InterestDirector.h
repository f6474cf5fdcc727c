#pragma once

// The character looks at things: the camera, a ball flying at it, the object
// being dragged, where it walks, a hazard, the ground below a high place.
// Each is an interest registered with the character's InterestDirector.
// Every frame the director asks each interest for a priority, makes the
// highest one current (a tie keeps the current one; among others the first
// registered wins), lets it aim the head and eyes through ApplyLookAt, and
// blinks on a random rhythm and whenever the gaze jumps.
//
// Interests are held by handles with a generation: the director owns the
// interests, and a handle whose interest was unregistered or replaced (a
// subject keeps at most one AI Object or Dynamic Object interest) is stale:
// using or unregistering it does nothing. The director holds at most
// kCapacity interests at once; a frame allocates nothing.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cfloat>
#include <cstdint>

enum InterestType : int32_t {
    kInterestNone = 0,
    kInterestCamera,
    kInterestAIObject,
    kInterestDynamicObject,
    kInterestProjectile,
    kInterestGrabPoint,
    kInterestHazard,
    kInterestDestination,
    kInterestGround,
    kInterestBored,
    kNumInterestTypes
};
// "None", "Camera", "AI Object", ... ; "" outside the table.
const char* GetInterestTypeName(int32_t type);

struct InterestDescriptor {
    bool forced = false;
    float minPriority = 0.0f;
    float maxPriority = 1000.0f;
    // The thing looked at (types 2-5): a dynamic object, a projectile
    // component, a rigid actor. Not owned.
    const void* subject = nullptr;
    // Destination: the point. Camera: x != 0 forces it.
    QMP::Vector3 extra;
};

// Names an interest; 0 is no interest.
struct InterestHandle {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(InterestHandle a, InterestHandle b) { return a.value == b.value; }
};

// What an interest's subject shows this frame: 32 bytes, so that the
// subjects of a frame lie packed in one array.
struct InterestSubject {
    // The bits of `state`.
    static constexpr uint32_t kDestroyed = 1u << 0;
    static constexpr uint32_t kHasEntity = 1u << 1;
    static constexpr uint32_t kRigidDynamic = 1u << 2;
    static constexpr uint32_t kHeld = 1u << 3;
    static constexpr uint32_t kBeingPlaced = 1u << 4;

    // The centre of its physics bounds, its position point, its centre of
    // mass or its pose's position (by type), w = 1.
    QMP::Vector3 lookPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float linearSpeedSquared = 0.0f;
    float angularSpeedSquared = 0.0f;
    // A projectile's estimated seconds to its target.
    float timeToTarget = 0.0f;
    uint32_t state = 0;

    bool Is(uint32_t bit) const { return (state & bit) != 0; }
    void Set(uint32_t bit, bool on) { state = on ? state | bit : state & ~bit; }
};
static_assert(sizeof(InterestSubject) == 32);

// The flags and sampled events the director and its standing interests ask
// about: the answers of a frame come from the host in one call, bit by bit.
enum InterestFlag : int32_t {
    kFlagNoHeadEvent = 0,
    kFlagNoEyesEvent,
    kFlagCameraEvent,
    kFlagTrampolining,
    kFlagTickleFallen,
    kFlagSleeping,
    kFlagStroking,
    kFlagStrokingMain,
    kFlagStrokingDestination,
    kFlagGrabbedPose,
    kFlagTickle,
    kFlagGetUpSK,
    kFlagGetUpHK,
    kFlagFighting,
    kFlagDeflectSkilled,
    kFlagSplitBody,
    kFlagNoAnimation,
    kFlagIdle,
    kNumInterestFlags
};
static_assert(kNumInterestFlags <= 32);

// A flag in a flag set, or with `set` kSampledEvent a sampled event's value.
struct InterestQuestion {
    static constexpr uint32_t kSampledEvent = 0xFFFFFFFFu;
    uint32_t set;
    uint32_t flag;
};

// The character as its interests see it.
class InterestHost {
public:
    virtual ~InterestHost() = default;
    // The flag in a flag set (AnimNetworkInstance::FlagSet).
    virtual bool HasFlag(uint32_t set, uint32_t flag) const = 0;
    virtual bool HasSampledEvent(int32_t value) const = 0;
    virtual float GetControlParameter(const char* name) const = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    virtual QMP::Vector3 GetControlParameterVector(const char* name) const = 0;
    virtual void SetControlParameterVector(const char* name, const QMP::Vector3& value) = 0;
    // A joint tracker's (Tumbo::TrackerIndex) position and orientation.
    virtual QMP::Vector3 GetJointPosition(int32_t tracker) const = 0;
    virtual QMP::Quat GetJointOrientation(int32_t tracker) const = 0;
    // The root transform's forward axis.
    virtual QMP::Vector3 GetRootForward() const = 0;
    // The head bone's world frame; false without a rig.
    virtual bool GetHeadFrame(QMP::Vector3* outPosition, QMP::Quat* outRotation) const = 0;
    virtual QMP::Vector3 GetCameraPosition() const = 0;
    virtual int32_t GetCurrentRoutineKind() const = 0;
    // The running deflect training's skill (0 without one).
    virtual float GetDeflectSkill() const = 0;
    // What the subjects show, all in one call: out[i] for subjects[i], the
    // subject of an interest of kind types[i] (AI Object to Grab Point); a
    // null subject shows nothing (a default InterestSubject).
    virtual void ReadSubjects(const int32_t* types, const void* const* subjects, int32_t count,
                              InterestSubject* out) const = 0;
    // A random float in [0, 1].
    virtual float Random() = 0;
    // The answers to the questions, bit i for questions[i] (count at most
    // 32): by default through HasFlag and HasSampledEvent.
    virtual uint32_t Answer(const InterestQuestion* questions, int32_t count) const;
};

// The answers bit by bit through a host's own HasFlag and HasSampledEvent
// (called directly on a final host).
template <class Host>
uint32_t AnswerEach(const Host& host, const InterestQuestion* questions, int32_t count)
{
    uint32_t answers = 0;
    for (int32_t i = 0; i < count; ++i) {
        const InterestQuestion& q = questions[i];
        const bool yes = q.set == InterestQuestion::kSampledEvent ? host.HasSampledEvent(static_cast<int32_t>(q.flag))
                                                                   : host.HasFlag(q.set, q.flag);
        answers |= static_cast<uint32_t>(yes) << i;
    }
    return answers;
}

class InterestDirector;

class Interest {
public:
    Interest(InterestDirector& director, const InterestDescriptor& descriptor, int32_t type);
    virtual ~Interest() = default;
    Interest(const Interest&) = delete;
    Interest& operator=(const Interest&) = delete;

    int32_t GetType() const { return m_type; }
    virtual void SetFlags(bool forced) { m_forced = forced; }
    virtual float GetPriority() = 0;
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnBecomeCurrent() = 0;
    virtual void UpdateCurrent(float dt) = 0;
    virtual void UpdateNotCurrent(float dt) = 0;
    virtual void OnStopBeingCurrent() = 0;
    virtual void ResetAttention() {}

    // The priority within [minPriority, maxPriority].
    float GetClampedPriority() { return ClampPriority(GetPriority()); }
    bool IsForced() const { return m_forced; }
    bool IsActive() const { return m_active; }
    // Seconds since it was activated, became current or stopped being
    // current.
    float GetTime() const;
    const void* GetSubject() const { return m_subject; }

protected:
    InterestDirector& Director() const { return m_director; }
    InterestHost& Host() const;
    bool InView(const QMP::Vector3& point, float minCos = -0.75f) const;
    // What the subject shows: read with the others once per director update
    // (rating and updating see the same state), asked afresh outside one.
    InterestSubject Subject() const;
    // Its place among the interests with a subject.
    int32_t SubjectIndex() const { return m_subjectIndex; }

private:
    friend class InterestDirector;
    float ClampPriority(float priority) const
    {
        if (!(priority >= m_minPriority))
            return m_minPriority;
        return priority < m_maxPriority ? priority : m_maxPriority;
    }

    InterestDirector& m_director;
    const int32_t m_type;
    const void* m_subject;
    bool m_forced;
    float m_minPriority;
    float m_maxPriority;
    bool m_active = false;
    float m_time = 0.0f;
    // Where the director lists it: its slot, its place in registration
    // order and, for the kinds with a subject, its place among those.
    int16_t m_slot = -1;
    int16_t m_position = -1;
    int16_t m_subjectIndex = -1;
};

class InterestDirector {
public:
    static constexpr int32_t kCapacity = 64;

    explicit InterestDirector(InterestHost& host);
    virtual ~InterestDirector();
    InterestDirector(const InterestDirector&) = delete;
    InterestDirector& operator=(const InterestDirector&) = delete;

    void Initialise() { InitialiseInternal(); }
    void Update(float dt);
    void Shutdown();

    // A new interest of the type; types 2 and 3 first replace the one their
    // subject holds. A type outside the table stops the program; a full
    // director answers no interest (and says so once).
    InterestHandle RegisterInterest(int32_t type, const InterestDescriptor& descriptor);
    // Removes the interest; a stale or empty handle removes nothing.
    void UnregisterInterest(InterestHandle handle);
    // The interest of a live handle; null for a stale one.
    Interest* Get(InterestHandle handle) const;
    // Renews the attention of a live handle's interest.
    void ResetAttention(InterestHandle handle);
    // The first interest (in rating order) whose subject that is; null when
    // none looks at it.
    Interest* FindBySubject(const void* subject) const
    {
        for (int32_t i = 0; subject && i < m_count; ++i)
            if (m_order[i]->GetSubject() == subject)
                return m_order[i];
        return nullptr;
    }
    Interest* GetCurrentInterest() const { return m_current; }
    int32_t GetCount() const { return m_count; }

    // The look-at controller: eases the head and eyes toward the target.
    void ApplyLookAt(float weight, float eyeWeight, const QMP::Vector3& target);
    void LookStraightAhead(float weight, float eyeWeight);
    bool IsInViewCone(const QMP::Vector3& position, float minCos) const
    {
        return m_updating ? m_body.Sees(position, minCos) : ReadBodyFrame().Sees(position, minCos);
    }
    void ComputeLookAtAngles(const QMP::Vector3& target, float* outEyeUD, float* outEyeLR) const;

    InterestHost& GetHost() const { return m_host; }
    // A flag or sampled event: during an update as the host answered at its
    // start (nothing an interest does raises or clears one), else asked
    // afresh.
    bool HasFrameFlag(InterestFlag flag) const
    {
        return m_updating ? ((m_flags >> flag) & 1u) != 0 : AskHost(flag);
    }
    // The hip tracker's position and orientation. During an update they are
    // read once: nothing an interest does moves the body.
    QMP::Vector3 GetBodyPosition() const;
    QMP::Quat GetBodyOrientation() const;
    float GetLookWeight() const { return m_lookWeight; }
    float GetEyeOverride() const { return m_eyeOverride; }
    float GetBlinkPhase() const { return m_blinkPhase; }
    float GetTimeSinceBlink() const { return m_timeSinceBlink; }
    float GetBlinkInterval() const { return m_blinkInterval; }
    bool IsBlinkRequested() const { return m_blinkRequested; }
    // Asks for a blink at the next update, which starts it when the eyes may
    // blink (as a jump of the gaze does).
    void RequestBlink() { m_blinkRequested = true; }
    // The head target last written to the network.
    const QMP::Vector3& GetHeadTarget() const { return m_headTarget; }

protected:
    virtual void InitialiseInternal() = 0;
    virtual void UpdateInternal(float) {}
    virtual void ShutdownInternal() {}

private:
    friend class Interest;
    friend class Interest_DynamicObject;
    void SelectInterest(float dt);
    static bool Earlier(const Interest* a, const Interest* b) { return a->m_position < b->m_position; }
    void SetTime(Interest& interest, float time);
    InterestSubject ReadSubject(const Interest& interest) const;
    void UpdateBlink(float dt);
    void Remove(int32_t slot);
    // Builds the interest in a slot's storage (an unknown type stops first).
    static Interest* Make(void* storage, InterestDirector& director, int32_t type,
                          const InterestDescriptor& descriptor);

    InterestHost& m_host;
    // The body's frame for the view cone, valid while an update runs.
    struct BodyFrame {
        QMP::Vector3 hip;
        QMP::Quat orientation;
        QMP::Vector3 forward;
        QMP::Vector3 up;

        // In the view cone: the unit direction from the hip within minCos
        // of forward and not steeply up or down. For a point at a finite,
        // non-zero distance m the direction's dot products are those of the
        // offset over m, so the cone is tested on the offset against minCos m
        // and 0.85 m, compared squared: no square root or division.
        bool Sees(const QMP::Vector3& position, float minCos) const
        {
            const QMP::Vector3 d = position - hip;
            const float m2 = d.magnitudeSquared();
            if (!(m2 > 0.0f) || !(m2 <= FLT_MAX))
                return SeesExactly(position, minCos);
            const float alongForward = d.dot(forward);
            const float alongUp = d.dot(up);
            if (!(alongUp * alongUp < 0.7225f * m2))
                return false;
            const float limit = minCos * minCos * m2;
            if (minCos < 0.0f)
                return alongForward >= 0.0f || alongForward * alongForward < limit;
            return alongForward > 0.0f && alongForward * alongForward > limit;
        }
        // The same on the normalised direction: for a point at the hip or at
        // no finite distance.
        bool SeesExactly(const QMP::Vector3& position, float minCos) const;
    };
    BodyFrame ReadBodyFrame() const;
    // The dynamic objects among the subject entries [from, to), four at a
    // time, from `m_seen` and the body: their clamped priorities and,
    // without kExcite, their priorities. With kExcite, the best clamped
    // priority in `m_objectBest`, and their excitement, attention and time a
    // frame of dt on, entry `current` as the current interest (the state
    // before in `m_before...`).
    template <bool kExcite>
    void ObjectLanes(const BodyFrame& body, int32_t from, int32_t to, int32_t current, float dt);
    void RateObjects(const BodyFrame& body, int32_t from, int32_t to);
    // Entry `index`'s excitement and attention a frame of dt on, current or
    // not.
    void ExciteObjects(int32_t index, bool current, float dt);
    BodyFrame m_body;
    bool AskHost(InterestFlag flag) const;
    // The answers for the update running, bit by InterestFlag.
    uint32_t m_flags = 0;
    bool m_updating = false;
    // Slots hold the interests (a handle names its slot); `m_order` lists
    // the same interests in registration order.
    Interest* m_slots[kCapacity] = {};
    // Each slot's interest lives in the slot's storage: registering one, as
    // the Tumbo does each time it sets off somewhere, allocates nothing.
    static constexpr size_t kInterestBytes = 256;
    alignas(16) unsigned char m_storage[kCapacity][kInterestBytes];
    uint16_t m_generations[kCapacity] = {};
    Interest* m_order[kCapacity] = {};
    int32_t m_count = 0;
    // The frame walks two lists, each in registration order: the interests
    // other than dynamic objects, rated through their virtual calls, and
    // the interests with a subject (most of them dynamic objects, rated
    // here from the subjects' flat array). The host reads all the subjects
    // of a frame in one call.
    Interest* m_others[kCapacity] = {};
    int32_t m_otherCount = 0;
    Interest* m_subjectOwners[kCapacity] = {};
    int32_t m_subjectTypes[kCapacity] = {};
    const void* m_subjectPointers[kCapacity] = {};
    InterestSubject m_seen[kCapacity];
    int32_t m_subjectCount = 0;
    // A dynamic object's own state lives here, by its subject entry, in
    // flat arrays the frame reads four lanes at a time (the entries of
    // other kinds are lanes it leaves alone).
    alignas(16) int32_t m_objectLanes[kCapacity] = {}; // -1: a dynamic object
    alignas(16) int32_t m_objectForced[kCapacity] = {}; // -1: forced
    alignas(16) float m_objectMin[kCapacity] = {};
    alignas(16) float m_objectMax[kCapacity] = {};
    alignas(16) float m_objectExcitement[kCapacity] = {};
    alignas(16) float m_objectAttention[kCapacity] = {};
    alignas(16) float m_objectTime[kCapacity] = {};
    // As they were before the frame's pass.
    alignas(16) float m_beforeExcitement[kCapacity] = {};
    alignas(16) float m_beforeAttention[kCapacity] = {};
    alignas(16) float m_objectPriorities[kCapacity] = {};
    // Clamped; not a number for the lanes of other kinds (never chosen).
    alignas(16) float m_objectScores[kCapacity] = {};
    float m_objectBest = 0.0f;
    // Registered dynamic objects not yet active.
    int32_t m_inactiveObjects = 0;
    bool m_fullLogged = false;
    Interest* m_current = nullptr;
    float m_lookWeight = 0.0f;
    float m_eyeOverride = 0.0f;
    float m_blinkPhase = 0.0f;
    float m_timeSinceBlink = 0.0f;
    float m_blinkInterval = 0.0f;
    QMP::Vector3 m_lastTarget{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_blinkRequested = false;
    // Only this director writes the network's head target, and the network
    // hands a three-float parameter back to no reader: the value written is
    // kept here and eased from.
    QMP::Vector3 m_headTarget{0.0f, 0.0f, 0.0f, 0.0f};
};

inline InterestHost& Interest::Host() const
{
    return m_director.GetHost();
}

inline bool Interest::InView(const QMP::Vector3& point, float minCos) const
{
    return m_director.IsInViewCone(point, minCos);
}

inline InterestSubject Interest::Subject() const
{
    return m_director.m_updating ? m_director.m_seen[m_subjectIndex] : m_director.ReadSubject(*this);
}

// The character's own director: None, Hazard, Ground and Camera from the
// start.
class InterestDirector_Tumbo final : public InterestDirector {
public:
    explicit InterestDirector_Tumbo(InterestHost& host) : InterestDirector(host) {}

protected:
    void InitialiseInternal() override;
};
