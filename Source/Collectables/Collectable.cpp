/*
 * Runs a pick-up from creation to payout. Taps, contacts, the auto-collect timer and CollectAll
 * lead to Collect, which asks the type's OnCollected to pay and then marks the object as
 * collected. Payouts go through one shared CollectableWorld, replaced by a harmless default when
 * none is set. Constructor and destructor keep the shared list of live objects in step. Coins and
 * Gems differ only in the currency they pay and the fly-up they show.
 */
#include "Collectable.h"
#include "DynamicObject/DynamicObjectWorld.h"

#include "CraftingItem.h"
#include "XP/XpOrb.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PhysicsContact.h"
#include "TavDictionaryUtils.h"
#include "TavHashId.h"
#include "VFX/RenderParticle.h"

#include "TavParticleEffectInstance.h"
#include "TavRandom.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kTwoPi = 6.28318530717958f;

std::vector<Collectable*>& List()
{
    // Built on first use, so the list exists whenever the first collectable is constructed.
    static std::vector<Collectable*> list;
    return list;
}

// What collecting pays into; the harmless one when none is installed.
CollectableWorld g_noCollectableWorld;
// Not null at any time: SetWorld turns null back into the default, so callers need no check.
CollectableWorld* g_collectableWorld = &g_noCollectableWorld;

} // namespace

Collectable::Collectable(DynamicObjectSpecification* objectSpec, const TavDictionaryEntry* settings)
    : DynamicObject(objectSpec)
{
    // A missing key leaves its default: value 0, or no timer at all. The timers get only their
    // duration here and start in Update.
    if (settings) {
        TavDictionaryUtils::GetInt(settings, kCollectValueKey, &m_value);
        float seconds = 0.0f;
        if (TavDictionaryUtils::GetFloat(settings, kAutoCollectTimeKey, &seconds)) {
            m_autoCollectTimer.SetDuration(seconds);
            m_hasAutoTimer = true;
        }
        if (TavDictionaryUtils::GetFloat(settings, kContactCollectionTimeKey, &seconds)) {
            m_contactCollectionTimer.SetDuration(seconds);
            m_hasContactTimer = true;
        }
    }
    // Animals walk through collectables rather than react to them.
    GetLabels().Add(TavHashId("AnimalOnContactDisabled").GetId());
    SetRemovable(false);
    List().push_back(this);
}

