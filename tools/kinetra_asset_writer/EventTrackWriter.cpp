#include "EventTrackWriter.h"

namespace KinetraTools {

Bytes writeEventTrack(uint32_t assetType, const std::vector<EventDesc>& events, uint32_t userData,
                      uint32_t runtimeID, const std::string& name)
{
    ByteImage image;
    const uint32_t eventsAt = 24;
    const uint32_t nameAt = eventsAt + 12 * static_cast<uint32_t>(events.size());
    image.u32(static_cast<uint32_t>(events.size()));
    image.u32(0);
    image.u32(nameAt);
    image.u32(userData);
    image.u32(runtimeID);
    image.u32(events.empty() ? 0 : eventsAt);
    for (const EventDesc& e : events)
    {
        image.f32(e.a);
        if (assetType == kEventTrackDiscreteType)
            image.u32(0);
        else
            image.f32(e.b);
        image.u32(e.userData);
    }
    image.raw(name.c_str(), name.size() + 1);
    image.align(4);
    return image.take();
}

Bytes writeDiscreteEventTrack(const EventTrackDesc& desc)
{
    return writeEventTrack(kEventTrackDiscreteType, desc.events, desc.userData, desc.runtimeID, desc.name);
}

Bytes writeCurveEventTrack(const EventTrackDesc& desc)
{
    return writeEventTrack(kEventTrackCurveType, desc.events, desc.userData, desc.runtimeID, desc.name);
}

Bytes writeDurationEventTrack(const EventTrackDesc& desc)
{
    return writeEventTrack(kEventTrackDurationType, desc.events, desc.userData, desc.runtimeID, desc.name);
}

} // namespace KinetraTools
