/*
 * Turns the character's flags, tracker positions, markup events and physics contacts into sounds
 * on one audio component. Initialise has to come first: it stores the component, adds the events
 * and registers the callbacks, and until then the playing methods return without effect. Update
 * then places the containers and polls flags and parameters, while contacts and markup callbacks
 * play their sounds as they arrive. The static methods reach the player's instance and the game
 * through two file-level pointers that own nothing.
 */
#include "TumboAudio.h"

#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioPlayFlags.h"
#include "Audio/EntityAudio.h"
#include "Audio/ObjectAudio.h"
#include "Character/CharacterEntity.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "JsonHelpers.h"
#include "PhysicsContact.h"
#include "TavHashId.h"
#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

TumboAudio* g_player = nullptr;
TumboAudioGame* g_audioGame = nullptr;

TumboAudioGame& AudioGame()
{
    // With no game set, callers get a shared object that answers with the base class defaults, so
    // they need no null check.
    static TumboAudioGame none;
    return g_audioGame ? *g_audioGame : none;
}

// The events the character's sounds name, hashed once.
struct Ids {
    TavHashId footstep{"Footstep"};
    TavHashId footstepFoot[2] = {TavHashId("FootstepLeft"), TavHashId("FootstepRight")};
    TavHashId footstepOld{"FootstepOld"};
    TavHashId fall{"CollisionTumboFall"};
    TavHashId land{"CollisionTumboLand"};
    TavHashId skate[3] = {TavHashId("IceSkateStep"), TavHashId("IceSkateStepPose1"), TavHashId("IceSkateStepPose2")};
    TavHashId attack{"VoTumboAttack"};
    TavHashId attackSkill[3] = {TavHashId("VoTumboAttackSkill1"), TavHashId("VoTumboAttackSkill2"),
                                TavHashId("VoTumboAttackSkill3")};
    TavHashId voiceLand{"VoTumboLand"};
    TavHashId laughLow{"VoTumboLaughterLow"};
    TavHashId laughHigh{"VoTumboLaughterHigh"};
    TavHashId postHigh{"VoTumboPostLaughterHigh"};
    TavHashId postLow{"VoTumboPostLaughterLow"};
    TavHashId postRun{"VoTumboPostLaughterRun"};
    TavHashId stroked{"VoTumboStroked"};
    TavHashId wakeUp{"VoTumboWakeUp"};
    TavHashId defaultContainer{"Default"};
    TavHashId voiceContainer{"Voice"};
};

// The hashes are built on the first call and shared afterwards, so they do not depend on the order
// of static initialisation.
const Ids& I()
{
    static const Ids ids;
    return ids;
}

// Markup messages (200, n) bound to an event that simply plays.
struct Binding {
    int32_t message;
    const char* event;
};
constexpr Binding kBindings[] = {
    {206, "IceSkateStep"},        {207, "IceSkateStepPose1"},     {208, "IceSkateStepPose2"},
    {301, "VoTumboPreSneeze1"},   {302, "VoTumboPreSneeze2"},     {303, "VoTumboPreSneeze3"},
    {304, "VoTumboPreSneeze4"},   {305, "VoTumboSneeze"},         {306, "VoTumboPostSneeze"},
    {307, "VoTumboSneezeCatch"},  {311, "VoTumboYawn"},           {312, "VoTumboSnoreBreatheIn"},
    {313, "VoTumboSnoreBreatheOut"}, {321, "VoTumboAttackPullback"}, {322, "VoTumboAttackDreaming"},
};
// Those played through the plain play callback, when the event exists.
constexpr Binding kPlayBindings[] = {{205, "TapScreen"}, {211, "Scrub"}};
constexpr int32_t kMessageFootstep = 201;
constexpr int32_t kMessageFall = 209;
constexpr int32_t kMessageLanding = 210;

constexpr const char* kStepFraction[2] = {"ControlParameters|StepFractionLeft", "ControlParameters|StepFractionRight"};
constexpr float kStepThreshold = 0.9f;

constexpr uint32_t kMain = AnimNetworkInstance::kMainFlags;
constexpr uint32_t kUnion = AnimNetworkInstance::kAllFlags;

