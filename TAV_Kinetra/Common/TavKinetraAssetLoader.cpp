// The clip loader: the animation runtime's file handlers for clips,
// reference-counted by name in the registry, reading from the type's folder
// or over a live-link connection.

#include "AnimNetworkDef.h"
#include "AnimNetworkTypeManager.h"
#include "AnimRegistry.h"
#include "TavKinetra.h"

#include "TavFile.h"
#include "TavMemory.h"

#include "Connection.h"
#include "KR/AnimSource.h"
#include "KR/Manager.h"
#include "KR/SimpleBundleReader.h"
#include "QMP/Memory.h"

#include <cstdio>
#include <cstring>

namespace TavKinetra {

namespace {

TavMemoryId s_assetLoaderMemory("Asset Loader");
AnimRegistry s_registry;
int64_t s_loadedBytes = 0;

// File clips come from the engine heap, live-link clips from the middleware
// hooks: each goes back where it came from.
void FreeClip(AnimRegistry::Entry& entry)
{
    if (entry.fromLiveLink)
        QMP::Memory::freeCounted(entry.data);
    else
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &s_assetLoaderMemory, entry.data);
    s_loadedBytes -= entry.size;
}

constexpr const char kLiveLinkFolder[] = "preview//runtimeBinary//";

} // namespace

ScopedAnimLoadContext::ScopedAnimLoadContext(AnimLoadContext& context)
{
    KR::Manager::setAnimFileHandlingFunctions(RequestAnimation, ReleaseAnimation, &context);
}

ScopedAnimLoadContext::~ScopedAnimLoadContext()
{
    KR::Manager::setAnimFileHandlingFunctions(RequestAnimation, ReleaseAnimation, nullptr);
}

AnimRegistry& GetAnimRegistry()
{
    return s_registry;
}

void ReleaseAllAnimations()
{
    while (AnimRegistry::Entry* entry = s_registry.GetEntry(0)) {
        FreeClip(*entry);
        s_registry.RemoveEntry(entry);
    }
}

int64_t GetLoadedClipBytes()
{
    return s_loadedBytes;
}

KR::AnimSourceBase* RequestAnimation(uint32_t animationID, uint32_t* outSize, void* context)
{
    const auto* load = static_cast<const AnimLoadContext*>(context);
    if (!load || !load->stringTable)
        return nullptr;
    const char* name = KR::IDMappedStringTableRef::findFirst(load->stringTable, animationID);
    const char* format = KR::IDMappedStringTableRef::findSecond(load->stringTable, animationID);
    if (!name || !format || !KR::Manager::findAnimFormat(format))
        return nullptr;

    if (AnimRegistry::Entry* entry = s_registry.Find(name)) {
        ++entry->refCount;
        if (outSize)
            *outSize = entry->size;
        return static_cast<KR::AnimSourceBase*>(entry->data);
    }

    // A stopped loading reads no more files: the player's bundle alone has
    // dozens of clips, which would hold up a quit.
    if (load->stop && load->stop->load(std::memory_order_acquire))
        return nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    if (load->connection) {
        char path[512];
        std::snprintf(path, sizeof(path), "%s%s", kLiveLinkFolder, name);
        size = load->connection->getFileSize(path);
        if (size == 0)
            return nullptr;
        data = QMP::Memory::allocateCounted(size, 16);
        if (!data)
            return nullptr;
        if (!load->connection->getFile(data, size, path)) {
            QMP::Memory::freeCounted(data);
            return nullptr;
        }
    } else {
        AnimNetworkTypeManager* types = GetNetworkTypeManager();
        char path[512];
        std::snprintf(path, sizeof(path), "%s%s", types ? types->GetFolder(load->typeIndex) : "", name);
        TavFile file;
        if (!file.Load(path))
            return nullptr;
        size = static_cast<uint32_t>(file.GetSize());
        data = TavMemory::Allocate(TavHeap::GetDefaultVirtualHeap(), &s_assetLoaderMemory, size, 16, 1, __FILE__,
                                   __func__, __LINE__);
        if (data)
            std::memcpy(data, file.GetData(), size);
        file.FreeData();
        if (!data)
            return nullptr;
    }
    s_loadedBytes += size;
    AnimRegistry::Entry* entry = s_registry.AddEntry(name, data, size);
    entry->fromLiveLink = load->connection != nullptr;
    // The first load holds two references: the loader keeps a clip once
    // loaded, so reloading the networks finds it in the registry.
    ++entry->refCount;
    if (outSize)
        *outSize = size;
    return static_cast<KR::AnimSourceBase*>(data);
}

void ReleaseAnimation(uint32_t animationID, KR::AnimSourceBase* clip, void* context)
{
    const auto* load = static_cast<const AnimLoadContext*>(context);
    if (!load || !load->stringTable || !clip)
        return;
    const char* name = KR::IDMappedStringTableRef::findFirst(load->stringTable, animationID);
    if (!name)
        return;
    AnimRegistry::Entry* entry = s_registry.Find(name);
    // A release without an entry frees nothing: the data is not the loader's
    // to free (or was freed already).
    if (!entry || entry->data != clip || entry->refCount <= 0)
        return;
    if (--entry->refCount > 0)
        return;
    // The last reference: free the clip and forget it, so no later request
    // is handed freed data.
    FreeClip(*entry);
    s_registry.RemoveEntry(entry);
}

} // namespace TavKinetra
