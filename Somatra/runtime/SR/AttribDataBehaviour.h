#pragma once

// Attribute types that carry behaviour data on network nodes (92 to 97; the
// body definition, 91, lives in AttribDataBodyDef.h), and the registration of
// all behaviour attribute types and the body definition asset locator with the
// animation runtime's manager.
//
// Types 92, 94 and 95 are stored in network definition assets and used in
// place: their stored IDs stay IDs (resolved on access) and their stored
// offsets become QMP::OffsetPtr fields, so no pointer is ever written over a
// 32-bit word and a dislocated attribute is byte for byte the stored one.
// Types 93, 96 and 97 are built at run time and hold native pointers.

#include "KR/AttribData.h"
#include "KR/AttribDataTypes.h"
#include "QMP/Memory.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {
class Network;
class NodeDef;
} // namespace KR

namespace SR {

class Character;

// Semantics of the behaviour layer (72 body definition and 74 character are
// declared beside their attributes).
inline constexpr uint16_t kAttribSemanticInteractionProxyDef = 73;
inline constexpr uint16_t kAttribSemanticBehaviourParameters = 75;
inline constexpr uint16_t kAttribSemanticDefaultPose = 76;
inline constexpr uint16_t kAttribSemanticGuidePose = 77;

inline constexpr uint16_t kAttribTypeInteractionProxyDef = 92;
inline constexpr uint16_t kAttribTypeCharacter = 93;
inline constexpr uint16_t kAttribTypeBehaviourSetup = 94;
inline constexpr uint16_t kAttribTypeBehaviourParameters = 95;
inline constexpr uint16_t kAttribTypeBehaviourState = 96;
inline constexpr uint16_t kAttribTypePerformanceBehaviourData = 97;

// Type 92: the interaction proxy definition's object ID at 16 (0 for none).
// Nothing in the behaviour runtime reads it yet; it is located and kept.
struct AttribDataInteractionProxyDef : KR::AttribData
{
    uint32_t m_proxyDefID; // 16

    static bool locate(KR::AttribData* attrib, uint32_t size);
    static void dislocate(KR::AttribData* attrib);
};
static_assert(sizeof(AttribDataInteractionProxyDef) == 24);

// Type 93: the behaviour character of a network (run time only).
struct AttribDataCharacter : KR::AttribData
{
    Character* m_character; // 16

    static QMP::Memory::Requirements getMemoryRequirements();
    // Locating or dislocating clears the pointer: a stored one means nothing.
    static bool locate(KR::AttribData* attrib, uint32_t size);
    static void dislocate(KR::AttribData* attrib);
};

// Type 94: the behaviour ID at 16 and at 20 the offset of an embedded
// unsigned-int array attribute holding one entry per animation input (low
// 16 bits 0xFFFF: the input has no connection).
struct AttribDataBehaviourSetup : KR::AttribData
{
    int32_t m_behaviourID;                         // 16
    QMP::OffsetPtr<KR::AttribDataArray> m_inputTable; // 20

    static constexpr uint32_t kInputUnconnected = 0xFFFFu;

    uint32_t getNumInputs() const;
    // Whether the table's entry i names a connection (false past the table).
    bool isInputConnected(uint32_t i) const;

    // Checks the table lies inside the record, past the payload, is an
    // unsigned-int array and locates; false (bytes unchanged) otherwise.
    static bool locate(KR::AttribData* attrib, uint32_t size);
    static void dislocate(KR::AttribData* attrib);
};
static_assert(sizeof(AttribDataBehaviourSetup) == 24);

// Type 95: at 16, 20, 24 and 28 the offsets of four embedded array
// attributes: integer defaults (unsigned-int), float defaults (float), input
// pin semantics and output pin semantics (unsigned-int).
struct AttribDataBehaviourParameters : KR::AttribData
{
    enum Table : uint32_t
    {
        kIntDefaults = 0,
        kFloatDefaults,
        kInputSemantics,
        kOutputSemantics,
        kNumTables
    };
    QMP::OffsetPtr<KR::AttribDataArray> m_tables[kNumTables]; // 16..31

    const KR::AttribDataArray* getTable(Table t) const { return m_tables[t].get(); }

    // Every table present, in the record, past the payload, of its type, not
    // overlapping another; then located. False (bytes unchanged) otherwise.
    static bool locate(KR::AttribData* attrib, uint32_t size);
    static void dislocate(KR::AttribData* attrib);
    // After a whole-record copy: the tables lie one after another from byte
    // 48, each at its predecessor's start plus its predecessor's memory
    // requirement rounded up to 16.
    static void relocate(KR::AttribData* attrib);
};
static_assert(sizeof(AttribDataBehaviourParameters) == 32);

// Type 96: a behaviour's parameter state, an unsigned-int array and a float
// array built behind the record (run time only; not registered). A physics
// object pointer fed to integer slot i is kept whole in m_objects[i] (one
// native pointer per integer slot, null otherwise); the 32-bit slot itself
// only says whether there is one (1) or not (0), since a pointer does not fit.
struct AttribDataBehaviourState : KR::AttribData
{
    KR::AttribDataArray* m_ints;
    KR::AttribDataArray* m_floats;
    void** m_objects;

    static QMP::Memory::Requirements getMemoryRequirements(uint32_t numInts, uint32_t numFloats);
    static AttribDataBehaviourState* init(QMP::Memory::Resource& resource, uint32_t numInts, uint32_t numFloats,
                                          uint16_t refCount);
};

// Type 97: the performance behaviour's network and node definition.
struct AttribDataPerformanceBehaviourData : KR::AttribData
{
    KR::Network* m_network;
    const KR::NodeDef* m_nodeDef;

    static QMP::Memory::Requirements getMemoryRequirements();
    static AttribDataPerformanceBehaviourData* init(QMP::Memory::Resource& resource, KR::Network* network,
                                                    const KR::NodeDef* nodeDef, uint16_t refCount);
};

// Registers the behaviour attribute types 91 to 95 and 97 by name with their
// locate, dislocate and relocate functions, and the body definition asset
// locator (asset type 9). Call after KR::Manager::initLibrary.
void registerBehaviourAttribDataTypes();

} // namespace SR
