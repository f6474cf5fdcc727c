#pragma once

// The video-advertising client: configured once with an application id and
// its zones, it prepares a video per zone and reports availability; playing
// a zone's video reports its start, whether it was shown, and whether a
// reward is due.

#include <string>
#include <vector>

namespace platform::ads {

class VideoListener
{
public:
    virtual ~VideoListener() = default;
    virtual void OnAdStarted(const std::string& zone) = 0;
    virtual void OnAttemptFinished(const std::string& zone, bool shown) = 0;
    virtual void OnReward(const std::string& zone, bool success, const std::string& currency, int amount) = 0;
    virtual void OnAvailabilityChanged(const std::string& zone, bool available) = 0;
};

class VideoClient
{
public:
    virtual ~VideoClient() = default;
    // The listener is not owned and must outlive the client's use of it.
    virtual void Configure(const std::string& appId, const std::vector<std::string>& zones,
                           VideoListener* listener, bool logging) = 0;
    virtual void PlayVideo(const std::string& zone, VideoListener* listener) = 0;

    static VideoClient& Shared();
    static void SetShared(VideoClient* client);
};

} // namespace platform::ads
