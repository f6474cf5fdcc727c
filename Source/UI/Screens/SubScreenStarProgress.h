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
    static constexpr const char* kClassName = "SubScreenStarProgress";

    // Not yet a listener.
    SubScreenStarProgress();

    // With the movie loaded: stores the pair and invokes "CreateStar";
    // without it the call is dropped and the old pair stays.
    void CreateStar(int32_t previousProgress, int32_t currentProgress);

    // The movie's "GetData": the pair CreateStar stored, -1 before any.
    int32_t GetPreviousProgress() const { return m_previous; }
    int32_t GetCurrentProgress() const { return m_current; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    SubScreenMovieObject m_movie;
    int32_t m_previous = -1;
    int32_t m_current = -1;
};
