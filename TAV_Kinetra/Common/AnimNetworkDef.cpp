/*
 * Turns the bytes of one bundle into an engine-side definition and takes it apart again. create
 * copies the bundle to aligned memory, RegisterBundleAssets walks it twice, and each asset ends up
 * either registered with the runtime under a counted identifier or kept as a private block. The
 * cache is only created at that point: InitialiseCache has to be called before it holds data, and
 * LoadAnimations before the clips are there. The identifier and block lists record what has been
 * taken so far, so the destructor can undo a registration that stopped halfway as well as a
 * complete one.
 */
#include "AnimNetworkDef.h"

#include "AnimNetworkCache.h"
#include "AnimNetworkTypeManager.h"
#include "TavKinetra.h"

#include "TavFile.h"

#include "KR/AttribAddress.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/SimpleBundleReader.h"
#include "QMP/Memory.h"
#include "SR/Character.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The type number decides an asset's fate: below 12 it is registered with the runtime, 12 is
// passed over, and above 12 it is kept as a private block.
constexpr uint32_t kAssetTypeNetworkDef = 10;
constexpr uint32_t kAssetTypeSkipped = 12;
constexpr uint32_t kAssetTypeStringTables = 13;

// Raises small alignments to 16 and leaves larger ones alone: 4 becomes 16, 64 stays 64.
uint32_t BlockAlignment(uint32_t alignment)
{
    return alignment < 16 ? 16 : alignment;
}

// An empty asset still gets a one-byte block, so a null result means that the allocation failed
// and nothing else.
void* CopyAsset(const void* data, uint32_t size, uint32_t alignment)
{
    void* block = QMP::Memory::allocateCounted(size ? size : 1, BlockAlignment(alignment));
    if (block && size)
        std::memcpy(block, data, size);
    return block;
}

// A 16-byte aligned copy of the bundle for the reader; the assets are copied
// out of it again, so it lives only while registering.
struct AlignedBundle {
    uint8_t* bytes = nullptr;
    ~AlignedBundle() { std::free(bytes); }
};

} // namespace

AnimNetworkDef* AnimNetworkDef::create(const void* data, uint32_t size, int32_t typeIndex)
{
    if (!data || size == 0)
        return nullptr;
    AlignedBundle bundle;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // the next 16: 100 bytes become 112. The reader is still given the true size.
    bundle.bytes = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 15u) & ~15u));
    if (!bundle.bytes)
        return nullptr;
    std::memcpy(bundle.bytes, data, size);

    // The unique_ptr covers every early return below: its destructor unregisters whatever
    // RegisterBundleAssets had taken before it failed.
    std::unique_ptr<AnimNetworkDef> def(new AnimNetworkDef(typeIndex));
    if (!def->RegisterBundleAssets(bundle.bytes, size) || !def->m_networkDef)
        return nullptr;
    if (AnimNetworkTypeManager* types = TavKinetra::GetNetworkTypeManager())
        def->m_cache = types->CreateAnimNetworkCache(typeIndex);
    def->m_characterDef = new SR::CharacterDef();
    def->m_characterDef->init(def->m_networkDef, TavKinetra::GetBehaviourDefs());
    return def.release();
}

AnimNetworkDef* AnimNetworkDef::CreateFromFile(const char* path, int32_t typeIndex)
{
    if (!path)
        return nullptr;
    TavFile file;
    if (!file.Load(path))
        return nullptr;
    AnimNetworkDef* def = create(file.GetData(), static_cast<uint32_t>(file.GetSize()), typeIndex);
    file.FreeData();
    return def;
}

// False can come back with part of the bundle registered. The counters then cover just the
// finished entries, and the destructor releases exactly those.
bool AnimNetworkDef::RegisterBundleAssets(uint8_t* bundle, uint32_t size)
{
    // Count first, so both arrays are sized once.
    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, bundle, size);
    uint32_t type = 0, id = 0, assetSize = 0, alignment = 0;
    uint8_t* guid = nullptr;
    void* data = nullptr;
    uint32_t kept = 0, registered = 0;
    while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &assetSize, &alignment)) {
        // Assets of types 3, 10, 12 and 13 give registered = 2 and kept = 1. These tests must
        // agree with those of the second pass, which fails once an array is full.
        if (type > kAssetTypeSkipped)
            ++kept;
        else if (type != kAssetTypeSkipped)
            ++registered;
    }
    if (registered) {
        m_ids = static_cast<uint32_t*>(QMP::Memory::allocateCounted(sizeof(uint32_t) * registered, 4));
        if (!m_ids)
            return false;
        m_idCapacity = registered;
    }
    if (kept) {
        m_blocks = static_cast<void**>(QMP::Memory::allocateCounted(sizeof(void*) * kept, alignof(void*)));
        if (!m_blocks)
            return false;
        m_blockCapacity = kept;
    }

    // Starting the reader again rewinds it to the first asset for the copying pass.
    KR::SimpleBundleReader::init(&reader, bundle, size);
    while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &assetSize, &alignment)) {
        if (type == kAssetTypeSkipped)
            continue;
        if (type > kAssetTypeSkipped) {
            if (m_numBlocks >= m_blockCapacity)
                return false;
            void* block = CopyAsset(data, assetSize, alignment);
            if (!block)
                return false;
            // The block is listed before the string table is located, so a failure there still
            // leaves it to be freed by UnregisterBundleAssets.
            m_blocks[m_numBlocks++] = block;
            if (type == kAssetTypeStringTables) {
                if (!KR::locateStringTableSetAsset(block, assetSize))
                    return false;
                m_stringTable = block;
            }
            continue;
        }
        KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
        if (!locate || m_numIDs >= m_idCapacity)
            return false;
        void* object = KR::Manager::findObjectByID(id);
        // An identifier already registered for another asset type is not
        // this asset: sharing it would hand out an object of the wrong kind.
        if (object && KR::Manager::findObjectByID(id, type) != object)
            return false;
        if (!object) {
            void* block = CopyAsset(data, assetSize, alignment);
            if (!block)
                return false;
            // Until registerObject succeeds nobody else knows the block, so it is freed here; its
            // identifier has not been listed yet.
            if (!locate(type, block, assetSize) || !KR::Manager::registerObject(block, type, id)) {
                QMP::Memory::freeCounted(block);
                return false;
            }
            object = block;
        }
        // One reference is taken for each listed entry, whether the object is new or shared. An
        // identifier that occurs twice in the bundle is counted and listed twice, and so released
        // twice.
        KR::Manager::incObjectRefCount(id);
        m_ids[m_numIDs++] = id;
        if (type == kAssetTypeNetworkDef) {
            // With several network definitions in a bundle, the last one read is kept, together
            // with its GUID.
            m_networkDef = static_cast<KR::NetworkDef*>(object);
            std::memcpy(m_guid, guid, sizeof(m_guid));
        }
    }
    return true;
}

