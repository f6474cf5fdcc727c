/*
 * Keeps the mute, pause, volume and fade state of each named sound category and forwards changes
 * to TavSoundEvent. The setters find a record by name, send the change and store it; a fade sets
 * up a timer, which Update turns into volume steps on later calls. The records live in one shared
 * map that Initialise fills, so lookups before that or after Release find nothing. There is no
 * lock, so calls must not overlap.
 */
#include "AudioCategories.h"

#include "Audio/IntervalTimer.h"

#include "TavSoundEvent.h"

#include <map>
#include <memory>
#include <string>

namespace AudioCategories {

namespace {

// fadingIn gives the direction of the timer's run. pauseAtEnd counts only when a fade-out ends, so
// a fade turned round to rise leaves it set without effect.
struct AudioCategory {
    std::string name;
    TavSoundCategoryHandle* category = nullptr;
    float volume = 1.0f;
    uint8_t muted = 0;
    uint8_t paused = 0;
    IntervalTimer fadeTimer;
    uint8_t fadingIn = 0;
    uint8_t pauseAtEnd = 0;
};

// Keyed by name; the categories are made once per game and looked up by the
// few names the game uses, so an ordered map is plenty.
std::map<std::string, std::unique_ptr<AudioCategory>, std::less<>>& categories()
{
    static std::map<std::string, std::unique_ptr<AudioCategory>, std::less<>> map;
    return map;
}

// Exact, case-sensitive match. The pointer stays good until Release, since nothing else erases
// records.
AudioCategory* find(std::string_view name)
{
    auto& map = categories();
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

// Restarts the fade timer unless it already runs a fade the same way.
void startFade(AudioCategory& c, float seconds, bool fadingIn)
{
    c.fadeTimer.SetDuration(seconds);
    const bool sameWay = c.fadeTimer.IsRunning() && (c.fadingIn != 0) == fadingIn;
    // After a change of direction t starts at 0 while the volume keeps its value: from 0.4, a 2
    // second fade-in holds 0.4 for 0.8 seconds until t passes it.
    if (!sameWay)
        c.fadeTimer.Restart();
    c.fadingIn = fadingIn ? 1 : 0;
}

void updateCategory(AudioCategory& c, float dt)
{
    // A pause freezes a fade where it is; it goes on once the category is resumed.
    if (c.paused || !c.fadeTimer.IsRunning())
        return;
    c.fadeTimer.Update(dt);
    const float duration = c.fadeTimer.GetDuration();
    // At 0.5 of 2 seconds t is 0.25: a fade-in aims for 0.25, a fade-out for 0.75. A zero duration
    // gives 1, the end of the fade, and avoids dividing by zero.
    const float t = duration > 0.0f ? c.fadeTimer.GetElapsed() / duration : 1.0f;
    // A fade goes on from the current volume and never moves against its
    // direction. It is not clamped: the last step may overshoot once.
    if (c.fadingIn)
        c.volume = c.volume > t ? c.volume : t;
    else
        c.volume = c.volume < 1.0f - t ? c.volume : 1.0f - t;
    TavSoundEvent::SetCategoryVolume(c.category, c.volume);
    if (c.fadeTimer.HasElapsed()) {
        c.fadeTimer.Stop();
        if (!c.fadingIn && c.pauseAtEnd) {
            TavSoundEvent::SetCategoryPaused(c.category, true);
            c.paused = 1;
            c.pauseAtEnd = 0;
        }
    }
}

} // namespace

void Initialise()
{
    int32_t count = 0;
    TavSoundEvent::GetNumCategories(&count);
    auto& map = categories();
    for (int32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        TavSoundEvent::GetCategoryName(i, &name);
        // Running Initialise again keeps existing records and their state. The check comes before
        // CreateCategory so that a repeated name makes no holder that no record would keep.
        if (!name || map.count(std::string_view(name)))
            continue;
        auto record = std::make_unique<AudioCategory>();
        record->name = name;
        record->category = TavSoundEvent::CreateCategory(name);
        map.emplace(record->name, std::move(record));
    }
}

void Release()
{
    // The records do not free their holders themselves, so this must come before clear.
    for (auto& [name, record] : categories())
        TavSoundEvent::DestroyCategory(record->category);
    categories().clear();
}

int32_t SetMuted(std::string_view name, bool muted)
{
    AudioCategory* c = find(name);
    if (!c || (c->muted != 0) == muted)
        return 0;
    TavSoundEvent::SetCategoryMute(c->category, muted);
    c->muted = muted ? 1 : 0;
    return 1;
}

// Resuming does not touch the volume: a category paused by a fade-out stays quiet until a fade-in
// or SetVolume.
int32_t SetPaused(std::string_view name, bool paused)
{
    AudioCategory* c = find(name);
    if (!c || (c->paused != 0) == paused)
        return 0;
    TavSoundEvent::SetCategoryPaused(c->category, paused);
    c->paused = paused ? 1 : 0;
    return 1;
}

int32_t IsPaused(std::string_view name)
{
    const AudioCategory* c = find(name);
    return c ? c->paused : 0;
}

int32_t IsMuted(std::string_view name)
{
    const AudioCategory* c = find(name);
    return c ? c->muted : 0;
}

int32_t SetVolume(std::string_view name, float volume)
{
    AudioCategory* c = find(name);
    if (!c)
        return 0;
    TavSoundEvent::SetCategoryVolume(c->category, volume);
    c->volume = volume;
    return 1;
}

float GetVolume(std::string_view name)
{
    const AudioCategory* c = find(name);
    return c ? c->volume : 0.0f;
}

int32_t StopEvents(std::string_view name)
{
    AudioCategory* c = find(name);
    if (!c)
        return 0;
    TavSoundEvent::StopCategoryEvents(c->category);
    return 1;
}

int32_t FadeCategory(std::string_view name, int32_t mode, float seconds)
{
    AudioCategory* c = find(name);
    if (!c)
        return 0;
    if (mode == kFadeOut) {
        if (c->paused)
            return 0;
        startFade(*c, seconds, false);
        c->pauseAtEnd = 1;
        return 1;
    }
    // Every mode other than kFadeOut is treated as a fade-in. Volume 0 goes out before the resume,
    // so nothing is heard at the old level.
    if (c->paused) {
        TavSoundEvent::SetCategoryVolume(c->category, 0.0f);
        c->volume = 0.0f;
        startFade(*c, seconds, true);
        TavSoundEvent::SetCategoryPaused(c->category, false);
        c->paused = 0;
        return 1;
    }
    if (c->volume >= 1.0f)
        return 1;
    startFade(*c, seconds, true);
    return 1;
}

int32_t FadeIn(std::string_view name, float seconds)
{
    AudioCategory* c = find(name);
    if (!c)
        return 0;
    startFade(*c, seconds, true);
    return 1;
}

void SetAllPaused(bool paused)
{
    for (auto& [name, c] : categories()) {
        TavSoundEvent::SetCategoryPaused(c->category, paused);
        c->paused = paused ? 1 : 0;
    }
}

void Update(float dt)
{
    for (auto& [name, c] : categories())
        updateCategory(*c, dt);
}

} // namespace AudioCategories
