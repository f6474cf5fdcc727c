#pragma once

// The main-menu button movie ("common/main_menu.swf"). The movie opens the
// settings (and the inventory and quests panels) itself; the game only
// follows its activation and keeps its movie object. Main thread only.

#include "SubScreen.h"

class SubScreenMainMenu final : public SubScreen {
public:
    static constexpr const char* kClassName = "SubScreenMainMenu";

    // Not yet a listener.
    SubScreenMainMenu();

    bool HasMovie() const { return m_movie.IsSet(); }

    void OnMovieLoaded(TavFlashManagerEvent& event) override { m_movie.Set(TakeClip(event)); }
    void OnHide() override { m_movie.Release(); }

private:
    SubScreenMovieObject m_movie;
};
