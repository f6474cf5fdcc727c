// One of the runtime's asset readers on hostile bytes; KINETRA_FUZZ_READER
// picks it (see CMakeLists.txt). Each reader must refuse what is bad and keep
// its bytes; what it accepts is then used the way the runtime uses it and,
// where the reader has a dislocate, must turn back into the bytes read.

#include "FuzzAsset.h"
#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/EventTrack.h"
#include "KR/NetworkDef.h"
#include "KR/RigToAnimMap.h"
#include "KR/SimpleBundleReader.h"
#include "QMP/DataBuffer.h"
#include "QMP/IDMappedStringTable.h"

#include <cstring>

using namespace kinetrafuzz;

namespace {

// Reads a string to its end so that an unterminated one is caught.
volatile size_t g_sink;
void touch(const char* text)
{
    if (text)
        g_sink = g_sink + std::strlen(text);
}

void useStringTable(const QMP::IDMappedStringTable& table)
{
    for (uint32_t i = 0; i < table.getNumEntries(); ++i)
    {
        g_sink = g_sink + table.getEntryID(i);
        touch(table.getEntryString(i));
    }
    for (uint32_t id = 0; id < 4; ++id)
        touch(table.getStringForID(id));
    g_sink = g_sink + table.getIDForString("bone1");
}

void stringTable(ExactBlock& block)
{
    auto* table = reinterpret_cast<QMP::IDMappedStringTable*>(block.data);
    if (block.size < sizeof(QMP::IDMappedStringTable) || !table->locate(block.size))
    {
        block.expectUnchanged("refused string table");
        return;
    }
    useStringTable(*table);
    table->dislocate();
    block.expectUnchanged("dislocated string table");
}

void stringTableSet(ExactBlock& block)
{
    if (!KR::locateStringTableSetAsset(block.data, block.size))
    {
        block.expectUnchanged("refused string table set");
        return;
    }
    for (uint32_t id = 0; id < 4; ++id)
    {
        touch(KR::IDMappedStringTableRef::findFirst(block.data, id));
        touch(KR::IDMappedStringTableRef::findSecond(block.data, id));
    }
}

void rig(ExactBlock& block)
{
    if (!KR::locateAnimRigDefAsset(1, block.data, block.size))
    {
        block.expectUnchanged("refused rig");
        return;
    }
    const auto* def = reinterpret_cast<const KR::AnimRigDef*>(block.data);
    for (uint32_t b = 0; b < def->getNumBones(); ++b)
        g_sink = g_sink + static_cast<uint32_t>(def->getParentBoneIndex(b));
    g_sink = g_sink + def->getBoneIndexFromName("bone1");
    if (def->m_boneNames)
        useStringTable(*def->m_boneNames.get());
    if (const KR::AttribDataTransformBuffer* bindPose = def->getBindPose())
    {
        const QMP::DataBuffer* buffer = bindPose->m_transformBuffer.get();
        for (uint32_t c = 0; c < buffer->getLength(); ++c)
            g_sink = g_sink + static_cast<size_t>(buffer->getPosQuatChannelPos(c)->x != 0.0f) +
                     static_cast<size_t>(buffer->getPosQuatChannelQuat(c)->w != 0.0f);
    }
}

void rigToAnimMap(ExactBlock& block)
{
    auto* map = reinterpret_cast<KR::RigToAnimMap*>(block.data);
    if (!KR::locateRigToAnimMapAsset(2, block.data, block.size))
    {
        block.expectUnchanged("refused rig-to-animation map");
        return;
    }
    const uint32_t channels = map->getNumRigChannels();
    for (uint32_t w = 0; w < map->m_usedChannels->m_wordCount; ++w)
        g_sink = g_sink + map->m_usedChannels->words()[w];
    if (map->m_mapType == KR::RigToAnimMap::kTypeEntryList)
    {
        uint32_t index;
        for (uint32_t key = 0; key < channels + 2 && key < 512; ++key)
            g_sink = g_sink + KR::findMapEntryForKey(map->getEntryMap(), static_cast<uint16_t>(key), &index);
    }
    map->dislocate();
    block.expectUnchanged("dislocated rig-to-animation map");
}

// The first byte picks the track type (3, 4 or 5); the rest is the track.
void eventTrack(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const uint32_t type = KR::kAssetTypeEventTrackDiscrete + data[0] % 3u;
    ExactBlock block(data + 1, size - 1);
    if (!KR::locateEventTrackAsset(type, block.data, block.size))
    {
        block.expectUnchanged("refused event track");
        return;
    }
    auto* track = reinterpret_cast<KR::EventTrackDefBase*>(block.data);
    touch(track->getName());
    const auto* events = static_cast<const KR::EventDiscrete*>(track->m_events.get());
    for (uint32_t e = 0; e < track->m_numEvents; ++e)
        g_sink = g_sink + events[e].m_userData;
    KR::dislocateEventTrack(track);
    block.expectUnchanged("dislocated event track");
}

void networkDef(ExactBlock& block)
{
    if (!KR::locateNetworkDefAsset(10, block.data, block.size))
    {
        block.expectUnchanged("refused network definition");
        return;
    }
    const auto* def = reinterpret_cast<const KR::NetworkDef*>(block.data);
    for (uint32_t n = 0; n < def->getNumNodeDefs() + 1 && n < 0x10000; ++n)
    {
        const uint16_t id = static_cast<uint16_t>(n);
        if (const KR::NodeDef* node = def->getNodeDef(id))
        {
            g_sink = g_sink + node->getParentNodeID();
            for (uint16_t c = 0; c < node->getNumChildNodes(); ++c)
                g_sink = g_sink + node->getChildNodeID(c);
        }
        const char* name = def->getNodeNameFromNodeID(id);
        touch(name);
        if (name)
            g_sink = g_sink + def->getNodeIDFromNodeName(name);
    }
    for (uint32_t m = 0; m < 4; ++m)
    {
        g_sink = g_sink + reinterpret_cast<uintptr_t>(def->getMessageDistributor(m));
        touch(def->getMessageNameFromMessageID(m));
    }
    for (uint16_t s = 0; s < def->getNumAnimSets(); ++s)
        g_sink = g_sink + def->isAnimSetLoaded(s);
}

// Every asset of a bundle through the manager's locator for its type.
void bundle(ExactBlock& block)
{
    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, block.data, block.size);
    uint32_t type, id, assetSize, alignment;
    uint8_t* guid;
    void* asset;
    while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &asset, &assetSize, &alignment))
    {
        g_sink = g_sink + guid[0] + guid[15];
        if (KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type))
            (void)locate(type, asset, assetSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startRuntime();
    if (KINETRA_FUZZ_READER == 5)
    {
        eventTrack(data, size);
        return 0;
    }
    ExactBlock block(data, size);
    switch (KINETRA_FUZZ_READER)
    {
    case 1:
        stringTable(block);
        break;
    case 2:
        stringTableSet(block);
        break;
    case 3:
        rig(block);
        break;
    case 4:
        rigToAnimMap(block);
        break;
    case 6:
        networkDef(block);
        break;
    default:
        bundle(block);
        break;
    }
    return 0;
}
