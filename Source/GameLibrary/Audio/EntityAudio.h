#pragma once

// How game code makes things sound: an entity's audio events by id, the
// event of whatever owns a physics shape, the sound of the surface under a
// point, impact sounds of physics contacts, the player character's sliding
// sound, a scene object's audio at its position and a sound tied to an
// animation markup event.
//
// What these read from the world (entities, the ground, the contact lists,
// the level's object audio) comes through an AudioWorld the program
// installs; the helpers of one entity take its embedded audio component.

#include "TavHashId.h"

#include <cstdint>
#include <span>

class AnimNetworkInstance;
class AudioEvent;
class AudioEventList;
class ObjectAudio;

namespace platform::physics {
class RigidActor;
class Shape;
} // namespace platform::physics

// One physics contact as the sounds see it: both sides' actors, shapes and
// linear velocities (m/s, world space), the contact normal and the pair
// flags (bit 2: the touch was found in this step), and the world's own
// record it was read from (compared by identity only; null when none).
struct AudioContact {
    static constexpr uint32_t kTouchFound = 0x4;
    const void* record = nullptr;
    platform::physics::RigidActor* actors[2] = {};
    platform::physics::Shape* shapes[2] = {};
    float velocities[2][3] = {};
    float normal[3] = {};
    uint32_t pairFlags = 0;
};

// The world as the sounds need it. Implemented above this library.
class AudioWorld {
public:
    virtual ~AudioWorld() = default;
    // The first static or dynamic shape a ray straight down from the point
    // meets within length metres among those whose query filter word 3
    // shares a bit with word3; null for none, or when there is no scene.
    virtual const platform::physics::Shape* FindShapeBelow(const float point[3], float length,
                                                           uint32_t word3) const = 0;
    // Of one shape: the actor it belongs to (null: none), whether it carries
    // the world's record of it (its user data), and word 3 of its simulation
    // filter data.
    virtual const platform::physics::RigidActor* GetShapeActor(const platform::physics::Shape* shape) const = 0;
    virtual bool HasShapeRecord(const platform::physics::Shape* shape) const = 0;
    virtual uint32_t GetShapeGroupWord(const platform::physics::Shape* shape) const = 0;
    virtual float GetGravityY() const = 0;
    virtual const platform::physics::RigidActor* GetGroundActor() const = 0;
    // Whether the actor is a part of an animation physics rig.
    virtual bool IsRigPart(const platform::physics::RigidActor* actor) const = 0;
    // The player character's audio component (rig parts sound through it).
    virtual ObjectAudio* GetPlayerAudio() const = 0;
    // The audio component of the entity owning the actor, or null.
    virtual ObjectAudio* GetEntityAudio(const platform::physics::RigidActor* actor) const = 0;
    // The entity owning the actor (compared by identity only), or null.
    virtual const void* GetEntity(const platform::physics::RigidActor* actor) const = 0;
    // The audio component a shape's user data carries, or null.
    virtual ObjectAudio* GetShapeAudio(const platform::physics::Shape* shape) const = 0;
    // The current level's object audio list.
    virtual const AudioEventList* GetLevelObjectAudio() const = 0;
    // The contact list: the previous step's records; whether actor touched a
    // rig part in the previous step's records or in the current step's before
    // `before`; whether the current step pairs actor a with the entity
    // owning actor b.
    virtual std::span<const AudioContact> GetPreviousContacts() const = 0;
    virtual bool IsTouchingRigPart(const platform::physics::RigidActor* actor, const AudioContact& before) const = 0;
    virtual bool ContainsPair(const platform::physics::RigidActor* a, const platform::physics::RigidActor* b) const = 0;
};

namespace EntityAudio {

// The program's world; null: every lookup that needs it finds nothing.
void SetWorld(AudioWorld* world);
AudioWorld* GetWorld();

// An entity's events, through its embedded component (null: nothing).
AudioEvent* GetAudioEvent(ObjectAudio* audio, TavHashId id);
AudioEvent* PlayAudioEvent(ObjectAudio* audio, TavHashId id, uint32_t flags);
// Plays, then sets the volume of the event's current instance when it has
// one (also when this call did not create it). The event when it played.
AudioEvent* PlayAudioEventAtVolume(ObjectAudio* audio, TavHashId id, float volume, uint32_t flags);
// Creates the instance unstarted, sets the named parameter, then starts it.
AudioEvent* PlayAudioEventWithParameter(ObjectAudio* audio, TavHashId id, const char* parameter, float value,
                                        uint32_t flags);
int32_t StopAudioEvent(ObjectAudio* audio, TavHashId id, bool immediate);
bool HasActiveAudioEvent(const ObjectAudio* audio, TavHashId id);
// The event takes the sound of the surface under the point, for good, then
// plays. Null without the event, without a surface sound or when it did not
// play.
AudioEvent* PlaySurfaceAudioEvent(ObjectAudio* audio, TavHashId id, const float point[3]);

// The event of whatever owns the shape: a rig part's is the player
// character's; a shape without user data has none; otherwise the shape's own
// component, then its actor's entity.
AudioEvent* FindAudioEventForShape(const platform::physics::Shape* shape, TavHashId id);

} // namespace EntityAudio

namespace GameAudio {

// Plays the shape's event and sets its instance's volume.
AudioEvent* PlayShapeEventAtVolume(const platform::physics::Shape* shape, TavHashId id, float volume, uint32_t flags);
// The sound under the point: a ray 1 m straight down (static and dynamic
// shapes with word 3 bits 17 or 20); the hit shape's event's TAG, else the
// level's object audio entry's TAG. False when nothing answers.
bool RaycastSurfaceAudio(TavHashId id, const float point[3], TavHashId* outSoundId);
// Impact sounds of one side of a contact (side 0 or 1).
void PlayContactSound(int32_t side, const AudioContact& contact);
// Both sides, 0 then 1: the listener of the contact game event.
void PlayContactSounds(const AudioContact& contact);

// The player character's sliding sound, once per physics sub-step: 1 while
// it plays.
struct SlidingCharacter {
    const void* entity = nullptr;
    ObjectAudio* audio = nullptr;
    float velocity[3] = {};  // linear, m/s
};
int32_t UpdateCharacterAudioImpl(const SlidingCharacter& character);

// A scene object's audio: advances its cooldowns and puts its "Default"
// container at the position (x, y, z).
void UpdateObjectAudio(const float position[3], ObjectAudio* audio, float dt);
void UpdateSceneAudio(const float position[3], ObjectAudio* audio, float dt);

// Adds "BELTAPPEAR" (EVENT and TAG) to the audio and plays it on the
// character's markup events (200, 202). Returns 1.
int32_t BindAnimationAudioEvent(AnimNetworkInstance* character, ObjectAudio* audio);

} // namespace GameAudio
