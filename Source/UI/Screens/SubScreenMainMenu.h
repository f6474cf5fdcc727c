#pragma once

// The main-menu button movie ("common/main_menu.swf"). The movie opens the
// settings (and the inventory and quests panels) itself; the game only
// follows its activation and keeps its movie object. Main thread only.

#include "SubScreen.h"

class SubScreenMainMenu final : public SubScreen {
public:
    static SubScreenMainMenu* Create();
    static void Destroy();
    static SubScreenMainMenu* GetInstance() { return s_instance; }
    static bool HasMovie() { return s_movie.IsSet(); }

    void OnMovieLoaded(TavFlashManagerEvent& event) override { s_movie.Set(TakeClip(event)); }
    void OnHide() override { s_movie.Release(); }

private:
    SubScreenMainMenu();
    static SubScreenMainMenu* s_instance;
    static SubScreenMovieObject s_movie;
};