// Rig-part kinds of the character's body as its contact sounds tell them.
constexpr int32_t kKindLegs = 1;
constexpr uint16_t kNewTouch = CharacterEntity::kNewTouch;

// Positions are passed with w = 1 and directions with w = 0.
void Vec4(const QMP::Vector3& v, float w, float out[4])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = w;
}

QMP::Vector3 Middle(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return QMP::Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

} // namespace

TumboAudio::TumboAudio(const TumboAudioBody& body) : m_body(body) {}

TumboAudio::~TumboAudio()
{
    // The pointer is cleared only while it still names this object, so destroying one character
    // does not unset another that has since become the player.
    if (g_player == this)
        g_player = nullptr;
    // The loop visits the whole array, including slots that were never filled and slots whose
    // network went first; both hold null.
    for (MarkupEventCallbackData*& handle : m_callbacks)
        MarkupEventCallbackList::Remove(handle);
}

void TumboAudio::SetPlayerAudio(TumboAudio* audio)
{
    g_player = audio;
}

TumboAudio* TumboAudio::GetPlayerAudio()
{
    return g_player;
}

void TumboAudio::PlayImpactEvent(bool forced)
{
    if (g_player)
        g_player->PlayImpact(forced);
}

void TumboAudio::SetGame(TumboAudioGame* game)
{
    g_audioGame = game;
}

void TumboAudio::AddCallback(AnimNetworkInstance* network, int32_t messageId,
                             void (*function)(MarkupEventCallbackData&, const AnimSampledEvent&))
{
    // A full table drops the registration silently. Initialise uses three of the four slots, so a
    // further callback fits and a fifth needs a larger kMaxCallbacks.
    if (m_numCallbacks >= kMaxCallbacks)
        return;
    AnimEventFilter filter;
    filter.Set(kMarkupEventType, messageId);
    MarkupEventCallbackData* record = network->GetMarkupCallbacks().Add(filter, function, this);
    if (!record)
        return;
    m_callbacks[m_numCallbacks] = record;
    // The record keeps the address of this slot, which is how a network that goes first can null
    // the handle. The slot must therefore stay where it is, which the deleted copy operations help
    // to ensure.
    record->owner = &m_callbacks[m_numCallbacks];
    ++m_numCallbacks;
}

void TumboAudio::Initialise(ObjectAudio& audio, AnimNetworkInstance* network, const char* path)
{
    // The component pointer doubles as the initialised mark, so a repeated call cannot register
    // the callbacks twice.
    if (m_audio)
        return;
    m_audio = &audio;
    if (!audio.FindAudio3dContainer(I().defaultContainer))
        audio.CreateAudio3dContainer(I().defaultContainer, false);
    if (!audio.FindAudio3dContainer(I().voiceContainer))
        audio.CreateAudio3dContainer(I().voiceContainer, false);

    TavJSON file;
    AudioEventList list;
    // The events are added only when the file loads and its list parses. A failure prints the
    // message and goes on, so containers and markup bindings are still set up.
    if (JsonHelpers::LoadFile(path, &file, 0, nullptr) && AudioEventList::Load(file.GetRoot(), &list))
        audio.AddAudioEvents(list);
    else
        std::printf("Tumbo audio file missing.\n");

    // The bindings follow the loading of the events because the play bindings below look their
    // events up in the component and skip those they do not find.
    if (network) {
        for (const Binding& binding : kBindings)
            audio.BindToAnimationEvent(TavHashId(binding.event), network, binding.message);
        for (const Binding& binding : kPlayBindings)
            if (AudioEvent* event = ObjectAudio::FindEvent(&audio, TavHashId(binding.event)))
                audio.AddMarkupEventCallback(network, kMarkupEventType, binding.message, event);
        // A lambda without captures converts to the plain function pointer AddCallback takes; the
        // instance comes back through userData, where AddCallback passed `this`.
        AddCallback(network, kMessageFootstep,
                    [](MarkupEventCallbackData& record, const AnimSampledEvent&) {
                        static_cast<TumboAudio*>(record.userData)->PlayFootstep();
                    });
        AddCallback(network, kMessageFall, [](MarkupEventCallbackData& record, const AnimSampledEvent&) {
            static_cast<TumboAudio*>(record.userData)->PlayFall();
        });
        AddCallback(network, kMessageLanding, [](MarkupEventCallbackData& record, const AnimSampledEvent&) {
            static_cast<TumboAudio*>(record.userData)->PlayLanding();
        });
    }
    // Placing them here gives the containers a position before the first Update, since a markup
    // event or contact may play a sound earlier.
    PlaceContainers();
}

