#pragma once

// Tumbo: the player character. One per world, made when the world is
// populated and destroyed with it. On top of the engine's Character it keeps
// twelve joint trackers, queues velocity impulses that the rest of the game
// applies to the body, moves the root by root-motion requests, follows the
// physics body it stands on, picks the body's drive mode each frame, and
// asks the network to "React" when the body is disturbed.
//
// The world steps it once per physics sub-step of length dt:
// UpdateRootMotion, UpdatePrePhysics, UpdateSupportState, the physics step,
// UpdatePostPhysics, UpdateIfTimePassed (which runs Update, starting with
// PostUpdate). With dt = 0 only the last remains, and it does nothing.
//
// Made on the Initialise Game worker (nothing else touches it then);
// everything else on the main thread.

#include "AnimNetworkInstance.h"
#include "Character.h"
#include "DriveStateMachine.h"
#include "GetUpDrive.h"
#include "JointTracker.h"
#include "NameIdCache.h"
#include "PhysicsRigCollisionChecker.h"
#include "PlayerSource.h"
#include "RootMotion.h"
#include "TumboMind.h"

#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class AnimSampledEventList;
class EmotionManager_Tumbo;
class Entity;
class InterestDirector_Tumbo;
class ThoughtCharacter;
class ThoughtManager;
class TumboInterestHost;
class HotspotManager;
class TumboCustomBehaviour;
class TumboHosts;
class TumboConsumableWorld;
class TumboRadar;
class TumboAudio;
class TumboAudioBody;
class ObjectAudio;

namespace KR {
struct AttribDataCharacterController;
class Network;
} // namespace KR

namespace SR {
class Body;
} // namespace SR

namespace platform::physics {
class RigidActor;
class Shape;
} // namespace platform::physics

// A weighted sum of the positions where the body landed since it was last
// cleared.
struct LandingRecord {
    QMP::Vector3 weightedPosition;
    float totalWeight = 0.0f;
    uint32_t contacts = 0;
};

class Tumbo final : public Character, public PlayerTumbo {
public:
    enum TrackerIndex : int32_t {
        kTrackerHip = 0,
        kTrackerSpineHi,
        kTrackerLeftHandAttachment,
        kTrackerRightHandAttachment,
        kTrackerLeftAnkle,
        kTrackerRightAnkle,
        kTrackerLeftKnee,
        kTrackerRightKnee,
        kTrackerLeftElbow,
        kTrackerRightElbow,
        kTrackerCowl,
        kTrackerHeadTop,
        kNumTrackers
    };
    static constexpr int32_t kWholeBody = -1;
    static constexpr int32_t kNumConsumableEffects = 8;

    // A queued velocity change.
    struct Impulse {
        int32_t part = kWholeBody;
        // m/s still to apply.
        float magnitude = 0.0f;
        // Removed per second; 0 applies once.
        float decay = 0.0f;
        // The magnitude it was queued with.
        float queued = 0.0f;
        QMP::Vector3 direction;
        Impulse* next = nullptr;
        Impulse* previous = nullptr;
    };

    // The character on the definition's network (anim set), with the
    // physics controller, placed at the origin: trackers bound, the network
    // in its starting state, the drive machine made, a behaviour character
    // borrowed from the pool when one is free. Null without a definition or
    // when the network cannot be made. Released by Destroy.
    static Tumbo* Create(AnimNetworkDef* definition, uint32_t animSet);
    // Shutdown, then delete. Accepts null.
    static void Destroy(Tumbo* tumbo);

    void Reset(const QMP::Vector3& position, const QMP::Quat& orientation) override;
    void SetInitialNetworkState() override;
    void UpdatePhysicsBody() override;
    void Update(float dt) override;
    // Update without the character's other systems (its mind, interest
    // director, emotions, thoughts, radar and sounds): the character's own
    // step alone, as a measurement wants it.
    void UpdateOwnStep(float dt);
    // Trackers, network inputs, stumble and react; called first by Update
    // when dt > 0.
    virtual void PostUpdate(float dt);

