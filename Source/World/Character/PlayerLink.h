#pragma once

// What the world's entity and projectiles ask of the player character, the
// Tumbo. The Tumbo and the player's routines sit above the world, so the
// answers come from three places: the character's root and its running
// network (the engine's Character, which the world sees), the Tumbo's own
// systems (body, landing record, emotions, interests, radar, trackers:
// CharacterLink) and the player's director and routines (DirectorLink);
// the game installs both links. Without them (a world with no game, as in
// the world's own tests) requests do nothing and questions go to the
// player source the link is made with (PlayerSource.h).
//
// Main thread only.

#include "Character/CharacterEntity.h"
#include "Projectile/ProjectileTarget.h"

class Character;
class PlayerSource;

class PlayerLink final : public CharacterEntityHost, public ProjectileTarget {
public:
    // tumbo: what the player character answers as the player's Tumbo (its
    // trackers, control parameters and support); it outlives the link.
    PlayerLink(Character* player, const PlayerSource& tumbo) : m_player(player), m_tumbo(&tumbo) {}

    // CharacterEntityHost.
    QMP::Vector3 GetBodyPosition() const override;
    QMP::Quat GetBodyOrientation() const override;
    // The root's velocity over the last step.
    QMP::Vector3 GetBodyVelocity() const override;
    QMP::Vector3 GetRootPosition() const override;
    // Refused (nothing applied) when a component is not finite; a zero
    // impulse applies nothing.
    void ApplyImpulseToAllParts(const QMP::Vector3& impulse) override;
    bool FindBodyPart(const platform::physics::Shape* shape, const platform::physics::RigidActor* actor,
                      int32_t* outLimb, int32_t* outPart) const override;
    int32_t GetRunningRoutineKind() const override;
    bool HasOnHighPlaceRoutine() const override;
    void OnHighPlaceRelease(Entity* other) override;
    void OnHighPlaceHideMarker() override;
    void CustomizeSelect(const char* item, const char* category) override;
    // A stimulus that is not finite is refused.
    void ApplyEmotionStimulus(int32_t emotion, float amount) override;
    float GetEmotionLevel(int32_t emotion) const override;
    // The interest director keeps no struck flag: recorded only.
    void RaiseStruckInterest() override;
    void RequestHitObject(DynamicObject* object) override;
    void RequestPanic() override;
    void RequestMoveTo(const QMP::Vector3& position, const QMP::Vector3& facing, float a, float b, float c) override;
    // FOLLOW_ANIMATION in the set of the states the network's transitions
    // head to; LAND and LAND_TRAMPOLINE_PHYSICS in the union set. False
    // without a network.
    bool IsEnteringFollowAnimation() const override;
    bool HasNodeFlag(NodeFlag flag) const override;
    void RaiseLandingFlag() override;
    void AddLandingPoint(const QMP::Vector3& position, float weight) override;
    bool IsTouchedByPlayer() const override;
    // The character's sounds hear the contact through the reaction the game
    // installs (null: none).
    void ReactToContact(int32_t side, const PhysicsContact& contact) override;
    class ContactReaction {
    public:
        virtual ~ContactReaction() = default;
        virtual void OnContact(int32_t side, const PhysicsContact& contact) = 0;
    };
    // Not owned; it outlives every contact that reaches it.
    static void SetContactReaction(ContactReaction* reaction);
    // The player's director and routines (without them the running kind is
    // 0, a move goes nowhere and there is no OnHighPlace routine).
    class DirectorLink {
    public:
        virtual ~DirectorLink() = default;
        virtual int32_t GetCurrentKind() const = 0;
        // Walks to the target, then faces the direction.
        virtual void RequestMoveTo(const QMP::Vector3& target, const QMP::Vector3& facing, float moveParameter) = 0;
        // A tap close by: the panic run.
        virtual void RequestPanic() = 0;
        // A piece bought while dressing, with its shop category's name.
        virtual void CustomizeSelect(const char* item, const char* category) = 0;
        // The HitDynamicObject routine against the object.
        virtual void RequestHitObject(DynamicObject* object) = 0;
        // The OnHighPlace routine: whether the character has one, its
        // release of another entity, its marker hidden.
        virtual bool HasOnHighPlace() const = 0;
        virtual void OnHighPlaceRelease(Entity* other) = 0;
        virtual void OnHighPlaceHideMarker() = 0;
    };
    // Not owned; it outlives every link that reaches it. Null: none.
    static void SetDirectorLink(DirectorLink* link);
    // The Tumbo's own systems, for the character this link was made with.
    class CharacterLink {
    public:
        virtual ~CharacterLink() = default;
        // Every rig part's velocity changed by magnitude along the unit
        // direction, now.
        virtual void ApplyImpulseToAllParts(Character& player, const QMP::Vector3& direction, float magnitude) = 0;
        // Queued on the body's impulse queue (part -1: the whole body).
        virtual void ApplyImpulseOverTime(Character& player, const QMP::Vector3& direction, float strength, float rate,
                                          int32_t part) = 0;
        virtual void ApplyEmotionStimulus(Character& player, int32_t emotion, float amount) = 0;
        virtual float GetEmotionLevel(const Character& player, int32_t emotion) const = 0;
        // The landing record: its flag raised, a weighted point added.
        virtual void RaiseLandingFlag(Character& player) = 0;
        virtual void AddLandingPoint(Character& player, const QMP::Vector3& position, float weight) = 0;
        // An interaction targets the character.
        virtual bool IsTouchedByPlayer(const Character& player) const = 0;
        // The Projectile interest with the component as its subject, at most
        // `maxPriority`; its handle (0: none). Unregistering a handle that
        // is gone does nothing.
        virtual uint32_t RegisterProjectileInterest(Character& player, ProjectileComponent* component,
                                                    float maxPriority) = 0;
        virtual void UnregisterInterest(Character& player, uint32_t handle) = 0;
        // The radar's tracking (not grabbable) and ignoring of an object.
        virtual void SetRadarTracked(DynamicObject* object, bool on) = 0;
        virtual void SetRadarIgnored(DynamicObject* object, bool on) = 0;
        // The named request to the main network; true when a node took it.
        virtual bool SendRequest(Character& player, const char* request) = 0;
        // The hip tracker's averaged velocity; a tracker's orientation.
        virtual QMP::Vector3 GetHipAveragedVelocity(const Character& player) const = 0;
        virtual QMP::Quat GetTrackerOrientation(const Character& player, Tracker tracker) const = 0;
    };
    // Not owned; it outlives every link that reaches it. Null: none.
    static void SetCharacterLink(CharacterLink* link);

