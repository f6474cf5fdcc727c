/*
 * Turns the stored offsets of a physics rig asset into usable pointers in place, and turns them
 * back. PhysicsRigDef::locate first runs check, which walks the raw bytes without writing and
 * gathers in one WordClaims list the words that carry offsets, counts and indices. Once that walk
 * succeeds, locateField rewrites the offsets from the header down to the innermost records.
 * PhysicsRigDef::dislocate undoes this from the innermost records up, and needs an asset that
 * locate has accepted. Name lookup also follows located pointers, so it belongs between the two
 * calls.
 */
#include "PhysicsLayer/PhysicsRigDef.h"

#include "QMP/Log.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace KR {

namespace {

// Copies the word out with memcpy, so `at` needs no alignment. There is no bounds test here: the
// caller must already know that the four bytes lie inside the asset.
uint32_t u32At(const uint8_t* base, uint64_t at)
{
    uint32_t value;
    std::memcpy(&value, base + at, sizeof(value));
    return value;
}

// Subtracts instead of adding, so a huge `bytes` cannot wrap the sum around. With size 120, offset
// 100 and 30 bytes, 30 is compared with 20 and refused.
bool fits(uint64_t offset, uint64_t bytes, uint64_t size)
{
    return offset <= size && bytes <= size - offset;
}

// The words of the asset that locate reads or rewrites. A word claimed twice
// would be rewritten twice or read after it was rewritten, so the asset is
// refused.
class WordClaims
{
public:
    void claim(uint64_t at) { m_words.push_back(at); }
    // After sorting, an overlap must show up between neighbours, so one pass is enough. Claims at
    // 96 and 100 pass; claims at 96 and 98 are 2 apart and fail, as does the same word claimed
    // twice. This reorders the list, so it is meant for the end of the walk.
    bool disjoint()
    {
        std::sort(m_words.begin(), m_words.end());
        for (size_t i = 1; i < m_words.size(); ++i)
            if (m_words[i] - m_words[i - 1] < 4)
                return false;
        return true;
    }

private:
    std::vector<uint64_t> m_words;
};

struct Checker
{
    const uint8_t* base;
    uint64_t size;
    WordClaims claims;
    const char* fault = nullptr;

    // Keeps the first message and always returns false, so a caller can return its result
    // directly.
    bool fail(const char* message)
    {
        if (!fault)
            fault = message;
        return false;
    }

    // An offset field at `field` whose target (relative to `origin`) must hold
    // `bytes`; 0 is "absent" unless required. Mirrors OffsetPtr::locate.
    bool offset(uint64_t field, uint64_t origin, uint64_t bytes, uint32_t alignment, bool required,
                const char* what)
    {
        // The field itself must already be known to lie inside the asset, because it is read on
        // the next line without a test.
        claims.claim(field);
        const uint32_t stored = u32At(base, field);
        if (stored == 0)
            return required ? fail(what) : true;
        const uint64_t target = origin + stored;
        // A located offset counts from its own field, so a target equal to the field would turn
        // into 0, which means absent. An empty list with a nonzero offset must still point at a
        // byte inside the asset, hence the minimum of 1.
        if (target == field || !fits(target, bytes == 0 ? 1 : bytes, size) || target % alignment != 0)
            return fail(what);
        return true;
    }

