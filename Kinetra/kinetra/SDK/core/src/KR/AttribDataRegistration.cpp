// The core attribute data type registration: 81 types under identifiers 0 to
// 90 (20, 23, 24, 25, 43, 44, 47, 57, 68 and 83 are left to the host).

#include "KR/AttribData.h"
#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/CoreRegistration.h"
#include "KR/DurationEventTrack.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/Manager.h"
#include "KR/NodeLibraryExtension.h"
#include "KR/MirroredAnimMapping.h"
#include "KR/RetargetMapping.h"
#include "Nodes/NodeScaleCharacter.h"
#include "Nodes/NodeStateMachine.h"
#include "QMP/Assert.h"
#include "QMP/Log.h"

namespace KR {

namespace {

// Types the runtime lists but never reads from an asset (no stored layout is
// defined for them, or they live only at run time): an asset holding one is
// refused with a clear error, and relocating one stops.
bool locateNotBuilt(AttribData* attrib, uint32_t)
{
    // One function serves all the unbuilt rows, so the message takes the type from the attribute's
    // own header; m_typeID must therefore be readable before anything has been located.
    QMP::getLog().outputError("Attribute data type %u cannot be located by this runtime yet.\n", attrib->m_typeID);
    // False refuses the attribute and leaves only a log line behind, while the two functions below
    // stop through QMP_FATAL, because their signatures return nothing and cannot report a failure.
    return false;
}
// locateNotBuilt refuses these types, so an attribute that arrives here did not come through a
// successful locate. With no layout to convert back, stopping is the one outcome that does not
// leave a half-converted block.
void dislocateNotBuilt(AttribData* attrib)
{
    QMP_FATAL("attribute data type %u cannot be dislocated yet", attrib->m_typeID);
}
// Used by rows 28, 30 and 85; the other unbuilt rows carry a null relocate instead.
void relocateNotBuilt(AttribData* attrib)
{
    QMP_FATAL("attribute data type %u cannot be relocated yet", attrib->m_typeID);
}

// One registration: an identifier and the three functions that move an attribute of that type
// between its stored form, its run-time form and a new address. Only locate can refuse, since it
// alone returns a value.
struct TypeRow
{
    // The identifier decides the registration, not the row's position: 20 is absent, so the row at
    // index 20 already holds type 21.
    uint16_t typeID;
    // Null, together with dislocate, for types that get nothing but a relocation step: 18, 19, 42,
    // 74 to 76, 78 and 79.
    AttribLocateFn locate;
    AttribDislocateFn dislocate;
    // Null records that no re-pointing step exists for the type. Row 22 is an example: its
    // run-time pointers lead outside its own block, so they do not depend on where the block lies.
    AttribRelocateFn relocate;
};

// The plain pair for types without a conversion of their own. The array, transform buffer and
// source-animation locate functions call the same AttribData::locate besides their own work, so a
// new specific function has to do so too.
constexpr AttribLocateFn kCommonLocate = AttribData::locate;
constexpr AttribDislocateFn kCommonDislocate = AttribData::dislocate;

// Rows may share functions when those read m_typeID to tell the types apart: rows 6 to 9 get their
// element size that way, and the relocateUnevenTerrainAttrib rows get their whole layout. Adding a
// type to such a group also means extending the switch behind it, or the first use ends in
// QMP_FATAL. A type with an offset inside its block needs a relocate, otherwise a copied attribute
// would still be tied to the old block.
const TypeRow kCoreTypes[] = {
    {0, kCommonLocate, kCommonDislocate, nullptr},
    {1, kCommonLocate, kCommonDislocate, nullptr},
    {2, kCommonLocate, kCommonDislocate, nullptr},
    {3, kCommonLocate, kCommonDislocate, nullptr},
    {4, kCommonLocate, kCommonDislocate, nullptr},
    {5, kCommonLocate, kCommonDislocate, nullptr},
    {6, AttribDataArray::locate, AttribDataArray::dislocate, AttribDataArray::relocate},
    {7, AttribDataArray::locate, AttribDataArray::dislocate, AttribDataArray::relocate},
    {8, AttribDataArray::locate, AttribDataArray::dislocate, AttribDataArray::relocate},
    {9, AttribDataArray::locate, AttribDataArray::dislocate, AttribDataArray::relocate},
    {10, kCommonLocate, kCommonDislocate, nullptr},
    {11, kCommonLocate, kCommonDislocate, nullptr},
    {12, kCommonLocate, kCommonDislocate, nullptr},
    {13, AttribDataTransformBuffer::locate, AttribDataTransformBuffer::dislocate, AttribDataTransformBuffer::relocate},
    {14, kCommonLocate, kCommonDislocate, nullptr},
    {15, kCommonLocate, kCommonDislocate, nullptr},
    {16, kCommonLocate, kCommonDislocate, nullptr},
    {17, kCommonLocate, kCommonDislocate, nullptr}, // the embedded sync event track holds no offsets
    {18, nullptr, nullptr, AttribDataSampledEvents::relocate},
    {19, nullptr, nullptr, AttribDataDurationEventTrackSet::relocate},
    {21, kCommonLocate, kCommonDislocate, nullptr}, // an object identifier, resolved on use
    {22, AttribDataSourceAnim::locate, AttribDataSourceAnim::dislocate, nullptr},
    {26, locateSourceEventTracks, dislocateSourceEventTracks, relocateSourceEventTracks},
    {27, locateNotBuilt, dislocateNotBuilt, nullptr},
    {28, locateNotBuilt, dislocateNotBuilt, relocateNotBuilt},
    {29, locateNotBuilt, dislocateNotBuilt, nullptr},
    {30, locateNotBuilt, dislocateNotBuilt, relocateNotBuilt},
    {31, locateNotBuilt, dislocateNotBuilt, nullptr},
    {32, locateNotBuilt, dislocateNotBuilt, nullptr},
    {33, locateNotBuilt, dislocateNotBuilt, nullptr},
    {34, locateNotBuilt, dislocateNotBuilt, nullptr},
    {35, locateNotBuilt, dislocateNotBuilt, nullptr},
    {36, kCommonLocate, kCommonDislocate, nullptr},
    {37, kCommonLocate, kCommonDislocate, nullptr},
    {38, locateClosestAnimDef, dislocateClosestAnimDef, nullptr},
    {39, locateOffsetDefinition, dislocateOffsetDefinition, nullptr},
    {40, kCommonLocate, kCommonDislocate, nullptr},
    {41, AttribDataStateMachineDef::locate, AttribDataStateMachineDef::dislocate, AttribDataStateMachineDef::relocate},
    {42, nullptr, nullptr, AttribDataStateMachine::relocate},
    {45, kCommonLocate, kCommonDislocate, nullptr},
    {46, kCommonLocate, kCommonDislocate, nullptr}, // an object identifier, resolved on use
    {48, kCommonLocate, kCommonDislocate, nullptr},
    {49, kCommonLocate, kCommonDislocate, nullptr},
    {50, AttribDataPhysicsNodeState::locate, AttribDataPhysicsNodeState::dislocate,
     AttribDataPhysicsNodeState::relocate},
    {51, AttribDataPhysicsTrajectoryState::locate, AttribDataPhysicsTrajectoryState::dislocate,
     AttribDataPhysicsTrajectoryState::relocate},
    {52, kCommonLocate, kCommonDislocate, nullptr},
    {53, kCommonLocate, kCommonDislocate, nullptr},
    {54, kCommonLocate, kCommonDislocate, nullptr},
    {55, kCommonLocate, kCommonDislocate, nullptr},
    {56, kCommonLocate, kCommonDislocate, nullptr},
    {58, kCommonLocate, kCommonDislocate, nullptr},
    {59, kCommonLocate, kCommonDislocate, nullptr},
    {60, locateOffsetDefinition, dislocateOffsetDefinition, relocateOffsetDefinition},
    {61, kCommonLocate, kCommonDislocate, nullptr},
    {62, kCommonLocate, kCommonDislocate, nullptr},
    {63, locateDataItemArrayDef, dislocateDataItemArrayDef, nullptr},
    {64, locateDataItemArrayDef, dislocateDataItemArrayDef, nullptr},
    {65, kCommonLocate, kCommonDislocate, nullptr},
    {66, kCommonLocate, kCommonDislocate, nullptr},
    {67, kCommonLocate, kCommonDislocate, nullptr},
    {69, locateOffsetDefinition, dislocateOffsetDefinition, relocateOffsetDefinition},
    {70, AttribDataMirroredAnimMapping::locate, AttribDataMirroredAnimMapping::dislocate,
     AttribDataMirroredAnimMapping::relocate},
    {71, kCommonLocate, kCommonDislocate, nullptr},
    {72, locateOffsetDefinition, dislocateOffsetDefinition, nullptr},
    {73, kCommonLocate, kCommonDislocate, nullptr},
    {74, nullptr, nullptr, relocateUnevenTerrainAttrib},
    {75, nullptr, nullptr, relocateUnevenTerrainAttrib},
    {76, nullptr, nullptr, relocateUnevenTerrainAttrib},
    {77, locateOffsetDefinition, dislocateOffsetDefinition, relocateOffsetDefinition},
    {78, nullptr, nullptr, relocateUnevenTerrainAttrib},
    {79, nullptr, nullptr, relocateUnevenTerrainAttrib},
    {80, locateOffsetDefinition, dislocateOffsetDefinition, relocateOffsetDefinition},
    {81, locateOffsetDefinition, dislocateOffsetDefinition, nullptr},
    {82, kCommonLocate, kCommonDislocate, nullptr},
    {84, locateOffsetDefinition, dislocateOffsetDefinition, relocateOffsetDefinition},
    {85, locateNotBuilt, dislocateNotBuilt, relocateNotBuilt},
    {86, AttribDataRigRetargetMapping::locate, AttribDataRigRetargetMapping::dislocate,
     AttribDataRigRetargetMapping::relocate},
    {87, AttribDataScaleCharacterState::locate, AttribDataScaleCharacterState::dislocate,
     AttribDataScaleCharacterState::relocate},
    {88, AttribDataRetargetStorageStats::locate, AttribDataRetargetStorageStats::dislocate, nullptr},
    {89, kCommonLocate, kCommonDislocate, nullptr},
    {90, kCommonLocate, kCommonDislocate, nullptr}, // the dead-blend definition: two flag bytes
};

// Adding or removing a row stops the build until kNumCoreAttribDataTypes is changed to match. The
// test compares counts only, so a repeated identifier still has to be spotted by reading the
// table.
static_assert(sizeof(kCoreTypes) / sizeof(kCoreTypes[0]) == kNumCoreAttribDataTypes);

} // namespace

// Must run before attributes of these types are located, dislocated or relocated through the
// manager's table. The set of identifiers comes from kCoreTypes alone: an extension can replace
// the functions of a listed type here, but an identifier without a row, such as 20, is not
// registered by this loop.
void registerCoreAttribDataTypes()
{
    for (const TypeRow& row : kCoreTypes)
    {
        // An extension replaces the row as a whole. If it supplies a null relocate, null is
        // registered, and the row's own relocate is not used as a fallback.
        if (const ExtensionAttribType* extension = findExtensionAttribType(row.typeID))
            Manager::registerAttribDataType(row.typeID, nullptr, extension->locate, extension->dislocate,
                                            extension->relocate);
        else
            Manager::registerAttribDataType(row.typeID, nullptr, row.locate, row.dislocate, row.relocate);
    }
}

} // namespace KR
