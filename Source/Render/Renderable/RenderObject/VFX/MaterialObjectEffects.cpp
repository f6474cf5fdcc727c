/*
 * Animates objects by writing material parameters through the owner of an effect set: a random
 * flicker with an optional glow, colour pulses, fixed blend colours and texture scrolling.
 * LoadParameters fills an effect from JSON, Clone and CopyFromTemplate carry settings to another
 * effect, and Update advances it and writes the result. The pulse classes share PulseEffect::Step
 * and its phase, where a value above 0 means a pulse is under way. Blend colours work differently:
 * the clone is of another class, holding one colour picked from each of the template's lists.
 */
#include "Renderable/RenderObject/VFX/MaterialObjectEffects.h"

#include "Renderable/GameRenderable.h"
#include "VFX/Render2DEffect.h"

#include "JsonHelpers.h"
#include "ObjectUsage.h"

#include "TavDictionary.h"
#include "TavJSON.h"
#include "TavRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A pulse runs its phase from 0 to this value, one half wave of the sine.
constexpr float kPi = 3.1415927f;
// Marks a brightness target that has not been picked yet; Update compares for exact equality, so
// it must be assigned unchanged.
constexpr float kNoTarget = 3.4028235e38f;

// Four numbers exactly.
bool ReadColour(const TavJSONValue* value, float out[4])
{
    if (!value || value->type != kTavJSONArray || value->count != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (value->values[i]->type != kTavJSONNumber)
            return false;
    // Copying waits until all four types are checked, so a bad array never leaves a half-written
    // colour. Callers that ignore the result rely on this to keep their earlier value.
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<float>(value->values[i]->floating);
    return true;
}

// Returns null for a null or non-object value as well as for a missing key, so the result can go
// straight to ReadColour. With duplicate keys the first one wins.
const TavJSONValue* Find(const TavJSONValue* object, const char* key)
{
    if (!object || object->type != kTavJSONObject)
        return nullptr;
    for (size_t i = 0; i < object->count; ++i)
        if (std::strcmp(object->keys[i], key) == 0)
            return object->values[i];
    return nullptr;
}

// Appends to the list without clearing it. A malformed colour is skipped and the rest are still
// read.
void ReadColourList(const TavJSONValue* object, const char* key, std::vector<BlendTextureEffect::Colour>& out)
{
    const TavJSONValue* list = Find(object, key);
    if (!list || list->type != kTavJSONArray)
        return;
    for (size_t i = 0; i < list->count; ++i) {
        BlendTextureEffect::Colour colour{{0.0f, 0.0f, 0.0f, 0.0f}};
        if (ReadColour(list->values[i], colour.rgba))
            out.push_back(colour);
    }
}

} // namespace

// ---- illumination -----------------------------------------------------------

IlluminationEffect::~IlluminationEffect()
{
    // The glow is made by this effect's Update and goes with the effect.
    Render2DEffect::Destroy(m_glow);
}

// Maps brightness 0 to 1 onto -1 to 1 and clamps outside that: 0.25 gives -0.5, 0.5 gives 0, and
// 1.2 gives 1.
float IlluminationEffect::GlowValue(float brightness)
{
    if (brightness < 0.0f)
        return -1.0f;
    if (brightness > 1.0f)
        return 1.0f;
    return 2.0f * brightness - 1.0f;
}

void IlluminationEffect::LoadParameters(const TavJSONValue* parameters)
{
    JsonHelpers::GetFloat(parameters, "BaseBrightness", &baseBrightness);
    JsonHelpers::GetFloat(parameters, "MinBrightnessSpeed", &minBrightnessSpeed);
    JsonHelpers::GetFloat(parameters, "MaxBrightnessSpeed", &maxBrightnessSpeed);
    JsonHelpers::GetFloat(parameters, "BrightenSpeed", &brightenSpeed);
    // Holds only until Update picks a target, which also draws a new speed between the minimum and
    // the maximum.
    currentSpeed = brightenSpeed;
    TavStringT shape;
    if (JsonHelpers::GetString(parameters, "GlowShape", &shape) && shape.CStr())
        glowShape = shape.CStr();
    JsonHelpers::GetFloat(parameters, "GlowRadius", &glowRadius);
    JsonHelpers::GetVector3(parameters, "GlowOffset", glowOffset);
    JsonHelpers::GetFloat(parameters, "GlowFacingOffset", &glowFacingOffset);
    DiffuseEffect::LoadParameters(parameters);
}

