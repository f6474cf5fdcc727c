#pragma once

// The game's text databases: loaded through the engine's translator during
// the game's start-up work, unloaded during its shut-down work. IsLoaded
// tells any thread (the loading screen asks before it shows translated tips)
// whether the texts are there.

namespace Translations {

// Markup "%(" name ")", the device's language, then every database the
// manifest "Media/Translations/TranslationManifest.json" lists.
void Initialise();
// Not loaded from the first moment; then every database goes.
void Deinitialise();
// Any thread.
bool IsLoaded();

} // namespace Translations
