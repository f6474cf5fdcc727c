/*
 * Builds object effects from JSON and built-in defaults and runs them for each object. A record
 * turns JSON entries into templates through CreateEffect; a set clones those and the defaults not
 * excluded, then updates the active ones. Effects report material writes that stay the same, and
 * once every active effect has settled the set keeps the list and can replay it without running
 * them. Whatever may change an effect, its owner's materials or the watched usage record has to
 * end that state. A set receives only defaults that exist when it is built.
 */
#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"

#include "Renderable/RenderObject/VFX/MaterialObjectEffects.h"
#include "Renderable/RenderObject/VFX/ObjectAnimation/ObjectAnimationEffect.h"
#include "Renderable/RenderObject/VFX/ParticleObjectEffects.h"

#include "JsonHelpers.h"
#include "ObjectUsage.h"

#include "TavDictionary.h"
#include "TavJSON.h"
#include "TavString.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Sets play clones of these, not the objects themselves, and add them in this order.
std::vector<std::unique_ptr<RenderObjectEffect>> g_defaults;

// The first member with the key decides: if its type differs the answer is null, even when a later
// duplicate would fit.
const TavJSONValue* Member(const TavJSONValue* object, const char* key, int32_t type)
{
    if (!object || object->type != kTavJSONObject)
        return nullptr;
    for (size_t i = 0; i < object->count; ++i)
        if (std::strcmp(object->keys[i], key) == 0)
            return object->values[i]->type == type ? object->values[i] : nullptr;
    return nullptr;
}

// Leaves out alone when there is no number, so the caller's initial value stands.
bool ReadNumber(const TavJSONValue* value, float& out)
{
    if (!value || value->type != kTavJSONNumber)
        return false;
    out = static_cast<float>(value->floating);
    return true;
}

using Maker = std::unique_ptr<RenderObjectEffect> (*)(const char* name);

// Gives every class a plain function of the one type Maker, which is what lets kTypes be a simple
// table.
template <class T>
std::unique_ptr<RenderObjectEffect> MakeEffect(const char* name)
{
    return std::make_unique<T>(name);
}

struct TypeEntry {
    const char* key;
    Maker make;
};

// The order in which an entry's type keys are looked for: the first found
// decides the class.
const TypeEntry kTypes[] = {
    {"UVScrolling", MakeEffect<UVScrollingEffect>},
    {"Illumination", MakeEffect<IlluminationEffect>},
    {"Pulse", MakeEffect<PulseEffect>},
    {"ObjectAnimation", MakeEffect<ObjectAnimationEffect>},
    {"ParticleErupt", MakeEffect<ParticleEruptEffect>},
    {"ParticleBurst", MakeEffect<ParticleBurstEffect>},
    {"ParticleTear", MakeEffect<ParticleTearEffect>},
    {"PulseUnhealthy", MakeEffect<PulseUnhealthyEffect>},
    {"PulseSparkleShine", MakeEffect<PulseSparkleShineEffect>},
    {"AnimTell", MakeEffect<AnimTellEffect>},
    {"ParticleEffect", MakeEffect<RenderObjectParticleEffect>},
    {"BlendTextureEffect", MakeEffect<BlendTextureEffect>},
    {"ObjectSkinnedAnimation", MakeEffect<ObjectSkinnedAnimEffect>},
    {"DiffuseEffect", MakeEffect<DiffuseEffect>},
};

} // namespace

RenderObjectEffectOwner::~RenderObjectEffectOwner()
{
    for (RenderObjectEffectSet* set = m_firstSet; set; set = set->m_nextOfOwner) {
        set->OwnerChanged();
        // A set may outlive its owner. With m_linked false its destructor no longer walks the list
        // of an owner that is gone.
        set->m_linked = false;
    }
}

// The new version marks slots found earlier as out of date, so ResolveSlots looks them up again.
// Telling the sets keeps them from replaying writes to the old addresses.
void RenderObjectEffectOwner::MaterialsChanged()
{
    ++m_materialsVersion;
    for (RenderObjectEffectSet* set = m_firstSet; set; set = set->m_nextOfOwner)
        set->OwnerChanged();
}