    // --- The world's step.
    void UpdateRootMotion(float dt);
    // Moves the whole body by the animation's root motion of the last
    // network update (the walk's stride) while it follows the animation:
    // the body's drive poses it about its own hips, so nothing else would
    // take it off the spot. The root follows the body after the step.
    void CarryBodyByRootMotion();
    void RecordCarriedPose();
    // Keeps the meditating body's root on its seat (after the step).
    void HoldSeat();
    // Keeps the root of the body bobbing in its deflect guard where the
    // guard's own root motion puts it (after the step).
    void HoldGuard();
    // The get-up's lift (GetUpDrive) after the network's update of the
    // step, while its hard-keyframe phase or blend back plays.
    void DriveGetUp(float dt);
    // While the tickled Tumbo scrambles up, the network's hard keyframe
    // drive holds a body that lies where and as the tickle left it (often
    // on its side): no part keeps a spin past the lift's kMaxSpin after the
    // drive, as for the get-up's lift.
    void LimitScrambleSpins();
    // While the get-up's drive gives way to a push on one part, the joints
    // between that part and the body's root give with it: their drives'
    // stiffness, which the behaviours set each step, is cut to the drive's
    // grip, so the body bends away from the push (a poke on the head bends
    // the neck and spine) while the legs and the other limbs keep theirs.
    // With every joint stiff the poked body moved as one, its centre as far
    // as the chest it was poked on. The rig clears every joint's stiffness
    // after each physics step and the behaviours write it afresh before the
    // next, so the cut lasts one step.
    void SoftenPushedJoints();
    const GetUpDrive& GetGetUpDrive() const { return m_getUpDrive; }
    // UpdateStandingBody, then the mind's support step (the trampoline's
    // collision mode).
    void UpdateSupportState();
    // One physics sub-step as the world runs it, for a world that steps the
    // scene itself: before the simulation, and after it.
    void StepBeforePhysics(float dt);
    void StepAfterPhysics(float dt);

    // --- Impulses.
    // Queues a one-shot impulse (direction normalised, a zero direction
    // stays zero); answers the queue length.
    uint32_t ApplyImpulse(const QMP::Vector3& direction, float magnitude, int32_t part);
    // Queues an impulse fading by `decay` per second (direction as given).
    void ApplyImpulseOverTime(const QMP::Vector3& direction, float magnitude, float decay, int32_t part);
    // Gives the part the impulse that would change its own velocity by
    // magnitude along the unit direction ((1, 0, 0) for a direction shorter
    // than the smallest normal float): its mass times that, at its centre of
    // mass, in the coming physics step. The body's joints carry it to the
    // other parts, so the part moves less than it would alone and the body
    // as a whole takes the impulse's momentum, not the part's speed. Nothing
    // without a rig or for a part out of range. A knock (at least
    // kKnockSpeed) hands the body to its behaviours for kKnockedFor: held to
    // its pose by the keyframe drive it would not feel it.
    static constexpr float kKnockSpeed = 0.5f;
    static constexpr float kKnockedFor = 1.0f;
    void ApplyImpulseToPart(const QMP::Vector3& direction, float magnitude, int32_t part);
    // Adds magnitude times the unit direction to every part's linear
    // velocity now: the whole body moves as one.
    void ApplyImpulseToAllParts(const QMP::Vector3& direction, float magnitude);
    // The frozen Tumbo is a statue: held on its feet by its freeze, a push
    // that would tip a statue of its body over (StatueTipping, read off the
    // body where it stands: its mass, inertia, centre of mass and the edge
    // of its feet it is pushed towards) knocks it off them, and it topples
    // and lies as one stiff body until the freeze ends. The last push it
    // took frozen and the impulse that would have tipped it (N s; zero
    // before any).
    struct StatuePush {
        float impulse = 0.0f;
        float tipping = 0.0f;
    };
    const StatuePush& GetLastStatuePush() const { return m_statuePush; }
    bool IsStatueToppled() const { return m_statueToppled; }
    // Spins the behaviour body: an angular acceleration about the unit axis
    // on every rigid part whose rig index `skip` does not name, of
    // full - fade * min(1, w / fadeSpeed) rad/s² for a part turning at w
    // rad/s; with `push`, each such part also gets that linear acceleration.
    // Nothing without a behaviour body.
    struct PartSpin {
        float full = 0.0f;
        float fade = 0.0f;
        float fadeSpeed = 1.0f;
        const int32_t* skip = nullptr;
        int32_t skipCount = 0;
        const QMP::Vector3* push = nullptr;
    };
    void SpinRigidParts(const QMP::Vector3& axis, const PartSpin& spin);
    // Applies the queued impulses and fades or drops each. Whole-body ones
    // are summed and applied to every part with the sum's length at each
    // processing while they fade. A part's impulse is given once over its
    // fade: each processing gives the share its fading strength has of the
    // whole (s² − s'² over the queued magnitude, s and s' the strength
    // before and after), so that the shares add up to the queued magnitude,
    // strongest first; one without decay is given whole at once.
    void ProcessQueuedImpulses(float dt);
    // Whether the rig has the part (false without a rig).
    bool IsRigPart(int32_t part) const;
    uint32_t GetQueuedImpulseCount() const { return m_impulseCount; }
    // Set when an interaction lets go of the character: the next
    // ProcessQueuedImpulses asks the hotspots whether the throw should be
    // bent onto a throw target, and bends it.
    void SetInteractedFlag() { m_interacted = true; }
    // The hotspots the throw assist asks (null, the default: the world's).
    // optional: the world's hotspots are the real ones; a test sets its own
    void SetHotspotManager(const HotspotManager* manager) { m_hotspots = manager; }