void AnimNetworkDef::UnregisterBundleAssets()
{
    for (uint32_t i = 0; i < m_numIDs; ++i) {
        const uint32_t id = m_ids[i];
        if (KR::Manager::decObjectRefCount(id) == 0) {
            // The pointer is fetched while the identifier is still registered, because the lookup
            // needs that entry. The block may have been allocated by another definition: the last
            // holder frees it.
            void* object = KR::Manager::findObjectByID(id);
            KR::Manager::unregisterObject(id);
            QMP::Memory::freeCounted(object);
        }
    }
    m_numIDs = 0;
    for (uint32_t i = 0; i < m_numBlocks; ++i)
        QMP::Memory::freeCounted(m_blocks[i]);
    m_numBlocks = 0;
    m_stringTable = nullptr;
    m_networkDef = nullptr;
}

void AnimNetworkDef::UnloadAnimations()
{
    if (!m_networkDef)
        return;
    AnimLoadContext context{m_stringTable, nullptr, m_typeIndex};
    TavKinetra::ScopedAnimLoadContext scope(context);
    for (uint16_t set = 0; set < m_networkDef->getNumAnimSets(); ++set) {
        // LoadAnimations stops at the first set that fails, so sets that were never loaded are
        // normal here and are skipped.
        if (!m_networkDef->isAnimSetLoaded(set))
            continue;
        if (!m_networkDef->unloadAnimationsForAnimSet(set))
            break;
    }
}

AnimNetworkDef::~AnimNetworkDef()
{
    // The character definition and the cache were set up over the network definition, so they go
    // first. Clips are unloaded next, because UnregisterBundleAssets clears m_networkDef and
    // UnloadAnimations does nothing without it. The two arrays go last, since unregistering reads
    // them.
    delete m_characterDef;
    m_characterDef = nullptr;
    if (m_cache) {
        m_cache->Release();
        delete m_cache;
        m_cache = nullptr;
    }
    UnloadAnimations();
    UnregisterBundleAssets();
    QMP::Memory::freeCounted(m_ids);
    QMP::Memory::freeCounted(m_blocks);
}

int32_t AnimNetworkDef::LoadAnimations(KR::Connection* connection, const std::atomic<bool>* stop)
{
    if (!m_networkDef)
        return 0;
    AnimLoadContext context{m_stringTable, connection, m_typeIndex, stop};
    // The context is a local that the scope is built over, so it has to stay alive until all sets
    // have been loaded.
    TavKinetra::ScopedAnimLoadContext scope(context);
    for (uint16_t set = 0; set < m_networkDef->getNumAnimSets(); ++set)
        if (!m_networkDef->loadAnimationsForAnimSet(set))
            return 0;
    return 1;
}

void AnimNetworkDef::InitialiseCache()
{
    if (m_cache)
        m_cache->Initialise(m_networkDef);
}

uint32_t AnimNetworkDef::GetNodeCount() const
{
    return m_networkDef ? m_networkDef->getNumNodeDefs() : 0;
}

uint16_t AnimNetworkDef::GetFirstInputNode(uint16_t node) const
{
    const KR::NodeDef* def = m_networkDef && node < m_networkDef->getNumNodeDefs() ? m_networkDef->getNodeDef(node) : nullptr;
    return def && def->getNumChildNodes() > 0 ? def->getChildNodeID(0) : KR::kInvalidNodeID;
}

void AnimNetworkDef::GetNodeFlags(uint32_t node, uint8_t outFlags[32]) const
{
    if (m_cache)
        std::memcpy(outFlags, m_cache->GetNodeFlags(node), AnimNetworkCache::kFlagSetBytes);
    else
        std::memset(outFlags, 0, AnimNetworkCache::kFlagSetBytes);
}
