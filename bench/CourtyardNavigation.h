#pragma once

// The sample courtyard's navigation for the path benches: its model, a path
// finder whose mesh is built from it, and a Detour query and filter over
// that mesh as the path finder sets its own. Made once, on first use, for
// the whole run.

#include "Pathfinder.h"

#include "Tav3dDatabase.h"
#include "TavFile.h"
#include "TavString.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace benchnav {

struct Courtyard {
    Tav3dDatabase* model = nullptr;
    // Holds the model's connections scene: goes before the model.
    std::unique_ptr<Pathfinder> owned = std::make_unique<Pathfinder>();
    Pathfinder& pathfinder = *owned;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;

    Courtyard()
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        model = Tav3dDatabase::Create(nullptr, "Media/Environment/Courtyard/Courtyard.bof", 0);
        TavStringT error;
        if (!model ||
            !pathfinder.Initialise(*model, "Media/Environment/Courtyard/NavConfig.xml", nullptr, &error) ||
            !pathfinder.RebuildNavigation()) {
            std::fprintf(stderr, "the courtyard's navigation could not be built: %s\n", error.CStr());
            std::abort();
        }
        query = dtAllocNavMeshQuery();
        query->init(pathfinder.GetNavMesh(), 512);
        filter.setIncludeFlags(0xFFFF);
        filter.setExcludeFlags(0);
        filter.setAreaCost(0, 1.0f);
        filter.setAreaCost(1, 0.1f);
    }
    ~Courtyard()
    {
        dtFreeNavMeshQuery(query);
        owned.reset();
        Tav3dDatabase::Destroy(model);
        TavFile::ShutdownFileSystem();
    }
};

inline Courtyard& Get()
{
    static Courtyard courtyard;
    return courtyard;
}

} // namespace benchnav
