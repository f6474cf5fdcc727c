/*
 * Keeps the drop tuning and the season gifts in file-wide variables, and each profile's drop
 * record in a dictionary tree of its own. Metadata goes through one function that resets, reads
 * and then clamps, so the chance and the exponent the getters return are already in range. A
 * record keeps two pointers into its tree, which Load sets once the tree is filled and Clear
 * drops. Before the first Load there is no drop data: the setters store nothing and the getters
 * answer 0.
 */
#include "DroppablesData.h"

#include "JsonSetters.h"

#include "GameMetadata.h"

#include "BundleJson.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <algorithm>

namespace {

constexpr int32_t kBaseSection = 0;

float g_probability = 0.0f;
float g_deflation = DroppablesData::kDefaultDeflation;
float g_countdown = 0.0f;
std::vector<TavStringT> g_seasonGifts;

} // namespace

void DroppablesData::Initialise()
{
    // The same function is the listener and the first reader, so both ways in reset and clamp
    // alike.
    if (const TavDictionaryEntry* section = GameMetadata::GetSection(kBaseSection, SetMetadata))
        SetMetadata(section);
}

void DroppablesData::SetMetadata(const TavDictionaryEntry* section)
{
    // Defaults go in first, so that a member absent from this section does not keep the value of
    // an earlier one.
    g_probability = 0.0f;
    g_deflation = kDefaultDeflation;
    g_countdown = 0.0f;
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(section, "DroppablesData", 1);
    if (!data)
        return;
    TavDictionaryUtils::GetFloat(data, "Probability", &g_probability);
    TavDictionaryUtils::GetFloat(data, "ProbabilityResetCountdownTime", &g_countdown);
    // Read into a local, so that a rejected value leaves the default standing: -3 keeps 2, while
    // 0.5 is accepted here and raised to 1 below.
    float deflation = 0.0f;
    // An exponent of 0 would make every later drop certain.
    if (TavDictionaryUtils::GetFloat(data, "ProbabilityDeflation", &deflation) && deflation > 0.0f)
        g_deflation = deflation;
    // The negated test also catches NaN, for which both comparisons are false; it then fails the
    // "> 1" test and becomes 0. 1.5 becomes 1 and -0.2 becomes 0.
    if (!(g_probability >= 0.0f && g_probability <= 1.0f)) {
        const float clamped = g_probability > 1.0f ? 1.0f : 0.0f;
        TavDebug::Printf("DroppablesData: Probability %g outside 0..1; %g used", static_cast<double>(g_probability),
                         static_cast<double>(clamped));
        g_probability = clamped;
    }
    // With a chance in 0..1, an exponent of at least 1 cannot raise it: 0.5 with exponent 2 gives
    // 0.25, with exponent 1 it stays 0.5.
    if (!(g_deflation >= kMinDeflation && g_deflation <= kMaxDeflation)) {
        const float clamped = g_deflation > kMaxDeflation ? kMaxDeflation : kMinDeflation;
        TavDebug::Printf("DroppablesData: ProbabilityDeflation %g outside %g..%g; %g used",
                         static_cast<double>(g_deflation), static_cast<double>(kMinDeflation),
                         static_cast<double>(kMaxDeflation), static_cast<double>(clamped));
        g_deflation = clamped;
    }
}

float DroppablesData::GetProbability()
{
    return g_probability;
}

float DroppablesData::GetProbabilityDeflation()
{
    return g_deflation;
}

float DroppablesData::GetProbabilityResetCountdownTime()
{
    return g_countdown;
}

void DroppablesData::LoadData()
{
    TavDictionary file;
    // Leaves before ReadSeasonGifts, which empties the list as its first step.
    if (!ReadBundleJsonObject(kGiftsPath, &file)) {
        TavDebug::Printf("DroppablesData: %s is missing or not a JSON object; the season gifts stay", kGiftsPath);
        return;
    }
    ReadSeasonGifts(file.GetRoot());
}

