#pragma once

// Physics rig definitions for the articulation rig tests, laid out in one
// in-memory block as the asset holds them (records reached through their
// offset fields): parts with shapes, materials, collision sets, limited
// joints with drive parameters. Also a 15-part standing biped.

#include "PhysX3/PhysicsRigPhysX3Articulation.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace physx3test {

struct ShapeLayout
{
    uint32_t list = KR::kPartShapeListBoxes; // spheres, boxes or capsules
    QMP::Matrix34 pose;
    int32_t creationIndex = 0;
    float density = 1000.0f;
    int32_t material = 0;
    float dims[3] = {0.1f, 0.1f, 0.1f}; // radius; half extents; radius and full height
    float restOffset = 0.0f;
    float contactOffset = 0.02f;
};

struct PartLayout
{
    std::string name = "part";
    QMP::Matrix34 pose;
    std::vector<ShapeLayout> shapes;
    float angularDamping = 0.05f;
    float linearDamping = 0.0f;
    float maxAngularVelocity = 7.0f;
    float sphericalisation = 0.0f;
    int32_t positionIterations = 4;
    int32_t velocityIterations = 2;
    float growthLimit = 0.05f;
};

struct JointLayout
{
    int32_t parent = 0;
    int32_t child = 1;
    QMP::Matrix34 parentFrame;
    QMP::Matrix34 childFrame;
    float limits[4] = {0.5f, 0.5f, -0.3f, 0.3f}; // bytes 196, 200, 204, 208
    KR::PhysicsRigDriveParameters drive{};
    bool hasDefaultTarget = false;
    QMP::Matrix34 defaultTarget;
};

struct SetLayout
{
    std::vector<int32_t> parts;
    bool alwaysActive = false;
};

struct MaterialLayout
{
    float staticFriction = 0.8f;
    float restitution = 0.0f;
    float dynamicFriction = 0.7f;
};

struct RigLayout
{
    std::vector<MaterialLayout> materials{MaterialLayout{}};
    std::vector<PartLayout> parts;
    std::vector<JointLayout> joints;
    std::vector<SetLayout> sets;
};

inline ShapeLayout boxShape(float hx, float hy, float hz, int32_t creation = 0)
{
    ShapeLayout s;
    s.list = KR::kPartShapeListBoxes;
    s.dims[0] = hx;
    s.dims[1] = hy;
    s.dims[2] = hz;
    s.creationIndex = creation;
    return s;
}

inline ShapeLayout sphereShape(float r, int32_t creation = 0)
{
    ShapeLayout s;
    s.list = KR::kPartShapeListSpheres;
    s.dims[0] = r;
    s.creationIndex = creation;
    return s;
}

// A capsule along the part's y axis (the record's z axis is the capsule's).
inline ShapeLayout verticalCapsule(float r, float height, int32_t creation = 0)
{
    ShapeLayout s;
    s.list = KR::kPartShapeListCapsules;
    s.dims[0] = r;
    s.dims[1] = height;
    s.pose.xAxis = {1.0f, 0.0f, 0.0f};
    s.pose.yAxis = {0.0f, 0.0f, -1.0f};
    s.pose.zAxis = {0.0f, 1.0f, 0.0f};
    s.creationIndex = creation;
    return s;
}

inline QMP::Matrix34 at(float x, float y, float z)
{
    QMP::Matrix34 m;
    m.translation = {x, y, z};
    return m;
}