RenderObjectEffect::RenderObjectEffect(const char* name) : m_name(name ? name : "") {}

// Does not call KeepSteady, so an active effect without its own Update keeps the set from
// settling.
void RenderObjectEffect::Update(float, RenderObjectEffectSet&) {}

void RenderObjectEffect::LoadParameters(const TavJSONValue* parameters)
{
    bool activate = false;
    // Can switch an effect on but not off: with the flag false or missing, a state copied from a
    // default stays.
    if (JsonHelpers::GetBool(parameters, "ActivateOnInit", &activate) && activate)
        SetActive(kRepeat);
}

// outEffect is filled only for kCreated. outName is filled whenever the entry has a name, also on
// the other results, because the record needs it to exclude defaults.
int32_t RenderObjectEffect::CreateEffect(const TavJSONValue* entry, std::unique_ptr<RenderObjectEffect>& outEffect,
                                         std::string& outName)
{
    outEffect.reset();
    outName.clear();
    if (const TavJSONValue* name = Member(entry, "Name", kTavJSONString))
        outName = name->string;
    bool disabled = false;
    // Tested before the type, so an entry with just a name and this flag is enough to keep a
    // default off an object.
    if (JsonHelpers::GetBool(entry, "Disabled", &disabled) && disabled)
        return kDisabled;
    const TypeEntry* type = nullptr;
    const TavJSONValue* parameters = nullptr;
    for (const TypeEntry& candidate : kTypes) {
        // A key whose value is not an object is passed over, and the search goes on with the next
        // type.
        parameters = Member(entry, candidate.key, kTavJSONObject);
        if (parameters) {
            type = &candidate;
            break;
        }
    }
    if (!type)
        return kUnknownType;
    std::unique_ptr<RenderObjectEffect> effect = type->make(outName.c_str());
    for (const std::unique_ptr<RenderObjectEffect>& fallback : g_defaults) {
        if (fallback->GetName() != outName)
            continue;
        // A default's name belongs to its class: an entry of another class
        // cannot start from that default's parameters.
        if (std::strcmp(fallback->GetTypeKey(), effect->GetTypeKey()) != 0) {
            std::printf("Object effect \"%s\" refused: the name belongs to a default %s effect, not %s\n",
                        outName.c_str(), fallback->GetTypeKey(), effect->GetTypeKey());
            // Unlike a disabled entry, a refused one does not exclude its name, so the set still
            // receives the default.
            return kRefused;
        }
        // Comes before LoadParameters, so the entry's values go on top of the default's. An entry
        // named "Particle-Destroy" whose ParticleBurst holds only a Delay of 1 keeps the default's
        // path and waits 1 instead of 0.675.
        effect->CopyFromTemplate(*fallback);
        break;
    }
    effect->LoadParameters(parameters);
    outEffect = std::move(effect);
    return kCreated;
}

