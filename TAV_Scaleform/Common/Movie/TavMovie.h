#pragma once

// The engine's record of one movie: the players and streamers point back to
// it; the streamer fills its texture slot with the movie's frames.

class TavTexture;

struct TavMovie {
    // The current frame's texture; owned by the streamer that made it, null
    // before the first frame and after the stream ends.
    TavTexture* texture = nullptr;
};