// The definition block built from a layout description.
class RigDefBlock
{
public:
    explicit RigDefBlock(const RigLayout& layout) : m_storage(new uint8_t[kSize + 16]())
    {
        m_base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_storage.get()) + 15) & ~uintptr_t(15));
        def = take<KR::PhysicsRigDef>();
        def->m_rootPartIndex = 0;
        def->m_numMaterials = uint32_t(layout.materials.size());
        def->m_numParts = uint32_t(layout.parts.size());
        def->m_numJoints = uint32_t(layout.joints.size());
        def->m_numTableRecords = uint32_t(layout.sets.size());
        const QMP::Matrix34 identity = QMP::Matrix34::identity();
        std::memcpy(static_cast<void*>(def->m_rootOffset), &identity, 64);

        auto* materials = take<KR::PhysicsRigMaterialRecord>(layout.materials.size());
        def->m_materials.set(reinterpret_cast<uint8_t*>(materials));
        for (size_t m = 0; m < layout.materials.size(); ++m)
        {
            materials[m].m_staticFriction = layout.materials[m].staticFriction;
            materials[m].m_restitution = layout.materials[m].restitution;
            auto* extra = take<KR::PhysicsRigMaterialExtra>();
            extra->m_dynamicFriction = layout.materials[m].dynamicFriction;
            materials[m].m_extra.set(extra);
        }

        auto* sets = take<KR::PhysicsRigCollisionSetRecord>(layout.sets.size());
        def->m_table.set(reinterpret_cast<uint8_t*>(sets));
        for (size_t k = 0; k < layout.sets.size(); ++k)
        {
            auto* indices = take<int32_t>(layout.sets[k].parts.size());
            for (size_t i = 0; i < layout.sets[k].parts.size(); ++i)
                indices[i] = layout.sets[k].parts[i];
            sets[k].m_parts.set(indices);
            sets[k].m_count = int32_t(layout.sets[k].parts.size());
            sets[k].m_flags = layout.sets[k].alwaysActive ? 1 : 0;
        }

        parts = take<KR::PhysicsRigPartRecord>(layout.parts.size());
        def->m_parts.set(parts);
        for (size_t p = 0; p < layout.parts.size(); ++p)
            fillPart(parts[p], layout.parts[p]);

        auto* table = take<QMP::OffsetPtr<KR::PhysicsRigJointRecord>>(layout.joints.size());
        def->m_joints.set(table);
        for (size_t j = 0; j < layout.joints.size(); ++j)
        {
            auto* record = take<KR::PhysicsRigJointRecord>();
            fillJoint(*record, layout.joints[j]);
            table[j].set(record);
            joints.push_back(record);
        }
    }
    RigDefBlock(const RigDefBlock&) = delete;

    KR::PhysicsRigDef* def = nullptr;
    KR::PhysicsRigPartRecord* parts = nullptr;
    std::vector<KR::PhysicsRigJointRecord*> joints;

    // The shape record s of list `list` in part p, as stored.
    KR::PhysicsRigShapeRecord& shape(uint32_t p, uint32_t list, uint32_t s) { return parts[p].m_shapes[list][s]; }
    template <typename T>
    static void poke(void* record, uint32_t offset, T value)
    {
        std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof(T));
    }

