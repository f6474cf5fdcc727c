#pragma once

// Full-screen movie playback: notifications by name, and a movie player
// whose load state and playback advance on the shell's clock.

#include "Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::shell {
class Clock;
}

namespace platform::movie {

class Asset;

// Posted with the player as the object.
inline constexpr const char* kLoadStateDidChangeNotification = "MoviePlayerLoadStateDidChange";
inline constexpr const char* kPreloadDidFinishNotification = "MoviePlayerContentPreloadDidFinish";
inline constexpr const char* kPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinish";

// Observers by name and object; delivered at once on the posting thread, in
// the order they were added. An observer may remove itself (or others) while
// being called.
class NotificationCenter {
public:
    using Callback = std::function<void(const std::string& name, const void* object)>;
    // owner identifies the observer for RemoveObserver; object null observes
    // every sender.
    void AddObserver(const void* owner, const std::string& name, const void* object, Callback callback);
    void RemoveObserver(const void* owner, const std::string& name);
    void Post(const std::string& name, const void* object);
    size_t ObserverCount() const { return m_observers.size(); }

private:
    struct Observer {
        const void* owner;
        std::string name;
        const void* object;
        std::shared_ptr<Callback> callback;
    };
    std::vector<Observer> m_observers;
};

// Load states: bits.
enum : uint32_t { kLoadStateUnknown = 0, kLoadStatePlayable = 1, kLoadStatePlaythroughOK = 2 };

class MoviePlayerController {
public:
    // The movie at a file URL ("file://" + path) or a plain path, opened at
    // once; a file that is missing or not a movie plays as an empty movie
    // that finishes at once. Notifications go to the center.
    MoviePlayerController(const std::string& url, shell::Clock& clock, NotificationCenter& center);
    ~MoviePlayerController();

    // Players of older systems have no load state: they post the
    // content-preload notification instead, once the movie is loaded.
    void SetHasLoadState(bool has) { m_hasLoadState = has; }
    bool RespondsToLoadState() const { return m_hasLoadState; }

    void SetControlStyle(int32_t style) { m_controlStyle = style; }
    int32_t ControlStyle() const { return m_controlStyle; }
    void SetUseApplicationAudioSession(bool use) { m_useAppAudioSession = use; }
    bool UseApplicationAudioSession() const { return m_useAppAudioSession; }
    void SetFullscreen(bool on) { m_fullscreen = on; }
    bool IsFullscreen() const { return m_fullscreen; }
    void SetScalingMode(int32_t mode) { m_scalingMode = mode; }
    int32_t ScalingMode() const { return m_scalingMode; }
    uint32_t LoadState() const { return m_loadState; }

    // The player's view: frame and autoresizing mask.
    shell::Rect viewFrame;
    uint32_t viewAutoresizingMask = 0;

    // Loading begins; the next Update makes the movie playable.
    void PrepareToPlay();
    void Play();
    // Stops; a playing movie posts playback-finished.
    void Stop();
    bool IsPlaying() const { return m_playing; }
    double DurationSeconds() const;
    bool HasMovie() const { return m_asset != nullptr; }

    // Called once per display refresh: loading completes (posting the
    // load-state or preload notification), and a playing movie whose
    // duration has passed on the clock finishes.
    void Update();

private:
    void Finish();
    shell::Clock& m_clock;
    NotificationCenter& m_center;
    std::shared_ptr<Asset> m_asset;
    bool m_hasLoadState = true, m_preparing = false, m_preloaded = false, m_playing = false;
    bool m_fullscreen = false, m_useAppAudioSession = true;
    int32_t m_controlStyle = 0, m_scalingMode = 0;
    uint32_t m_loadState = kLoadStateUnknown;
    double m_startedAt = 0;
};

}  // namespace platform::movie
