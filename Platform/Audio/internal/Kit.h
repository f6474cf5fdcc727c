#pragma once

// Private to PlatformAudio: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformAudio
#error "an internal header of PlatformAudio: include its public headers instead"
#endif

// The kit's inner records. Everything here lives in the pool.

#include "platform/audio/Audio.h"
#include "platform/audio/Formats.h"

#include "internal/PoolAllocator.h"

#include <cstdint>
#include <mutex>

struct OggVorbis_File;

namespace platform::audio {

inline constexpr int32_t kMaxCurvePoints = 8;
inline constexpr int32_t kMaxEventCurves = 4;
inline constexpr int32_t kMaxEventSounds = 16;
inline constexpr int32_t kMaxProjectBanks = 64;
inline constexpr int32_t kMaxProjectEvents = 4096;
inline constexpr int32_t kMaxMusicParameters = 16;
inline constexpr int32_t kMaxCues = 256;
inline constexpr int32_t kMaxCueLayers = 4;
inline constexpr int32_t kMaxMemoryBanks = 32;
inline constexpr int32_t kMaxStreamBanks = 32;
inline constexpr int32_t kMaxPrompts = 16;
inline constexpr int32_t kMaxBuses = 4;
inline constexpr int32_t kNameCapacity = 64;
inline constexpr int32_t kPathCapacity = 128;
inline constexpr int32_t kDecodeFrames = 256;
inline constexpr uint32_t kRawBytes = 2048;
inline constexpr uint32_t kInfoOnlyBit = 0x40000000u;

struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
};
struct Curve {
    int32_t parameter = -1;
    int32_t target = 0;  // 0 volume, 1 pitch (octaves)
    int32_t numPoints = 0;
    CurvePoint points[kMaxCurvePoints];
};
struct ParameterDef {
    char name[kNameCapacity] = {};
    float minimum = 0.0f;
    float maximum = 1.0f;
    float initial = 0.0f;
};
struct SoundRef {
    char bank[kNameCapacity] = {};
    char sample[kBankNameCapacity] = {};
    float weight = 1.0f;
};
enum class OnLimit : int32_t { StealOldest, StealQuietest, Fail, FailIfQuietest };

struct EventDef {
    char path[kPathCapacity] = {};
    int32_t category = 0;
    SoundRef* sounds = nullptr;
    int32_t numSounds = 0;
    bool pickRandom = true;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 0.0f;
    int32_t maxPlaybacks = 0;  // 0: no limit of its own
    OnLimit onLimit = OnLimit::StealOldest;
    bool is3d = false;
    float minDistance = 1.0f;
    float maxDistance = 100.0f;
    ParameterDef parameters[kMaxEventParameters];
    int32_t numParameters = 0;
    Curve curves[kMaxEventCurves];
    int32_t numCurves = 0;
    uint32_t nextSequential = 0;
    int32_t lengthMs = 0;  // filled when the first sound's bank is known; 0 unknown
};
struct LayerDef {
    SoundRef sound;
    Curve curve;  // volume over a music parameter; no points: 1
};
struct CueDef {
    char name[kNameCapacity] = {};
    LayerDef layers[kMaxCueLayers];
    int32_t numLayers = 0;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};
struct ProjectDesc {
    char name[257] = {};
    WaveBankInfo* banks = nullptr;
    int32_t numBanks = 0;
    EventDef* events = nullptr;
    int32_t numEvents = 0;
    int32_t numCategories = 0;
    ParameterDef* musicParameters = nullptr;
    int32_t numMusicParameters = 0;
    CueDef* cues = nullptr;
    int32_t numCues = 0;
};

struct Category {
    char name[kNameCapacity] = {};
    int32_t parent = -1;
    float volume = 1.0f;
    bool paused = false;
    bool muted = false;
};

struct MemoryBank {
    bool used = false;
    uint32_t generation = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    BankEntry* entries = nullptr;
    WavInfo* wavs = nullptr;
    uint32_t count = 0;
    char name[kNameCapacity] = {};  // set by PreloadBank
};
struct StreamBank {
    bool used = false;
    char name[kNameCapacity] = {};
    BankEntry* entries = nullptr;
    uint32_t count = 0;
};

enum class SourceKind : int32_t { MemoryWav, MemoryOgg, StreamWav, StreamOgg };

struct VoiceTarget {
    float left = 0.0f;
    float right = 0.0f;
    float step = 1.0f;
    bool paused = false;
};