    void SetBodyTransform(const QMP::Vector3& position, const QMP::Quat& orientation);
    // The Hip tracker's position and the fixed extents (0.5, 2.0, 1.5).
    void GetHipPositionAndExtents(QMP::Vector3& outPosition, QMP::Vector3& outExtents) const;
    // y of the unit vector from the Hip tracker to the spine_hi tracker; 0
    // when they coincide.
    float GetTorsoUprightness() const;
    // The body's measures the network hands the game (see
    // UpdateBodyMeasures), in the order of their parameters.
    enum BodyMeasure : size_t {
        kMeasureStandingStill,
        kMeasureFallen,
        kMeasureSteppingTime,
        kMeasureStepFractionLeft,
        kMeasureStepFractionRight,
        kMeasureOrientationError,
        kMeasureVerticality,
        kMeasureHoldingHands,
        kMeasureCount
    };
    // How far the body lies on its side: the up component of the hips' side
    // axis (0 upright or flat on the back or front, +1 or -1 on a side).
    float MeasureVerticality() const;
    // "ControlParameters|OnGroundTime" above 0.
    bool IsOnGround() const;
    // Hips lower than this over what lies under them: the body lies (its
    // hips stand about 0.4 m high, and lie 0.1 to 0.2 m high on the back,
    // the front or a side).
    static constexpr float kLyingHipHeight = 0.3f;
    // A downward ray from the hip tracker finds something other than this
    // character within kLyingHipHeight.
    bool AreHipsLow() const;

    // --- Root motion.
    void SetRootMotion(const QMP::Vector3& offset, float yaw, float duration) { m_rootMotion.Set(offset, yaw, duration); }
    void AddRootOffset(const QMP::Vector3& offset, float yaw) { m_rootMotion.Add(offset, yaw); }
    // The offset goes to the next step and takes the body with it, whatever
    // the body plays (the root motion of a walk always does): a bounce's
    // drift moves the body through the air.
    void AddCarriedRootOffset(const QMP::Vector3& offset, float yaw)
    {
        m_rootMotion.Add(offset, yaw);
        m_carryNextRootStep = true;
    }
    void ClearRootMotion() { m_rootMotion.Clear(); }
    const RootMotion& GetRootMotion() const { return m_rootMotion; }

    // --- Support.
    // Follows the body the controller stands on: a dynamic body the capsule
    // stands on is marked in its shapes' simulation filter word 3
    // (0x10000000, unless the shape carries 0x10000 there), and unmarked
    // when left. While the rig carries the body the ground under it is the
    // standing body too, but unmarked: the mark makes the body's parts pass
    // through it, and they are what stand on it then.
    void UpdateStandingBody();
    // The support step with a given ground shape (null: none): the marking
    // moves from the old standing body to the shape's actor, when `mark`.
    void SetGroundShape(platform::physics::Shape* groundShape, bool mark = true);
    // Forgets the standing body when it is `actor` (its owner releases it).
    void ForgetStandingBody(const platform::physics::RigidActor* actor);
    platform::physics::RigidActor* GetStandingBody() const { return m_standingBody; }
    platform::physics::Shape* GetGroundShape() const { return m_groundShape; }
    // The actors the hands are tied to by the object routines' hand holds,
    // one entry a hold: what the hands hold is not what the Tumbo stands on
    // for its radar, even with a foot on it.
    void AddHandHold(const platform::physics::RigidActor* held);
    void RemoveHandHold(const platform::physics::RigidActor* held);
    void ClearHandHolds();
    bool HoldsInHands(const platform::physics::RigidActor* actor) const;

    // --- Landing, written by the character's entity.
    void AddLandingContact(const QMP::Vector3& position, float weight);
    const LandingRecord& GetLandingRecord() const { return m_landing; }
    void ClearLandingRecord() { m_landing = LandingRecord(); }
    void SetLandingFlag(bool landed) { m_landingFlag = landed; }
    bool GetLandingFlag() const { return m_landingFlag; }