// Takes the running brightness, target and speed along with the settings. The glow and the lookup
// flag are not copied here, so that two effects do not share one glow.
void IlluminationEffect::CopyIllumination(const IlluminationEffect& other)
{
    CopyFrom(other);
    baseBrightness = other.baseBrightness;
    minBrightnessSpeed = other.minBrightnessSpeed;
    maxBrightnessSpeed = other.maxBrightnessSpeed;
    brightenSpeed = other.brightenSpeed;
    glowShape = other.glowShape;
    glowRadius = other.glowRadius;
    std::copy(other.glowOffset, other.glowOffset + 3, glowOffset);
    glowFacingOffset = other.glowFacingOffset;
    targetBrightness = other.targetBrightness;
    currentBrightness = other.currentBrightness;
    currentSpeed = other.currentSpeed;
}

void IlluminationEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    // The cast is unchecked: the source must be an IlluminationEffect.
    CopyIllumination(static_cast<const IlluminationEffect&>(source));
}

std::unique_ptr<RenderObjectEffect> IlluminationEffect::Clone() const
{
    auto copy = std::make_unique<IlluminationEffect>(m_name.c_str());
    copy->CopyIllumination(*this);
    return copy;
}

void IlluminationEffect::Update(float dt, RenderObjectEffectSet& set)
{
    RenderObjectEffectOwner* owner = set.GetOwner();
    // Picks a new target once the old one is reached. With a base of 0.6 and a draw of 0.5 the
    // target is 0.6 + 0.5 * 0.4 = 0.8; a second draw sets the speed for the way there.
    if (targetBrightness == kNoTarget || std::fabs(currentBrightness - targetBrightness) < 0.0001f) {
        targetBrightness = baseBrightness + TavRandom::GlobalGetFloat() * (1.0f - baseBrightness);
        currentSpeed = minBrightnessSpeed + TavRandom::GlobalGetFloat() * (maxBrightnessSpeed - minBrightnessSpeed);
    }
    const float step = currentSpeed * dt;
    // The clamp stops the brightness exactly on the target. Without it a large step could jump
    // back and forth across the target and miss the tolerance test above.
    if (currentBrightness >= targetBrightness)
        currentBrightness = std::max(targetBrightness, currentBrightness - step);
    else
        currentBrightness = std::min(targetBrightness, currentBrightness + step);
    // The flicker has already advanced by now, so it keeps running while the set has no owner.
    if (!owner)
        return;
    SetMaterialFloat(*owner, "FLICKER", currentBrightness, m_flickerSlots);

    // The glow needs its anchor shape: without one (no name, or a name the
    // entity lacks) the flicker runs alone.
    float shapePosition[3];
    // The flag is set before the attempt, so the shape is looked up for creation just once; a
    // failure is not retried on later updates.
    if (!m_lookedUp) {
        m_lookedUp = true;
        if (!glowShape.empty() && owner->GetShapeWorldPosition(glowShape.c_str(), shapePosition)) {
            const float position[4] = {shapePosition[0] + glowOffset[0], shapePosition[1] + glowOffset[1],
                                       shapePosition[2] + glowOffset[2], 1.0f};
            m_glow = RenderGlow::Create(position, glowRadius, "ENVIRONMENT");
        }
    }
    // The position is read again each update so that the glow follows a moving shape. If the shape
    // cannot be found, the glow keeps its last position and colour.
    if (!m_glow || !owner->GetShapeWorldPosition(glowShape.c_str(), shapePosition))
        return;
    float position[4] = {shapePosition[0] + glowOffset[0], shapePosition[1] + glowOffset[1],
                         shapePosition[2] + glowOffset[2], 1.0f};
    float camera[3];
    // The glow comes forward towards the viewer (so a lamp's glow is not
    // hidden in its own model).
    if (glowFacingOffset != 0.0f && owner->GetViewerPosition(camera)) {
        const float d[3] = {camera[0] - position[0], camera[1] - position[1], camera[2] - position[2]};
        const float lengthSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // A viewer exactly at the glow gives no direction, and dividing by the zero length would
        // spoil the position.
        if (lengthSquared > 0.0f) {
            const float length = std::sqrt(lengthSquared);
            // Dividing by the length makes the shift independent of distance: with an offset of
            // 0.5 and the viewer 4 units away along x, x moves by 0.5 * 4 / 4 = 0.5. A negative
            // offset moves the glow away.
            for (int i = 0; i < 3; ++i)
                position[i] += glowFacingOffset * d[i] / length;
        }
    }
    std::copy(position, position + 4, m_glow->position);
    m_glow->colourValue = GlowValue(currentBrightness);
}