    // A count word, read as it stands.
    uint32_t count(uint64_t field)
    {
        claims.claim(field);
        return u32At(base, field);
    }
};

constexpr uint32_t kPartOffsetFields[] = {124, 72, 92, 120};

// Reads from the outside in: the span of a record array is proved to fit before any word in it is
// read. Each path that returns false sets outFault, which locate prints.
bool check(const uint8_t* base, uint32_t size, const char** outFault)
{
    Checker c{base, size, {}, nullptr};
    if (size < PhysicsRigDef::kHeaderSize)
    {
        *outFault = "shorter than its header";
        return false;
    }
    c.claims.claim(64); // root part index
    const uint32_t numTable = c.count(80);
    const uint32_t numTrajectory = c.count(84);
    const uint32_t numMaterials = c.count(88);
    const uint32_t numParts = c.count(104);
    const uint32_t numJoints = c.count(108);

    // The sizes are computed in 64 bits. With 33554432 parts, 128 times the count is 4294967296,
    // which would wrap to 0 in 32 bits and pass. A nonzero count makes the offset required, so the
    // loops below never walk records from offset 0.
    if (!c.offset(112, 0, 128ull * numParts, 4, numParts != 0, "part records outside the asset") ||
        !c.offset(116, 0, 4ull * numJoints, 4, numJoints != 0, "joint table outside the asset") ||
        !c.offset(96, 0, 12ull * numTable, 4, numTable != 0, "table records outside the asset") ||
        !c.offset(100, 0, 4ull * numTrajectory, 4, numTrajectory != 0, "trajectory parts outside the asset") ||
        !c.offset(92, 0, 12ull * numMaterials, 4, numMaterials != 0, "material records outside the asset"))
    {
        *outFault = c.fault;
        return false;
    }

    const uint64_t parts = u32At(base, 112);
    for (uint32_t p = 0; p < numParts; ++p)
    {
        const uint64_t part = parts + 128ull * p;
        for (uint32_t field : kPartOffsetFields)
            if (!c.offset(part + field, 0, 1, 1, false, "part offset outside the asset"))
            {
                *outFault = c.fault;
                return false;
            }
        const uint32_t name = u32At(base, part + 124);
        // The offset check has shown that name is below size, so the search covers at least one
        // byte and stops at the asset's end.
        if (name != 0 && !std::memchr(base + name, 0, size - name))
        {
            *outFault = "part name without its end";
            return false;
        }
        for (uint32_t list = 0; list < PhysicsRigPartRecord::kNumShapeLists; ++list)
        {
            // Count and offset of a list sit 12 bytes apart: list 1 has its count at 112 and its
            // offset at 100.
            const uint32_t numShapes = c.count(part + 108 + 4 * list);
            if (!c.offset(part + 96 + 4 * list, 0, 96ull * numShapes, 4, numShapes != 0,
                          "shape records outside the asset"))
            {
                *outFault = c.fault;
                return false;
            }
            const uint64_t shapes = u32At(base, part + 96 + 4 * list);
            for (uint32_t s = 0; s < numShapes; ++s)
                if (!c.offset(shapes + 96ull * s + 76, 0, 1, 1, false, "shape offset outside the asset"))
                {
                    *outFault = c.fault;
                    return false;
                }
        }
    }

    const uint64_t joints = u32At(base, 116);
    for (uint32_t j = 0; j < numJoints; ++j)
    {
        // 200 bytes are enough to read the kind and the fields both kinds share, so this smaller
        // size is tested first. Two table entries naming the same record are refused in the end,
        // because its words get claimed twice.
        if (!c.offset(joints + 4ull * j, 0, PhysicsRigJointRecord::kMinSizeKindOther, 4, true,
                      "joint record outside the asset"))
        {
            *outFault = c.fault;
            return false;
        }
        const uint64_t joint = u32At(base, joints + 4ull * j);
        const uint32_t kind = c.count(joint + 160);
        if (kind != PhysicsRigJointRecord::kKindLimited && kind != PhysicsRigJointRecord::kKindOther)
        {
            *outFault = "joint of unknown kind";
            return false;
        }
        // The limited kind is longer. A record at 1000 in an asset of 1204 bytes has 204 left:
        // enough for the first test, too few for the 212 needed here.
        if (kind == PhysicsRigJointRecord::kKindLimited &&
            !fits(joint, PhysicsRigJointRecord::kMinSizeKindLimited, size))
        {
            *outFault = "joint record outside the asset";
            return false;
        }
        const int32_t parent = static_cast<int32_t>(c.count(joint + 164));
        const int32_t child = static_cast<int32_t>(c.count(joint + 168));
        // With no parts at all, any joint is refused here.
        if (parent < 0 || child < 0 || uint32_t(parent) >= numParts || uint32_t(child) >= numParts)
        {
            *outFault = "joint part index out of range";
            return false;
        }
        // These offsets count from the joint record, but the target is still tested against the
        // whole asset: a stored 300 in a record at 1000 means 1300.
        bool ok = c.offset(joint + 172, joint, 1, 1, false, "joint offset outside the asset");
        if (kind == PhysicsRigJointRecord::kKindLimited)
        {
            ok = ok && c.offset(joint + 188, joint, 1, 1, false, "joint offset outside the asset") &&
                 c.offset(joint + 192, joint, 1, 1, false, "joint offset outside the asset");
            // The four limits are not rewritten, but they are claimed so that no offset field can
            // overlap them and change them. For the other kind the word at 196 is itself an
            // offset.
            for (uint32_t limit = 0; limit < 4; ++limit)
                c.claims.claim(joint + 196 + 4 * limit);
        }
        else
            ok = ok && c.offset(joint + 196, joint, 1, 1, false, "joint offset outside the asset");
        if (!ok)
        {
            *outFault = c.fault;
            return false;
        }
    }

    // Part groups: each index list lies inside the asset and names parts of
    // this rig. Groups may share index words, so those are claimed once.
    const uint64_t groups = u32At(base, 96);
    std::vector<uint64_t> groupWords;
    for (uint32_t g = 0; g < numTable; ++g)
    {
        const uint64_t group = groups + 12ull * g;
        const int32_t numIndices = static_cast<int32_t>(c.count(group + 4));
        // Tested before the cast to unsigned, which would turn -1 into 4294967295.
        if (numIndices < 0)
        {
            *outFault = "part group with a negative count";
            return false;
        }
        if (!c.offset(group, 0, 4ull * uint32_t(numIndices), 4, numIndices != 0, "part group outside the asset"))
        {
            *outFault = c.fault;
            return false;
        }
        const uint64_t indices = u32At(base, group);
        for (int32_t i = 0; i < numIndices; ++i)
        {
            const int32_t part = static_cast<int32_t>(u32At(base, indices + 4ull * uint32_t(i)));
            if (part < 0 || uint32_t(part) >= numParts)
            {
                *outFault = "part group index out of range";
                return false;
            }
            groupWords.push_back(indices + 4ull * uint32_t(i));
        }
    }
    // Lists of three indices starting at 400 and 404 push six words, of which 404 and 408 occur
    // twice; four remain to be claimed. A shared index word that is also a field elsewhere still
    // clashes.
    std::sort(groupWords.begin(), groupWords.end());
    groupWords.erase(std::unique(groupWords.begin(), groupWords.end()), groupWords.end());
    for (uint64_t word : groupWords)
        c.claims.claim(word);
    const uint64_t materials = u32At(base, 92);
    for (uint32_t m = 0; m < numMaterials; ++m)
        if (!c.offset(materials + 12ull * m + 8, 0, 1, 1, false, "material offset outside the asset"))
        {
            *outFault = c.fault;
            return false;
        }
    const uint64_t trajectory = u32At(base, 100);
    for (uint32_t t = 0; t < numTrajectory; ++t)
    {
        const int32_t part = static_cast<int32_t>(c.count(trajectory + 4ull * t));
        if (part < 0 || uint32_t(part) >= numParts)
        {
            *outFault = "trajectory part index out of range";
            return false;
        }
    }

    // Comes last because a clash may involve words from any two parts of the walk. Nothing has
    // been written yet, so a refusal here leaves the bytes as they were.
    if (!c.claims.disjoint())
    {
        *outFault = "two fields share bytes";
        return false;
    }
    return true;
}

template <typename T>
void locateField(QMP::OffsetPtr<T>& field, const void* origin, uint32_t size)
{
    // Checked beforehand: this cannot refuse.
    const bool located = field.locate(origin, size, 1);
    QMP_ASSERT(located, "a checked offset was refused");
    (void)located;
}

} // namespace