void TumboAudio::PlaceContainers()
{
    const float zero[4] = {};
    float position[4];
    if (Audio3dContainer* body = m_audio->FindAudio3dContainer(I().defaultContainer)) {
        Vec4(m_body.GetPosition(), 1.0f, position);
        body->SetAttributes(position, zero, zero);
    }
    if (Audio3dContainer* voice = m_audio->FindAudio3dContainer(I().voiceContainer)) {
        float direction[4];
        // The voice is placed at the cowl tracker, not at the entity's root as the default
        // container is.
        Vec4(m_body.GetTrackerPosition(TumboAudioBody::kCowl), 1.0f, position);
        Vec4(m_body.GetHeadDirection(), 0.0f, direction);
        // The head's direction travels in the velocity slot.
        voice->SetAttributes(position, zero, direction);
    }
}

void TumboAudio::Update(float dt)
{
    if (!m_audio)
        return;
    // The containers move before anything is played, so this frame's sounds start from the current
    // pose.
    PlaceContainers();
    ObjectAudio::Update(m_audio, dt);
    UpdateSteps();
    UpdateLaughter();
    // This runs on each frame of the stroke, hence the play-if-idle flag: the voice is asked for
    // continually without being restarted while it sounds.
    if (m_body.HasFlag(kMain, STROKING))
        ObjectAudio::PlayEvent(m_audio, I().stroked, kAudioPlayIfIdle);
    else
        ObjectAudio::StopEvent(m_audio, I().stroked, false);
    if (m_body.HasFlag(kMain, SLEEPING_IDLE) && m_body.HasFlag(kMain, OUT_OF_ACTION))
        ObjectAudio::PlayEvent(m_audio, I().wakeUp, 0);
}

// The event passed in is only the carrier: its sound is replaced by the one found for the surface.
// If the event is missing or the raycast finds no surface sound, the old footstep event plays
// instead.
void TumboAudio::PlaySurfaceFootstep(uint32_t played, const QMP::Vector3& point)
{
    const float at[3] = {point.x, point.y, point.z};
    TavHashId sound;
    AudioEvent* event = ObjectAudio::FindEvent(m_audio, TavHashId::FromValue(played));
    // The surface is looked up under the general footstep name even when a left or right foot's
    // event is to play it.
    if (event && GameAudio::RaycastSurfaceAudio(I().footstep, at, &sound)) {
        event->SetSoundId(sound);
        event->Play(0);
        return;
    }
    // The parameter counts levels from one: index 0 is sent as 1.0.
    const float level = static_cast<float>(GameWorldSpec::GetCurrentLevelIndex() + 1);
    EntityAudio::PlayAudioEventWithParameter(m_audio, I().footstepOld, "Level", level, 0);
}

void TumboAudio::PlayFootstep()
{
    if (!m_audio)
        return;
    // The markup message does not say which foot stepped, so the point halfway between the ankles
    // stands for both.
    PlaySurfaceFootstep(I().footstep.GetId(), Middle(m_body.GetTrackerPosition(TumboAudioBody::kLeftAnkle),
                                                     m_body.GetTrackerPosition(TumboAudioBody::kRightAnkle)));
}