void RenderObjectEffect::InitialiseDefaultEffects()
{
    // Has to come before the particle defaults below, whose SetEffectPath calls fill this cache.
    RenderObjectParticleEffect::InitialiseTemplateCache();
    // A repeated call starts over instead of adding every default twice.
    g_defaults.clear();
    {
        auto pulse = std::make_unique<PulseEffect>("Pulse-XP");
        pulse->speed = 0.25f;
        const float colour[4] = {1.7f, 3.05f, 8.3f, 1.0f};
        std::copy(colour, colour + 4, pulse->colour);
        pulse->AddMaterialName("*");
        g_defaults.push_back(std::move(pulse));
    }
    {
        auto wobble = std::make_unique<ObjectAnimationEffect>("Anim-XP");
        wobble->SetAnimationName("OBJECT_WOBBLE_GROUND");
        g_defaults.push_back(std::move(wobble));
    }
    {
        auto spill = std::make_unique<ParticleEruptEffect>("Particle-XP");
        spill->SetEffectPath("Media\\Effects\\Sparkles\\SparkleSpill.json");
        // Zero is not negative, so the eruption does not derive a height from the bounds, and its
        // particles all start level with the centre.
        spill->emitRadiusY = 0.0f;
        g_defaults.push_back(std::move(spill));
    }
    {
        auto tear = std::make_unique<ParticleTearEffect>("Tear-XP");
        tear->SetEffectPath("Media\\Effects\\Sparkles\\SparkleImpact.json");
        g_defaults.push_back(std::move(tear));
    }
    {
        auto burst = std::make_unique<ParticleBurstEffect>("Particle-Destroy");
        burst->SetEffectPath("Media\\Effects\\Sparkles\\SparkleBurst.json");
        // Update fires the impact ring in the first call that finds elapsed at 0.675 or more, and
        // RunLength grows by the same amount.
        burst->delay = 0.675f;
        g_defaults.push_back(std::move(burst));
    }
    {
        auto spin = std::make_unique<ObjectAnimationEffect>("Anim-DestroySpin");
        spin->SetAnimationName("OBJECT_DISSAPPEAR_GROUND");
        spin->override = true;
        g_defaults.push_back(std::move(spin));
    }
    {
        auto shrink = std::make_unique<ObjectAnimationEffect>("Anim-DestroyShrink");
        shrink->SetAnimationName("OBJECT_DISSAPPEAR");
        shrink->override = true;
        g_defaults.push_back(std::move(shrink));
    }
    {
        auto damaged = std::make_unique<PulseUnhealthyEffect>("Pulse-Damaged");
        damaged->AddMaterialName("*");
        g_defaults.push_back(std::move(damaged));
    }
}

// The defaults go first because particle effects hold plain pointers to definitions that the cache
// destroys.
void RenderObjectEffect::DeinitialiseDefaultEffects()
{
    g_defaults.clear();
    g_defaults.shrink_to_fit();
    RenderObjectParticleEffect::DeinitialiseTemplateCache();
}

const std::vector<std::unique_ptr<RenderObjectEffect>>& RenderObjectEffect::GetDefaultEffects()
{
    return g_defaults;
}

// ---- DiffuseEffect ----------------------------------------------------------

void DiffuseEffect::AddMaterialName(const char* pattern)
{
    if (!pattern)
        return;
    // A repeated pattern is ignored and leaves the version alone, so slots already resolved remain
    // usable.
    if (std::find(m_patterns.begin(), m_patterns.end(), pattern) == m_patterns.end()) {
        m_patterns.emplace_back(pattern);
        ++m_patternsVersion;
    }
}

// Adds to what a default supplied, since nothing is cleared first. Patterns are kept unique but
// overrides are not: with the same name twice, Update writes the later value last.
void DiffuseEffect::LoadParameters(const TavJSONValue* parameters)
{
    RenderObjectEffect::LoadParameters(parameters);
    if (const TavJSONValue* materials = Member(parameters, "Materials", kTavJSONArray))
        for (size_t i = 0; i < materials->count; ++i)
            if (materials->values[i]->type == kTavJSONString)
                AddMaterialName(materials->values[i]->string);
    // The writes loop over the patterns, so with none the effect would change nothing; "*" is then
    // added.
    if (m_patterns.empty())
        AddMaterialName("*");
    if (const TavJSONValue* vectors = Member(parameters, "Vector", kTavJSONArray)) {
        for (size_t i = 0; i < vectors->count; ++i) {
            const TavJSONValue* element = vectors->values[i];
            if (element->type != kTavJSONObject)
                continue;
            VectorOverride entry;
            JsonHelpers::GetVector4(element, "Value", entry.value);
            TavStringT name;
            if (JsonHelpers::GetString(element, "Name", &name) && name.CStr())
                entry.name = name.CStr();
            m_vectors.push_back(std::move(entry));
        }
    }
    if (const TavJSONValue* floats = Member(parameters, "Float", kTavJSONArray)) {
        for (size_t i = 0; i < floats->count; ++i) {
            const TavJSONValue* element = floats->values[i];
            if (element->type != kTavJSONObject)
                continue;
            FloatOverride entry;
            // An element without a numeric Value still makes an entry, with the initial value of
            // FloatOverride.
            ReadNumber(Member(element, "Value", kTavJSONNumber), entry.value);
            TavStringT name;
            if (JsonHelpers::GetString(element, "Name", &name) && name.CStr())
                entry.name = name.CStr();
            m_floats.push_back(std::move(entry));
        }
    }
}