    // --- Parts.
    const JointTracker& GetJointTracker(int32_t index) const { return m_trackers[index]; }
    static const char* GetTrackerBoneName(int32_t index);
    // The way the head top's bone faces (its z axis, unit length) after the
    // last tracker update; zero before the first. Worked out when asked: the
    // voice's placing alone reads it.
    QMP::Vector3 GetHeadDirection() const;
    const PhysicsRigCollisionChecker& GetCollisionChecker() const { return m_collisionChecker; }
    DriveStateMachine& GetDriveStateMachine() { return m_drive; }
    // The lengths (metres) of the behaviour body's first arm, first leg and
    // first spine (limbs 0, a + b and a + b + c for the definition's arm,
    // head and leg counts a, b, c); zero until a body is held.
    float GetLimbLength(int32_t which) const { return m_limbLengths[which]; }
    // Measures those three limbs of `body` into `out`: for each pair of
    // consecutive rig parts of the limb's chain (root to end) that a joint
    // joins, the lengths of the joint's two frame offsets. A limb index
    // outside the body, or a body without rig or definition, measures 0.
    static void MeasureLimbs(const SR::Body& body, float out[3]);
    // The behaviour body's limb type (0-3) owning the actor, with its limb
    // and part; 4 with both -1 without a body or for another actor.
    int32_t ClassifyBodyActor(const void* actor, int32_t& outLimb, int32_t& outPart) const;
    // Whether the shape is one of the behaviour body's rig part of that
    // name ("rt_hand"); false without a body, for a null shape or a name the
    // rig lacks.
    bool IsRigPartShape(const platform::physics::Shape* shape, const char* partName) const;
    float GetStumbleThreshold() const { return m_stumbleThreshold; }
    bool IsReactPending() const { return m_reactPending; }
    // A routine that lets go of the body: "React" is sent at the next update.
    void RequestReact() { m_reactPending = true; }

    // What the react triggers look at, gathered each frame. The two ankle
    // rays are cast only when every other part of their test holds.
    struct ReactInputs {
        // FOLLOW_ANIMATION in the union set; IDLE_IDLE in the main set;
        // BACKFLIP in the union set.
        bool followAnimation = false;
        bool idleIdle = false;
        bool backflip = false;
        // The controller's middleware object asks for state 1.
        bool controllerState1 = false;
        // The network's character state value (seconds on the ground,
        // negative in the air).
        float characterState = 0.0f;
        bool onGround = true;
        // Standing on a body that is not the level's ground.
        bool onNonGroundBody = false;
        // The character controller was lifted by a moving body this step.
        bool liftedByBody = false;
        // Standing on the object being placed.
        bool onPlacedObject = false;
    };
    // The soft drive follows the animation loosely enough for a blow to knock
    // the body over, and does not stand it up again: a body it drives that
    // leans further than this (its hips to its head top from the vertical)
    // for that long (but for the scrubbing's and the press-ups', on all
    // fours or in the plank on purpose) is
    // handed to its behaviours, which the recovery then
    // gets up. The hard drives hold the body to the animation only as far
    // as its parts can be pushed: a walk into an object, or a balance lost
    // as the get-up hands the body back, lays it down all the same, and it
    // is then dragged along lying while the network walks or idles. A body
    // that lies, leaning so and its hips low over the ground, while the
    // network plays a state that stands (walking, idling or going to
    // either) is handed to its behaviours too.
    static constexpr float kKnockedOverDegrees = 60.0f;
    static constexpr float kKnockedOverSeconds = 0.5f;
    // Whether the network plays a state in which the body stands on its
    // feet (the main flag set, 32 bytes as GetFlagSet gives it).
    static bool ShowsStandingState(const uint8_t* mainFlags);
    // Whether the disturbed body should react: in the air too long while
    // following the animation; standing idle on a body with a foot over
    // nothing; a backflip that left the ground; lifted by a moving body;
    // standing on the object being placed.
    // `anklesSupported` casts the ankle rays (true when both hit) and is
    // called only when needed.
    template <typename AnklesSupported>
    static bool WantsReact(const ReactInputs& in, AnklesSupported&& anklesSupported)
    {
        const bool animated = in.followAnimation && !in.controllerState1;
        if (animated && in.characterState < -0.2f)
            return true;
        if (animated && in.onNonGroundBody && in.idleIdle && !anklesSupported())
            return true;
        if (in.backflip && !in.onGround)
            return true;
        return in.liftedByBody || in.onPlacedObject;
    }
    // What the character asks of the game above it: the object placement,
    // and the player's routines when the behaviours take its body. The
    // program implements it; left as they are nothing is being placed and
    // no routine runs.
    class Game {
    public:
        virtual ~Game() = default;
        // Whether an object is the one object placement is placing now.
        virtual bool IsBeingPlaced(const Entity* /*object*/) { return false; }
        // The running routine's kind (-1: none).
        virtual int32_t CurrentRoutineKind() { return -1; }
        // The punch-bag routine has a bag in play (held, or carrying
        // balloons).
        virtual bool IsPunchBagInPlay() { return false; }
    };
    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(Game* game);
    // Both downward rays (0.35 m) from the ankle trackers hit something
    // other than this character.
    bool AreAnklesSupported() const;

