#pragma once

// The game's sound content and the single door through which game sounds are
// created. One list file names the sound projects and the event files:
//
//   {"FEV_FILES":  [{"FILE_NAME": "Game.sndproj"}],          loaded into the sound event system
//    "JSON_FILES": [{"FILE_NAME": "GameEvents.json"}]}       event files
//
// An event file maps TAGs to events of a project:
//
//   {"PROJECT_NAME": "Game", "EVENTS": [{"TAG": "SCREENTAP", "PATH": "ui/tap"}]}
//
// The manager also keeps the music cues by name, the 3D listeners and the
// UI's own audio component, which movies play through "PlayEvent" and
// "StopEvent" on the object at "_root.audio". Loading and release run on the
// Initialise and Deinitialise Game workers; everything else on the main
// thread.

#include <cstdint>

class TavHashId;
class TavScaleformMovie;
struct TavSoundEventHandle;
struct TavSoundEventProject;

namespace AudioManager {

// Projects, then the sound table, then the listeners, from folder + listFile
// (the game: "Media/Audio/", "FilesList.json"). 1 only when all three
// loaded; what could be read stays loaded either way.
int32_t Initialise(const char* folder, const char* listFile);
// Releases the UI component, the cues, the music system's state, the
// listeners, the sound table and the projects.
void Deinitialise();
// The UI's component from the "AUDIO_EVENTS" of the file (the game:
// "Media/UI/UiAudio.json"). 1 when the file and the list were read. The
// component: AudioManager::GetScaleformAudio ("Audio/ScaleformAudio.h").
int32_t InitialiseScaleformAudio(const char* path);

// The sound of the id (a TAG) from its project. With flag bit 0 the instance
// is returned unstarted; otherwise it is started and returned only when it
// plays, and a start that did not take is stopped at once so that nothing
// sounds later without an owner. Null for an unknown id, project or event.
TavSoundEventHandle* CreateEvent(const TavHashId* soundId, uint32_t flags);

// Music cues kept by name.
void CreateCue(const char* name);
// 1 when a cue is kept under the name (it begins).
int32_t BeginCue(const char* name);
void EndAllCues();
void ReleaseCues();

// Puts an object at path in the movie (kept while registered) and gives it
// "PlayEvent"(name) and "StopEvent"(name), which play and stop the UI
// component's event of that name. 0 when the object could not be made.
int32_t RegisterUiFunctions(TavScaleformMovie* movie, const char* path);
void UnregisterUiFunctions();

// The projects' refresh at the level-up scene's start: the sound kit keeps
// every bank of a loaded project in memory, so there is nothing to reload;
// 1 when every kept project is still loaded.
int32_t RefreshProjects();
// Per frame: the listeners, then the sound system.
void Update();

// Loaded projects (tests and diagnostics).
int32_t GetProjectCount();
TavSoundEventProject* FindProject(const char* name);
int32_t GetSoundCount();

} // namespace AudioManager