// Has the owner look up pattern and parameter by name on each call. The resolving variant below
// uses this when direct slots cannot be had.
void DiffuseEffect::SetMaterialParameter(RenderObjectEffectOwner& owner, const char* parameter,
                                         const float value[4]) const
{
    for (const std::string& pattern : m_patterns)
        owner.SetMaterialVector(pattern.c_str(), parameter, value);
}

void DiffuseEffect::SetMaterialFloat(RenderObjectEffectOwner& owner, const char* parameter, float value) const
{
    for (const std::string& pattern : m_patterns)
        owner.SetMaterialFloat(pattern.c_str(), parameter, value);
}

// Finds the places in the owner's materials that the patterns and the parameter name, and keeps
// them until the owner, its materials or the patterns change. size counts floats: 4 for a vector,
// 1 for a single value. False means the caller has to write by name.
bool DiffuseEffect::ResolveSlots(RenderObjectEffectOwner& owner, const char* parameter, int32_t size,
                                 RenderObjectMaterialSlots& slots) const
{
    if (slots.IsCurrent(owner, m_patternsVersion))
        return slots.m_direct;
    // Owner and versions are stored before the lookup, so a failure is remembered too and not
    // tried again on every frame.
    slots.m_owner = &owner;
    slots.m_version = owner.GetMaterialsVersion();
    slots.m_patternsVersion = m_patternsVersion;
    slots.m_more.clear();
    slots.m_direct = true;
    // All patterns or none: if the second of two cannot be resolved, the slots of the first are
    // dropped as well and both are written by name, so no write is split between the two ways.
    for (const std::string& pattern : m_patterns) {
        if (!owner.GetMaterialSlots(pattern.c_str(), parameter, size, slots.m_more)) {
            slots.m_direct = false;
            slots.m_more.clear();
            break;
        }
    }
    slots.m_count = static_cast<uint32_t>(slots.m_more.size());
    // A small number of slots is also copied into the record's own array; larger ones are held in
    // m_more alone.
    if (slots.m_count <= RenderObjectMaterialSlots::kInline)
        std::copy(slots.m_more.begin(), slots.m_more.end(), slots.m_inline);
    return slots.m_direct;
}

// The way back to names keeps the effect working on owners that offer no direct slots; such writes
// are then not reported as steady.
void DiffuseEffect::SetMaterialParameterResolving(RenderObjectEffectOwner& owner, const char* parameter,
                                                  const float value[4], RenderObjectMaterialSlots& slots) const
{
    if (!ResolveSlots(owner, parameter, 4, slots)) {
        SetMaterialParameter(owner, parameter, value);
        return;
    }
    SetMaterialParameter(owner, parameter, value, slots);
}

void DiffuseEffect::SetMaterialFloatResolving(RenderObjectEffectOwner& owner, const char* parameter, float value,
                                              RenderObjectMaterialSlots& slots) const
{
    if (!ResolveSlots(owner, parameter, 1, slots)) {
        SetMaterialFloat(owner, parameter, value);
        return;
    }
    SetMaterialFloat(owner, parameter, value, slots);
}