    // Whether this frame's sampled events hold a stumble (event value 53, any
    // track) heavier than the threshold.
    static bool IsStumble(const AnimSampledEventList& events, float threshold);

    // --- Consumable effects. Each runs from its apply operation (duration
    // in seconds, the shop item's id) until its time left counts down to 0
    // in the frame's step or EndConsumableEffect names its item; applying a
    // running effect again restarts it. Types as the crafting items' effects
    // number them.
    enum ConsumableType : int32_t {
        kConsumableXpBoost = 1,
        kConsumableBumblo,
        kConsumableUnconscious,
        kConsumableFreeze,
        kConsumableDizzy,
        kConsumableAntigravity,
        kConsumableAngry,
        kConsumableTumboJuice,
    };
    // What the effects ask of the game above (null, the default: nothing).
    static void SetConsumableWorld(TumboConsumableWorld* world);
    void ApplyConsumableXPBoostPercent(float duration, float percentage, const char* itemId);
    void ApplyConsumableBumblo(float duration, const char* itemId);
    void ApplyConsumableUnconscious(float duration, const char* itemId);
    void ApplyConsumableFreeze(float duration, const char* itemId);
    void ApplyConsumableDizzy(float duration, const char* itemId);
    void ApplyConsumableAntigravity(float duration, const char* itemId);
    void ApplyConsumableAngry(float duration, const char* itemId);
    void ApplyConsumableTumboJuice(float duration, const char* itemId);
    // Ends the effect whose item is `itemId` (value 1: the effect ran its
    // course or the player ended it and may be rewarded; natural: its end
    // request is sent, unless keepPose holds for the spin and the float):
    // game event 83 (id, 0), then the item's experience reward, also when no
    // effect has that item.
    void EndConsumableEffect(const char* itemId, int32_t value, bool natural, bool keepPose);
    // Seconds left of the effect of that type; 0 when it does not run or
    // for another type.
    float GetConsumableTimeLeft(int32_t type) const;
    float GetBoostPercentage() const { return m_boostPercentage; }
    // Counts every running effect down, keeps its request alive (one
    // re-send a frame at most), drives the body for the float and the spin,
    // refreshes the boost displays once a second and ends what ran out.
    void UpdateStateAndConsumables(float dt);

    // --- The network.
    // Sends the named request (set or cleared); 1 when a node took it, 0
    // when none did or the network lacks the name. A "GetUp" set while the
    // body stands in its animation (not lying, torso upright) is not sent
    // (0): its drive holds it on its feet, and the get-up's behaviours,
    // taking over a body that needs no lifting, would let it sag or fall.
    int32_t SendRequest(const char* name, bool set = true);
    // The network's node and message of a name (0xFFFF and 0xFFFFFFFF when
    // the network lacks it, or without a network), found in the network's
    // name table once per name and kept (NameIdCache), so that per-frame
    // callers may ask by name.
    uint16_t Node(const char* name) const;
    uint32_t Message(const char* name) const;
    // Sets a control parameter by name: a float one to `value`, a bool one
    // to whether it is not 0; nothing when it is missing or of another type.
    void SetControlParameterByName(const char* name, float value);
    // A vector3 control parameter by name (its first three floats).
    void SetControlParameterVector3ByName(const char* name, const QMP::Vector3& value);
    // An int control parameter by name, every bit of it (a handle).
    void SetControlParameterIntByName(const char* name, int32_t value);
    // A float or int control parameter by name (an int one as a float); 0
    // when it is missing or of another type.
    float GetControlParameterByName(const char* name) const;
    // The union, main or transition-source flag set (32 bytes); null
    // without a network.
    // Asked many times each frame: inline.
    const uint8_t* GetFlagSet(uint32_t set) const
    {
        const AnimNetworkInstance* instance = GetNetworkInstance();
        return instance && set <= AnimNetworkInstance::kAllFlags
                   ? instance->GetNodeFlags(static_cast<AnimNetworkInstance::FlagSet>(set))
                   : nullptr;
    }
    bool HasFlag(uint32_t set, uint32_t flag) const
    {
        const AnimNetworkInstance* instance = GetNetworkInstance();
        return instance && set <= AnimNetworkInstance::kAllFlags &&
               instance->HasFlag(static_cast<AnimNetworkInstance::FlagSet>(set), flag);
    }

