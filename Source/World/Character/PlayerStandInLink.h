#pragma once

// What the world's entity and projectiles ask of the player character,
// answered from the character's root, the Tumbo stand-in (Source/StandIns)
// and the player's director (through the link the game installs) until the character implements CharacterEntityHost and
// ProjectileTarget itself. Requests the stand-ins
// cannot carry out are recorded (StandInRecord.h). The change that builds
// the player character deletes this file and makes the character's own
// entity and world target.

#include "Character/CharacterEntity.h"
#include "Projectile/ProjectileTarget.h"

class Character;

class PlayerStandInLink final : public CharacterEntityHost, public ProjectileTarget {
public:
    explicit PlayerStandInLink(Character* player) : m_player(player) {}

    // CharacterEntityHost.
    QMP::Vector3 GetBodyPosition() const override;
    QMP::Quat GetBodyOrientation() const override;
    QMP::Vector3 GetBodyVelocity() const override { return QMP::Vector3(); }
    QMP::Vector3 GetRootPosition() const override;
    void ApplyImpulseToAllParts(const QMP::Vector3& impulse) override;
    bool FindBodyPart(const platform::physics::Shape* shape, const platform::physics::RigidActor* actor,
                      int32_t* outLimb, int32_t* outPart) const override;
    int32_t GetRunningRoutineKind() const override;
    bool HasOnHighPlaceRoutine() const override { return false; }
    void OnHighPlaceRelease(Entity*) override {}
    void OnHighPlaceHideMarker() override {}
    void CustomizeSelect(const char* item, const char* category) override;
    void ApplyEmotionStimulus(int32_t emotion, float amount) override;
    float GetEmotionLevel(int32_t) const override { return 0.0f; }
    void RaiseStruckInterest() override;
    void RequestHitObject(DynamicObject* object) override;
    void RequestPanic() override;
    void RequestMoveTo(const QMP::Vector3& position, const QMP::Vector3& facing, float a, float b, float c) override;
    bool IsEnteringFollowAnimation() const override { return false; }
    bool HasNodeFlag(NodeFlag) const override { return false; }
    void RaiseLandingFlag() override;
    void AddLandingPoint(const QMP::Vector3& position, float weight) override;
    bool IsTouchedByPlayer() const override { return false; }
    // The character's sounds hear the contact through the reaction the game
    // installs (null: none).
    void ReactToContact(int32_t side, const PhysicsContact& contact) override;
    static void SetContactReaction(void (*react)(int32_t side, const PhysicsContact& contact));
    // The player's director, which lives above the world (the game installs
    // it; without it the running kind is 0 and a move goes nowhere).
    struct DirectorLink {
        int32_t (*currentKind)() = nullptr;
        // Walks to the target, then faces the direction.
        void (*requestMoveTo)(const QMP::Vector3& target, const QMP::Vector3& facing, float moveParameter) = nullptr;
        // A tap close by: the panic run.
        void (*requestPanic)() = nullptr;
        // A piece bought while dressing, with its shop category's name.
        void (*customizeSelect)(const char* item, const char* category) = nullptr;
    };
    static void SetDirectorLink(const DirectorLink* link);

    // ProjectileTarget (the root as above).
    QMP::Quat GetRootOrientation() const override { return GetBodyOrientation(); }
    QMP::Vector3 GetTrackerPosition(Tracker tracker) const override;
    QMP::Quat GetTrackerOrientation(Tracker) const override { return GetBodyOrientation(); }
    QMP::Vector3 GetHipAveragedVelocity() const override { return QMP::Vector3(); }
    uint32_t GetNetworkFlags(FlagSet) const override { return 0; }
    bool HasSampledEvent(uint32_t) const override { return false; }
    bool BroadcastRequest(const char* request) override;
    float GetControlParameter(const char* name) const override;
    void SetControlParameter(const char* name, float value) override;
    bool HasStandingSupport() const override;
    void ApplyImpulseOverTime(const QMP::Vector3& direction, float strength, float rate, int32_t bodyPart) override;
    void* RegisterProjectileInterest(ProjectileComponent* component, float priority) override;
    void UnregisterInterest(void* interest) override;
    void SetRadarTracked(DynamicObject* object, bool on) override;
    void SetRadarIgnored(DynamicObject* object, bool on) override;

private:
    Character* m_player = nullptr;
    int32_t m_interests = 0;
};
