/*
 * Runs a training session on the punch bag of routine 13 and steers an XP orb that hovers near it.
 * OnUpdate follows the bag with the ring, ends the session when the routine stays away or the bag
 * is used up, and otherwise hands the orb to UpdateOrb. The orb passes through three steps: SetOrb
 * hands it over, OnGameEvent marks it hit when it touches the bag, and the next OnStrike launches
 * it. m_orb and m_orbHit hold that state, and OnEnd lets go of an orb still held.
 */
#include "Minigames/Minigame_Punchbag.h"

#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"

#include "Routines/PlayerRoutines.h"
#include "DynamicObject/DynamicObject.h"
#include "GameEvents.h"
#include "VFX/RenderParticle.h"
#include "ObjectUsage.h"
#include "PhysicsContact.h"
#include "PunchBag/PunchBag.h"
#include "VFX/Render2DEffect.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "XP/XpOrb.h"

#include "TavColour.h"
#include "TavDictionary.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kDataPath = "Media/Minigames/PunchbagMinigame.json";
constexpr int32_t kPunchBagRoutine = 13;
constexpr int32_t kIdleRoutine = 6;
// The routine may be gone this long before the session ends, seconds.
constexpr float kNoRoutineGrace = 4.0f;
// Share of the way the ring moves towards the bag's depth each frame.
constexpr float kDepthFollow = 0.05f;
// Below this height the prompt shows the bag to lift, metres.
constexpr float kLiftPromptHeight = 1.0f;
constexpr int32_t kOrbHitParticles = 5;

Minigame_Punchbag::Settings g_settings;

void ReadFloat(const TavDictionaryEntry* root, const char* key, float* out)
{
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(root, key, 1);
    if (value && value->type == kTavDictionaryFloat)
        *out = value->floatValue;
    else if (value && value->type == kTavDictionaryInt)
        *out = static_cast<float>(value->intValue);
}

// Stricter than ReadFloat: only an integer entry counts, so a value stored as a float, such as
// 3.0, leaves the default in place.
void ReadInt(const TavDictionaryEntry* root, const char* key, int32_t* out)
{
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(root, key, 1);
    if (value && value->type == kTavDictionaryInt)
        *out = static_cast<int32_t>(value->intValue);
}

// Where the bag itself hangs (the part the Tumbo strikes and the player
// carries), not its stand; an object without one gives its root.
void BagPosition(const DynamicObject* object, float out[4])
{
    if (const auto* bag = dynamic_cast<const PunchBag*>(object); bag && bag->GetBagActor()) {
        const QMP::Vector3 p = bag->GetBagPosition();
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        out[3] = 1.0f;
        return;
    }
    object->GetRootPosition(out);
}

// The running routine's bag; null when it does not run or has none.
DynamicObject* ActiveBag(const PlayerRoutines& routines)
{
    // The target is handed out only while the routine runs, so a bag from a finished routine reads
    // as none and OnUpdate starts counting its absence.
    return routines.IsRoutineActive(kPunchBagRoutine) ? routines.GetRoutineTarget(kPunchBagRoutine) : nullptr;
}

} // namespace

void Minigame_Punchbag::LoadData()
{
    TavDictionary file;
    LoadFrom(file.Load(kDataPath, nullptr, nullptr, nullptr, nullptr, nullptr) ? file.GetRoot() : nullptr);
}

void Minigame_Punchbag::LoadFrom(const TavDictionaryEntry* root)
{
    // Back to the defaults of the struct before reading, so a key missing from this file does not
    // keep its value from an earlier load.
    g_settings = Settings{};
    if (!root || root->type != kTavDictionaryObject)
        return;
    ReadInt(root, "HitsPerOrb", &g_settings.hitsPerOrb);
    ReadFloat(root, "MinimumOrbHeight", &g_settings.minimumOrbHeight);
    ReadFloat(root, "MaximumOrbHeight", &g_settings.maximumOrbHeight);
    ReadFloat(root, "InitialOrbXP", &g_settings.initialOrbXp);
    ReadFloat(root, "FinalOrbXP", &g_settings.finalOrbXp);
    ReadFloat(root, "OrbDecayTime", &g_settings.orbDecayTime);
    ReadFloat(root, "ZoneRadius", &g_settings.zoneRadius);
    ReadFloat(root, "ZoneRelocateTime", &g_settings.zoneRelocateTime);
}

