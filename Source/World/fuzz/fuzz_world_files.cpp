// Hostile world data files: the same document read as a level table, as an
// entity set list and as an object spec (with no catalogues) with the
// component blocks objects read from it. A level table
// names its audio lists, which are looked up in an empty resource folder of
// the process's own, so they are missing.

#include "DynamicObject/CustomGrabPoint.h"
#include "DynamicObject/BallSpecification.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/GrabbableObject.h"
#include "DynamicObject/HammerspaceData.h"
#include "Entity/EntitySetManager.h"
#include "GameWorldSpec.h"

#include "TavFile.h"
#include "TavJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_root;

void RemoveFolder()
{
    rmdir(g_root.c_str());
}

void StartFileSystemOnce()
{
    static const bool started = [] {
        char pattern[] = "/tmp/fuzz_world_files_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        g_root = made;
        std::atexit(RemoveFolder);
        TavFile::SetResourceDirectory(g_root.c_str());
        TavFile::SetDocumentsDirectory(g_root.c_str());
        TavFile::SetCacheDirectory(g_root.c_str());
        TavFile::InitialiseFileSystem();
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFileSystemOnce();
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    LevelTable table;
    TavStringT message;
    GameWorldSpec::ReadTable(document.GetRoot(), table, &message);
    EntitySetManager::Load(document.GetRoot());
    EntitySetManager::FindSet("");
    EntitySetManager::Deinitialise();
    DynamicObjectSpecification spec("fuzz.spec");
    spec.LoadSpecification(document.GetRoot());
    // The component blocks an object reads from its object spec when it is
    // made.
    CustomGrabPointData::Load(spec.customGrabPointData);
    GrabbableData::Load(spec.grabbableData);
    HammerspaceData::Load(spec.hammerspaceData);
    // A ball's "PROJECTILE_DATA", read from the object's own document.
    if (spec.document.Parse(reinterpret_cast<const char*>(data), size)) {
        spec.factoryType.AssignCString("Ball");
        BallSpecification::OnSpecificationLoaded(spec);
        BallSpecification::OnSpecificationUnloaded(spec);
    }
    return 0;
}