    // --- Mind and senses.
    // How characters made from now on get their mind (the AI director); the
    // program installs it (not owned; it outlives the characters it makes).
    // Null: no mind.
    static void SetMindFactory(TumboMindFactory* factory);
    // Null without a mind factory.
    TumboMind* GetMind() const { return m_mind; }
    TumboRadar& GetRadar() { return *m_radar; }
    EmotionManager_Tumbo& GetEmotions() { return *m_emotions; }
    const EmotionManager_Tumbo& GetEmotions() const { return *m_emotions; }
    // What the character looks at (the head, the eyes, blinking).
    InterestDirector_Tumbo& GetInterests() { return *m_interests; }
    ThoughtManager& GetThoughts() { return *m_thoughts; }
    TumboCustomBehaviour& GetCustomBehaviour() { return *m_customBehaviour; }
    // The character's sounds. They sound through the audio component of the
    // world's character entity, which the Tumbo that is the world's player
    // takes on its first update; AttachAudio gives it one directly.
    TumboAudio& GetAudio() { return *m_audio; }
    void AttachAudio(ObjectAudio& audio);

    // --- What the systems below it ask of the player (PlayerTumbo).
    // Its navigator sits above it: the game tells it whether a move is in
    // progress (null, the default: never).
    class NavigatorState {
    public:
        virtual ~NavigatorState() = default;
        virtual bool IsMoving(const Tumbo& tumbo) const = 0;
    };
    static void SetNavigatorState(const NavigatorState* state);
    using Character::Teleport;
    void GetPlayerPosition(float outPosition[3]) const override;
    int32_t GetXpBoostPercent() const override;
    float GetConsumableEffectTime(const char* effect) const override;
    int32_t GetDriveState() const override;
    bool GetJointTrackerPosition(int32_t tracker, float outPosition[3]) const override;
    bool IsPhysicalBodyActive() const override;
    bool HasStandingSupport() const override;
    bool IsNavigatorMoving() const override;
    uint32_t GetActiveNodeFlags() const override;
    float GetControlParameter(const char* name) const override;
    void SetControlParameter(const char* name, float value) override;
    void Teleport(const float position[3], const float orientation[4]) override;
    void SetStateMachineState(const char* machine, const char* state) override;
    void SetStateMachineTargetState(const char* machine, const char* target) override;
    void BroadcastRequest(const char* request) override;
    void ApplyTimedItem(const char* name) override;

    ~Tumbo() override;

private:
    Tumbo(AnimNetworkDef* definition, uint32_t animSet);
    void Initialise();
    void UpdateJointTrackers(float dt);
    void MeasureLimbsOnce();
    void UpdateStumble();
    // A push on the frozen body: `speedChange` (m/s) given to a rig part
    // (kWholeBody: to every part), along `direction` (level part used; none:
    // whichever way tips the body most easily). Topples the statue when its
    // impulse would tip it.
    void NoteStatuePush(int32_t part, const QMP::Vector3& direction, float speedChange);
    // The contacts' impulses on the frozen body's limbs this frame.
    void NoteStatueContacts();
    // The impulse that tips the frozen body pushed at the part along the
    // level direction (none: the least over the ways round); infinity when
    // the body cannot be read.
    float StatueTippingImpulse(int32_t part, const QMP::Vector3& direction) const;
    // Whether the freeze holds the body now; a thawed body is let back onto
    // its feet.
    bool IsFrozenStatue() const;
    void UpdateStatue();
    // The controller of a body the full-body drive holds in the pose of the
    // state whose flag is given (the meditation's seat, the deflect guard);
    // null otherwise.
    CharacterController* HeldInFullBodyPose(uint32_t stateFlag);
    // The animation states' root motion of this frame, turned into the
    // world and flattened onto the floor; false when the network gives none.
    bool AnimationRootStep(KR::Network& network, const CharacterController& controller, QMP::Vector3* outWorld) const;
    // Puts the controller, and the network's root with it, at `spot`.
    void PlaceRootAt(CharacterController& controller, const QMP::Vector3& spot);
    // The times the balance has been steady and lost, its stepping, the free
    // fall's orientation error, the holding hands and the verticality,
    // copied to their parameters after each update.
    void UpdateBodyMeasures(float dt);
    void BindBodyMeasures();
    // `record`: the network's controller record when the frame has found
    // it already (null: found here).
    void UpdateReactTriggers(const KR::AttribDataCharacterController* record, float dt);
    // The lean of the hips-to-head-top line from the vertical, in degrees.
    float BodyLeanDegrees() const;
    void SetAnkleCollision(bool on);
    // What the drive machine does to this character.
    class DriveOutputs final : public DriveStateMachine::Outputs {
    public:
        explicit DriveOutputs(Tumbo& tumbo) : m_tumbo(tumbo) {}
        void SendRequest(const char* request) override;
        void SetAnkleCollision(bool on) override;
        void EnteredSomatra() override;