// ---- pulses -----------------------------------------------------------------

PulseEffect::PulseEffect(const char* name) : DiffuseEffect(name) {}

void PulseEffect::LoadParameters(const TavJSONValue* parameters)
{
    JsonHelpers::GetFloat(parameters, "Rate", &rate);
    JsonHelpers::GetFloat(parameters, "Speed", &speed);
    // A missing or malformed colour leaves the one already set, such as a derived class's default.
    ReadColour(Find(parameters, "Colour"), colour);
    DiffuseEffect::LoadParameters(parameters);
    // A repeating pulse starts on its first update.
    repeatTimer = rate;
}

// Phase and timer are copied too, so a copy taken in mid-pulse carries on from the same point. The
// cached highlight slots are left out, as they belong to one owner's materials.
void PulseEffect::CopyPulse(const PulseEffect& other)
{
    CopyFrom(other);
    rate = other.rate;
    speed = other.speed;
    std::copy(other.colour, other.colour + 4, colour);
    phase = other.phase;
    repeatTimer = other.repeatTimer;
}

void PulseEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    CopyPulse(static_cast<const PulseEffect&>(source));
}

std::unique_ptr<RenderObjectEffect> PulseEffect::Clone() const
{
    auto copy = std::make_unique<PulseEffect>(m_name.c_str());
    copy->CopyPulse(*this);
    return copy;
}

// Advances the pulse by one step and writes the highlight; returns true on the step that ends it.
// The phase grows by speed per call, not by elapsed time, so a pulse's length is counted in
// updates.
bool PulseEffect::Step(RenderObjectEffectOwner& owner)
{
    phase += speed;
    bool ended = false;
    float r = colour[0], g = colour[1], b = colour[2];
    // On the ending step the phase returns to 0, so the sine is 0 and the highlight written is
    // plain 1, 1, 1. The material is thus left without a tint.
    if (phase > kPi) {
        phase = 0.0f;
        ended = true;
        r = g = b = 1.0f;
    }
    const float s = std::fabs(std::sin(phase));
    // Blends each channel from 1 towards the pulse colour: a red of 1.7 gives 1.35 at s = 0.5 and
    // 1.7 at the peak. The colour's fourth number is not used; the alpha written is 1.
    const float highlight[4] = {1.0f + (r - 1.0f) * s, 1.0f + (g - 1.0f) * s, 1.0f + (b - 1.0f) * s, 1.0f};
    SetMaterialParameter(owner, "HIGHLIGHT", highlight, m_highlightSlots);
    return ended;
}

void PulseEffect::Update(float dt, RenderObjectEffectSet& set)
{
    RenderObjectEffectOwner* owner = set.GetOwner();
    if (!owner || m_state == kInactive)
        return;
    // Plays a single pulse from the current phase, then switches the effect off.
    if (m_state == kPlayOnce) {
        if (Step(*owner))
            SetActive(kInactive);
        return;
    }
    if (m_state == kRepeat) {
        // The timer runs only between pulses, so rate is the pause from the end of one pulse to
        // the start of the next, not the full period.
        if (phase <= 0.0f) {
            repeatTimer += dt;
            if (repeatTimer <= rate)
                return;
            repeatTimer = 0.0f;
        }
        Step(*owner);
        return;
    }
    // In any other active state a pulse under way is finished, but no new one begins.
    if (phase > 0.0f)
        Step(*owner);
}

