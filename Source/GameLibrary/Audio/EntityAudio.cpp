#include "EntityAudio.h"

#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventIds.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioPlayFlags.h"
#include "Audio/ObjectAudio.h"

#include "TavSoundEvent.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

AudioWorld* g_world = nullptr;

// Word 3 of a shape's simulation filter data: bit 20 marks a dynamic object.
constexpr uint32_t kDynamicObjectBit = 0x100000;
// The surface ray sees shapes with word 3 bits 17 or 20.
constexpr uint32_t kSurfaceQueryWord3 = 0x120000;
constexpr float kSurfaceRayLength = 1.0f;
// Relative speed to volume for impacts between objects: full at 8 m/s.
constexpr float kImpactVolumePerSpeed = 0.125f;
// Sliding: below 0.5 m/s (squared 0.25) nothing; full volume at 6 m/s.
constexpr float kSlideMinSpeedSquared = 0.25f;
constexpr float kSlideVolumeRange = 35.75f;
constexpr int32_t kMarkupEventType = 200;
constexpr int32_t kBeltAppearMessage = 202;

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

AudioEvent* findInAudio(ObjectAudio* audio, TavHashId id)
{
    return ObjectAudio::FindEvent(audio, id);
}

} // namespace

namespace EntityAudio {

void SetWorld(AudioWorld* world)
{
    g_world = world;
}

AudioWorld* GetWorld()
{
    return g_world;
}

AudioEvent* GetAudioEvent(ObjectAudio* audio, TavHashId id)
{
    return ObjectAudio::FindEvent(audio, id);
}

AudioEvent* PlayAudioEvent(ObjectAudio* audio, TavHashId id, uint32_t flags)
{
    return ObjectAudio::PlayEvent(audio, id, flags);
}

AudioEvent* PlayAudioEventAtVolume(ObjectAudio* audio, TavHashId id, float volume, uint32_t flags)
{
    AudioEvent* played = ObjectAudio::PlayEvent(audio, id, flags);
    if (AudioEvent* event = ObjectAudio::FindEvent(audio, id))
        event->SetVolume(volume);
    return played;
}

AudioEvent* PlayAudioEventWithParameter(ObjectAudio* audio, TavHashId id, const char* parameter, float value,
                                        uint32_t flags)
{
    AudioEvent* event = ObjectAudio::PlayEvent(audio, id, flags | kAudioPlayUnstarted);
    if (!event || !event->GetInstance())
        return nullptr;
    TavSoundEvent::SetParameter(event->GetInstance(), parameter, value);
    event->Start();
    return event;
}

int32_t StopAudioEvent(ObjectAudio* audio, TavHashId id, bool immediate)
{
    return ObjectAudio::StopEvent(audio, id, immediate);
}

bool HasActiveAudioEvent(const ObjectAudio* audio, TavHashId id)
{
    return ObjectAudio::HasActiveEvent(audio, id);
}

AudioEvent* PlaySurfaceAudioEvent(ObjectAudio* audio, TavHashId id, const float point[3])
{
    AudioEvent* event = ObjectAudio::FindEvent(audio, id);
    TavHashId soundId;
    if (!event || !GameAudio::RaycastSurfaceAudio(id, point, &soundId))
        return nullptr;
    event->SetSoundId(soundId);
    return event->Play(0) ? event : nullptr;
}

AudioEvent* FindAudioEventForShape(const pp::Shape* shape, TavHashId id)
{
    if (!shape || !g_world)
        return nullptr;
    const pp::RigidActor* actor = g_world->GetShapeActor(shape);
    if (actor && g_world->IsRigPart(actor))
        return findInAudio(g_world->GetPlayerAudio(), id);
    if (!g_world->HasShapeRecord(shape))
        return nullptr;
    if (AudioEvent* own = findInAudio(g_world->GetShapeAudio(shape), id))
        return own;
    return actor ? findInAudio(g_world->GetEntityAudio(actor), id) : nullptr;
}

} // namespace EntityAudio

namespace GameAudio {

AudioEvent* PlayShapeEventAtVolume(const pp::Shape* shape, TavHashId id, float volume, uint32_t flags)
{
    AudioEvent* event = EntityAudio::FindAudioEventForShape(shape, id);
    if (!event || !event->Play(flags))
        return nullptr;
    event->SetVolume(volume);
    return event;
}

bool RaycastSurfaceAudio(TavHashId id, const float point[3], TavHashId* outSoundId)
{
    if (!g_world || !point || !outSoundId)
        return false;
    const pp::Shape* surface = g_world->FindShapeBelow(point, kSurfaceRayLength, kSurfaceQueryWord3);
    if (!surface)
        return false;
    if (const AudioEvent* event = EntityAudio::FindAudioEventForShape(surface, id)) {
        *outSoundId = event->GetSoundId();
        return true;
    }
    if (const AudioEventListEntry* entry = AudioEventList::Find(g_world->GetLevelObjectAudio(), id)) {
        *outSoundId = entry->tag;
        return true;
    }
    return false;
}

void PlayContactSound(int32_t side, const AudioContact& contact)
{
    if (!g_world || (side != 0 && side != 1))
        return;
    const int32_t other = 1 - side;
    const pp::RigidActor* a = contact.actors[side];
    const pp::RigidActor* b = contact.actors[other];
    const pp::Shape* shape = contact.shapes[side];
    const pp::Shape* otherShape = contact.shapes[other];
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = contact.velocities[side][i] - contact.velocities[other][i];
    const float speed = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(contact.pairFlags & AudioContact::kTouchFound))
        return;  // a touch that persists is not an impact

