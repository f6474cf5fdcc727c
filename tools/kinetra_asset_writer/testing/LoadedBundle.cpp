#include "LoadedBundle.h"

#include "KR/Manager.h"
#include "KR/SimpleBundleReader.h"

#include <cstdlib>
#include <cstring>

namespace KinetraTools {

AlignedBytes::AlignedBytes(const Bytes& bytes)
    : m_size(static_cast<uint32_t>(bytes.size())),
      m_data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
{
    std::memcpy(m_data, bytes.data(), bytes.size());
}

AlignedBytes::~AlignedBytes()
{
    std::free(m_data);
}

LoadedBundle::~LoadedBundle()
{
    clear();
}

bool LoadedBundle::load(const std::string& json, std::string& outError)
{
    BundleDescription d;
    if (!readBundleDescription(json, d, outError))
        return false;
    clear();
    for (const ClipFile& clip : d.clips)
        m_clips.push_back(std::make_unique<AlignedBytes>(clip.bytes));
    m_bundle = std::make_unique<AlignedBytes>(writeBundle(d.assets));

    KR::SimpleBundleReader reader;
    KR::SimpleBundleReader::init(&reader, m_bundle->data(), m_bundle->size());
    uint32_t type, id, size, alignment;
    uint8_t* guid;
    void* data;
    while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
    {
        KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
        if (!locate || !locate(type, data, size))
        {
            outError = "asset type " + std::to_string(type) + " id " + std::to_string(id) + ": not located";
            return false;
        }
        if (!KR::Manager::registerObject(data, type, id))
        {
            outError = "asset type " + std::to_string(type) + " id " + std::to_string(id) + ": not registered";
            return false;
        }
        m_registered.push_back({id, data});
    }
    return true;
}

namespace {

KR::AnimSourceBase* requestClip(uint32_t animationID, uint32_t* outSize, void* userData)
{
    const AlignedBytes* clip = static_cast<const LoadedBundle*>(userData)->servedClip(animationID);
    if (!clip)
        return nullptr;
    *outSize = clip->size();
    return reinterpret_cast<KR::AnimSourceBase*>(clip->data());
}

void releaseClip(uint32_t, KR::AnimSourceBase*, void*) {}

} // namespace

void LoadedBundle::serveClips(uint32_t firstID)
{
    m_firstClipID = firstID;
    KR::Manager::setAnimFileHandlingFunctions(requestClip, releaseClip, this);
}

const AlignedBytes* LoadedBundle::servedClip(uint32_t animationID) const
{
    if (animationID < m_firstClipID || animationID - m_firstClipID >= m_clips.size())
        return nullptr;
    return m_clips[animationID - m_firstClipID].get();
}

void LoadedBundle::clear()
{
    // A terminated library has dropped its registry; a re-initialised one may
    // hold the same identifier for someone else's object, which stays.
    if (KR::Manager::isInitialised())
    {
        for (const Registered& r : m_registered)
        {
            if (KR::Manager::findObjectByID(r.id) == r.object)
                KR::Manager::unregisterObject(r.id);
        }
    }
    m_registered.clear();
    m_bundle.reset();
    m_clips.clear();
}

} // namespace KinetraTools