// Has to follow the write it reports, since that is what brings the slots up to date. Writes made
// by name have no addresses to replay, so they give false. An override that matches no slot still
// counts as steady, with nothing recorded.
bool DiffuseEffect::ReportSteadyWrites(RenderObjectEffectSet& set, const RenderObjectMaterialSlots& slots,
                                       const float* value, uint32_t count) const
{
    const RenderObjectEffectOwner* owner = set.GetOwner();
    if (!owner || !slots.m_direct || !slots.IsCurrent(*owner, m_patternsVersion))
        return false;
    set.AddSteadyWrites(slots.Addresses(), slots.m_count, value, count);
    return true;
}

void DiffuseEffect::Update(float, RenderObjectEffectSet& set)
{
    RenderObjectEffectOwner* owner = set.GetOwner();
    if (!owner)
        return;
    // Each report stands left of the &&, so it is made for every entry even after an earlier one
    // failed. An effect without overrides stays steady and settles at once.
    bool steady = true;
    for (VectorOverride& entry : m_vectors) {
        SetMaterialParameter(*owner, entry.name.c_str(), entry.value, entry.slots);
        steady = ReportSteadyWrites(set, entry.slots, entry.value, 4) && steady;
    }
    for (FloatOverride& entry : m_floats) {
        SetMaterialFloat(*owner, entry.name.c_str(), entry.value, entry.slots);
        steady = ReportSteadyWrites(set, entry.slots, &entry.value, 1) && steady;
    }
    // The same values every frame: settled once they are written directly.
    if (steady)
        set.KeepSteady();
}

// Patterns the effect already has are kept, and the other's are taken only when it has none;
// overrides are always replaced. New patterns need a new version, or slots resolved for the old
// ones would pass as current.
void DiffuseEffect::CopyFrom(const DiffuseEffect& other)
{
    m_state = other.m_state;
    m_vectors = other.m_vectors;
    m_floats = other.m_floats;
    if (m_patterns.empty()) {
        m_patterns = other.m_patterns;
        ++m_patternsVersion;
    }
}

void DiffuseEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    CopyFrom(static_cast<const DiffuseEffect&>(source));
}

std::unique_ptr<RenderObjectEffect> DiffuseEffect::Clone() const
{
    auto copy = std::make_unique<DiffuseEffect>(m_name.c_str());
    copy->CopyFrom(*this);
    return copy;
}

// ---- the record and the set -------------------------------------------------

void RenderObjectEffectsRecord::Load(const TavJSONValue* effects)
{
    if (!effects || effects->type != kTavJSONArray)
        return;
    for (size_t i = 0; i < effects->count; ++i) {
        const TavJSONValue* entry = effects->values[i];
        if (entry->type != kTavJSONObject)
            continue;
        std::unique_ptr<RenderObjectEffect> effect;
        std::string name;
        // A created effect displaces the default of its name, because the set finds it first. A
        // disabled or unknown one excludes that default, while a refused one does neither.
        const int32_t result = RenderObjectEffect::CreateEffect(entry, effect, name);
        if (result == RenderObjectEffect::kCreated)
            templates.push_back(std::move(effect));
        else if (result == RenderObjectEffect::kDisabled || result == RenderObjectEffect::kUnknownType)
            excludedNames.push_back(name);
    }
}

// Templates of the record go in before the defaults, so a default whose name is already present
// can be left out. Each effect is a clone, which keeps changes of state and running emitters
// within this one set.
RenderObjectEffectSet::RenderObjectEffectSet(RenderObjectEffectOwner* owner, const RenderObjectEffectsRecord* record)
    : m_owner(owner)
{
    // The owner tells its sets when their steady frames must end.
    if (m_owner) {
        m_nextOfOwner = m_owner->m_firstSet;
        m_owner->m_firstSet = this;
        m_linked = true;
    }
    const auto add = [this](const RenderObjectEffect& source) {
        if (std::unique_ptr<RenderObjectEffect> clone = source.Clone())
            m_all.push_back(std::move(clone));
    };
    if (record)
        for (const std::unique_ptr<RenderObjectEffect>& effect : record->templates)
            add(*effect);
    for (const std::unique_ptr<RenderObjectEffect>& fallback : RenderObjectEffect::GetDefaultEffects()) {
        if (record && std::find(record->excludedNames.begin(), record->excludedNames.end(), fallback->GetName()) !=
                          record->excludedNames.end())
            continue;
        if (Find(fallback->GetName().c_str()))
            continue;
        add(*fallback);
    }
    // Makes room for every effect being active at once. The list holds plain pointers into m_all,
    // whose effects stay in place until the destructor.
    m_active.reserve(m_all.size());
    for (const std::unique_ptr<RenderObjectEffect>& effect : m_all)
        if (effect->GetState() != RenderObjectEffect::kInactive)
            m_active.push_back(effect.get());
}

