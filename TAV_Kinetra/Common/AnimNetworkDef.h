#pragma once

// The engine's loaded form of one animation-network bundle (".qmb"): it
// registers the bundle's assets with the animation runtime (sharing objects
// another bundle registered under the same identifier), keeps the network
// definition, the behaviour character definition and the type's cache, and
// owns everything it registered. Deleting it unloads its clips, releases the
// cache and unregisters each asset no other definition still holds.

#include <atomic>
#include <cstdint>

class AnimNetworkCache;

namespace KR {
class Connection;
class NetworkDef;
} // namespace KR

namespace SR {
class CharacterDef;
}

// What the clip loader is told when a definition loads its clips.
struct AnimLoadContext {
    const void* stringTable = nullptr;    // the bundle's type-13 asset
    KR::Connection* connection = nullptr; // live link; null for files
    int32_t typeIndex = 0;
    // When set (another thread may set it), the loader opens no further
    // clip file: every clip not yet loaded fails at once.
    const std::atomic<bool>* stop = nullptr;
};

class AnimNetworkDef {
public:
    // A definition from bundle bytes (copied: the caller keeps `data`); null
    // for null or empty data, a bundle without a network definition, an
    // asset whose type has no locator, or one that fails to locate or
    // register (nothing is left registered then). Freed with delete.
    static AnimNetworkDef* create(const void* data, uint32_t size, int32_t typeIndex);
    // Reads the whole file through the engine's file layer, then create.
    static AnimNetworkDef* CreateFromFile(const char* path, int32_t typeIndex);

    virtual ~AnimNetworkDef();
    AnimNetworkDef(const AnimNetworkDef&) = delete;
    AnimNetworkDef& operator=(const AnimNetworkDef&) = delete;

    // Every anim set's clips, in order, through the clip loader (or over
    // `connection` when given); 0 at the first set that fails, else 1. A set
    // `stop` fails the load at the next clip file instead of opening it.
    int32_t LoadAnimations(KR::Connection* connection = nullptr, const std::atomic<bool>* stop = nullptr);
    // Initialises the type's cache (when it has one) over the definition.
    void InitialiseCache();
    // Copies the node's 32-byte flag set (zeros without a cache).
    void GetNodeFlags(uint32_t node, uint8_t outFlags[32]) const;
    // The network's node count (0 without a network).
    uint32_t GetNodeCount() const;
    // The first node the node's definition wires in as its input; 0xFFFF
    // without such a node or without inputs.
    uint16_t GetFirstInputNode(uint16_t node) const;

    int32_t GetTypeIndex() const { return m_typeIndex; }
    KR::NetworkDef* GetNetworkDef() const { return m_networkDef; }
    const uint8_t* GetGUID() const { return m_guid; }
    const void* GetStringTable() const { return m_stringTable; }
    SR::CharacterDef* GetCharacterDef() const { return m_characterDef; }
    AnimNetworkCache* GetCache() const { return m_cache; }
    uint32_t GetNumRegisteredIDs() const { return m_numIDs; }
    uint32_t GetRegisteredID(uint32_t index) const { return index < m_numIDs ? m_ids[index] : 0; }

private:
    explicit AnimNetworkDef(int32_t typeIndex) : m_typeIndex(typeIndex) {}
    bool RegisterBundleAssets(uint8_t* bundle, uint32_t size);
    void UnregisterBundleAssets();
    void UnloadAnimations();

    // Fields in this order: the type, the network definition and its GUID,
    // the identifiers this definition registered or shared (each object's
    // block is freed by whoever unregisters it), the blocks of assets kept
    // apart from the runtime (types above 12), the string table among them,
    // the behaviour character definition and the type's cache.
    int32_t m_typeIndex;
    KR::NetworkDef* m_networkDef = nullptr;
    uint8_t m_guid[16] = {};
    uint32_t m_idCapacity = 0;
    uint32_t m_numIDs = 0;
    uint32_t* m_ids = nullptr;
    uint32_t m_numBlocks = 0;
    uint32_t m_blockCapacity = 0;
    void** m_blocks = nullptr;
    const void* m_stringTable = nullptr;
    SR::CharacterDef* m_characterDef = nullptr;
    AnimNetworkCache* m_cache = nullptr;
};
