/*
 * Reads a physics blueprint for the asset catalogue on request, applying the physics data set
 * last, and deletes it on unload.
 */
#include "PhysicsBlueprintCatalogue.h"

#include "JsonHelpers.h"

#include "PhysXUtils.h"
#include "TavJSON.h"

namespace {
// Borrowed, not copied: it must stay valid for as long as loads may read it.
const TavJSONValue* g_currentPhysicsData = nullptr;
}

void PhysicsBlueprintCatalogue::SetCurrentPhysicsData(const TavJSONValue* physicsData)
{
    g_currentPhysicsData = physicsData;
}

void* PhysicsBlueprintCatalogue::LoadAsset(const char* name)
{
    // An unreadable file still gives a blueprint: a joint with an empty child.
    TavJSON file;
    const TavJSONValue* root = JsonHelpers::LoadFile(name, &file, 0, nullptr) ? file.GetRoot() : nullptr;
    platform::physics::Physics* physics = m_physics ? m_physics : PhysXUtils::GetPhysics();
    // Ownership passes to the catalogue as a bare pointer.
    return PhysicsBlueprint::Read(root, g_currentPhysicsData, physics).release();
}

void PhysicsBlueprintCatalogue::UnloadAsset(void* asset)
{
    delete static_cast<PhysicsBlueprint*>(asset);
}
