#pragma once

// An engine (GameEngine.h) for tests: every call records itself in
// the stand-ins' log as "TavScreen::BeginRender",
// "TavSoundEvent::Initialise(pool,flags,channels,software)" and so on, and the
// two start-ups answer standins::GetAnswers().soundInitialise and
// .scaleformInitialise. Nothing reaches the engine.

namespace RecordingEngine {

// Composes the game over the recording engine;
// GameSystemOrder::ComposeEngine(nullptr) goes back to the program's.
void Install();

} // namespace RecordingEngine