const Minigame_Punchbag::Settings& Minigame_Punchbag::GetSettings()
{
    return g_settings;
}

DynamicObject* Minigame_Punchbag::GetItem() const
{
    return ActiveBag(GetPlayerRoutines());
}

bool Minigame_Punchbag::GetUnlockGroupName(TavStringT* out) const
{
    *out = TavStringT(PunchBag::GetMovesUnlockableGroupName());
    return true;
}

void Minigame_Punchbag::OnBegin()
{
    // OnEnd leaves the strike count, the item id and the timer as they were, so a new session has
    // to clear them here.
    m_noRoutineTime = 0.0f;
    m_orbHoverHeight = 0.0f;
    m_strikeCount = 0;
    m_orb = nullptr;
    m_orbHit = false;
    m_itemId = TavStringT();
    DynamicObject* bag = GetItem();
    m_hintPending = bag && IdleHints::HasPendingHint(bag->GetSpecificationName());

    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (bag)
        PunchBag::GetBagTarget(position, bag);
    position[1] = 0.0f;
    MinigameZone& zone = GetSharedZone();
    zone.Activate(position, g_settings.zoneRadius, g_settings.zoneRelocateTime, false, false);
    zone.SetLevelScaling(true);
    // No side offset here: the ring is centred on the bag's target point, on the floor.
    zone.SetSideOffset(false);
    zone.SetScaleRadius(true);
    zone.SetScaleInterval(true);
    zone.SetBaseRadius(2.75f);
    zone.SetBaseInterval(16.0f);
    zone.ApplyLevelScaling();
    zone.SetName("Punchbag Zone");
    RegisterFrameTarget();
}

void Minigame_Punchbag::OnUpdate(float dt)
{
    DynamicObject* bag = ActiveBag(GetPlayerRoutines());
    if (!bag) {
        // Only an unbroken absence counts, as a frame with the bag sets the timer back to 0. Three
        // seconds away, one frame back and three more away do not end the session; more than four
        // in a row do.
        m_noRoutineTime += dt;
        if (m_noRoutineTime > kNoRoutineGrace)
            MinigameManager::StopActiveMinigame();
    } else {
        // Taken once, from the first bag seen in the session, and held as a copy so that the name
        // is still there when the routine no longer gives a bag.
        if (m_itemId.IsEmpty())
            m_itemId = TavStringT(bag->GetShopName());

        // The ring relocates across the view by itself and follows the
        // bag's depth.
        MinigameZone& zone = GetSharedZone();
        // Read before the zone's update, which may move the centre. The new depth is worked out
        // from this old one, so the update decides the sideways place and the bag alone the depth.
        // From depth 0 with the bag at 2, the ring goes to 0.1, then to 0.195.
        const float depthBefore = zone.GetCentre()[2];
        zone.Update(dt, GetPlayerSource());
        float bagPosition[4];
        BagPosition(bag, bagPosition);
        float centre[4];
        std::copy(zone.GetCentre(), zone.GetCentre() + 4, centre);
        centre[2] = depthBefore + (bagPosition[2] - depthBefore) * kDepthFollow;
        zone.SetCentre(centre);

        std::vector<DynamicObject*> bags;
        // Every object with the label is tested, so a bag other than the one the routine is using
        // also turns the ring to its default colour.
        DynamicObject::FindAllWithLabel("PunchBag", &bags);
        const bool inside = std::any_of(bags.begin(), bags.end(), [this](const DynamicObject* b) {
            return IsInsideZone(b);
        });
        // Never past the wanted colour, however long the frame.
        BlendZoneColour(inside ? MinigameZone::GetDefaultColour() : MinigameZone::GetWarningColour(),
                        std::clamp(2.0f * dt, 0.0f, 1.0f));

        m_noRoutineTime = 0.0f;
        const ObjectUsage* record = GetTrainingProgress();
        // A bag without a record does not end the session here.
        if (record && record->IsUsedUp()) {
            m_hintPending = false;
            IdleHints::CompleteHintForSpec(bag->GetSpecificationName());
            MinigameManager::StopActiveMinigame();
        } else if (m_orb) {
            // Reached only if the session was not just stopped, so the orb is not steered any
            // further after the stop.
            UpdateOrb(dt, bag);
        }
    }

    // The Tumbo wandered off to idle while a bag is in play: back to it.
    if (GetPlayerRoutines().GetCurrentRoutineKind() == kIdleRoutine) {
        if (DynamicObject* active = GetPlayerRoutines().FindActivePunchBag())
            GetPlayerRoutines().RequestPunchBag(active);
    }
}