PulseUnhealthyEffect::PulseUnhealthyEffect(const char* name) : PulseEffect(name)
{
    // At this speed a pulse takes 63 steps: 62 * 0.05 = 3.10 is still below pi, and 3.15 is past
    // it.
    speed = 0.05f;
    const float unhealthy[4] = {1.7f, 3.05f, 8.3f, 1.0f};
    std::copy(unhealthy, unhealthy + 4, colour);
}

std::unique_ptr<RenderObjectEffect> PulseUnhealthyEffect::Clone() const
{
    auto copy = std::make_unique<PulseUnhealthyEffect>(m_name.c_str());
    copy->CopyPulse(*this);
    // CopyPulse does not cover this field. Without it the clone could take damage already seen for
    // a new crossing and pulse again.
    copy->previousDamage = previousDamage;
    return copy;
}

// Pulses when the object's wear crosses one half or 0.7, and over and over on its last use. The
// time step is not needed, since Step counts updates.
void PulseUnhealthyEffect::Update(float, RenderObjectEffectSet& set)
{
    RenderObjectEffectOwner* owner = set.GetOwner();
    if (m_state == kInactive || !owner)
        return;
    // Renderers without a world object behind them have no usage. Where
    // the owner keeps the record's address, that is where it is read.
    const ObjectUsage* const* slot = owner->GetUsageSlot();
    // When there is a slot, its content decides even if it is null; GetUsage is asked only without
    // a slot and with a world object.
    const ObjectUsage* usage = slot ? *slot : (owner->HasWorldObject() ? owner->GetUsage() : nullptr);
    if (!usage) {
        set.WatchUsage(nullptr, slot);
        set.KeepSteady();
        return;
    }
    if (usage->IsUsedUp()) {
        SetActive(kInactive);
        return;
    }
    // The share of use left, held to 0 to 1. A maximum of 0 skips the division and counts as fully
    // worn.
    float m = 0.0f;
    if (usage->GetUsageMax() != 0.0f) {
        const float ratio = usage->GetUsageValue() / usage->GetUsageMax();
        m = ratio >= 0.0f ? std::min(1.0f, ratio) : 0.0f;
    }
    const float damage = 1.0f - m;
    // With a maximum of 10, going from 6 to 5 takes damage from 0.4 to 0.5 and starts a pulse; 4
    // starts none, and 2 does, being past 0.7. A crossing shows in one update only, so the phase
    // test is what carries the pulse to its end.
    if ((previousDamage < 0.5f && damage >= 0.5f) || (previousDamage < 0.7f && damage >= 0.7f) || phase > 0.0f ||
        usage->GetUsageValue() <= 1.0f)
        Step(*owner);
    // Stored after the comparison, which needs the previous update's value.
    previousDamage = damage;
    // At rest with uses to spare: the next update, on the same amounts,
    // crosses nothing and writes nothing.
    if (!(phase > 0.0f) && !(usage->GetUsageValue() <= 1.0f)) {
        set.WatchUsage(usage, slot);
        set.KeepSteady();
    }
}

PulseSparkleShineEffect::PulseSparkleShineEffect(const char* name) : PulseEffect(name)
{
    // The timer starts equal to the rate, so the first pulse does not wait the five seconds.
    rate = 5.0f;
    repeatTimer = 5.0f;
    speed = 0.065f;
}

void PulseSparkleShineEffect::LoadParameters(const TavJSONValue* parameters)
{
    PulseEffect::LoadParameters(parameters);
    JsonHelpers::GetFloat(parameters, "SparkleDormantTime", &sparkleDormantTime);
    JsonHelpers::GetFloat(parameters, "SparkleRate", &sparkleRate);
    // Must follow the reading of the dormant time, which is the timer's starting value.
    sparkleTimer = sparkleDormantTime;
}

void PulseSparkleShineEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    // The source must be a PulseSparkleShineEffect; the cast does not check.
    const auto& other = static_cast<const PulseSparkleShineEffect&>(source);
    CopyPulse(other);
    sparkleDormantTime = other.sparkleDormantTime;
    sparkleRate = other.sparkleRate;
    sparkleTimer = other.sparkleTimer;
}

