#pragma once

// A bundle written from a JSON description and loaded into the runtime, for
// tests that build their networks from descriptions: it owns the aligned
// memory the registered assets live in, so it must outlive their use (the
// networks built from them). Clearing or destroying it unregisters the assets
// it registered, so the same identifiers can be loaded again while the library
// stays up; after KR::Manager::termLibrary there is nothing left to unregister.

#include "AssetWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KinetraTools {

// A 16-aligned copy of bytes that stays where it is.
class AlignedBytes
{
public:
    explicit AlignedBytes(const Bytes& bytes);
    ~AlignedBytes();
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;

    uint8_t* data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    uint32_t m_size;
    uint8_t* m_data;
};

class LoadedBundle
{
public:
    LoadedBundle() = default;
    ~LoadedBundle();
    LoadedBundle(const LoadedBundle&) = delete;
    LoadedBundle& operator=(const LoadedBundle&) = delete;

    // Clears what an earlier load left, reads `json`, writes its bundle into
    // memory of its own, then locates and registers every asset with the
    // manager. False with a message naming the failing asset type on the
    // first error; the assets before it stay registered until clear().
    bool load(const std::string& json, std::string& outError);

    // Serves the description's clips to the runtime (through
    // Manager::setAnimFileHandlingFunctions), clip i under `firstID` + i.
    void serveClips(uint32_t firstID);

    size_t clipCount() const { return m_clips.size(); }
    const AlignedBytes& clip(size_t index) const { return *m_clips.at(index); }

    // Unregisters the assets this bundle registered (those the manager, if
    // still initialised, still holds under their identifiers), then frees the
    // bundle and clips; only once no network uses them.
    void clear();

    // The clip served under `animationID`, or null.
    const AlignedBytes* servedClip(uint32_t animationID) const;

private:
    struct Registered
    {
        uint32_t id;
        const void* object;
    };

    std::unique_ptr<AlignedBytes> m_bundle;
    std::vector<Registered> m_registered;
    std::vector<std::unique_ptr<AlignedBytes>> m_clips;
    uint32_t m_firstClipID = 0;
};

} // namespace KinetraTools