    // ProjectileTarget (the root as above).
    QMP::Quat GetRootOrientation() const override { return GetBodyOrientation(); }
    QMP::Vector3 GetTrackerPosition(Tracker tracker) const override;
    // The body's orientation without trackers.
    QMP::Quat GetTrackerOrientation(Tracker tracker) const override;
    // Zero without trackers.
    QMP::Vector3 GetHipAveragedVelocity() const override;
    // The network's flags as Flag bits; 0 without a network.
    uint32_t GetNetworkFlags(FlagSet set) const override;
    bool HasSampledEvent(uint32_t userData) const override;
    // Without the Tumbo's systems the installed player hears it and it
    // counts as not taken.
    bool BroadcastRequest(const char* request) override;
    float GetControlParameter(const char* name) const override;
    void SetControlParameter(const char* name, float value) override;
    bool HasStandingSupport() const override;
    // Refused when a value is not finite.
    void ApplyImpulseOverTime(const QMP::Vector3& direction, float strength, float rate, int32_t bodyPart) override;
    // The answer is null when the director is full, and without the
    // Tumbo's systems.
    void* RegisterProjectileInterest(ProjectileComponent* component, float priority) override;
    void UnregisterInterest(void* interest) override;
    void SetRadarTracked(DynamicObject* object, bool on) override;
    void SetRadarIgnored(DynamicObject* object, bool on) override;

private:
    // The character the Tumbo's systems answer for: null without the link
    // or without a character.
    Character* Linked() const;

    Character* m_player = nullptr;
    const PlayerSource* m_tumbo = nullptr;
};
