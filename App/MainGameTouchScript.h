#pragma once

// A touch script (TouchScript.h) played into the program with its frames
// counted from the main game's first frame: the events of frame 0 reach the
// game just after the main game's first frame was drawn (at the start of the
// next display refresh), those of frame n n refreshes later (60 a second,
// whatever the game's own frame rate; refreshes in the background and in
// the scenes count too). The loading before the main game takes as many
// refreshes as the machine needs, so a script counted from the start of the
// run would land its touches at different moments of the game on every run.

#include "Application.h"
#include "TouchScript.h"

#include <cstdint>
#include <vector>

class MainGameTouchScript final : public platform::shell::RefreshListener
{
public:
    explicit MainGameTouchScript(std::vector<platform::shell::TouchScriptEvent> events) : m_player(std::move(events)) {}

    void WillRefresh(platform::shell::Application& app) override;

    // The frame the last refresh played (0 before the main game).
    uint64_t Frame() const { return m_frame; }
    bool Started() const { return m_started; }
    // The first event not played yet; null once all were.
    const platform::shell::TouchScriptEvent* Next() const { return m_player.Next(); }

private:
    platform::shell::TouchScriptPlayer m_player;
    bool m_started = false;
    uint64_t m_frame = 0;
};
