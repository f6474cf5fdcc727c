// A dynamic object's sound: its audio component and those of shapes with
// sounds of their own, kept on the moving bodies every frame, and bells.

#include "DynamicObject/DynamicObject.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorldSpec.h"

#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "TavHashId.h"

#include "platform/physics/RigidDynamic.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

const TavHashId& DefaultContainer()
{
    static const TavHashId id("Default");
    return id;
}

const TavHashId& BellRing()
{
    static const TavHashId id("BellRing");
    return id;
}

constexpr float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

// The sign of the speed is dropped and the ratio held to 0..1: a quarter of kBellFullVolumeSpeed
// gives 0.25, and any speed above kBellFullVolumeSpeed gives 1.
float DynamicObject::BellVolume(float pivotSpeed)
{
    return std::clamp(std::fabs(pivotSpeed) / kBellFullVolumeSpeed, 0.0f, 1.0f);
}

// Runs after InitialisePhysics, since the shape sounds hang on the actor records built there. A
// shape whose blueprint names no sounds gets no container here, and UpdateAudioPositions passes
// over shapes without one.
int32_t DynamicObject::InitialiseAudio()
{
    ObjectAudio& audio = GetAudio();
    audio.CreateAudio3dContainer(DefaultContainer(), false);
    // The first list to name an event defines it: the object spec's own
    // sounds, then the objects' defaults, then the level's.
    if (m_objectSpec)
        audio.AddAudioEvents(m_objectSpec->audio);
    audio.AddAudioEvents(DynamicObjectSpecification::GetDefaultObjectAudio());
    if (const AudioEventList* level = GameWorldSpec::GetCurrentObjectAudio())
        audio.AddAudioEvents(*level);
    if (m_physics) {
        for (const auto& actor : m_physics->GetActorRecords()) {
            for (const auto& shape : actor->shapes) {
                if (!shape->blueprint || shape->blueprint->audio.GetEntries().empty())
                    continue;
                shape->audio.CreateAudio3dContainer(DefaultContainer(), false);
                shape->audio.AddAudioEvents(shape->blueprint->audio);
            }
        }
    }
    // Places every container once, whatever its body is doing: the per-frame pass skips resting
    // bodies, and a static root for the object's own container, so those would otherwise not be
    // placed.
    UpdateAudioPositions(true);
    return 1;
}

void DynamicObject::UpdateAudioPositions(bool all)
{
    pp::RigidActor* first = m_physics ? m_physics->GetRootActor() : nullptr;
    // The default container sits at the bounds' centre: unchanged while
    // every body is at rest.
    if (all || (first && first->kind() != pp::ActorKind::Static && !m_physics->IsAtRest())) {
        if (Audio3dContainer* container = GetAudio().FindAudio3dContainer(DefaultContainer())) {
            const QMP::Vector3 p = GetPosition();
            const float position[4] = {p.x, p.y, p.z, 1.0f};
            container->SetAttributes(position, kZero, kZero);
        }
    }
    if (!m_physics)
        return;
    for (const auto& actor : m_physics->GetActorRecords()) {
        if (!actor->actor || (!all && PhysicsEntity::IsActorAtRest(actor->actor)))
            continue;
        const pp::Transform pose = actor->actor->globalPose();
        for (const auto& shape : actor->shapes) {
            Audio3dContainer* container = shape->audio.FindAudio3dContainer(DefaultContainer());
            if (!container)
                continue;
            // The live shape gives the current offset from its actor; the record's stored pose
            // stands in when there is none. For an unrotated actor at x = 10, a shape offset of 2
            // puts the sound at x = 12.
            const pp::Transform local = shape->shape ? shape->shape->localPose() : shape->localPose;
            const pp::Vec3 at = pose.transform(local.p);
            const float position[4] = {at.x, at.y, at.z, 1.0f};
            container->SetAttributes(position, kZero, kZero);
        }
    }
}

void DynamicObject::UpdateAudio(float dt)
{
    UpdateBell();
    UpdateAudioPositions(false);
    ObjectAudio::Update(&GetAudio(), dt);
}

// Rings once per swing: m_bellRung is set when the pivot tips past the rest angle and holds off
// further rings until it hangs nearly straight again. Without it the event would be played again
// on every frame of the tilt.
void DynamicObject::UpdateBell()
{
    AudioEvent* ring = ObjectAudio::FindEvent(&GetAudio(), BellRing());
    PhysicsActorRecord* pivot = ring && m_physics ? m_physics->FindActorRecord(kBellPivotName) : nullptr;
    // The cast below needs a moving body, so a static pivot leaves here along with a missing one.
    if (!pivot || !pivot->actor || pivot->actor->kind() == pp::ActorKind::Static)
        return;
    const auto* body = static_cast<const pp::RigidBody*>(pivot->actor);
    // The cosine between the pivot's down and straight down.
    const pp::Vec3 down = body->globalPose().q.rotate(pp::Vec3{0.0f, -1.0f, 0.0f});
    // Hanging straight gives 1, a tilt of 60 degrees 0.5 and upside down -1, so a wider swing
    // means a smaller c.
    const float c = -down.y;
    if (c >= kBellRestCosine) {
        m_bellRung = false; // hanging straight: armed again
        return;
    }
    if (m_bellRung)
        return;
    m_bellRung = true;
    ++m_bellRings;
    ring->Play(0);
    // The volume is set only when Play left an instance to carry it; the ring has been counted
    // either way.
    if (ring->GetInstance()) {
        const pp::Vec3 v = body->linearVelocity();
        ring->SetVolume(BellVolume(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)));
    }
}
