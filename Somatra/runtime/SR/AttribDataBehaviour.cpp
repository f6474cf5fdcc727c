#include "SR/AttribDataBehaviour.h"

#include "SR/AttribDataBodyDef.h"
#include "SR/BodyDef.h"

#include "KR/Manager.h"
#include "QMP/Log.h"

namespace SR {

namespace {

using Requirements = QMP::Memory::Requirements;

constexpr uint32_t kArrayHeaderBytes = 32;

uint32_t roundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

bool refuse(const char* what)
{
    QMP::getLog().outputError("%s attribute refused: malformed stored data.\n", what);
    return false;
}

// The bytes an embedded array claims inside its owner: its header and
// elements (4 bytes each for the unsigned-int and float arrays used here).
uint64_t embeddedArrayExtent(const KR::AttribDataArray* array)
{
    return kArrayHeaderBytes + 4ull * array->m_numValues;
}

// Checks the stored offset `field` of an embedded array of type `typeID` in a
// record of `size` bytes: past the record's own fixed part, 16-aligned, its
// whole extent inside the record. Answers the extent's end, or 0 when bad.
uint64_t checkEmbeddedArray(const KR::AttribData* owner, uint32_t size, uint32_t fixedBytes,
                            const QMP::OffsetPtr<KR::AttribDataArray>& field, uint16_t typeID)
{
    const uint32_t offset = field.raw();
    if (offset < fixedBytes || offset % 16 != 0 || !QMP::offsetInside(offset, kArrayHeaderBytes, size))
        return 0;
    const auto* array = reinterpret_cast<const KR::AttribDataArray*>(owner->bytes() + offset);
    if (array->m_typeID != typeID)
        return 0;
    // The array's own locate accepts its elements only right behind its
    // header (or absent when empty); checking that here means the locate
    // that follows cannot fail half way, after headers were already touched.
    const uint32_t values = array->m_values.raw();
    if (!(values == kArrayHeaderBytes || (values == 0 && array->m_numValues == 0)))
        return 0;
    const uint64_t end = offset + embeddedArrayExtent(array);
    return end <= size ? end : 0;
}

// Locates an embedded array whose stored offset has been checked: makes the
// field relative to itself, then locates the array within its extent. On
// failure the field is put back and nothing else has changed.
bool locateEmbedded(KR::AttribData* owner, uint32_t size, QMP::OffsetPtr<KR::AttribDataArray>& field)
{
    const uint32_t offset = field.raw();
    if (!field.locate(owner, size, kArrayHeaderBytes))
        return false;
    if (!KR::AttribDataArray::locate(field.get(), size - offset))
    {
        field.setRaw(offset);
        return false;
    }
    return true;
}

} // namespace

// Type 92.
bool AttribDataInteractionProxyDef::locate(KR::AttribData* attrib, uint32_t size)
{
    if (!attrib || size < sizeof(AttribDataInteractionProxyDef))
        return refuse("Interaction proxy definition");
    return KR::AttribData::locate(attrib, size);
}

void AttribDataInteractionProxyDef::dislocate(KR::AttribData* attrib)
{
    KR::AttribData::dislocate(attrib);
}

// Type 93.
Requirements AttribDataCharacter::getMemoryRequirements()
{
    return {roundUp(sizeof(AttribDataCharacter), 16), 16};
}

bool AttribDataCharacter::locate(KR::AttribData* attrib, uint32_t size)
{
    if (!attrib || size < sizeof(AttribDataCharacter))
        return refuse("Character");
    KR::AttribData::locate(attrib, size);
    static_cast<AttribDataCharacter*>(attrib)->m_character = nullptr;
    return true;
}

void AttribDataCharacter::dislocate(KR::AttribData* attrib)
{
    static_cast<AttribDataCharacter*>(attrib)->m_character = nullptr;
}

// Type 94.
uint32_t AttribDataBehaviourSetup::getNumInputs() const
{
    const KR::AttribDataArray* table = m_inputTable.get();
    return table ? table->m_numValues : 0;
}

bool AttribDataBehaviourSetup::isInputConnected(uint32_t i) const
{
    const KR::AttribDataArray* table = m_inputTable.get();
    if (!table || i >= table->m_numValues)
        return false;
    return (table->values<uint32_t>()[i] & 0xFFFFu) != kInputUnconnected;
}

bool AttribDataBehaviourSetup::locate(KR::AttribData* attrib, uint32_t size)
{
    if (!attrib || size < sizeof(AttribDataBehaviourSetup))
        return refuse("Behaviour set-up");
    auto* setup = static_cast<AttribDataBehaviourSetup*>(attrib);
    if (setup->m_inputTable.raw() != 0)
    {
        if (!checkEmbeddedArray(attrib, size, sizeof(AttribDataBehaviourSetup), setup->m_inputTable,
                                KR::ATTRIB_TYPE_UINT_ARRAY) ||
            !locateEmbedded(attrib, size, setup->m_inputTable))
            return refuse("Behaviour set-up");
    }
    return KR::AttribData::locate(attrib, size);
}

void AttribDataBehaviourSetup::dislocate(KR::AttribData* attrib)
{
    auto* setup = static_cast<AttribDataBehaviourSetup*>(attrib);
    if (KR::AttribDataArray* table = setup->m_inputTable.get())
        KR::AttribDataArray::dislocate(table);
    setup->m_inputTable.dislocate(attrib);
    KR::AttribData::dislocate(attrib);
}

// Type 95.
namespace {
constexpr uint16_t kParameterTableTypes[AttribDataBehaviourParameters::kNumTables] = {
    KR::ATTRIB_TYPE_UINT_ARRAY, KR::ATTRIB_TYPE_FLOAT_ARRAY, KR::ATTRIB_TYPE_UINT_ARRAY,
    KR::ATTRIB_TYPE_UINT_ARRAY};
}

bool AttribDataBehaviourParameters::locate(KR::AttribData* attrib, uint32_t size)
{
    if (!attrib || size < sizeof(AttribDataBehaviourParameters))
        return refuse("Behaviour parameters");
    auto* params = static_cast<AttribDataBehaviourParameters*>(attrib);
    // Check everything before changing anything: each table present, of its
    // type, inside the record and clear of every other table.
    uint64_t begin[kNumTables];
    uint64_t end[kNumTables];
    for (uint32_t t = 0; t < kNumTables; ++t)
    {
        begin[t] = params->m_tables[t].raw();
        end[t] = checkEmbeddedArray(attrib, size, sizeof(AttribDataBehaviourParameters), params->m_tables[t],
                                    kParameterTableTypes[t]);
        if (end[t] == 0)
            return refuse("Behaviour parameters");
        for (uint32_t u = 0; u < t; ++u)
            if (begin[t] < end[u] && begin[u] < end[t])
                return refuse("Behaviour parameters");
    }
    for (uint32_t t = 0; t < kNumTables; ++t)
    {
        if (!locateEmbedded(attrib, size, params->m_tables[t]))
        {
            for (uint32_t u = 0; u < t; ++u)
            {
                KR::AttribDataArray::dislocate(params->m_tables[u].get());
                params->m_tables[u].dislocate(attrib);
            }
            return refuse("Behaviour parameters");
        }
    }
    return KR::AttribData::locate(attrib, size);
}

void AttribDataBehaviourParameters::dislocate(KR::AttribData* attrib)
{
    auto* params = static_cast<AttribDataBehaviourParameters*>(attrib);
    for (uint32_t t = 0; t < kNumTables; ++t)
    {
        if (KR::AttribDataArray* table = params->m_tables[t].get())
            KR::AttribDataArray::dislocate(table);
        params->m_tables[t].dislocate(attrib);
    }
    KR::AttribData::dislocate(attrib);
}

void AttribDataBehaviourParameters::relocate(KR::AttribData* attrib)
{
    auto* params = static_cast<AttribDataBehaviourParameters*>(attrib);
    uint32_t offset = 48;
    for (uint32_t t = 0; t < kNumTables; ++t)
    {
        auto* table = reinterpret_cast<KR::AttribDataArray*>(attrib->bytes() + offset);
        params->m_tables[t].set(table);
        KR::AttribDataArray::relocate(table);
        offset += roundUp(KR::AttribDataArray::getMemoryRequirements(table->m_typeID, table->m_numValues).size, 16);
    }
}

// Type 96.
Requirements AttribDataBehaviourState::getMemoryRequirements(uint32_t numInts, uint32_t numFloats)
{
    const Requirements ints = KR::AttribDataArray::getMemoryRequirements(KR::ATTRIB_TYPE_UINT_ARRAY, numInts);
    const Requirements floats = KR::AttribDataArray::getMemoryRequirements(KR::ATTRIB_TYPE_FLOAT_ARRAY, numFloats);
    uint32_t size = roundUp(sizeof(AttribDataBehaviourState), 16);
    size = roundUp(size, ints.alignment) + ints.size;
    size = roundUp(size, floats.alignment) + floats.size;
    size = roundUp(size, uint32_t(alignof(void*))) + numInts * uint32_t(sizeof(void*));
    size = roundUp(size, 16);
    uint32_t alignment = 16;
    if (ints.alignment > alignment)
        alignment = ints.alignment;
    if (floats.alignment > alignment)
        alignment = floats.alignment;
    return {size, alignment};
}

AttribDataBehaviourState* AttribDataBehaviourState::init(QMP::Memory::Resource& resource, uint32_t numInts,
                                                         uint32_t numFloats, uint16_t refCount)
{
    KR::AttribData* attrib = KR::initAttrib(resource, {roundUp(sizeof(AttribDataBehaviourState), 16), 16},
                                            kAttribTypeBehaviourState, refCount);
    auto* state = static_cast<AttribDataBehaviourState*>(attrib);
    state->m_ints = static_cast<KR::AttribDataArray*>(
        KR::AttribDataArray::init(resource, KR::ATTRIB_TYPE_UINT_ARRAY, numInts, refCount));
    state->m_floats = static_cast<KR::AttribDataArray*>(
        KR::AttribDataArray::init(resource, KR::ATTRIB_TYPE_FLOAT_ARRAY, numFloats, refCount));
    state->m_objects = static_cast<void**>(
        resource.alignAndIncrement(numInts * uint32_t(sizeof(void*)), uint32_t(alignof(void*))));
    for (uint32_t i = 0; i < numInts; ++i)
        state->m_objects[i] = nullptr;
    resource.align(16);
    return state;
}

// Type 97.
Requirements AttribDataPerformanceBehaviourData::getMemoryRequirements()
{
    return {roundUp(sizeof(AttribDataPerformanceBehaviourData), 16), 16};
}

AttribDataPerformanceBehaviourData* AttribDataPerformanceBehaviourData::init(QMP::Memory::Resource& resource,
                                                                             KR::Network* network,
                                                                             const KR::NodeDef* nodeDef,
                                                                             uint16_t refCount)
{
    KR::AttribData* attrib =
        KR::initAttrib(resource, getMemoryRequirements(), kAttribTypePerformanceBehaviourData, refCount);
    auto* data = static_cast<AttribDataPerformanceBehaviourData*>(attrib);
    data->m_network = network;
    data->m_nodeDef = nodeDef;
    resource.align(16);
    return data;
}

void registerBehaviourAttribDataTypes()
{
    KR::Manager::registerAssetLocator(kAssetTypeBodyDef, locateBodyDefAsset);
    KR::Manager::registerAttribDataType(kAttribTypeBodyDef, "ATTRIB_TYPE_BODY_DEF", AttribDataBodyDef::locate,
                                        AttribDataBodyDef::dislocate, nullptr);
    KR::Manager::registerAttribDataType(kAttribTypeInteractionProxyDef, "ATTRIB_TYPE_INTERACTION_PROXY_DEF",
                                        AttribDataInteractionProxyDef::locate,
                                        AttribDataInteractionProxyDef::dislocate, nullptr);
    KR::Manager::registerAttribDataType(kAttribTypeCharacter, "ATTRIB_TYPE_CHARACTER", AttribDataCharacter::locate,
                                        AttribDataCharacter::dislocate, nullptr);
    KR::Manager::registerAttribDataType(kAttribTypeBehaviourSetup, "ATTRIB_TYPE_BEHAVIOUR_SETUP",
                                        AttribDataBehaviourSetup::locate, AttribDataBehaviourSetup::dislocate,
                                        nullptr);
    KR::Manager::registerAttribDataType(kAttribTypeBehaviourParameters, "ATTRIB_TYPE_BEHAVIOUR_PARAMETERS",
                                        AttribDataBehaviourParameters::locate,
                                        AttribDataBehaviourParameters::dislocate,
                                        AttribDataBehaviourParameters::relocate);
    KR::Manager::registerAttribDataType(kAttribTypePerformanceBehaviourData, "ATTRIB_TYPE_PERFORMANCE_BEHAVIOUR_DATA",
                                        KR::AttribData::locate, KR::AttribData::dislocate, nullptr);
}

} // namespace SR
