#include "AudioManager.h"

#include "Audio/AudioEvent.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioListeners.h"
#include "Audio/AudioPlayFlags.h"
#include "Audio/ObjectAudio.h"
#include "Audio/ScaleformAudio.h"
#include "JsonHelpers.h"
#include "TavHashId.h"
#include "Audio/NamedSounds.h"

#include "TavJSON.h"
#include "TavScaleform.h"
#include "TavSoundEvent.h"
#include "TavSoundMusic.h"
#include "TavString.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Value.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace AudioManager {

namespace {

struct AudioProject {
    std::string name;
    TavSoundEventProject project;
};

struct SoundEntry {
    uint32_t id = 0;
    std::string project;
    std::string path;
};

struct State {
    // Sorted by name in byte order; a new one after equal names.
    std::vector<std::unique_ptr<AudioProject>> projects;
    // Sorted by id; a new one after equal ids.
    std::vector<SoundEntry> sounds;
    std::map<std::string, TavSoundMusicCue*> cues;
    std::unique_ptr<ObjectAudio> ui;
    TavScaleformMovie* uiMovie = nullptr;
    platform::flashui::Value uiObject;
};

State& state()
{
    static State s;
    return s;
}

std::string joinPath(const char* folder, const char* file)
{
    return std::string(folder ? folder : "") + (file ? file : "");
}

int32_t loadProjects(const char* folder, const char* listFile)
{
    TavJSON list;
    if (!JsonHelpers::LoadFile(joinPath(folder, listFile).c_str(), &list, 1, "Audio list file missing."))
        return 0;
    const TavJSONValue* files = nullptr;
    if (!JsonHelpers::GetArray(list.GetRoot(), "FEV_FILES", &files))
        return 0;
    int32_t complete = 1;
    auto& projects = state().projects;
    for (size_t i = 0; i < files->count; ++i) {
        TavStringT fileName;
        if (!JsonHelpers::GetString(files->values[i], "FILE_NAME", &fileName)) {
            complete = 0;
            continue;
        }
        auto project = std::make_unique<AudioProject>();
        if (!TavSoundEvent::LoadProject(&project->project, folder, fileName.CStr())) {
            complete = 0;
            continue;
        }
        const char* name = TavSoundEvent::GetProjectName(&project->project);
        project->name = name ? name : "";
        const auto at = std::upper_bound(projects.begin(), projects.end(), project->name,
                                         [](const std::string& n, const auto& p) { return n < p->name; });
        projects.insert(at, std::move(project));
    }
    return complete;
}

int32_t loadEventFile(const char* folder, const char* fileName)
{
    TavJSON file;
    if (!JsonHelpers::LoadFile(joinPath(folder, fileName).c_str(), &file, 1, "Audio event file missing."))
        return 0;
    TavStringT projectName;
    const TavJSONValue* events = nullptr;
    if (!JsonHelpers::GetString(file.GetRoot(), "PROJECT_NAME", &projectName) ||
        !JsonHelpers::GetArray(file.GetRoot(), "EVENTS", &events))
        return 0;
    int32_t complete = 1;
    auto& sounds = state().sounds;
    for (size_t i = 0; i < events->count; ++i) {
        TavStringT tag, path;
        if (!JsonHelpers::GetString(events->values[i], "TAG", &tag) ||
            !JsonHelpers::GetString(events->values[i], "PATH", &path)) {
            complete = 0;
            continue;
        }
        SoundEntry entry{TavHashId(tag.CStr()).GetId(), projectName.CStr(), path.CStr()};
        const auto at = std::upper_bound(sounds.begin(), sounds.end(), entry.id,
                                         [](uint32_t id, const SoundEntry& e) { return id < e.id; });
        sounds.insert(at, std::move(entry));
    }
    return complete;
}

int32_t loadSoundTable(const char* folder, const char* listFile)
{
    TavJSON list;
    if (!JsonHelpers::LoadFile(joinPath(folder, listFile).c_str(), &list, 1, "Audio list file missing."))
        return 0;
    const TavJSONValue* files = nullptr;
    if (!JsonHelpers::GetArray(list.GetRoot(), "JSON_FILES", &files))
        return 0;
    int32_t complete = 1;
    for (size_t i = 0; i < files->count; ++i) {
        TavStringT fileName;
        if (!JsonHelpers::GetString(files->values[i], "FILE_NAME", &fileName) ||
            !loadEventFile(folder, fileName.CStr()))
            complete = 0;
    }
    return complete;
}

TavHashId idOfArgument(const platform::flashui::Value* args, uint32_t argCount)
{
    if (argCount < 1 || !args[0].IsString())
        return kTavHashIdNull;
    return TavHashId(args[0].GetString().c_str());
}

void uiPlayEvent(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
                 const platform::flashui::Value&, const platform::flashui::Value* args, uint32_t argCount)
{
    const TavHashId id = idOfArgument(args, argCount);
    if (!id.IsNull())
        ObjectAudio::PlayEvent(state().ui.get(), id, 0);
}

void uiStopEvent(TavScaleformMovie*, platform::flashui::Value*, platform::flashui::Movie*,
                 const platform::flashui::Value&, const platform::flashui::Value* args, uint32_t argCount)
{
    const TavHashId id = idOfArgument(args, argCount);
    if (!id.IsNull())
        ObjectAudio::StopEvent(state().ui.get(), id, false);
}

} // namespace