// Takes the set out of the owner's list by walking to the link that points to it, so the first set
// needs no special case. If the owner went first, m_linked is false and m_owner is not touched.
RenderObjectEffectSet::~RenderObjectEffectSet()
{
    if (m_owner && m_linked) {
        RenderObjectEffectSet** link = &m_owner->m_firstSet;
        while (*link && *link != this)
            link = &(*link)->m_nextOfOwner;
        if (*link)
            *link = m_nextOfOwner;
    }
    m_active.clear();
    // Destroys the effects from the front, in the order they were added; the vector's own clearing
    // does not promise an order.
    while (!m_all.empty())
        m_all.erase(m_all.begin());
}

// Ends the steady state because the caller gets an effect it can change, and a replay would go on
// writing the old values. A null name finds nothing, and of several effects with one name the
// first is returned.
RenderObjectEffect* RenderObjectEffectSet::Find(const char* name) const
{
    Unsteady();
    for (const std::unique_ptr<RenderObjectEffect>& effect : m_all)
        if (name && effect->GetName() == name)
            return effect.get();
    return nullptr;
}

const std::vector<RenderObjectEffect*>& RenderObjectEffectSet::GetActive() const
{
    // The effects handed out here can be changed too, so the next update has to run them again.
    Unsteady();
    return m_active;
}

const std::vector<std::unique_ptr<RenderObjectEffect>>& RenderObjectEffectSet::GetAll() const
{
    Unsteady();
    return m_all;
}


// Appends one value and its places to two parallel lists: a vector on 3 places followed by a float
// on 2 gives 5 targets and 2 values. The value is copied, so it need not outlive the call. Leaving
// out empty lists guarantees that each stored value has at least one target, which KeepWrites
// relies on.
void RenderObjectEffectSet::AddSteadyWrites(uint8_t* const* targets, uint32_t targetCount, const float* value,
                                            uint32_t count)
{
    if (!m_recording || targetCount == 0)
        return;
    SteadyValue entry{{0.0f, 0.0f, 0.0f, 0.0f}, count == 4 ? 4u : 1u, targetCount};
    std::memcpy(entry.value, value, entry.count * sizeof(float));
    m_targets.insert(m_targets.end(), targets, targets + targetCount);
    m_values.push_back(entry);
}

// An effect tells here which usage record its writes depend on. With a slot the record can be
// watched and an empty slot checked again; without one the owner has to be asked before each
// replay.
void RenderObjectEffectSet::WatchUsage(const ObjectUsage* usage, const ObjectUsage* const* slot)
{
    if (!m_recording)
        return;
    // Effects of one owner all see its one record; two different answers
    // within an update leave nothing to watch.
    if (m_usageWatch != kUsageNone && (usage != m_usage || slot != m_usageSlot))
        m_usageConflict = true;
    // A slot that does not hold the record seen is no way to read it.
    if (slot && *slot != usage)
        m_usageConflict = true;
    m_usageWatch = slot ? kUsageSlot : kUsageAsk;
    m_usage = usage;
    m_usageSlot = slot;
    // Told from now on of any change, also of one later in this update.
    if (slot)
        m_usageWatcher.Watch(usage);
    // The state as the effects saw it, with 0 for no record; UsageUnchangedAsking compares against
    // it.
    m_usageBits[0] = usage ? Bits(usage->GetUsageValue()) : 0u;
    m_usageBits[1] = usage ? Bits(usage->GetUsageMax()) : 0u;
}