// Expects the stored bytes. Calling it again without dislocate in between would take offsets from
// their own fields for offsets from the asset's start.
bool PhysicsRigDef::locate(uint32_t size)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(this);
    const char* fault = nullptr;
    if (!check(base, size, &fault))
    {
        QMP::getLog().outputError("Physics rig definition refused: %s.\n", fault);
        return false;
    }

    // The header's pointers go first, since the loops below reach their records through them. The
    // same order holds further down: a shape list before its shapes, a joint entry before its
    // joint.
    locateField(m_parts, this, size);
    locateField(m_joints, this, size);
    locateField(m_table, this, size);
    locateField(m_trajectoryParts, this, size);
    locateField(m_materials, this, size);
    for (uint32_t p = 0; p < m_numParts; ++p)
    {
        PhysicsRigPartRecord& part = m_parts[p];
        locateField(part.m_name, this, size);
        locateField(part.m_contactOffsetGrowthLimit, this, size);
        locateField(part.m_bodyParameters, this, size);
        locateField(part.m_partExtra, this, size);
        for (uint32_t list = 0; list < PhysicsRigPartRecord::kNumShapeLists; ++list)
        {
            locateField(part.m_shapes[list], this, size);
            for (uint32_t s = 0; s < part.m_numShapes[list]; ++s)
                locateField(part.m_shapes[list][s].m_data, this, size);
        }
    }
    for (uint32_t j = 0; j < m_numJoints; ++j)
    {
        QMP::OffsetPtr<PhysicsRigJointRecord>& entry = m_joints[j];
        locateField(entry, this, size);
        PhysicsRigJointRecord* joint = entry.get();
        // The room left from the joint's start to the asset's end, because the joint's own offsets
        // are located with the joint as origin. A record at 1000 in an asset of 2000 bytes gets
        // 1000.
        const uint32_t jointSize = size - static_cast<uint32_t>(reinterpret_cast<uint8_t*>(joint) - base);
        locateField(joint->m_jointExtra, joint, jointSize);
        if (joint->m_kind == PhysicsRigJointRecord::kKindLimited)
        {
            locateField(joint->m_driveParameters, joint, jointSize);
            locateField(joint->m_defaultTarget, joint, jointSize);
        }
        else
            locateField(joint->kindOtherData(), joint, jointSize);
    }
    for (uint32_t r = 0; r < m_numTableRecords; ++r)
        locateField(*reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(m_table.get() + kTableRecordSize * r), this, size);
    for (uint32_t m = 0; m < m_numMaterials; ++m)
        locateField(*reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(m_materials.get() + kMaterialRecordSize * m + 8),
                    this, size);
    return true;
}

