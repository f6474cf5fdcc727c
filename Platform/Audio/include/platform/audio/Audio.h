#pragma once

// The audio kit: an event system over JSON sound projects and "SBNK" banks
// (embedded WAV or Ogg Vorbis samples), a float stereo mixer and three
// outputs (SDL2 audio, a null output driven by a clock, a capture output that
// renders on demand).
//
// Memory. Everything the kit keeps lives in the pool handed to Create; when
// the pool is full the call answers OutOfMemory and nothing else changes. The
// one exception is libvorbisfile's decoder state, which that library takes
// from the C heap while an Ogg Vorbis voice plays.
//
// Threads. Every call locks the kit internally and may come from any thread.
// The SDL output renders on SDL's audio thread under the same lock. Callbacks
// (finished, stolen) run on the calling thread, inside GetEvent (stolen) and
// Update (finished), never on the audio thread; the lock is recursive, so a
// callback may call back into the kit.
//
// Handles are values {slot, generation}: once an instance finished or was
// taken for another request, its old handle answers InvalidHandle.

#include <cstddef>
#include <cstdint>

namespace platform::audio {

// The interface revision; the engine refuses to start on any other value.
inline constexpr uint32_t kVersion = 0x44423;
inline constexpr int32_t kSampleRate = 48000;
inline constexpr int32_t kBlockFrames = 1024;
inline constexpr int32_t kMaxListeners = 4;
inline constexpr int32_t kMaxEventParameters = 8;
inline constexpr int32_t kMaxCategories = 64;
inline constexpr int32_t kMaxProjects = 16;
inline constexpr int32_t kMaxMusicVoices = 8;
inline constexpr int32_t kMaxBusVoices = 8;

enum class Result : int32_t {
    Ok,
    EndOfFile,          // a read returned fewer bytes than asked
    FileNotFound,       // a file could not be opened
    InvalidHandle,      // the instance finished or was taken for another request
    InvalidParam,       // a null, out-of-range or unknown argument
    EventLimitReached,  // the event's playback limit is reached and it fails
    EventNotFound,      // no event of that path or id
    OutOfMemory,        // the pool is full
    BadData,            // a project, bank or sample is malformed
    NotReady,           // a memory bank the event needs is not loaded
};
const char* ResultText(Result result);

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// File access for stream banks. Names are the media path + bank name +
// ".fsb". Codes: open FileNotFound, read EndOfFile on a short read, any call
// with a null handle InvalidParam.
struct FileCallbacks {
    Result (*open)(const char* name, uint32_t* outSize, void** outHandle, void* user) = nullptr;
    Result (*close)(void* handle, void* user) = nullptr;
    Result (*read)(void* handle, void* buffer, uint32_t count, uint32_t* outRead, void* user) = nullptr;
    Result (*seek)(void* handle, uint32_t position, void* user) = nullptr;
    void* user = nullptr;
};

enum class OutputKind : int32_t {
    Null,     // renders at Update as far as the clock has moved, into nothing
    Sdl,      // SDL2 audio device; falls back to Null (with a log line) when none
    Capture,  // renders only when Render is called; bit for bit reproducible
};

struct SystemSettings {
    void* pool = nullptr;  // at least 16-byte aligned
    size_t poolSize = 0;
    int32_t eventChannels = 64;     // event instances alive at once (1..1024)
    int32_t softwareChannels = 32;  // voices mixed per block, the most audible (1..256)
    OutputKind output = OutputKind::Null;
    // The null output's clock in microseconds (only differences matter); null
    // means the null output renders nothing.
    uint64_t (*clockMicroseconds)() = nullptr;
    uint32_t randomSeed = 0x2545f491u;
};

struct ProjectHandle {
    int32_t index = -1;
    bool IsValid() const { return index >= 0; }
};
struct SoundHandle {
    uint32_t slot = 0xffffffffu;
    uint32_t generation = 0;
    bool IsNull() const { return slot == 0xffffffffu; }
};
struct EventHandle {
    uint32_t slot = 0xffffffffu;
    uint32_t generation = 0;
    bool IsNull() const { return slot == 0xffffffffu; }
    bool operator==(const EventHandle&) const = default;
};
struct CategoryHandle {
    int32_t index = -1;
    bool IsValid() const { return index >= 0; }
};
struct PromptHandle {
    uint32_t slot = 0xffffffffu;
    uint32_t generation = 0;
    bool IsNull() const { return slot == 0xffffffffu; }
};
struct BusHandle {
    int32_t index = -1;
};

enum class BankLoad : int32_t { Stream = 0, Memory = 1, Decompress = 2 };

struct WaveBankInfo {
    char name[64] = {};
    int32_t loadType = 0;  // a BankLoad value
};

struct ProjectInfo {
    char name[257] = {};
    int32_t numEvents = 0;
    int32_t numCategories = 0;
    int32_t numWaveBanks = 0;   // the project's real count, even above maxWaveBanks
    int32_t maxWaveBanks = 0;   // room in waveBanks, set by the caller
    WaveBankInfo* waveBanks = nullptr;
};

enum class EventMode : int32_t {
    Normal,    // a playable instance (may steal or fail at the limit)
    InfoOnly,  // a handle for GetInfo and GetProperty only; takes no instance
};

enum class EventProperty : int32_t {
    OneShot,  // 1 when the event ends by itself (not looping)
};

struct EventInfo {
    int32_t lengthMs = 0;    // the first sound's length; -1 for a loop
    uint32_t systemId = 0;   // project index << 16 | event index
    const char* name = nullptr;  // the event's path, owned by the kit
};

enum class CallbackType : int32_t {
    Stolen,    // the instance was taken for another request
    Finished,  // the instance ended (its sound ran out or it was stopped)
};
using EventCallback = void (*)(EventHandle handle, CallbackType type, void* user);

// Walks the music cues or parameters whose name equals the filter.
struct MusicIterator {
    const char* filter = nullptr;
    int32_t next = 0;
};
struct MusicEntry {
    uint32_t id = 0;
    const char* name = nullptr;
};

class EventSystem {
public:
    // Builds the system inside settings.pool and starts its output.
    // Destroy with Release.
    static Result Create(const SystemSettings& settings, EventSystem** out);
    // Stops the output and every sound and forgets all projects and banks;
    // the pool is the caller's again. Null is ignored.
    static void Release(EventSystem* system);