    if (b && b == g_world->GetGroundActor()) {
        // Moving up, away from the ground: no impact.
        const float up = speed > 0.0f ? d[1] / speed : d[1];
        if (up > 0.0f)
            return;
        const float gravity = g_world->GetGravityY();
        const float volume = gravity != 0.0f ? clamp01((-2.0f * speed) / gravity) : 0.0f;
        if (a && g_world->IsRigPart(a))
            return;  // the character's own audio handles its body
        PlayShapeEventAtVolume(shape, AudioEventIds::CollisionGround, volume, 0);
        return;
    }

    const float volume = clamp01(speed * kImpactVolumePerSpeed);
    if (b && g_world->IsRigPart(b)) {
        if (!g_world->IsTouchingRigPart(a, contact))
            PlayShapeEventAtVolume(shape, AudioEventIds::CollisionTumbo, volume, 0);
        return;
    }
    if (otherShape && (g_world->GetShapeGroupWord(otherShape) & kDynamicObjectBit))
        PlayShapeEventAtVolume(shape, AudioEventIds::CollisionObject, volume, 0);
}

void PlayContactSounds(const AudioContact& contact)
{
    PlayContactSound(0, contact);
    PlayContactSound(1, contact);
}

int32_t UpdateCharacterAudioImpl(const SlidingCharacter& character)
{
    AudioEvent* slide = ObjectAudio::FindEvent(character.audio, AudioEventIds::CollisionSlide);
    if (!slide || !g_world)
        return 0;
    for (const AudioContact& contact : g_world->GetPreviousContacts()) {
        const bool own0 = g_world->GetEntity(contact.actors[0]) == character.entity;
        const bool own1 = g_world->GetEntity(contact.actors[1]) == character.entity;
        if (own0 == own1)
            continue;  // not the character's, or the character against itself
        const int32_t other = own0 ? 1 : 0;
        const pp::RigidActor* otherActor = contact.actors[other];

        TavHashId soundId;
        if (otherActor && otherActor == g_world->GetGroundActor()) {
            if (const AudioEventListEntry* entry =
                    AudioEventList::Find(g_world->GetLevelObjectAudio(), AudioEventIds::CollisionSlide))
                soundId = entry->tag;
        } else if (const AudioEvent* event =
                       EntityAudio::FindAudioEventForShape(contact.shapes[other], AudioEventIds::CollisionSlide)) {
            soundId = event->GetSoundId();
        }
        if (soundId.IsNull())
            continue;

        // The velocity along the contact plane.
        const float* n = contact.normal;
        const float* v = character.velocity;
        const float along = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
        const float t[3] = {v[0] - along * n[0], v[1] - along * n[1], v[2] - along * n[2]};
        const float speedSquared = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
        if (!(speedSquared > kSlideMinSpeedSquared))
            continue;
        if (!g_world->ContainsPair(otherActor, contact.actors[1 - other]))
            continue;

        if (!(slide->GetSoundId() == soundId)) {
            slide->Stop(false);
            slide->SetSoundId(soundId);
        }
        slide->Play(kAudioPlayIfIdle);
        slide->SetVolume(clamp01((speedSquared - kSlideMinSpeedSquared) / kSlideVolumeRange));
        return 1;
    }
    slide->Stop(false);
    return 0;
}

void UpdateObjectAudio(const float position[3], ObjectAudio* audio, float dt)
{
    if (!audio)
        return;
    ObjectAudio::Update(audio, dt);
    if (Audio3dContainer* container = audio->FindAudio3dContainer(AudioEventIds::Default)) {
        const float where[4] = {position[0], position[1], position[2], 1.0f};
        const float zero[4] = {};
        container->SetAttributes(where, zero, zero);
    }
}

void UpdateSceneAudio(const float position[3], ObjectAudio* audio, float dt)
{
    UpdateObjectAudio(position, audio, dt);
}

int32_t BindAnimationAudioEvent(AnimNetworkInstance* character, ObjectAudio* audio)
{
    if (!audio)
        return 0;
    AudioEvent* event = audio->GetEvents().FindEvent(AudioEventIds::BELTAPPEAR);
    if (!event)
        event = audio->GetEvents().AddEvent(AudioEventIds::BELTAPPEAR, AudioEventIds::BELTAPPEAR);
    audio->AddMarkupEventCallback(character, kMarkupEventType, kBeltAppearMessage, event);
    return 1;
}

} // namespace GameAudio
