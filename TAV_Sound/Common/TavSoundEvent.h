#pragma once

// The engine's sound event system over the audio kit.
//
// The game gets pooled event records (1024, allocated once at start-up) rather
// than kit objects; the records go back to the pool when the kit reports an
// event finished, when a start is refused at the playback limit, or when a
// one-shot's instance is taken for another request. A record whose looping
// instance was taken is restarted by the next Update.
//
// Every call into the kit is made under the sound lock, a recursive TavMutex;
// kit callbacks arrive on the calling thread inside those calls.

#include "TavLinkedList.h"

#include "platform/audio/Audio.h"

#include <cstdint>

class TavMutex;
struct TavMatrix;

struct TavSoundEventInit {
    uint32_t poolSize = 0x300000;
    // Bit 0: mix with other applications' audio (ambient session).
    uint8_t sessionFlags = 1;
    int32_t eventChannels = 64;
    int32_t softwareChannels = 32;
    // Where the mix goes: the desktop device, nowhere (headless, advanced by
    // the engine's clock) or on demand (tests).
    platform::audio::OutputKind output = platform::audio::OutputKind::Null;
};

struct TavSoundEventHandle;
using TavSoundEventCallback = void (*)(TavSoundEventHandle* record);

struct TavSoundEventHandle {
    float position[4] = {};
    float velocity[4] = {};
    float orientation[4] = {};
    // The kit instance; null (IsNull) when the record has none.
    platform::audio::EventHandle instance;
    TavLinkedListNode<TavSoundEventHandle> poolLink{this};
    // The game's 3D containers chain their records through this link.
    TavLinkedListNode<TavSoundEventHandle> containerLink{this};
    uint8_t playing = 0;
    uint8_t pendingStart = 0;
    uint8_t oneShot = 1;
    uint8_t stolen = 0;
    float volume = 1.0f;
    float pitch = 0.0f;
    uint32_t systemId = 0;
    TavSoundEventCallback onFinished = nullptr;
    TavSoundEventCallback onStolen = nullptr;
    void* user = nullptr;
    char name[64] = {};
};

struct TavSoundEventProject {
    static constexpr int32_t kMaxBanks = 8;
    platform::audio::ProjectInfo info;
    platform::audio::WaveBankInfo bankInfo[kMaxBanks];
    platform::audio::ProjectHandle project;
    bool loaded = false;
    struct Bank {
        platform::audio::SoundHandle sound;
        char* name = nullptr;
        void* memory = nullptr;
    } banks[kMaxBanks];
};

struct TavSoundCategoryHandle {
    platform::audio::CategoryHandle category;  // invalid when the kit knew no such category
};

class TavSoundEvent {
public:
    static constexpr int32_t kRecordCount = 1024;
    static constexpr int32_t kMaxPath = 1024;

    // 1 on success, 0 when the kit could not start. A kit of another version
    // stops the program.
    static int32_t Initialise(const TavSoundEventInit& init);
    static void Shutdown();
    static void SetMediaPath(const char* path);
    static void Update();

    // 1 when the project and its memory banks loaded. A project file that
    // cannot be read, more than 8 banks, a bank load type other than 0
    // (stream) or 1 (memory), a bank file that cannot be read, or a path over
    // 1024 bytes: 0 with a message, and nothing stays loaded.
    static int32_t LoadProject(TavSoundEventProject* project, const char* folder, const char* fileName);
    static void UnloadProject(TavSoundEventProject* project);
    static const char* GetProjectName(const TavSoundEventProject* project);

    // Null when the event is unknown, the kit refuses an instance, or all
    // 1024 records are in use.
    static TavSoundEventHandle* CreateEvent(TavSoundEventProject* project, const char* name);
    static void Start(TavSoundEventHandle* record);
    // A looping record waiting for its restart goes back to the pool at once.
    static void Stop(TavSoundEventHandle* record, bool immediate);
    static void SetVolume(TavSoundEventHandle* record, float volume);
    static void SetPaused(TavSoundEventHandle* record, bool paused);
    static void Set3DAttributes(TavSoundEventHandle* record, const float* position, const float* velocity,
                                const float* orientation);
    static bool SetParameter(TavSoundEventHandle* record, const char* name, float value);

    static TavSoundCategoryHandle* CreateCategory(const char* name);
    static void DestroyCategory(TavSoundCategoryHandle* category);
    static void SetCategoryPaused(TavSoundCategoryHandle* category, bool paused);
    static void SetCategoryVolume(TavSoundCategoryHandle* category, float volume);
    static void SetCategoryMute(TavSoundCategoryHandle* category, bool mute);
    static void StopCategoryEvents(TavSoundCategoryHandle* category);
    static void GetNumCategories(int32_t* outCount);
    static void GetCategoryName(int32_t index, const char** outName);

    static void Set3DNumListeners(int32_t count);
    static void Set3DListenerAttributes(int32_t index, const TavMatrix& transform, const float* velocity);

    static bool IsOtherAudioPlaying();
    static void SetMixWithOtherAudio(bool mix);

    static void OnAppSuspend(int32_t event, const struct TavAppCallbackData* data);
    static void OnAppResume(int32_t event, const struct TavAppCallbackData* data);

    // For the music system, the UI kit's sound renderer and tests.
    static platform::audio::EventSystem* GetKit();
    static TavMutex& GetLock();
    static bool IsStarted();
    static int32_t GetFreeCount();
    static int32_t GetUsedCount();
    // Tests: the version the kit is taken to report (0: the kit's own).
    static void SetKitVersionOverride(uint32_t version);
};

class TavSound {
public:
    static void Update();
    static platform::audio::EventSystem* GetSystem();
    static void Set3DNumListeners(int32_t count);
    static void Set3DListenerAttributes(int32_t index, const TavMatrix& transform, const float* velocity);
};