    private:
        Tumbo& m_tumbo;
    };
    void DriveAllParts();
    void BindGetUpDrive();
    void InitialiseConsumables();
    // The common start of an effect (index = type - 1): the boost display,
    // the running one ended when the display refuses, the start request,
    // the time and the item.
    void StartEffect(int32_t index, float duration, const char* itemId, bool request);
    // Ends the effect at that index; `rewarded` is false for the end that a
    // new application of the same effect causes.
    void EndEffectAt(int32_t index, int32_t value, bool natural, bool keepPose, bool rewarded);
    // The reward part of an end: the item's experience and the high-five
    // rule (`index` -1 when no effect matched).
    void RewardEnd(int32_t index, const char* itemId);
    // Time left down by dt; at 0 the natural end and the display hidden,
    // else the display refreshed when due.
    void CountDownEffect(int32_t index, float dt, bool refresh);
    // Accelerations on every rigid part of the behaviour body: the float's
    // lift and the spin.
    void DriveAntigravity();
    void DriveDizzy();
    // The Bumblo stagger: the upper body pushed towards the potion's target,
    // the heading turning after it.
    void DriveDrunk(float dt);
    void MakeStandees();
    void AimThrow(const QMP::Vector3& wholeBody);
    void Unlink(Impulse* record);
    // Update's work; the other systems only `withSystems`.
    void Step(float dt, bool withSystems);
    int32_t SendRequestId(uint32_t message, bool set);
    // Whether the body stands in its animation: the network's drive follows
    // it, and the body neither lies nor leans.
    bool StandsInItsAnimation() const;
    void SetParameterId(uint16_t node, float value);