    uint32_t GetVersion() const { return kVersion; }
    OutputKind GetOutputKind() const;

    // Prefix for stream bank file names ("Media\Audio\" on the device).
    Result SetMediaPath(const char* path);
    Result SetFileSystem(const FileCallbacks& callbacks, uint32_t blockAlign);
    Result SetStreamBufferSize(uint32_t bytes);

    // ---- Projects and banks.
    // Reads a project from memory (the bytes may be freed afterwards). A
    // malformed project answers BadData and writes a message into error.
    Result LoadProject(const void* data, size_t size, ProjectHandle* out, char* error = nullptr,
                       size_t errorCapacity = 0);
    Result GetProjectInfo(ProjectHandle project, ProjectInfo* info);
    Result StopProjectEvents(ProjectHandle project, bool immediate);
    Result UnloadProject(ProjectHandle project);

    // A bank over the caller's memory, played without a copy; the memory must
    // stay until ReleaseSound. The bank is checked first (BadData).
    Result CreateSound(const void* data, size_t size, SoundHandle* out, char* error = nullptr,
                       size_t errorCapacity = 0);
    Result ReleaseSound(SoundHandle sound);
    // Makes a memory bank known by the name events use; UnloadBank forgets it
    // and stops the voices playing from it.
    Result PreloadBank(const char* name, SoundHandle sound);
    Result UnloadBank(const char* name);

