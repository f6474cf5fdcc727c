/*
 * Plays a movie as a matter of time: the player opens the asset for its duration, notes the clock
 * when Play is called, and posts that it finished once Update sees the duration has passed. It
 * decodes no frames itself. Observers hear of loading and finishing through the
 * NotificationCenter, which calls them inside Post, so they can call back into the player.
 */
#include "MoviePlayer.h"

#include "AssetReader.h"
#include "ShellClock.h"

#include <algorithm>

namespace platform::movie {

void NotificationCenter::AddObserver(const void* owner, const std::string& name, const void* object,
                                     Callback callback)
{
    // The shared pointer keeps a callback alive while it runs, even if it removes itself, and its
    // address identifies this one registration.
    m_observers.push_back({owner, name, object, std::make_shared<Callback>(std::move(callback))});
}

void NotificationCenter::RemoveObserver(const void* owner, const std::string& name)
{
    // Drops every registration of this owner under the name, whatever object each one observes.
    std::erase_if(m_observers, [&](const Observer& o) { return o.owner == owner && o.name == name; });
}

void NotificationCenter::Post(const std::string& name, const void* object)
{
    // Observers may change the list while called: call a snapshot, skipping
    // any that were removed meanwhile.
    std::vector<std::shared_ptr<Callback>> due;
    for (const Observer& o : m_observers)
        if (o.name == name && (!o.object || o.object == object))
            due.push_back(o.callback);
    for (const std::shared_ptr<Callback>& callback : due) {
        // Compared by pointer, so an observer removed and added again during this Post counts as
        // new and waits for the next one.
        const bool present = std::any_of(m_observers.begin(), m_observers.end(),
                                         [&](const Observer& o) { return o.callback == callback; });
        if (present)
            (*callback)(name, object);
    }
}

MoviePlayerController::MoviePlayerController(const std::string& url, shell::Clock& clock, NotificationCenter& center)
    : m_clock(clock), m_center(center)
{
    const std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    m_asset = Asset::Open(path);
}

MoviePlayerController::~MoviePlayerController() = default;

double MoviePlayerController::DurationSeconds() const
{
    return m_asset ? m_asset->Info().DurationSeconds() : 0.0;
}

void MoviePlayerController::PrepareToPlay()
{
    m_preparing = true;
}

void MoviePlayerController::Play()
{
    m_preparing = true;
    // A second Play while playing does not restart the clock.
    if (m_playing)
        return;
    m_playing = true;
    m_startedAt = m_clock.UptimeSeconds();
}

void MoviePlayerController::Stop()
{
    if (m_playing)
        Finish();
}

void MoviePlayerController::Finish()
{
    // Cleared before posting, so an observer that calls Stop does not post again, and one that
    // calls Play starts afresh.
    m_playing = false;
    m_center.Post(kPlaybackDidFinishNotification, this);
}

// Loading is handled before finishing, so an empty movie, whose duration is 0, can post both in
// one call, in that order.
void MoviePlayerController::Update()
{
    // Without a load state the preload notice does not wait for PrepareToPlay or Play. It is sent
    // once per player in either case.
    if (!m_preloaded && (m_preparing || !m_hasLoadState)) {
        m_preloaded = true;
        if (m_hasLoadState) {
            m_loadState = kLoadStatePlayable | kLoadStatePlaythroughOK;
            m_center.Post(kLoadStateDidChangeNotification, this);
        } else {
            m_center.Post(kPreloadDidFinishNotification, this);
        }
    }
    // The clock counts microseconds: a duration reached to within one counts.
    if (m_playing && m_clock.UptimeSeconds() - m_startedAt + 1e-6 >= DurationSeconds())
        Finish();
}

}  // namespace platform::movie