std::unique_ptr<RenderObjectEffect> PulseSparkleShineEffect::Clone() const
{
    auto copy = std::make_unique<PulseSparkleShineEffect>(m_name.c_str());
    copy->CopyFromTemplate(*this);
    return copy;
}

// Runs a pulse like the base class and drops sparkles on the object while it lasts. The sparkle
// timer stands still during the pause between pulses, because that path returns early.
void PulseSparkleShineEffect::Update(float dt, RenderObjectEffectSet& set)
{
    RenderObjectEffectOwner* owner = set.GetOwner();
    if (m_state == kInactive || !owner)
        return;
    // The sparkle test below uses this earlier value, not the one advanced in this update.
    const float before = sparkleTimer;
    float base = before;
    if (!(phase > 0.0f || m_state == kPlayOnce)) {
        repeatTimer += dt;
        if (repeatTimer <= rate)
            return;
        repeatTimer = 0.0f;
        // Puts the timer past its limit so that a new pulse sparkles on its next update. With a
        // sparkle rate of 2 and dt 0.1 the timer becomes 3.1, and the next update finds 3.1 > 2.
        base = sparkleRate + 1.0f;
    }
    sparkleTimer = base + dt;
    if (before > sparkleRate) {
        sparkleTimer = 0.0f;
        GameRenderBounds bounds;
        owner->GetWorldCentre(bounds);
        float extent[3];
        for (int i = 0; i < 3; ++i)
            extent[i] = bounds.max[i] - bounds.min[i];
        const float q1 = TavRandom::GlobalGetFloatSigned();
        const float q2 = TavRandom::GlobalGetFloatSigned();
        // Scatters the sparkle around the centre in x and y: a box 2 wide and a draw of 0.5 shift
        // it by 0.5 * 2 * 0.4 = 0.4. In z it sits at a fixed place, 0.4 of the depth plus 0.01
        // beyond the centre.
        const float position[4] = {bounds.centre[0] + q1 * extent[0] * 0.4f, bounds.centre[1] + q2 * extent[1] * 0.4f,
                                   bounds.centre[2] + extent[2] * 0.4f + 0.01f, bounds.centre[3]};
        RenderSparkle::Create(position, "ENVIRONMENT");
    }
    // Step comes first in the condition because it must run in every state; only the switching off
    // depends on not repeating.
    if (Step(*owner) && m_state != kRepeat)
        SetActive(kInactive);
}

// ---- blend colours ----------------------------------------------------------

void BlendTextureEffect::LoadParameters(const TavJSONValue* parameters)
{
    ReadColourList(parameters, "DiffuseColours", diffuseColours);
    ReadColourList(parameters, "SpecularColours", specularColours);
    DiffuseEffect::LoadParameters(parameters);
}

void BlendTextureEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    const auto& other = static_cast<const BlendTextureEffect&>(source);
    CopyFrom(other);
    diffuseColours = other.diffuseColours;
    specularColours = other.specularColours;
}

// Returns a BlendTextureEffectInstance, not another template. The two colours are drawn
// independently, so entries at the same index are not paired.
std::unique_ptr<RenderObjectEffect> BlendTextureEffect::Clone() const
{
    auto instance = std::make_unique<BlendTextureEffectInstance>(m_name.c_str());
    instance->source = this;
    instance->CopyFrom(*this);
    // An empty list leaves the instance's own default and draws no random number; it also must not
    // reach the modulo, which would divide by zero. With three colours, a draw of 7 picks index 1.
    if (!diffuseColours.empty()) {
        const auto& chosen = diffuseColours[TavRandom::GlobalNext() % diffuseColours.size()];
        std::copy(chosen.rgba, chosen.rgba + 4, instance->diffuse);
    }
    if (!specularColours.empty()) {
        const auto& chosen = specularColours[TavRandom::GlobalNext() % specularColours.size()];
        std::copy(chosen.rgba, chosen.rgba + 4, instance->specular);
    }
    return instance;
}

