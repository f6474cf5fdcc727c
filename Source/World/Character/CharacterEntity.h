#pragma once

// The player character as an entity: the character is no dynamic object,
// but contacts are dispatched to entities, interactions and quests look
// entities up by kind, and objects compare the other side of a contact with
// the character's entity. The character makes one when it is made and keeps
// it for its life. Besides answering the Entity operations from the
// character's body, it holds the character's reaction to contacts
// (projectiles, being struck, landing, awnings) and is the character's
// listener of the game events.
//
// The character sits above the world: it implements CharacterEntityHost
// and hands it over at construction. The systems above the character that
// the reaction tells (minigames, the shop's categories, the ball gun's
// interest, balloons) are reached through CharacterEntityWorld, installed
// by the game. Main thread only.

#include "Entity/Entity.h"

#include "TavString.h"

#include <cstdint>

class DynamicObject;
class GameEventValue;
struct PhysicsContact;

namespace platform::physics {
class RigidActor;
class Shape;
} // namespace platform::physics

// What the entity asks of the player character.
class CharacterEntityHost {
public:
    // Node flags of the character's network the entity reads.
    enum NodeFlag : int32_t { kFlagLand = 0, kFlagLandTrampolinePhysics = 1 };

    virtual ~CharacterEntityHost() = default;

    // The body: position (w 0), orientation, velocity (m/s); the root.
    virtual QMP::Vector3 GetBodyPosition() const = 0;
    virtual QMP::Quat GetBodyOrientation() const = 0;
    virtual QMP::Vector3 GetBodyVelocity() const = 0;
    virtual QMP::Vector3 GetRootPosition() const = 0;
    // The same impulse (N s, world) on every physics part of the rig.
    virtual void ApplyImpulseToAllParts(const QMP::Vector3& impulse) = 0;
    // The limb and part of the behaviour body that own the shape (or else
    // the actor); false when the actor is no part of the body.
    virtual bool FindBodyPart(const platform::physics::Shape* shape, const platform::physics::RigidActor* actor,
                              int32_t* outLimb, int32_t* outPart) const = 0;

    // Routines: the running one's kind (-1: none); the OnHighPlace
    // routine's release of an entity (its held object when it holds
    // another) and its marker; the Customize routine's selection.
    virtual int32_t GetRunningRoutineKind() const = 0;
    virtual bool HasOnHighPlaceRoutine() const = 0;
    virtual void OnHighPlaceRelease(Entity* other) = 0;
    virtual void OnHighPlaceHideMarker() = 0;
    virtual void CustomizeSelect(const char* item, const char* category) = 0;

    // The mind: an emotion's stimulus and level, the interest director's
    // struck flag.
    virtual void ApplyEmotionStimulus(int32_t emotion, float amount) = 0;
    virtual float GetEmotionLevel(int32_t emotion) const = 0;
    virtual void RaiseStruckInterest() = 0;

    // The AI director's requests.
    virtual void RequestHitObject(DynamicObject* object) = 0;
    virtual void RequestPanic() = 0;
    virtual void RequestMoveTo(const QMP::Vector3& position, const QMP::Vector3& facing, float a, float b,
                               float c) = 0;

    // The network: entering a state with FOLLOW_ANIMATION; a node flag set.
    virtual bool IsEnteringFollowAnimation() const = 0;
    virtual bool HasNodeFlag(NodeFlag flag) const = 0;
    // The landing record: the landing flag and a weighted point (w 1).
    virtual void RaiseLandingFlag() = 0;
    virtual void AddLandingPoint(const QMP::Vector3& position, float weight) = 0;
    // The player is touching the character (an interaction targets it).
    virtual bool IsTouchedByPlayer() const = 0;
    // The character's audio hears every contact, last.
    virtual void ReactToContact(int32_t side, const PhysicsContact& contact) = 0;
};

// The world's ground actor, or null before the world is loaded.
const platform::physics::RigidActor* CharacterEntityWorldGround();

// The systems above the character the entity tells and asks; the program
// installs one, tests their own. Here every question answers no (no
// minigame, no balloon, no category, no interest) and every request does
// nothing, but the environment actor, which is the world's ground unless a
// test puts another.
class CharacterEntityWorld {
public:
    virtual ~CharacterEntityWorld() = default;

    // The active minigame's type (0: none) and its stop.
    virtual int32_t GetActiveMinigameType() const { return 0; }
    virtual void StopActiveMinigame() {}
    // A balloon is tied to the character.
    virtual bool IsBalloonTied() const { return false; }
    // The shop category that holds an item ("" when none).
    virtual const char* GetShopCategoryOf(const char*) const { return ""; }
    // A ball gun's interest: whether it has one, and resetting its
    // attention.
    virtual bool OwnerHasInterest(DynamicObject*) const { return false; }
    virtual void ResetOwnerInterest(DynamicObject*) {}
    // The world's environment actor, which the character lands on.
    // optional: the world's own ground is the program's answer; a test puts
    // another.
    virtual const platform::physics::RigidActor* GetEnvironmentActor() const { return CharacterEntityWorldGround(); }
};

class CharacterEntity final : public Entity {
public:
    // The contact record flag of a new touch.
    static constexpr uint16_t kNewTouch = 4;
    // Awning shapes carry this bit in simulation filter word 0.
    static constexpr uint32_t kAwningFilterBit = 0x80000;

    // Kind "Tumbo", no physics component, no labels; `character` is not
    // owned. The first live one is the world's (GetWorldEntity).
    explicit CharacterEntity(CharacterEntityHost* character);
    ~CharacterEntity() override;

    const char* GetName() const override { return m_name.CStr(); }
    QMP::Vector3 GetPosition() const override;
    void GetPositionInto(QMP::Vector3* outPosition) const override;
    QMP::Quat GetOrientation() const override;
    void GetOrientationInto(QMP::Quat* outOrientation) const override;
    void GetLinearVelocity(QMP::Vector3* outVelocity) const override;
    // An impulse of |v| along v / |v| (zero for a zero v) on every part.
    void SetLinearVelocity(const QMP::Vector3& velocity) override;
    // See the header comment; `contact` is a PhysicsContact.
    void OnContact(const void* contact, Entity* other, int32_t side) override;
    // The body position with w 0; valid; 0.
    int32_t GetTargetPoint(QMP::Vector3* outPoint, bool* outValid) override;
    // Never asked of the character's entity.
    void Hook10() override;
    bool IsSaved() const override { return false; }

    CharacterEntityHost* GetCharacter() const { return m_character; }

    // The world's character entity (the oldest live one); null without.
    static CharacterEntity* GetWorldEntity();
    // The character's listener of the game events: 35, 42, 50, 52, 137.
    static void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
    // The systems above the character (null: the harmless one). Not owned;
    // it outlives every call that reaches it.
    static void SetWorld(CharacterEntityWorld* world);
    // TavHashId("Tumbo").
    static uint32_t GetKindHash();

private:
    void ReactToGround(const PhysicsContact& contact);

    CharacterEntityHost* m_character = nullptr;
    TavStringT m_name;
};
