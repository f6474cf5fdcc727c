#pragma once

// The name-to-icon table "Media/UI/IconForFlash.json" through which screens
// turn game names (items, objects, hints) into the icon names their movies
// understand. The dictionary exists for the whole run; Initialise fills it at
// the game manager's start-up and Deinitialise empties it. Main thread only.

class TavDictionary;
class TavStringT;

namespace IconForFlash {

void Initialise();
// Removes every member.
void Deinitialise();
// The icon name of the game name (exact case); null when the table has no
// string member of that name (callers treat the icon as absent).
const TavStringT* GetIcon(const char* name);
TavDictionary& GetDictionary();

} // namespace IconForFlash