// Steers the orb by forces rather than by setting its place, in one of two ways: a strong pull
// into the bag once it has been hit, or a gentle hover before that, during which it also loses
// value.
void Minigame_Punchbag::UpdateOrb(float dt, const DynamicObject* bag)
{
    // The age grows before the check for a dynamic body, so time without one still counts towards
    // the decay.
    m_orbAge += dt;
    if (!m_orb->HasDynamicRoot())
        return;
    float orb[4];
    m_orb->GetRootPosition(orb);
    float bagPosition[4];
    BagPosition(bag, bagPosition);
    if (m_orbHit) {
        // The pull grows with the distance on all three axes: 0.2 m away on one axis gives 10
        // there.
        const float pull[3] = {50.0f * (bagPosition[0] - orb[0]), 50.0f * (bagPosition[1] - orb[1]),
                               50.0f * (bagPosition[2] - orb[2])};
        m_orb->ApplyForceToAllBodies(pull);
        // Leaving here freezes colour and value, so a hit orb keeps the amount it had at the
        // moment of contact.
        return;
    }
    // Height is drawn to the hover height and depth to the bag, while x gets no force. With a
    // hover height of 1.5 and the orb at 1.0, the upward force is 1.0.
    const float hover[3] = {0.0f, 2.0f * (m_orbHoverHeight - orb[1]), 2.0f * (bagPosition[2] - orb[2])};
    m_orb->ApplyForceToAllBodies(hover);

    // A fresh orb is red, a fully decayed one cyan, mixed in hue,
    // saturation and lightness; its value falls the same way.
    const float decay = g_settings.orbDecayTime > 0.0f ? m_orbAge / g_settings.orbDecayTime : 1.0f;
    // Held within 0 and 1 so that an old orb stops at the final colour and value. A decay time of
    // 0 or less counts as fully decayed at once, which also avoids the division.
    const float t = std::clamp(decay, 0.0f, 1.0f);
    static const float kFresh[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const float kDecayed[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    float fresh[4];
    float decayed[4];
    TavColour::RGBToHSL(fresh, kFresh);
    TavColour::RGBToHSL(decayed, kDecayed);
    float mixed[4];
    // Mixing hue takes the orb through the colours between: red is at 0 degrees and cyan at 180,
    // so halfway is 90, a yellow-green. A straight mix of the RGB values would give grey there.
    for (int i = 0; i < 4; ++i)
        mixed[i] = fresh[i] + (decayed[i] - fresh[i]) * t;
    float colour[4];
    TavColour::HSLToRGB(colour, mixed);
    XpOrb::SetColour(m_orb, colour);
    // With an initial value of 10, a final one of 2 and a quarter of the decay time gone, the
    // amount is 10 - 8 * 0.25 = 8. The cast drops the fraction, so 7.9 gives 7.
    m_orb->SetAmount(static_cast<int32_t>(g_settings.initialOrbXp + (g_settings.finalOrbXp - g_settings.initialOrbXp) * t));
}

// Each strike during a session is recorded as a move, but its effect on the strike count depends
// on the orb. Without an orb the count goes up; with one still hovering it stays; with one already
// hit the orb is launched.
void Minigame_Punchbag::OnStrike(DynamicObject*, const float position[4], const float*, bool qualityMove)
{
    if (!IsActive())
        return;
    RecordSuccessfulMove(position, qualityMove);
    if (!m_orb) {
        ++m_strikeCount;
    } else if (m_orbHit) {
        // Starts at 1 and not 0, because the strike that launches this orb is also the first one
        // counted afterwards.
        m_strikeCount = 1;
        XpOrb::Launch(m_orb);
        // Dropped after the launch, so that UpdateOrb stops steering the orb and SetOrb can supply
        // another.
        m_orb = nullptr;
        m_orbHit = false;
    }
    GameEvents::Broadcast(21, nullptr, 0);
    RenderStrikeImpact::Create(position, qualityMove);
}

void Minigame_Punchbag::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Once the orb is marked as hit, further contacts are ignored, so the particles appear once
    // per orb although it may go on touching the bag.
    if (id != GameEvents::kPhysicsContact || count < 1 || !m_orb || m_orbHit)
        return;
    const auto* pointer = dynamic_cast<const GameEventPointer*>(values[0]);
    // The dynamic cast checks that the event carries a pointer; what it points to is known only
    // from the event id, so the id test above has to come first.
    const auto* contact = pointer ? static_cast<const PhysicsContact*>(pointer->value) : nullptr;
    const DynamicObject* bag = GetItem();
    const void* orbActor = m_orb->GetPhysics() ? m_orb->GetPhysics()->GetRootActor() : nullptr;
    // Both actors must be known, and the contact must be between this orb and the bag of the
    // running routine. Contacts with the floor or with other objects do not mark the orb.
    if (!contact || !bag || !orbActor || !contact->Joins(orbActor, PunchBag::GetBagActor(bag)))
        return;
    float orb[4];
    m_orb->GetRootPosition(orb);
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GameRenderParticle::Emit(kOrbHitParticles, kWhite, orb, 1.0f, 1.0f, true);
    m_orbHit = true;
}

void Minigame_Punchbag::OnEnd()
{
    UnregisterFrameTarget();
    if (m_orb) {
        // Let go: it counts as launched.
        m_orb->SetHoming(true);
        m_orb = nullptr;
        m_orbHit = false;
    }
    GetSharedZone().Deactivate();
}

// Age and hit mark start afresh, so the new orb begins at the initial value and hovers until a
// contact marks it.
void Minigame_Punchbag::SetOrb(XpOrb* orb, float hoverHeight)
{
    m_orb = orb;
    m_orbHit = false;
    m_orbAge = 0.0f;
    m_orbHoverHeight = hoverHeight;
}

void Minigame_Punchbag::FillPrompt(IdleHints::HintRecord* prompt)
{
    prompt->kind = IdleHints::kNone;
    DynamicObject* bag = ActiveBag(GetPlayerRoutines());
    if (!m_hintPending || !bag || !bag->GetPhysics())
        return;
    float position[4];
    bag->GetRootPosition(position);
    std::copy(position, position + 3, prompt->anchor);
    // The anchor is filled in above in either case, but the kind stays at none when the bag is at
    // 1 m or higher, so the prompt disappears once the bag has been lifted.
    if (position[1] < kLiftPromptHeight) {
        prompt->kind = IdleHints::kPoint;
        prompt->textId = "mc_lift";
    }
}

void Minigame_Punchbag::PostRoutineEvent(int32_t id, const DynamicObject* object) const
{
    // A null object is allowed: the event still goes out, with a fixed name in place of the
    // object's own.
    PostRoutineEventName(id, object ? object->GetName() : "");
}

void Minigame_Punchbag::PostRoutineEventName(int32_t id, const char* name) const
{
    PostWhileRoutine(kPunchBagRoutine, id, name);
}