void TumboAudio::UpdateSteps()
{
    // Steps are read from the parameters only while NO_ANIMATION is set; otherwise the footstep
    // markup events do this work.
    if (!m_body.HasFlag(kMain, NO_ANIMATION))
        return;
    for (const TavHashId& skate : I().skate)
        ObjectAudio::StopEvent(m_audio, skate, false);
    static constexpr TumboAudioBody::Tracker kAnkles[2] = {TumboAudioBody::kLeftAnkle, TumboAudioBody::kRightAnkle};
    for (int32_t foot = 0; foot < 2; ++foot) {
        const float fraction = m_body.GetControlParameter(kStepFraction[foot]);
        // Each foot sounds once per rise above 0.9. With fractions 0.95, 0.97, 0.85, 0.92 the
        // first plays, the second is silent, the third arms the foot again and the fourth plays.
        // The negated test also arms the foot when the fraction is not a number.
        if (!(fraction > kStepThreshold)) {
            m_armed[foot] = true;
            continue;
        }
        if (!m_armed[foot])
            continue;
        PlaySurfaceFootstep(I().footstepFoot[foot].GetId(), m_body.GetTrackerPosition(kAnkles[foot]));
        m_armed[foot] = false;
    }
}

// Scales an impact speed by gravity into a volume of at most 1. With gravity at -10, a speed of 4
// gives 0.4 and a speed of 15 gives 1. Zero or upward gravity gives full volume, which also avoids
// dividing by zero.
float TumboAudio::ImpactForce(float speed) const
{
    const float g = -m_body.GetGravityY();
    return g > 0.0f ? std::min(1.0f, speed / g) : 1.0f;
}

void TumboAudio::PlayFall()
{
    if (!m_audio)
        return;
    const QMP::Vector3 hip = m_body.GetTrackerPosition(TumboAudioBody::kHip);
    const float at[3] = {hip.x, hip.y, hip.z};
    EntityAudio::PlaySurfaceAudioEvent(m_audio, I().fall, at);
}

void TumboAudio::PlayLanding()
{
    if (!m_audio)
        return;
    const QMP::Vector3 point = Middle(m_body.GetTrackerPosition(TumboAudioBody::kLeftAnkle),
                                      m_body.GetTrackerPosition(TumboAudioBody::kRightAnkle));
    const float at[3] = {point.x, point.y, point.z};
    AudioEvent* event = EntityAudio::PlaySurfaceAudioEvent(m_audio, I().land, at);
    // Without a playing instance there is nothing to set the volume on.
    if (!event || !event->GetInstance())
        return;
    const QMP::Vector3 v = m_body.GetHipVelocity();
    // The full hip speed counts, sideways motion included, not just its downward part.
    event->SetVolume(ImpactForce(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)));
}

void TumboAudio::OnContact(int32_t side, const PhysicsContact& contact)
{
    if (!m_audio || !m_body.HasFlag(kMain, NO_ANIMATION))
        return;
    // The record holds both bodies in two-element arrays; `mine` indexes the character's entry and
    // 1 - mine the other body's.
    const int32_t mine = side & 1;
    const float* own = contact.velocity[mine];
    const float* theirs = contact.velocity[1 - mine];
    const float relative[3] = {own[0] - theirs[0], own[1] - theirs[1], own[2] - theirs[2]};
    const float speed = std::sqrt(relative[0] * relative[0] + relative[1] * relative[1] + relative[2] * relative[2]);
    // Only a body moving down against the other sounds.
    if (speed > 0.0f && relative[1] / speed > 0.0f)
        return;
    const float force = ImpactForce(speed);

    const void* actor = contact.actors[mine];
    const void* other = contact.actors[1 - mine];
    int32_t limb = -1;
    int32_t part = -1;
    const int32_t kind = m_body.ClassifyActor(actor, &limb, &part);
    if (kind == kNotRigPart)
        return;
    // One sound per touch of that body by that kind of part.
    if (const PhysicsContactList* list = PhysicsContacts::GetWorldList())
        if (list->IsTouchingRigPart(list->FindCurrent(contact), other, kind, -1, -1))
            return;

    const bool held = AudioGame().IsCharacterHeld();
    // The voice comes before the surface lookup, so a new touch by kind 2 or 3 is voiced even when
    // no surface sound is found below. A held character stays quiet here but still gets the impact
    // sound.
    if ((contact.pairFlags & kNewTouch) && !held && (kind == 2 || kind == 3))
        EntityAudio::PlayAudioEventWithParameter(m_audio, I().voiceLand, "LandForce", force, 0);

    TavHashId id = I().fall;
    // Legs use the landing event, and only limbs 2 and 3 sound; the other kinds keep the fall
    // event.
    if (kind == kKindLegs) {
        if (limb != 2 && limb != 3)
            return;
        id = I().land;
    }
    AudioEvent* event = ObjectAudio::FindEvent(m_audio, id);
    if (!event)
        return;
    TavHashId sound;
    // A sound set on the touched shape wins. The level's object audio is consulted only when the
    // shape has none and the other body is the ground.
    if (const AudioEvent* surface = EntityAudio::FindAudioEventForShape(contact.shapes[1 - mine], id))
        sound = surface->GetSoundId();
    else if (other && other == GameWorld::GetGroundActor())
        if (const AudioEventListEntry* entry = AudioEventList::Find(GameWorldSpec::GetCurrentObjectAudio(), id))
            sound = entry->tag;
    // A surface with no known sound stays silent, so the event never plays with a sound left from
    // an earlier contact.
    if (sound.IsNull())
        return;
    event->SetSoundId(sound);
    if (event->Play(0))
        event->SetVolume(force);
}