private:
    static constexpr size_t kSize = 1 << 17;

    template <typename T>
    T* take(size_t n = 1)
    {
        m_used = (m_used + 15) & ~size_t(15);
        T* out = reinterpret_cast<T*>(m_base + m_used);
        m_used += sizeof(T) * (n ? n : 1);
        if (m_used > kSize)
            std::abort();
        return out;
    }

    void fillPart(KR::PhysicsRigPartRecord& record, const PartLayout& layout)
    {
        std::memcpy(static_cast<void*>(&record), &layout.pose, 64);
        auto* growth = take<float>();
        *growth = layout.growthLimit;
        record.m_contactOffsetGrowthLimit.set(reinterpret_cast<uint8_t*>(growth));
        poke(&record, 84, layout.angularDamping);
        poke(&record, 88, layout.linearDamping);
        auto* body = take<KR::PhysicsRigBodyParameters>();
        *body = {layout.maxAngularVelocity, layout.sphericalisation, layout.positionIterations, layout.velocityIterations};
        record.m_bodyParameters.set(reinterpret_cast<uint8_t*>(body));
        for (uint32_t list = 0; list < 3; ++list)
        {
            std::vector<const ShapeLayout*> inList;
            for (const ShapeLayout& s : layout.shapes)
                if (s.list == list)
                    inList.push_back(&s);
            record.m_numShapes[list] = uint32_t(inList.size());
            auto* shapes = take<KR::PhysicsRigShapeRecord>(inList.size());
            record.m_shapes[list].set(inList.empty() ? nullptr : shapes);
            for (size_t i = 0; i < inList.size(); ++i)
            {
                const ShapeLayout& s = *inList[i];
                std::memcpy(static_cast<void*>(&shapes[i]), &s.pose, 64);
                poke(&shapes[i], 64, s.creationIndex);
                poke(&shapes[i], 68, s.density);
                poke(&shapes[i], 72, s.material);
                auto* offsets = take<float>(2);
                offsets[0] = s.restOffset;
                offsets[1] = s.contactOffset;
                shapes[i].m_data.set(reinterpret_cast<uint8_t*>(offsets));
                for (int d = 0; d < 3; ++d)
                    poke(&shapes[i], 80 + 4 * d, s.dims[d]);
            }
        }
        auto* name = take<char>(layout.name.size() + 1);
        std::memcpy(name, layout.name.c_str(), layout.name.size() + 1);
        record.m_name.set(name);
    }

    void fillJoint(KR::PhysicsRigJointRecord& record, const JointLayout& layout)
    {
        std::memcpy(record.m_parentFrame, &layout.parentFrame, 64);
        std::memcpy(record.m_childFrame, &layout.childFrame, 64);
        const QMP::Quat pq = layout.parentFrame.toQuat();
        const QMP::Quat cq = layout.childFrame.toQuat();
        std::memcpy(record.m_kitValues, &pq, 16);
        std::memcpy(record.m_kitValues + 16, &cq, 16);
        record.m_kind = KR::PhysicsRigJointRecord::kKindLimited;
        record.m_parentPartIndex = layout.parent;
        record.m_childPartIndex = layout.child;
        auto* drive = take<KR::PhysicsRigDriveParameters>();
        *drive = layout.drive;
        record.m_driveParameters.set(reinterpret_cast<uint8_t*>(drive));
        if (layout.hasDefaultTarget)
        {
            auto* target = take<QMP::Matrix34>();
            *target = layout.defaultTarget;
            record.m_defaultTarget.set(reinterpret_cast<uint8_t*>(target));
        }
        std::memcpy(record.m_tail, layout.limits, 16);
    }

    std::unique_ptr<uint8_t[]> m_storage;
    uint8_t* m_base = nullptr;
    size_t m_used = 0;
};

// A chain of boxes along x, joined at their touching faces.
inline RigLayout boxChain(uint32_t parts, float halfLength = 0.2f)
{
    RigLayout layout;
    for (uint32_t i = 0; i < parts; ++i)
    {
        PartLayout p;
        p.name = "box" + std::to_string(i);
        p.pose = at(2.0f * halfLength * float(i), 1.0f, 0.0f);
        p.shapes.push_back(boxShape(halfLength, 0.05f, 0.05f));
        layout.parts.push_back(p);
        if (i > 0)
        {
            JointLayout j;
            j.parent = int32_t(i - 1);
            j.child = int32_t(i);
            j.parentFrame = at(halfLength, 0.0f, 0.0f);
            j.childFrame = at(-halfLength, 0.0f, 0.0f);
            j.drive.m_values[0] = 10.0f;
            j.drive.m_values[1] = 1000.0f;
            j.drive.m_damping = 2.0f;
            layout.joints.push_back(j);
        }
    }
    return layout;
}