// Compares the pointers before reading anything, and reads only through the one just fetched,
// since m_usage may name a record that no longer exists. No record then and none now counts as
// unchanged.
bool RenderObjectEffectSet::UsageUnchangedAsking() const
{
    const ObjectUsage* usage = m_owner->HasWorldObject() ? m_owner->GetUsage() : nullptr;
    if (usage != m_usage)
        return false;
    // The record seen last time is still the owner's, so still there.
    return !usage || (Bits(usage->GetUsageValue()) == m_usageBits[0] && Bits(usage->GetUsageMax()) == m_usageBits[1]);
}

// Chooses how to replay the recorded writes. The general list is set first and stays in force at
// each early return; a single four-float value with few places, close enough together, gets the
// shorter form. That form is not used when the owner has to be asked.
void RenderObjectEffectSet::KeepWrites()
{
    // A record no longer followed has nothing more to tell.
    if (m_usageWatch != kUsageSlot || !m_usage)
        m_usageWatcher.Watch(nullptr);
    m_steady = kSteadyListed;
    if (m_values.size() != 1 || m_usageWatch == kUsageAsk)
        return;
    const SteadyValue& value = m_values.front();
    if (value.count != 4 || value.targets > kFourTargets)
        return;
    // Each place as its distance from the first, when all are near enough.
    const uintptr_t first = reinterpret_cast<uintptr_t>(m_targets.front());
    int32_t offsets[kFourTargets - 1] = {};
    for (uint32_t k = 1; k < kFourTargets; ++k) {
        // With fewer places than kFourTargets the last one is repeated: two places make every
        // offset from the second on name the second place again. Writing the same value there
        // twice changes nothing.
        const uintptr_t place = reinterpret_cast<uintptr_t>(m_targets[std::min(k, value.targets - 1)]);
        // The unsigned difference wraps and turns negative in the cast, so a place 64 bytes below
        // the first gives -64.
        const intptr_t offset = static_cast<intptr_t>(place - first);
        if (offset < INT32_MIN || offset > INT32_MAX)
            return;
        offsets[k - 1] = static_cast<int32_t>(offset);
    }
    // Copied only once every offset has fitted, so a return from the loop leaves these fields as
    // they were.
    std::memcpy(m_fourOffsets, offsets, sizeof offsets);
    std::memcpy(m_fourValue, value.value, sizeof m_fourValue);
    m_fourFirst = first;
    // An empty slot has no record that could announce a change, so it gets a state of its own.
    m_steady = m_usageWatch == kUsageSlot && !m_usage ? kSteadyFourEmptySlot : kSteadyFour;
}

// Checks the usage first and writes nothing when it returns false. A record behind a slot needs no
// check here because its watcher reports changes; an empty slot and an owner that must be asked
// are tested each time.
bool RenderObjectEffectSet::ReplayListed()
{
    if (m_usageWatch == kUsageSlot ? !m_usage && !SlotStillEmpty()
                                   : m_usageWatch == kUsageAsk && !UsageUnchangedAsking())
        return false;
    // Runs through all targets without going back: each value takes the next value.targets places,
    // in the order AddSteadyWrites appended them.
    uint8_t* const* target = m_targets.data();
    for (const SteadyValue& value : m_values)
        for (uint32_t k = 0; k < value.targets; ++k, ++target)
            std::memcpy(*target, value.value, value.count * sizeof(float));
    return true;
}

