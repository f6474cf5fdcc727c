#pragma once

// Owning pointers for the 3D objects tests make, released through each
// type's Destroy.

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"

#include <memory>

namespace tav3dtest {

struct DatabaseDeleter {
    void operator()(Tav3dDatabase* d) const { Tav3dDatabase::Destroy(d); }
};
using DatabasePtr = std::unique_ptr<Tav3dDatabase, DatabaseDeleter>;

struct InstanceDeleter {
    void operator()(Tav3dInstance* i) const { Tav3dInstance::Destroy(i); }
};
using InstancePtr = std::unique_ptr<Tav3dInstance, InstanceDeleter>;

} // namespace tav3dtest