// A standing biped of 15 parts: pelvis, spine, chest, neck, head, arms
// (upper, fore) and legs (thigh, shin, foot), feet on y = 0 when lifted by 0.
// `tilt` turns the whole figure about the world x axis (before the lift).
inline RigLayout biped(float lift, float driveDamping, float driveStiffness, float tilt = 0.0f)
{
    const QMP::Quat turn(std::sin(tilt * 0.5f), 0.0f, 0.0f, std::cos(tilt * 0.5f));
    struct P
    {
        const char* name;
        int32_t parent;
        float x, y, z;
        ShapeLayout shape;
        float jointY; // joint height (world) above the child
    };
    const P ps[15] = {
        {"pelvis", -1, 0.0f, 1.0f, 0.0f, boxShape(0.15f, 0.08f, 0.1f), 0.0f},
        {"spine", 0, 0.0f, 1.18f, 0.0f, boxShape(0.13f, 0.08f, 0.09f), 1.09f},
        {"chest", 1, 0.0f, 1.38f, 0.0f, boxShape(0.15f, 0.1f, 0.1f), 1.27f},
        {"neck", 2, 0.0f, 1.54f, 0.0f, sphereShape(0.04f), 1.49f},
        {"head", 3, 0.0f, 1.68f, 0.0f, sphereShape(0.1f), 1.58f},
        {"leftUpperArm", 2, 0.25f, 1.3f, 0.0f, verticalCapsule(0.05f, 0.2f), 1.45f},
        {"leftForearm", 5, 0.25f, 1.0f, 0.0f, verticalCapsule(0.045f, 0.2f), 1.15f},
        {"rightUpperArm", 2, -0.25f, 1.3f, 0.0f, verticalCapsule(0.05f, 0.2f), 1.45f},
        {"rightForearm", 7, -0.25f, 1.0f, 0.0f, verticalCapsule(0.045f, 0.2f), 1.15f},
        {"leftThigh", 0, 0.1f, 0.73f, 0.0f, verticalCapsule(0.07f, 0.3f), 0.93f},
        {"leftShin", 9, 0.1f, 0.33f, 0.0f, verticalCapsule(0.055f, 0.3f), 0.53f},
        {"leftFoot", 10, 0.1f, 0.05f, 0.05f, boxShape(0.05f, 0.05f, 0.12f), 0.1f},
        {"rightThigh", 0, -0.1f, 0.73f, 0.0f, verticalCapsule(0.07f, 0.3f), 0.93f},
        {"rightShin", 12, -0.1f, 0.33f, 0.0f, verticalCapsule(0.055f, 0.3f), 0.53f},
        {"rightFoot", 13, -0.1f, 0.05f, 0.05f, boxShape(0.05f, 0.05f, 0.12f), 0.1f},
    };
    RigLayout layout;
    SetLayout all;
    all.alwaysActive = true;
    for (uint32_t i = 0; i < 15; ++i)
    {
        PartLayout part;
        part.name = ps[i].name;
        const QMP::Vector3 centre = turn.rotateVector({ps[i].x, ps[i].y, ps[i].z});
        part.pose = QMP::Matrix34::createFromQuat(turn, {centre.x, centre.y + lift, centre.z});
        part.shapes.push_back(ps[i].shape);
        part.maxAngularVelocity = -1.0f;
        layout.parts.push_back(part);
        all.parts.push_back(int32_t(i));
        if (ps[i].parent < 0)
            continue;
        const P& parent = ps[ps[i].parent];
        JointLayout j;
        j.parent = ps[i].parent;
        j.child = int32_t(i);
        j.parentFrame = at(ps[i].x - parent.x, ps[i].jointY - parent.y, ps[i].z - parent.z);
        j.childFrame = at(0.0f, ps[i].jointY - ps[i].y, 0.0f);
        j.limits[0] = 0.8f;
        j.limits[1] = 0.8f;
        j.limits[2] = -0.4f;
        j.limits[3] = 0.4f;
        j.drive.m_damping = driveDamping;
        j.drive.m_stiffness = driveStiffness;
        j.drive.m_ownDefaults = 1;
        layout.joints.push_back(j);
    }
    layout.sets.push_back(all);
    return layout;
}

} // namespace physx3test