// Starts with everything recorded before cleared, so a failure to settle leaves no old writes to
// replay. A set without an owner or without active effects does not become steady.
void RenderObjectEffectSet::UpdateEffects(float dt)
{
    // Every active effect, each telling whether it has settled.
    m_steady = kSteadyNot;
    m_targets.clear();
    m_values.clear();
    m_usageWatch = kUsageNone;
    m_usageConflict = false;
    m_usage = nullptr;
    m_usageSlot = nullptr;
    const uint32_t changes = m_changes;
    bool steady = m_owner != nullptr && !m_active.empty();
    m_recording = true;
    size_t i = 0;
    // Uses an index, not iterators, because effects can enter or leave m_active while an Update
    // runs.
    while (i < m_active.size()) {
        RenderObjectEffect* effect = m_active[i];
        // Reset for each effect, or one that reports nothing would inherit the answer of the
        // effect before it.
        m_effectSteady = false;
        effect->Update(dt, *this);
        steady = steady && m_effectSteady;
        if (effect->GetState() == RenderObjectEffect::kInactive) {
            // Its writes were taken down, but it makes no more.
            steady = false;
            // The following effect moves to index i, so i is not advanced: when the second of
            // three ends, the third is updated next. This is also how an effect that switches
            // itself off leaves the list.
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    m_recording = false;
    // A different m_changes means something was altered while the effects ran, so the recorded
    // writes may already be out of date.
    if (steady && !m_usageConflict && changes == m_changes)
        KeepWrites();
}

void RenderObjectEffectSet::RemoveActive(RenderObjectEffect* effect)
{
    const auto found = std::find(m_active.begin(), m_active.end(), effect);
    if (found != m_active.end())
        m_active.erase(found);
}

// Applies to every effect with the name, not just the first. Deactivating an effect that is
// already inactive still calls its SetActive.
void RenderObjectEffectSet::SetEffectActive(const char* name, int32_t state)
{
    if (!name)
        return;
    Unsteady();
    for (const std::unique_ptr<RenderObjectEffect>& effect : m_all) {
        if (effect->GetName() != name)
            continue;
        if (state != RenderObjectEffect::kInactive) {
            // The old state has to be read before SetActive changes it. Only an inactive effect is
            // appended, so giving a running one another state does not list it twice, which would
            // update it twice a frame.
            if (effect->GetState() == RenderObjectEffect::kInactive)
                m_active.push_back(effect.get());
            effect->SetActive(state);
        } else {
            if (effect->GetState() != RenderObjectEffect::kInactive)
                RemoveActive(effect.get());
            effect->SetActive(RenderObjectEffect::kInactive);
        }
    }
}

// Asks the active effects only, so a set with none active counts as finished.
bool RenderObjectEffectSet::AreAllFinished() const
{
    for (const RenderObjectEffect* effect : m_active)
        if (!effect->IsFinished())
            return false;
    return true;
}

void RenderObjectEffectSet::Save(TavDictionaryEntry* parent) const
{
    if (!parent || !parent->dictionary)
        return;
    TavDictionaryEntry* array = nullptr;
    for (const std::unique_ptr<RenderObjectEffect>& effect : m_all) {
        if (!effect->HasSavedState())
            continue;
        // Created with the first effect that has something to save, so a set without saved state
        // adds no "RenderEffects" to the parent.
        if (!array)
            array = parent->dictionary->AddArray(parent, "RenderEffects");
        if (!array)
            return;
        effect->SaveState(parent->dictionary->AddObject(array, nullptr));
    }
}

// Matches entries to effects by name, not by position, so the saved order does not matter. The
// first entry with the name is used, and an effect without one keeps its state. Elements that are
// not objects give no name and are passed over.
void RenderObjectEffectSet::Load(const TavJSONValue* savedData)
{
    const TavJSONValue* saved = Member(savedData, "RenderEffects", kTavJSONArray);
    if (!saved || saved->count == 0)
        return;
    Unsteady();
    for (const std::unique_ptr<RenderObjectEffect>& effect : m_all) {
        if (!effect->HasSavedState())
            continue;
        for (size_t i = 0; i < saved->count; ++i) {
            const TavJSONValue* name = Member(saved->values[i], "Name", kTavJSONString);
            if (name && effect->GetName() == name->string) {
                effect->LoadState(saved->values[i]);
                break;
            }
        }
    }
}