void BlendTextureEffectInstance::Update(float, RenderObjectEffectSet& set)
{
    if (RenderObjectEffectOwner* owner = set.GetOwner()) {
        SetMaterialParameter(*owner, "DIFFUSE_BLEND_COLOUR", diffuse, m_diffuseSlots);
        SetMaterialParameter(*owner, "SPECULAR_BLEND_COLOUR", specular, m_specularSlots);
        // The chosen colours every frame: settled once written directly.
        const bool direct = ReportSteadyWrites(set, m_diffuseSlots, diffuse, 4);
        // The specular report stands before the && so that it is made even when the diffuse one
        // returned false. The effect counts as steady only when both did succeed.
        if (ReportSteadyWrites(set, m_specularSlots, specular, 4) && direct)
            set.KeepSteady();
    }
}

// Saves the colours picked at cloning, so that a loaded object gets its old look back and not a
// new random one.
void BlendTextureEffectInstance::SaveState(TavDictionaryEntry* entry) const
{
    if (!entry || !entry->dictionary)
        return;
    TavDictionary& d = *entry->dictionary;
    d.AddStringUtf8(entry, "Name", m_name.c_str());
    for (const auto& [key, colour] : {std::pair<const char*, const float*>{"Diffuse", diffuse}, {"Specular", specular}}) {
        TavDictionaryEntry* array = d.AddArray(entry, key);
        for (int i = 0; i < 4; ++i)
            d.AddFloat(array, nullptr, colour[i]);
    }
}

void BlendTextureEffectInstance::LoadState(const TavJSONValue* state)
{
    // A missing or malformed entry keeps the colour that the clone picked.
    ReadColour(Find(state, "Diffuse"), diffuse);
    ReadColour(Find(state, "Specular"), specular);
}

// ---- scrolling --------------------------------------------------------------

void UVScrollingEffect::LoadParameters(const TavJSONValue* parameters)
{
    const TavJSONValue* speeds = Find(parameters, "UVScrollSpeed");
    if (speeds && speeds->type == kTavJSONArray && speeds->count == 2 &&
        speeds->values[0]->type == kTavJSONNumber && speeds->values[1]->type == kTavJSONNumber) {
        // Despite the key's name the numbers are used as periods: Update divides by them, so 4
        // means a quarter of a unit per second. Both must be numbers, or neither is taken.
        scrollPeriod[0] = static_cast<float>(speeds->values[0]->floating);
        scrollPeriod[1] = static_cast<float>(speeds->values[1]->floating);
    }
    DiffuseEffect::LoadParameters(parameters);
}

void UVScrollingEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    const auto& other = static_cast<const UVScrollingEffect&>(source);
    CopyFrom(other);
    std::copy(other.scrollPeriod, other.scrollPeriod + 2, scrollPeriod);
    // The current offset is copied as well, so the clone scrolls on from the same position.
    std::copy(other.offset, other.offset + 2, offset);
}

std::unique_ptr<RenderObjectEffect> UVScrollingEffect::Clone() const
{
    auto copy = std::make_unique<UVScrollingEffect>(m_name.c_str());
    copy->CopyFromTemplate(*this);
    return copy;
}

void UVScrollingEffect::Update(float dt, RenderObjectEffectSet& set)
{
    for (int axis = 0; axis < 2; ++axis) {
        // A period of 0 means the axis does not scroll, and skipping it avoids a division by zero.
        if (scrollPeriod[axis] == 0.0f)
            continue;
        offset[axis] += dt / scrollPeriod[axis];
        // Wrapping by a whole 32 units keeps the float small enough for fine steps, and a
        // repeating texture shows no jump: 32.25 becomes 0.25. The sign test does the same for
        // negative periods.
        if (std::fabs(offset[axis]) > 32.0f)
            offset[axis] += offset[axis] > 0.0f ? -32.0f : 32.0f;
    }
    if (RenderObjectEffectOwner* owner = set.GetOwner()) {
        const float value[4] = {offset[0], offset[1], 0.0f, 0.0f};
        SetMaterialParameter(*owner, "UV_OFFSET", value, m_offsetSlots);
    }
}
