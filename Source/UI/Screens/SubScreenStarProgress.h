#pragma once

// A training item's progress towards its next star ("common/star_progress.swf"):
// the game hands over the progress before and after a session (percent of the
// way to the next unlock) and asks the movie to create a star; the movie reads
// the pair through "GetData". The pair is -1, -1 until the first star reached
// the movie, and survives deactivations. Main thread only.

#include "SubScreen.h"

#include <cstdint>

class SubScreenStarProgress final : public SubScreen {
public:
    static SubScreenStarProgress* Create();
    static void Destroy();
    static SubScreenStarProgress* GetInstance() { return s_instance; }

    // With the movie loaded: stores the pair and invokes "CreateStar";
    // without it the call is dropped and the old pair stays.
    static void CreateStar(int32_t previousProgress, int32_t currentProgress);

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    SubScreenStarProgress();
    static SubScreenStarProgress* s_instance;
    static SubScreenMovieObject s_movie;
    static TavScaleformMovie* s_engineMovie;
};