struct Voice {
    bool active = false;
    int32_t ownerKind = 0;  // 0 event instance, 1 music layer, 2 bus
    int32_t owner = -1;
    SourceKind kind = SourceKind::MemoryWav;
    BankEntry entry;
    WavInfo wav;
    const uint8_t* memory = nullptr;  // the entry's bytes (memory banks)
    int32_t memoryBank = -1;
    // Streams and Ogg (the decoder's read callbacks reach the kit here).
    EventSystem::Impl* kit = nullptr;
    void* file = nullptr;
    uint32_t filePosition = 0;  // within the entry, where the handle stands
    uint32_t readPosition = 0;  // within the entry, where the decoder reads next
    bool fileBad = false;
    OggVorbis_File* ogg = nullptr;
    bool oggOpen = false;
    uint8_t* raw = nullptr;
    float* decoded = nullptr;
    int32_t decodedCount = 0;
    int32_t decodedIndex = 0;
    uint32_t sourceFrame = 0;  // next frame the decoder produces
    // Resampler.
    float previous[2] = {};
    float current[2] = {};
    bool currentValid = false;
    bool primed = false;
    double fraction = 0.0;
    bool loop = false;
    // Gains, ramps and ends.
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    bool gainSet = false;
    bool stopping = false;
    bool ended = false;
    float envelope = 1.0f;
    float envelopeTarget = 1.0f;
    float envelopeSeconds = 0.0f;
    float volume = 1.0f;  // bus voices
    float lastAudibility = 0.0f;
    VoiceTarget target;
    bool mixedLastBlock = false;
};

enum class InstanceState : int32_t { Free, Idle, Playing };

struct Instance {
    uint32_t generation = 1;
    InstanceState state = InstanceState::Free;
    bool finishedPending = false;
    int32_t project = -1;
    int32_t event = -1;
    EventCallback callback = nullptr;
    void* user = nullptr;
    float volume = 1.0f;
    float pitch = 0.0f;
    bool paused = false;
    Vec3 position, velocity, orientation;
    float parameters[kMaxEventParameters] = {};
    uint64_t order = 0;
    // What reached the kit, for tests.
    uint32_t sent3d = 0;
    uint32_t sentOrientation = 0;
    uint32_t sentVolume = 0;
    uint32_t sentParameters = 0;
};

struct Listener {
    Vec3 position;
    Vec3 velocity;
    Vec3 forward{0.0f, 0.0f, 1.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
};

struct Prompt {
    bool used = false;
    uint32_t generation = 1;
    int32_t project = -1;
    int32_t cue = -1;
    bool playing = false;
    int32_t voices[kMaxCueLayers] = {-1, -1, -1, -1};
};

struct Bus {
    bool used = false;
    char name[kNameCapacity] = {};
    float volume = 1.0f;
    bool muted = false;
};

struct EventSystem::Impl {
    std::recursive_mutex mutex;
    PoolAllocator pool;
    SystemSettings settings;
    char mediaPath[1024] = {};
    FileCallbacks files;
    uint32_t streamBufferBytes = 65536;
    uint32_t random = 1;

    ProjectDesc* projects[kMaxProjects] = {};
    Category* categories = nullptr;
    int32_t numCategories = 0;
    MemoryBank memoryBanks[kMaxMemoryBanks];
    StreamBank streamBanks[kMaxStreamBanks];

    Instance* instances = nullptr;
    int32_t numInstances = 0;
    uint64_t orderCounter = 0;
    Voice* voices = nullptr;  // instances, then music layers, then bus voices
    int32_t numVoices = 0;
    int32_t* mixOrder = nullptr;
    float* mix = nullptr;  // one block, interleaved stereo

    Listener listeners[kMaxListeners];
    int32_t numListeners = 1;

    // Music.
    float musicVolume = 1.0f;
    bool musicMuted = false;
    bool musicPaused = false;
    float musicParameters[kMaxProjects][kMaxMusicParameters] = {};
    Prompt prompts[kMaxPrompts];

    Bus buses[kMaxBuses];

    // Output.
    OutputKind output = OutputKind::Null;
    uint32_t sdlDevice = 0;
    uint64_t clockStart = 0;
    uint64_t framesRendered = 0;

    bool otherAudioPlaying = false;
    bool mixWithOthers = false;

    // Statistics for tests.
    int32_t lastPlayingVoices = 0;
    int32_t lastMixedVoices = 0;
};

// Project reading (Project.cpp).
Result ParseProject(EventSystem::Impl& kit, const void* data, size_t size, ProjectDesc** out, char* error,
                    size_t errorCapacity);
void FreeProject(EventSystem::Impl& kit, ProjectDesc* project);
int32_t FindCategory(const EventSystem::Impl& kit, const char* name);

// Voices (Voice.cpp).
// Starts a voice on a sample: of the memory bank of that index when
// memoryBank >= 0, else of the memory bank preloaded under the name, else of
// the project's stream bank of that name (read through the file callbacks).
Result StartVoice(EventSystem::Impl& kit, int32_t voiceIndex, const char* bank, const char* sample, bool loop,
                  int32_t memoryBank = -1);
void StopVoice(EventSystem::Impl& kit, Voice& voice);
void RenderFrames(EventSystem::Impl& kit, float* out, int32_t frames);
float EvaluateCurve(const Curve& curve, float x);

// Outputs (Output.cpp).
bool StartSdlOutput(EventSystem::Impl& kit);
void StopSdlOutput(EventSystem::Impl& kit);

}  // namespace platform::audio
