/*
 * Turns short TestSpec descriptions into real object spec files and has the world's own catalogue
 * and factory load them. Construction sets up the physics context, writes the shared box body and
 * installs both in global state, which the destructor takes down again. Because that state is
 * global, two live TestObjects would replace each other's context. Adding an object writes a
 * numbered spec file and then creates the object from that path, and the forces it receives are
 * read back out of the recording physics' text log.
 */
#include "TestObjects.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "WorldFixtures.h"

#include "platform/physics/Scene.h"

#include <cstdio>

namespace pp = platform::physics;

namespace worldtest {

namespace {
// Install writes the body to this path and WriteSpec names it as "PHYSICS_PATH", so the two must
// agree.
constexpr const char* kBoxPhysics = "Media/Objects/Test/box.json";
} // namespace

TestObjects::TestObjects(const std::filesystem::path& resources) : m_resources(resources)
{
    // The context points into this object, and Install passes on the context's own address, so a
    // TestObjects must stay where it was built.
    m_context.physics = &m_physics;
    m_context.scene = m_physics.createScene(pp::SceneDesc{});
    m_context.defaultMaterial = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
    Install();
}

// The context is copied, but the physics, scene and material it points to stay the caller's. With
// m_ownsScene false the destructor doesn't release the scene.
TestObjects::TestObjects(const std::filesystem::path& resources, const PhysicsBuildContext& context)
    : m_resources(resources), m_context(context), m_ownsScene(false)
{
    Install();
}

void TestObjects::Install()
{
    WriteFile(m_resources, kBoxPhysics,
              R"({"Name": "box", "Joints": [], "Shapes": [{"Name": "body", "Type": "box", "Size": [50, 50, 50]}]})");
    DynamicObjectSpecification::Initialise(m_context.physics);
    DynamicObject::SetBuildContext(&m_context);
}

TestObjects::~TestObjects()
{
    // Objects go first, while the build context and the specs they were made from still exist. The
    // scene is released last, after the objects that were built into it.
    DynamicObject::DestroyAll();
    DynamicObject::SetBuildContext(nullptr);
    DynamicObjectSpecification::Deinitialise();
    if (m_ownsScene && m_context.scene)
        m_context.scene->release();
}

// The JSON is pasted together without escaping, so names, ids and labels must hold no quotes or
// backslashes, and they must not be null. Empty strings leave their key out: a spec named ST_Crate
// with no body and nothing else set gives {"SCENE_PATH": "Media/Models/ST_Crate.bof"}.
void TestObjects::WriteSpec(const char* path, const TestSpec& spec)
{
    std::string text = std::string(R"({"SCENE_PATH": "Media/Models/)") + spec.name + ".bof\"";
    if (spec.body)
        text += std::string(R"(, "PHYSICS_PATH": ")") + kBoxPhysics + R"(", "PHYSICS_DATA": {"box": {"Density": 10}})";
    if (*spec.factoryType)
        text += std::string(R"(, "FactoryType": ")") + spec.factoryType + "\"";
    if (*spec.shopId)
        text += std::string(R"(, "SHOPPING_DATA": {"category": "Test", "id": ")") + spec.shopId +
                R"(", "repairable": false})";
    if (spec.labels.size() > 0) {
        text += R"(, "GROUPS": [)";
        // Empty for the first label and a comma afterwards, so labels a and b give "a", "b" with
        // no trailing comma.
        const char* separator = "";
        for (const char* label : spec.labels) {
            text += std::string(separator) + "\"" + label + "\"";
            separator = ", ";
        }
        text += "]";
    }
    text += spec.extra;
    text += "}";
    WriteFile(m_resources, path, text);
}

DynamicObjectSpecification* TestObjects::Register(const TestSpec& spec)
{
    // The counter is shared with Add and raised before use, so the files are spec1, spec2 and so
    // on. Two specs with the same name still get separate paths, and the catalogue looks them up
    // by path.
    const std::string path = "Media/Objects/Test/spec" + std::to_string(++m_specCount) + ".spec";
    WriteSpec(path.c_str(), spec);
    return DynamicObjectSpecification::GetSpecification(path.c_str());
}

DynamicObject* TestObjects::Add(const TestSpec& spec)
{
    const std::string path = "Media/Objects/Test/spec" + std::to_string(++m_specCount) + ".spec";
    WriteSpec(path.c_str(), spec);
    const float origin[3] = {};
    return DynamicObject::CreateFromSpecification(path.c_str(), origin, nullptr);
}

DynamicObject* TestObjects::Add(const char* name, const char* shopId, const char* factoryType,
                                std::initializer_list<const char*> labels)
{
    TestSpec spec;
    spec.name = name;
    spec.shopId = shopId;
    spec.factoryType = factoryType;
    // Copies the list's handle, not its elements. The array belongs to the caller's expression and
    // lives until this call returns, which is long enough because the file is written before then.
    spec.labels = labels;
    return Add(spec);
}

void TestObjects::SetPosition(DynamicObject* object, float x, float y, float z)
{
    // A null object, or one without physics such as a spec with body false, is left alone.
    if (object && object->GetPhysics())
        object->GetPhysics()->SetRootPosition(pp::Vec3{x, y, z});
}

bool TestObjects::GetLastForce(const DynamicObject* object, float out[3]) const
{
    const PhysicsEntity* physics = object ? object->GetPhysics() : nullptr;
    if (!physics || !physics->GetRootActor())
        return false;
    // The log is text, so the actor's name and the opening of the call select its lines. The last
    // match is the newest force.
    const std::string prefix = m_physics.nameOf(physics->GetRootActor()) + ".addForce((";
    const std::vector<std::string> forces = m_physics.logMatching(prefix);
    if (forces.empty())
        return false;
    const std::string& line = forces.back();
    // Reads the numbers right after the prefix: "body.addForce((1,2.5,0" yields 1, 2.5 and 0. With
    // fewer than three numbers the result is false, though out may already be partly written.
    return std::sscanf(line.c_str() + line.find(prefix) + prefix.size(), "%f,%f,%f", &out[0], &out[1], &out[2]) == 3;
}

} // namespace worldtest