Collectable::~Collectable()
{
    ReleaseWaitingEffect();
    auto& list = List();
    // Removal keeps the order of the rest, which CollectAll relies on to go oldest first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Collectable*>& Collectable::GetAll()
{
    return List();
}

void Collectable::SetWorld(CollectableWorld* world)
{
    g_collectableWorld = world ? world : &g_noCollectableWorld;
}

CollectableWorld& Collectable::GetWorld()
{
    return *g_collectableWorld;
}

void Collectable::RegisterTypes()
{
    SetTypeCreator(Type::kCoins, &Coins::Create);
    SetTypeCreator(Type::kGems, &Gems::Create);
    SetTypeCreator(Type::kCrafting, &CraftingItem::Create);
    SetTypeCreator(Type::kXpOrb, &XpOrb::CreateFromFactory);
}

int32_t Collectable::Collect()
{
    if (!m_collectable)
        return 0;
    // A refused payout leaves both flags alone, so the object can be tried again later. The base
    // class refuses, so a type must override OnCollected to be collectable.
    if (OnCollected() != 1)
        return 0;
    if (!m_linkedResourceName.IsEmpty()) {
        int32_t pending = 0;
        CollectableWorld& world = GetWorld();
        if (world.FindResource(m_linkedResourceName.CStr(), &pending)) {
            // An empty resource shows no fly-up but is still collected below. The "Collected"
            // sound belongs to unlinked objects only.
            if (pending >= 1) {
                float at[4];
                GetEffectPosition(at);
                world.ShowCoinsFlyUp(at, pending);
            }
            world.CollectResource(m_linkedResourceName.CStr());
        }
    } else {
        ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Collected"), 0);
    }
    // Members are still used after the payout, so OnCollected may ask for destruction but must not
    // delete the object itself.
    m_collectable = 0;
    m_collected = 1;
    return 1;
}

void Collectable::CollectAll()
{
    // A payout may delete nothing (objects go at the world's deletion pass),
    // but it may create: walk a copy.
    const std::vector<Collectable*> all = List();
    // The copy holds only what was live at the start, so objects created by a payout are left for
    // a later call. Those already collected return 0 at once.
    for (Collectable* collectable : all)
        collectable->Collect();
}

void Collectable::Update(float dt)
{
    if (m_collectable) {
        if (m_hasAutoTimer) {
            // Started here and not in the constructor, so time spent uncollectable before the
            // first start doesn't count.
            if (!m_autoCollectTimer.IsRunning())
                m_autoCollectTimer.Start();
            m_autoCollectTimer.Update(dt);
            if (m_autoCollectTimer.HasElapsed())
                Collect();
        }
        // The flag is tested again because the auto timer may just have collected the object.
        if (m_collectable && m_hasContactTimer) {
            if (!m_contactCollectionTimer.IsRunning()) {
                // Contact collection is on by default; a contact timer switches it off while it
                // runs. Taps are not held back by it.
                m_contactCollectionActive = 0;
                m_contactCollectionTimer.Start();
            }
            m_contactCollectionTimer.Update(dt);
            if (m_contactCollectionTimer.HasElapsed()) {
                m_contactCollectionTimer.ClearDuration();
                // Dropping the timer keeps the next Update from starting it again and switching
                // contact collection off once more.
                m_hasContactTimer = false;
                m_contactCollectionActive = 1;
            }
        }
    }
    if (m_waitingEffect) {
        // The effect shows while the object does (a hidden object's effect
        // is held, and starts again when the object is shown).
        const bool hidden = false;
        if (!hidden && m_waitingEffect->IsHeld())
            m_waitingEffect->Restart();
        float at[4];
        GetEffectPosition(at);
        m_waitingEffect->SetPosition(at);
    }
    const float r = TavRandom::GlobalGetFloatSigned();
    m_glowPhase += dt * (5.0f + 1.5f * r);
    // Keeps the phase in [0, 1). With r = 1 the rate is 6.5 cycles a second, so 0.9 after 0.1 s
    // becomes 1.55 and wraps to 0.55. Only whole cycles are dropped, so the pulse doesn't jump.
    m_glowPhase -= std::floor(m_glowPhase);
}

void Collectable::OnContact(const void* contact, Entity* other, int32_t side)
{
    // The base class gets each contact, even while contact collection is off.
    DynamicObject::OnContact(contact, other, side);
    if (!m_contactCollectionActive || !contact)
        return;
    Entity* player = GetObjectWorld().GetPlayerEntity();
    if (other) {
        if (player && other == player)
            Collect();
        // An entity other than the player doesn't collect, whatever its shape groups; the group
        // test below is for contacts without an entity.
        return;
    }
    if ((static_cast<const PhysicsContact*>(contact)->GetShapeGroups(1) & kCollectorFilterBit) != 0)
        Collect();
}

void Collectable::OnTapped()
{
    if (m_collectOnTap)
        Collect();
}

bool Collectable::IsSaved() const
{
    // An object linked to a resource is not saved, whatever the base class says.
    return m_linkedResourceName.IsEmpty() && DynamicObject::IsSaved();
}

float Collectable::GetLargestExtent() const
{
    if (!m_physics)
        return 0.0f;
    pp::Vec3 centre;
    pp::Vec3 size;
    m_physics->GetWorldBounds(centre, size);
    return std::max({size.x, size.y, size.z});
}

void Collectable::PlayDestroyEffects()
{
    // Taken out of the physics scene first, so the object causes no more contacts while it
    // disappears.
    SetPhysicsInScene(false);
    PlayObjectAnimation("OBJECT_DISSAPPEAR_GROUND");
    if (m_waitingEffect)
        m_waitingEffect->Stop();
    // Must follow Stop, because it clears the pointer.
    ReleaseWaitingEffect();
    float at[4];
    GetEffectPosition(at);
    GameRenderParticle::Emit(static_cast<int32_t>(ParticleEffectId::CollectablePickup), kWhite, at, 1.0f, 1.0f, true);
}

void Collectable::GetEffectPosition(float out[4]) const
{
    const QMP::Vector3 p = GetPosition();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = 1.0f;
}

// Takes ownership. The earlier effect is released first, so an object has at most one; null just
// lets go of it.
void Collectable::SetWaitingEffect(TavParticleEffectInstance* effect)
{
    ReleaseWaitingEffect();
    m_waitingEffect = effect;
}

void Collectable::ReleaseWaitingEffect()
{
    if (m_waitingEffect)
        GameRenderParticle::Release(m_waitingEffect);
    // Cleared so that a second call does nothing: the destructor calls this again after
    // PlayDestroyEffects.
    m_waitingEffect = nullptr;
}

Collectable::GroundGlow Collectable::ComputeGroundGlow(float bottom, float phase, float animation)
{
    GroundGlow glow;
    // The glow fades with height and is gone from 0.2 m up. A bottom at 0.1 gives h = 0.5 and half
    // the intensity; one below the ground counts as 0.
    const float h = std::clamp(bottom / 0.2f, 0.0f, 1.0f);
    const float a = kTwoPi * phase;
    // The size swings by 3.25 %, from about 0.203 to 0.217, a quarter cycle apart from the
    // intensity. At phase 0.25 and bottom 0.1 the intensity is 0.5 * 1.125 = 0.5625.
    glow.halfSize = 0.21f * (1.0f + 0.0325f * std::cos(a));
    glow.intensity = (1.0f - h) * (1.0f + 0.125f * std::sin(a));
    float colour[4] = {kGlowColour[0], kGlowColour[1], kGlowColour[2], kGlowColour[3]};
    if (animation >= 0.0f) {
        // Blue to orange over the first half of the animation, then out to
        // black while the alpha rises to 1.
        const float t = std::clamp(2.0f * animation, 0.0f, 1.0f);
        if (t < 0.5f) {
            // t is twice the progress, so an animation of 0.125 gives t = 0.25 and a blend of one
            // half: red is 0.125 + 0.875 * 0.5 = 0.5625.
            for (int i = 0; i < 4; ++i)
                colour[i] = kGlowColour[i] + (kGlowFlashColour[i] - kGlowColour[i]) * 2.0f * t;
        } else {
            // Maps t from 0.5 to 1 onto u from 0 to 1. An animation of 0.375 gives t = 0.75 and u
            // = 0.5, half the flash colour; from 0.5 on it is black.
            const float u = 2.0f * t - 1.0f;
            for (int i = 0; i < 3; ++i)
                colour[i] = kGlowFlashColour[i] * (1.0f - u);
            colour[3] = kGlowFlashColour[3] + u * (1.0f - kGlowFlashColour[3]);
        }
    }
    for (int i = 0; i < 3; ++i)
        glow.colour[i] = colour[i] * glow.intensity;
    glow.colour[3] = colour[3];
    return glow;
}

// ---------------------------------------------------------------- Coins, Gems

namespace {

// T needs a constructor taking the specification and the settings. The settings travel through an
// untyped pointer, which is why const is cast away; the lambda puts it back before T sees them.
template <typename T>
DynamicObject* CreateWithSettings(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                  const TavDictionaryEntry* settings)
{
    return DynamicObject::CreateAndInitialise(
        objectSpec, transform,
        [](DynamicObjectSpecification* spec, void* argument) -> DynamicObject* {
            return new T(spec, static_cast<const TavDictionaryEntry*>(argument));
        },
        const_cast<TavDictionaryEntry*>(settings));
}

} // namespace

DynamicObject* Coins::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                             const TavDictionaryEntry* settings)
{
    return CreateWithSettings<Coins>(objectSpec, transform, settings);
}

DynamicObject* Gems::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                            const TavDictionaryEntry* settings)
{
    return CreateWithSettings<Gems>(objectSpec, transform, settings);
}

int32_t Coins::OnCollected()
{
    // A value of 0 or less pays nothing, yet the object is still removed and counts as collected.
    if (m_value > 0) {
        CollectableWorld& world = Collectable::GetWorld();
        world.AddCoins(m_value, kCurrencySourceWorld);
        float at[4];
        GetEffectPosition(at);
        world.ShowCoinsFlyUp(at, m_value);
        // Cleared only after the fly-up has used it, so a second call can't pay again. A value of
        // 25 is paid once, shown as 25, then becomes 0.
        m_value = 0;
    }
    Destroy(1);
    return 1;
}

// Same order as for coins: pay, show, clear the value, then destroy. It doesn't refuse either.
int32_t Gems::OnCollected()
{
    if (m_value > 0) {
        CollectableWorld& world = Collectable::GetWorld();
        world.AddGems(m_value, kCurrencySourceWorld);
        float at[4];
        GetEffectPosition(at);
        world.ShowGemsFlyUp(at, m_value);
        m_value = 0;
    }
    Destroy(1);
    return 1;
}
