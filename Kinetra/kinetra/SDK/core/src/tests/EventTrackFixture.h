#pragma once

// Event track assets written by the asset writer into memory the test owns,
// then located in place.

#include "EventTrackWriter.h"
#include "KR/EventTrack.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace EventTrackFixture {

struct Event
{
    float a; // start or position
    float b; // length or value (unused for discrete events)
    uint32_t userData;
};

class Track
{
public:
    Track(uint32_t assetType, const std::vector<Event>& events, uint32_t userData = 0, uint32_t runtimeID = 0,
          const std::string& name = "track")
    {
        std::vector<KinetraTools::EventDesc> descs;
        for (const Event& e : events)
            descs.push_back({e.a, e.b, e.userData});
        const KinetraTools::Bytes image = KinetraTools::writeEventTrack(assetType, descs, userData, runtimeID, name);
        m_size = static_cast<uint32_t>(image.size());
        m_words.assign(m_size / 4 + 1, 0);
        std::memcpy(m_words.data(), image.data(), image.size());
        m_located = KR::locateEventTrackAsset(assetType, bytes(), m_size);
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(m_words.data()); }
    uint32_t size() const { return m_size; }
    bool located() const { return m_located; }
    template <typename T>
    T* as()
    {
        return reinterpret_cast<T*>(bytes());
    }

private:
    std::vector<uint32_t> m_words;
    uint32_t m_size = 0;
    bool m_located = false;
};

inline Track discrete(const std::vector<float>& starts, uint32_t userData = 0, uint32_t runtimeID = 0)
{
    std::vector<Event> events;
    uint32_t u = 100;
    for (float s : starts)
        events.push_back({s, 0.0f, u++});
    return Track(KR::kAssetTypeEventTrackDiscrete, events, userData, runtimeID);
}

} // namespace EventTrackFixture