    JointTracker m_trackers[kNumTrackers];
    // Whether the trackers have been updated (the head direction is known).
    bool m_trackersUpdated = false;
    Impulse* m_impulseHead = nullptr;
    Impulse* m_impulseTail = nullptr;
    // Records of spent impulses, kept for the next ones (linked by `next`):
    // a stumble or a hit during play takes one without allocating.
    Impulse* m_impulseFree = nullptr;
    uint32_t m_impulseCount = 0;
    // Seconds the body is still left to its behaviours after a knock.
    float m_knockedFor = 0.0f;
    // The rig part the last push on one part pushed (-1: none, or the whole
    // body), while the get-up's drive gives way to it.
    int32_t m_pushedPart = -1;
    bool m_interacted = false;
    const HotspotManager* m_hotspots = nullptr;
    PhysicsRigCollisionChecker m_collisionChecker;
    DriveOutputs m_driveOutputs{*this};
    DriveStateMachine m_drive;
    RootMotion m_rootMotion;
    float m_limbLengths[3] = {};
    float m_effectTimers[kNumConsumableEffects] = {};
    float m_effectDurations[kNumConsumableEffects] = {};
    TavStringT m_effectItems[kNumConsumableEffects];
    // Each effect's start and natural-end requests (not found: none).
    uint32_t m_effectStart[kNumConsumableEffects] = {};
    uint32_t m_effectEnd[kNumConsumableEffects] = {};
    uint16_t m_dizzyness = 0xFFFF;
    uint16_t m_drunkTarget = 0xFFFF;
    // The network's Bumblo state (its behaviours' grouper) and where the
    // stagger heads (the target last set, and the heading turning to it).
    uint16_t m_drunkState = 0xFFFF;
    QMP::Vector3 m_drunkAim;
    QMP::Vector3 m_drunkHeading;
    uint16_t m_standingStillTime = 0xFFFF;
    // The freeze's drive, and whether a push has knocked the frozen body
    // off its feet.
    uint16_t m_freezeDrive = 0xFFFF;
    bool m_statueToppled = false;
    StatuePush m_statuePush;
    float m_boostPercentage = 0.0f;
    int64_t m_lastBoostSecond = -1;
    // Standees were made for this fit of anger (made once a fit).
    bool m_standeesMade = false;
    bool m_standeesMissingLogged = false;
    bool m_reactPending = false;
    float m_knockedOverTime = 0.0f;
    // Seconds the body has lain out of action with its hips low.
    float m_lyingTime = 0.0f;
    float m_stumbleThreshold = 0.0f;
    platform::physics::Shape* m_groundShape = nullptr;
    platform::physics::RigidActor* m_standingBody = nullptr;
    bool m_standingBodyMarked = false;
    static constexpr int32_t kMaxHandHolds = 4;
    const platform::physics::RigidActor* m_handHeld[kMaxHandHolds] = {};
    LandingRecord m_landing;
    bool m_landingFlag = false;
    bool m_borrowedBody = false;
    TumboMind* m_mind = nullptr;
    // The factory that made the mind, which releases it.
    TumboMindFactory* m_mindFactory = nullptr;
    std::unique_ptr<TumboHosts> m_hosts;
    std::unique_ptr<TumboRadar> m_radar;
    std::unique_ptr<EmotionManager_Tumbo> m_emotions;
    std::unique_ptr<TumboInterestHost> m_interestHost;
    std::unique_ptr<InterestDirector_Tumbo> m_interests;
    std::unique_ptr<ThoughtCharacter> m_thinker;
    std::unique_ptr<ThoughtManager> m_thoughts;
    std::unique_ptr<TumboCustomBehaviour> m_customBehaviour;
    std::unique_ptr<TumboAudioBody> m_audioBody;
    std::unique_ptr<TumboAudio> m_audio;
    // The ankles' rig parts, and the ankle bits as last written to which
    // body (-1: not yet): they are written again only when either changes.
    int32_t m_ankleParts[2] = {-1, -1};
    int32_t m_ankleBitsOn = -1;
    // The last "ControlParameters|PhysicsExpression" written (-1: none yet).
    float m_physicsExpression = -1.0f;
    const void* m_ankleBody = nullptr;
    // Drive channels for the behaviour character (all mapped parts but the
    // trajectory's), sized at creation.
    // The navigator's root motion of this step (world space), carried with
    // the animation's.
    QMP::Vector3 m_rootMotionStep;
    // A correction begun in a walk or a step is being carried to its end.
    bool m_carryingCorrection = false;
    // The next step's root motion is carried with the body (AddCarriedRootOffset).
    bool m_carryNextRootStep = false;
    // The root's pose after the last step: a turn given to the root since
    // (the navigator's steering) turns the body about it too.
    QMP::Vector3 m_carriedPosition;
    QMP::Quat m_carriedOrientation = QMP::Quat::identity();
    bool m_hasCarriedPose = false;
    // Where the meditation's seat is, while it is held.
    QMP::Vector3 m_seat;
    bool m_seatHeld = false;
    // Where the deflect guard's root is, while it is held.
    QMP::Vector3 m_guardSpot;
    bool m_guardHeld = false;
    GetUpDrive m_getUpDrive;
    uint8_t* m_channels = nullptr;
    uint32_t m_numChannels = 0;
    // The network's identifiers the frame uses, resolved once at creation
    // (0xFFFF and 0xFFFFFFFF: the network lacks the name).
    struct Ids {
        uint16_t characterDirection = 0xFFFF;
        uint16_t physicsExpression = 0xFFFF;
        uint16_t trajectorySlide[3] = {0xFFFF, 0xFFFF, 0xFFFF};
        uint16_t onGroundTime = 0xFFFF;
        uint16_t measures[kMeasureCount] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        uint16_t animationStates = 0xFFFF;
        // The get-up clip's pose under the hard-keyframe phase, and under the
        // soft one.
        uint16_t getUpPose = 0xFFFF;
        uint16_t steadyingPose = 0xFFFF;
        uint32_t freezeBlend = 0xFFFFFFFFu;
        uint32_t react = 0xFFFFFFFFu;
        uint32_t getUp = 0xFFFFFFFFu;
    } m_ids;
    mutable NameIdCache m_nodeNames;
    mutable NameIdCache m_messageNames;
};