    // ---- Events.
    // path: "group/sub/event". Fires Stolen callbacks before it returns when
    // it takes an instance from an earlier owner.
    Result GetEvent(ProjectHandle project, const char* path, EventMode mode, EventHandle* out);
    Result GetEventBySystemId(uint32_t systemId, EventMode mode, EventHandle* out);
    Result SetCallback(EventHandle event, EventCallback callback, void* user);
    Result GetProperty(EventHandle event, EventProperty property, int32_t* out);
    Result GetInfo(EventHandle event, EventInfo* out);
    Result Start(EventHandle event);
    // immediate: silent from the next block; otherwise a one-block fade.
    Result Stop(EventHandle event, bool immediate);
    Result SetVolume(EventHandle event, float volume);
    // Octaves (0 = as recorded).
    Result SetPitch(EventHandle event, float pitch);
    Result SetPaused(EventHandle event, bool paused);
    // Any pointer may be null (that attribute is left as it was).
    Result Set3DAttributes(EventHandle event, const Vec3* position, const Vec3* velocity,
                           const Vec3* orientation);
    Result GetParameter(EventHandle event, const char* name, int32_t* outIndex);
    Result SetParameterValue(EventHandle event, int32_t index, float value);

    // ---- Categories ("master" always exists, index 0).
    Result GetCategory(const char* name, CategoryHandle* out);
    Result GetNumCategories(int32_t* out);
    Result GetCategoryByIndex(int32_t index, CategoryHandle* out);
    Result GetCategoryName(CategoryHandle category, const char** out);
    Result SetCategoryPaused(CategoryHandle category, bool paused);
    Result SetCategoryVolume(CategoryHandle category, float volume);
    Result SetCategoryMute(CategoryHandle category, bool mute);
    Result StopCategoryEvents(CategoryHandle category);

    // ---- Listeners (right-handed: right = forward x up).
    Result Set3DNumListeners(int32_t count);
    Result Set3DListenerAttributes(int32_t index, const Vec3* position, const Vec3* velocity,
                                   const Vec3* forward, const Vec3* up);

    // Delivers Finished callbacks and, for the null output, renders as far
    // as the clock has moved.
    Result Update();
    // Capture output only: renders frames of interleaved stereo into out.
    Result Render(float* out, int32_t frames);

    // ---- Music (cues and parameters by name, prompts begun and ended).
    Result MusicReset();
    Result MusicSetVolume(float volume);
    Result MusicSetMute(bool mute);
    Result MusicSetPaused(bool paused);
    Result MusicGetParameters(const char* filter, MusicIterator* out);
    Result MusicGetCues(const char* filter, MusicIterator* out);
    // Ok with the next match, EventNotFound when the iteration is over.
    Result MusicNextParameter(MusicIterator* iterator, MusicEntry* out);
    Result MusicNextCue(MusicIterator* iterator, MusicEntry* out);
    Result MusicSetParameterValue(uint32_t parameterId, float value);
    Result MusicPrepareCue(uint32_t cueId, PromptHandle* out);
    Result PromptBegin(PromptHandle prompt);
    Result PromptEnd(PromptHandle prompt);
    Result PromptRelease(PromptHandle prompt);

    // ---- Low-level buses (the UI kit's sound renderer).
    Result CreateBus(const char* name, BusHandle* out);
    Result SetBusVolume(BusHandle bus, float volume);
    Result SetBusMute(BusHandle bus, bool mute);
    // Plays one sample of a memory bank once on the bus, centred.
    Result PlayOnBus(BusHandle bus, SoundHandle sound, const char* sampleName, float volume);

    // ---- Audio session.
    Result RestoreSession();
    Result IsOtherAudioPlaying(bool* out);
    Result SetMixWithOthers(bool mix);
    bool GetMixWithOthers() const;
    // What IsOtherAudioPlaying answers on this platform (false by default).
    void SetOtherAudioPlaying(bool playing);

    struct Impl;
    Impl* GetImpl() const { return m_impl; }

private:
    EventSystem() = default;
    Impl* m_impl = nullptr;
};

}  // namespace platform::audio