void DroppablesData::ReadSeasonGifts(const TavDictionaryEntry* root)
{
    // Emptied before the checks, so a parsed file without the array ends with no gifts, and a
    // second read does not double the list.
    g_seasonGifts.clear();
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(root, "DROPPABLES_DATA", 1);
    const TavDictionaryEntry* gifts = data ? TavDictionaryEntry::GetEntry(data, "SEASON_GIFTS", 1) : nullptr;
    if (!gifts || gifts->type != kTavDictionaryArray)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(gifts, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        TavStringT name;
        if (TavDictionaryEntry::GetString(element, &name))
            g_seasonGifts.push_back(std::move(name));
    }
}

void DroppablesData::Deinitialise()
{
    // Only the gifts go; the tuning keeps its values until the next SetMetadata.
    g_seasonGifts.clear();
}

const std::vector<TavStringT>& DroppablesData::GetSeasonGifts()
{
    return g_seasonGifts;
}

DroppablesState::DroppablesState() : m_data(new TavDictionary(nullptr, kTavDictionaryObject)) {}

DroppablesState::~DroppablesState()
{
    delete m_data;
}

void DroppablesState::Clear()
{
    // The two pointers lead to entries of this tree, so they must be reset together with it.
    TavDictionaryEntry::Clear(m_data->GetRoot());
    m_dropData = nullptr;
    m_objects = nullptr;
}

void DroppablesState::Save(TavDictionaryEntry* root) const
{
    if (!root)
        return;
    TavDictionaryEntry::AddCopiesOfChildren(root, m_data);
}

void DroppablesState::Load(const TavDictionaryEntry* root)
{
    Clear();
    const TavDictionaryEntry* stored = TavDictionaryEntry::GetEntry(root, "DROPPABLES_DATA", 1);
    if (stored && stored->type == kTavDictionaryObject)
        TavDictionaryEntry::AddCopy(m_data->GetRoot(), stored);
    else
        m_data->AddObject(m_data->GetRoot(), "DROPPABLES_DATA");
    // Looked up in the record's own tree after either branch, so the pointer does not depend on
    // the lifetime of the caller's root.
    m_dropData = TavDictionaryEntry::GetEntry(m_data->GetRoot(), "DROPPABLES_DATA", 1);
    m_objects = TavDictionaryUtils::GetObject(m_dropData, "OBJECTS");
}

int32_t DroppablesState::GetStartTime(int32_t* out) const
{
    const TavDictionaryEntry* entry = m_dropData ? TavDictionaryEntry::GetEntry(m_dropData, "START_TIME", 1) : nullptr;
    // On every path that returns 0, out keeps the caller's value.
    if (!entry)
        return 0;
    if (entry->type == kTavDictionaryInt)
        *out = static_cast<int32_t>(entry->intValue);
    else if (entry->type == kTavDictionaryFloat)
        *out = static_cast<int32_t>(entry->floatValue);
    else
        return 0;
    return 1;
}

void DroppablesState::SetStartTime(int32_t time)
{
    if (m_dropData)
        JsonSetInt(m_dropData, "START_TIME", time);
}

int32_t DroppablesState::GetObjectProbability(const TavStringT& name, float* out) const
{
    const TavDictionaryEntry* object = m_objects ? TavDictionaryEntry::GetEntryByString(m_objects, name, 1) : nullptr;
    const TavDictionaryEntry* entry = object ? TavDictionaryEntry::GetEntry(object, "PROBABILITY", 1) : nullptr;
    if (!entry)
        return 0;
    if (entry->type == kTavDictionaryInt)
        *out = static_cast<float>(entry->intValue);
    else if (entry->type == kTavDictionaryFloat)
        *out = entry->floatValue;
    else
        return 0;
    return 1;
}

int32_t DroppablesState::SetObjectProbability(const TavStringT& name, float probability)
{
    // The first stored chance creates "OBJECTS" when the loaded record had none.
    if (!m_objects && m_dropData)
        m_objects = m_data->AddObject(m_dropData, "OBJECTS");
    if (!m_objects)
        return 0;
    TavDictionaryEntry* object = TavDictionaryEntry::GetEntryByString(m_objects, name, 1);
    // An entry of another type cannot hold the chance, so it is deleted first; adding the object
    // beside it would leave two entries of one name.
    if (!object || object->type != kTavDictionaryObject) {
        if (object)
            TavDictionaryEntry::Delete(object);
        object = m_data->AddObject(m_objects, name.CStr());
    }
    JsonSetFloat(object, "PROBABILITY", probability);
    return 1;
}
