#pragma once

// The sonar ripple: a UI movie over the game view in which every tap starts a
// ripple at the tapped point. The movie is loaded with the game's data and
// shown while the main game runs; it takes no touches, so taps still reach
// the game. Initialise and Deinitialise run on the state workers, the rest on
// the main thread.
//
// Without the UI kit or without the movie file the sonar stays off (one line
// on the output) and every call does nothing.

class TavScaleform;
class TavScaleformMovie;

namespace RenderSonar {

// Loads the movie definition ("Media/UI/Canvas/common/sonar.swf").
void Initialise();
// Frees the definition (and a movie still shown); nothing to free is fine.
void Deinitialise();
// Shows an instance of the movie that takes no input; a second call keeps
// the one shown.
void Show();
// Destroys the shown instance, if any.
void Hide();
// Starts a ripple at the screen point: the movie's "CreateSonar" with the
// numbers x, y and 0. Nothing while the movie is not shown.
void CreateSonar(float x, float y);

// The loaded definition and the shown movie (null when none).
TavScaleform* GetDefinition();
TavScaleformMovie* GetMovie();

} // namespace RenderSonar
