#pragma once

// Event track assets built in memory for the tests: header, name and events
// laid out as the asset format stores them, then located in place.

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
        const uint32_t eventsOffset = 24;
        const uint32_t nameOffset = eventsOffset + 12 * static_cast<uint32_t>(events.size());
        m_size = nameOffset + static_cast<uint32_t>(name.size()) + 1;
        m_words.assign((m_size + 3) / 4 + 1, 0);
        uint8_t* base = bytes();
        const uint32_t header[6] = {static_cast<uint32_t>(events.size()), 0, nameOffset, userData, runtimeID,
                                    events.empty() ? 0u : eventsOffset};
        std::memcpy(base, header, sizeof(header));
        for (size_t i = 0; i < events.size(); ++i)
        {
            uint32_t words[3];
            std::memcpy(&words[0], &events[i].a, 4);
            std::memcpy(&words[1], &events[i].b, 4);
            words[2] = events[i].userData;
            if (assetType == KR::kAssetTypeEventTrackDiscrete)
                words[1] = 0;
            std::memcpy(base + eventsOffset + 12 * i, words, 12);
        }
        std::memcpy(base + nameOffset, name.c_str(), name.size() + 1);
        m_located = KR::locateEventTrackAsset(assetType, base, m_size);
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