int32_t Initialise(const char* folder, const char* listFile)
{
    const int32_t projects = loadProjects(folder, listFile);
    const int32_t table = loadSoundTable(folder, listFile);
    const bool listeners = AudioListeners::Initialise();
    return projects && table && listeners ? 1 : 0;
}

void Deinitialise()
{
    State& s = state();
    NamedSounds::StopAll();
    s.ui.reset();
    ReleaseCues();
    TavSoundMusic::Reset();
    AudioListeners::Release();
    std::vector<SoundEntry>().swap(s.sounds);
    for (auto& project : s.projects)
        TavSoundEvent::UnloadProject(&project->project);
    s.projects.clear();
}

int32_t InitialiseScaleformAudio(const char* path)
{
    State& s = state();
    s.ui = std::make_unique<ObjectAudio>();
    TavJSON file;
    if (!JsonHelpers::LoadFile(path, &file, 1, "Scaleform audio file missing."))
        return 0;
    if (!AudioEventList::Load(file.GetRoot(), &s.ui->GetList()))
        return 0;
    s.ui->AddAudioEvents(s.ui->GetList());
    return 1;
}

ObjectAudio* GetScaleformAudio()
{
    return state().ui.get();
}

TavSoundEventHandle* CreateEvent(const TavHashId* soundId, uint32_t flags)
{
    if (!soundId)
        return nullptr;
    State& s = state();
    const auto entry = std::lower_bound(s.sounds.begin(), s.sounds.end(), soundId->GetId(),
                                        [](const SoundEntry& e, uint32_t id) { return e.id < id; });
    if (entry == s.sounds.end() || entry->id != soundId->GetId())
        return nullptr;
    TavSoundEventProject* project = FindProject(entry->project.c_str());
    if (!project)
        return nullptr;
    TavSoundEventHandle* instance = TavSoundEvent::CreateEvent(project, entry->path.c_str());
    if (!instance)
        return nullptr;
    if (flags & kAudioPlayUnstarted)
        return instance;
    TavSoundEvent::Start(instance);
    if (instance->playing)
        return instance;
    // Nobody will own it: a loop whose start did not take must not be
    // restarted by the sound system later, where nothing could stop it.
    TavSoundEvent::Stop(instance, true);
    return nullptr;
}

int32_t RefreshProjects()
{
    for (const auto& project : state().projects)
        if (!project->project.loaded)
            return 0;
    return 1;
}

void CreateCue(const char* name)
{
    if (!name)
        return;
    State& s = state();
    if (s.cues.count(name))
        return;
    s.cues.emplace(name, TavSoundMusic::CreateCue(name));
}

int32_t BeginCue(const char* name)
{
    if (!name)
        return 0;
    const auto it = state().cues.find(name);
    if (it == state().cues.end())
        return 0;
    TavSoundMusic::BeginCuePrompt(it->second);
    return 1;
}

void EndAllCues()
{
    for (auto& [name, cue] : state().cues)
        TavSoundMusic::EndCuePrompt(cue);
}

void ReleaseCues()
{
    for (auto& [name, cue] : state().cues)
        TavSoundMusic::DestroyCue(cue);
    state().cues.clear();
}

int32_t RegisterUiFunctions(TavScaleformMovie* movie, const char* path)
{
    if (!movie || !movie->GetKitMovie() || !path)
        return 0;
    State& s = state();
    if (s.uiMovie == movie)
        return 1;  // already there
    platform::flashui::Movie* kit = movie->GetKitMovie();
    platform::flashui::Value object;
    if (!kit->GetVariable(path, &object) || !object.IsObject()) {
        object = kit->CreateObject("Object");
        if (!object.IsObject() || !kit->SetVariable(path, object))
            return 0;
    }
    s.uiMovie = movie;
    s.uiObject = object;
    TavScaleformMovie::RegisterFunction(movie, object, "PlayEvent", uiPlayEvent);
    TavScaleformMovie::RegisterFunction(movie, object, "StopEvent", uiStopEvent);
    return 1;
}

void UnregisterUiFunctions()
{
    state().uiObject = platform::flashui::Value();
    state().uiMovie = nullptr;
}

void Update()
{
    AudioListeners::Update();
    TavSound::Update();
}

int32_t GetProjectCount()
{
    return static_cast<int32_t>(state().projects.size());
}

TavSoundEventProject* FindProject(const char* name)
{
    if (!name)
        return nullptr;
    auto& projects = state().projects;
    const std::string_view key(name);
    const auto it = std::lower_bound(projects.begin(), projects.end(), key,
                                     [](const auto& p, std::string_view n) { return p->name < n; });
    return it != projects.end() && (*it)->name == key ? &(*it)->project : nullptr;
}

int32_t GetSoundCount()
{
    return static_cast<int32_t>(state().sounds.size());
}

} // namespace AudioManager