void TumboAudio::PlayImpact(bool forced)
{
    if (!m_audio)
        return;
    TavHashId id = I().attackSkill[2];
    float intensity = 0.0f;
    // The game is not asked when forced. Otherwise no minigame gives the plain attack voice, an
    // intensity of 0.5 or more the second skill voice, and 0.49 the first.
    if (!forced)
        id = !AudioGame().GetMinigameIntensity(&intensity) ? I().attack
             : intensity >= 0.5f                           ? I().attackSkill[1]
                                                           : I().attackSkill[0];
    ObjectAudio::PlayEvent(m_audio, id, 0);
}

void TumboAudio::UpdateLaughter()
{
    const Ids& ids = I();
    ObjectAudio* a = m_audio;
    const bool tickled = m_body.HasFlag(kUnion, TICKLE);
    const bool fallen = m_body.HasFlag(kMain, TICKLE_FALLEN);
    // Both laughs are sampled once, before any stop or play below, so one call makes at most one
    // transition.
    const bool low = ObjectAudio::HasActiveEvent(a, ids.laughLow);
    const bool high = ObjectAudio::HasActiveEvent(a, ids.laughHigh);
    // A low laugh rises to the high one only when the after-sound of a high laugh is still active
    // or the character has fallen from the tickling. In other cases the low laugh goes on.
    if (tickled && low) {
        if (high)
            return;
        if (ObjectAudio::HasActiveEvent(a, ids.postHigh))
            ObjectAudio::StopEvent(a, ids.postHigh, false);
        else if (fallen)
            ObjectAudio::StopEvent(a, ids.laughLow, false);
        else
            return;
        ObjectAudio::PlayEvent(a, ids.laughHigh, 0);
    } else if (tickled) {
        // Tickling again during the low after-sound cuts it off and resumes the low laugh. With
        // neither laugh active, the low one starts.
        if (ObjectAudio::HasActiveEvent(a, ids.postLow)) {
            ObjectAudio::StopEvent(a, ids.postLow, false);
            ObjectAudio::PlayEvent(a, ids.laughLow, 0);
        } else if (!high) {
            ObjectAudio::PlayEvent(a, ids.laughLow, 0);
        }
    } else if (low) {
        // Once the tickling ends, the active laugh hands over to its matching after-sound.
        ObjectAudio::StopEvent(a, ids.laughLow, false);
        ObjectAudio::PlayEvent(a, ids.postLow, 0);
    } else if (high) {
        ObjectAudio::StopEvent(a, ids.laughHigh, false);
        // A high laugh that ends while the character gets up from the tickling takes the run
        // variant.
        ObjectAudio::PlayEvent(a, m_body.HasFlag(kUnion, TICKLE_GETUP) ? ids.postRun : ids.postHigh, 0);
    }
}
