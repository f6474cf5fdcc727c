#pragma once

// The ContactReporter operator node: among chosen parts of the physics rig,
// the part hit hardest in the last step by a registered physics object whose
// collision filter passes the filter on the node's inputs (pins 0 to 3, the
// four filter words). Output pins: 0 limb (-1), 1 part within the limb (-1),
// 2 rig part (-1), 3 contact position and 4 contact normal in the part's
// frame, 5 the part's summed impulse vector (world); zero with no contact.

#include "KR/AttribData.h"
#include "QMP/OffsetPtr.h"
#include "QMP/Vector3.h"

#include "platform/physics/Filtering.h"

#include <cstdint>
#include <span>

namespace KR {
class Network;
class NodeDef;
class PhysicsRig;
struct PhysicsRigDef;
} // namespace KR

namespace SR {

class Body;

inline constexpr uint16_t kAttribTypeOperatorContactReporterDef = 101;

// Type 101, stored: a part counts only when its summed impulse is above the
// minimum; the groups are indices into the rig definition's part groups,
// stored behind the record (offset from the record's start).
struct AttribDataOperatorContactReporterDef : KR::AttribData
{
    float m_minimumImpulse;                    // 16
    int32_t m_numGroups;                       // 20
    QMP::OffsetPtr<int32_t> m_groupIndices;    // 24

    static constexpr uint32_t kHeaderSize = 28;
    // The count is not negative, and the indices lie inside the record past
    // its fields; false (bytes unchanged) otherwise.
    static bool locate(KR::AttribData* attrib, uint32_t size);
    static void dislocate(KR::AttribData* attrib);
    std::span<const int32_t> groupIndices() const
    {
        return {m_groupIndices.get(), m_numGroups > 0 && m_groupIndices ? uint32_t(m_numGroups) : 0u};
    }
};

// Marks (1) every rig part listed in the rig definition's part groups that
// the definition names. A group index that is negative or not below the rig
// definition's group count, and a listed part outside `marked`, are skipped;
// false when any was. The definition's indices are only checked here: which
// rig the node will drive is not known when it loads.
bool markContactReporterParts(const AttribDataOperatorContactReporterDef& def, const KR::PhysicsRigDef& rigDef,
                              std::span<uint8_t> marked);

struct ContactReport
{
    int32_t limb = -1;
    int32_t part = -1;
    int32_t rigPart = -1;
    QMP::Vector3 position; // part frame
    QMP::Vector3 normal;   // part frame
    QMP::Vector3 impulse;  // world
};

// The hardest-hit marked part (one byte per rig part; a part past the span
// is unmarked). Each limb is walked from its part 1 on (part 0, the base
// shared with the root limb, only as part of the root limb). A part is a
// candidate when one of the shapes that touched it is registered with data
// and `shader` keeps the pair of the node's filter and that shape; the
// strictly largest summed impulse above the minimum wins.
ContactReport findHardestContact(const Body& body, std::span<const uint8_t> markedParts, float minimumImpulse,
                                 const platform::physics::FilterData& filter,
                                 platform::physics::FilterShader shader);

// One update of the node: the parts of the named groups of the rig's
// definition, and the hardest contact among them (the no-contact report
// when the rig has no definition).
ContactReport reportContact(const AttribDataOperatorContactReporterDef& def, const KR::PhysicsRig& rig,
                            const Body& body, const platform::physics::FilterData& filter,
                            platform::physics::FilterShader shader);

void nodeOperatorContactReporterInitInstance(KR::NodeDef* nodeDef, KR::Network* net);
KR::AttribData* nodeOperatorContactReporterOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net);

} // namespace SR