// Runs inside out, since a pointer that has been turned back can no longer be followed to the
// records behind it. Counts and joint kinds are not rewritten by locate, so these loops visit the
// same fields. A new offset field must be added to check, locate and here alike.
void PhysicsRigDef::dislocate()
{
    for (uint32_t m = 0; m < m_numMaterials; ++m)
        reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(m_materials.get() + kMaterialRecordSize * m + 8)->dislocate(this);
    for (uint32_t r = 0; r < m_numTableRecords; ++r)
        reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(m_table.get() + kTableRecordSize * r)->dislocate(this);
    for (uint32_t j = 0; j < m_numJoints; ++j)
    {
        QMP::OffsetPtr<PhysicsRigJointRecord>& entry = m_joints[j];
        // Fetched while the entry is still located; the entry itself is turned back last in this
        // loop.
        PhysicsRigJointRecord* joint = entry.get();
        joint->m_jointExtra.dislocate(joint);
        if (joint->m_kind == PhysicsRigJointRecord::kKindLimited)
        {
            joint->m_driveParameters.dislocate(joint);
            joint->m_defaultTarget.dislocate(joint);
        }
        else
            joint->kindOtherData().dislocate(joint);
        entry.dislocate(this);
    }
    for (uint32_t p = 0; p < m_numParts; ++p)
    {
        PhysicsRigPartRecord& part = m_parts[p];
        for (uint32_t list = 0; list < PhysicsRigPartRecord::kNumShapeLists; ++list)
        {
            for (uint32_t s = 0; s < part.m_numShapes[list]; ++s)
                part.m_shapes[list][s].m_data.dislocate(this);
            part.m_shapes[list].dislocate(this);
        }
        part.m_partExtra.dislocate(this);
        part.m_bodyParameters.dislocate(this);
        part.m_contactOffsetGrowthLimit.dislocate(this);
        part.m_name.dislocate(this);
    }
    m_materials.dislocate(this);
    m_trajectoryParts.dislocate(this);
    m_table.dislocate(this);
    m_joints.dislocate(this);
    m_parts.dislocate(this);
}

int32_t PhysicsRigDef::getPartIndexFromName(const char* name, bool substring) const
{
    if (!name)
        return -1;
    for (uint32_t p = 0; p < m_numParts; ++p)
    {
        const char* partName = m_parts[p].getName();
        if (!partName)
            continue;
        // In substring mode the part's name is looked for inside `name`, not the other way round,
        // and the lowest index wins. With parts "arm" and "forearm", the name "forearm_01" gives
        // 0, while an exact search for "forearm" gives 1. An empty part name matches any name in
        // substring mode.
        if (substring ? std::strstr(name, partName) != nullptr : std::strcmp(name, partName) == 0)
            return static_cast<int32_t>(p);
    }
    return -1;
}

// The asset type is ignored, so the caller must pass only assets that begin with this header.
bool locatePhysicsRigDefAsset(uint32_t, void* asset, uint32_t size)
{
    return static_cast<PhysicsRigDef*>(asset)->locate(size);
}

} // namespace KR
