/*
 * Gives the game a fixed set of event records on top of platform::audio, so that a record can
 * outlive the kit instance behind it. Initialise creates the kit and fills the free list,
 * LoadProject brings in a project and its memory banks, and CreateEvent moves a record to the used
 * list and ties it to an instance. The kit reports back through kitCallback: ended sounds return
 * to the free list, while loops that lost their instance are marked for Update to restart. All
 * state sits in one Module, and a single recursive lock guards the record lists and most work on
 * the kit.
 */
#include "TavSoundEvent.h"

#include "TavSoundMusic.h"

#include "TavAppCallback.h"
#include "TavAssert.h"
#include "TavFile.h"
#include "TavMatrix.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavTimer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace pa = platform::audio;

static TavMemoryId s_memId("TAV Sound Event System");

namespace {

// pool and records outlive Shutdown and are used again by the next start; kit and master are made
// anew each time.
struct Module {
    bool started = false;
    pa::EventSystem* kit = nullptr;
    void* pool = nullptr;
    // Size of the block held. It can be larger than what a later Initialise asks for, in which
    // case the kit is told the smaller requested size.
    uint32_t poolSize = 0;
    TavSoundEventHandle* records = nullptr;
    // A record is in freeList or usedList through its one poolLink, so it must leave one list
    // before it joins the other.
    TavLinkedList<TavSoundEventHandle> freeList;
    TavLinkedList<TavSoundEventHandle> usedList;
    TavSoundCategoryHandle* master = nullptr;
    int32_t eventChannels = 0;
    // When not 0, this takes the place of the kit's own version in the check made by Initialise.
    uint32_t versionOverride = 0;
};

Module& module()
{
    // A function static is built on first use, so callers do not depend on the order in which
    // globals are constructed.
    static Module m;
    return m;
}

// The lock has to be recursive: releaseRecord holds it while returnRecord takes it again, and the
// game's onFinished and onStolen may call back into this class. Initialise must have prepared it
// before anything locks it.
TavMutex& soundLock()
{
    static TavMutex lock;
    return lock;
}

uint64_t clockMicroseconds() { return TavTimer::GetTimeMicroseconds(); }

// ---- File callbacks: the kit opens stream banks through the engine's paths.
pa::Result fileOpen(const char* name, uint32_t* outSize, void** outHandle, void*)
{
    char path[TavSoundEvent::kMaxPath];
    // A name that resolves to an empty path is treated like a missing file.
    if (!TavFile::ResolvePath(path, sizeof path, name) || !path[0])
        return pa::Result::FileNotFound;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return pa::Result::FileNotFound;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    // Measuring the size left the position at the end; the kit's first read has to begin at byte
    // 0.
    std::fseek(f, 0, SEEK_SET);
    // ftell answers -1 on failure, which the cast below would turn into 4294967295.
    if (size < 0 || size > 0x7fffffffL) {
        std::fclose(f);
        return pa::Result::FileNotFound;
    }
    *outSize = static_cast<uint32_t>(size);
    *outHandle = f;
    return pa::Result::Ok;
}
pa::Result fileClose(void* handle, void*)
{
    if (!handle)
        return pa::Result::InvalidParam;
    std::fclose(static_cast<FILE*>(handle));
    return pa::Result::Ok;
}
pa::Result fileRead(void* handle, void* buffer, uint32_t count, uint32_t* outRead, void*)
{
    if (!handle)
        return pa::Result::InvalidParam;
    if (!outRead)
        return pa::Result::Ok;
    *outRead = static_cast<uint32_t>(std::fread(buffer, 1, count, static_cast<FILE*>(handle)));
    // A short read still delivers its bytes: asked for 2048 with 500 left, it stores 500 in
    // outRead and answers EndOfFile.
    return *outRead < count ? pa::Result::EndOfFile : pa::Result::Ok;
}
pa::Result fileSeek(void* handle, uint32_t position, void*)
{
    if (!handle)
        return pa::Result::InvalidParam;
    std::fseek(static_cast<FILE*>(handle), static_cast<long>(position), SEEK_SET);
    return pa::Result::Ok;
}

// Denormal components reach the kit as 0.
float flush(float v) { return std::fpclassify(v) == FP_SUBNORMAL ? 0.0f : v; }
pa::Vec3 toKit(const float* v) { return {flush(v[0]), flush(v[1]), flush(v[2])}; }

void kitCallback(pa::EventHandle handle, pa::CallbackType type, void* user);

// Takes the record out of whatever lists hold it and appends it to the free list. Leaving
// containerLink's list matters because a container would otherwise go on pointing at a record that
// soon stands for another sound.
void returnRecord(TavSoundEventHandle* record)
{
    TavScopedLockRecursive lock(soundLock());
    Module& m = module();
    record->name[0] = 0;
    if (record->containerLink.list)
        record->containerLink.list->Remove(&record->containerLink);
    if (record->poolLink.list)
        record->poolLink.list->Remove(&record->poolLink);
    m.freeList.Append(&record->poolLink);
}

// Restores the defaults but leaves the name and both links alone, since the links may still be
// part of a list. The all-zero orientation makes sendAttributes send none.
void resetRecord(TavSoundEventHandle* r)
{
    r->volume = 1.0f;
    r->pitch = 0.0f;
    r->oneShot = 1;
    r->playing = r->pendingStart = r->stolen = 0;
    r->onFinished = r->onStolen = nullptr;
    r->user = nullptr;
    for (int i = 0; i < 4; ++i)
        r->position[i] = r->velocity[i] = r->orientation[i] = 0.0f;
    r->instance = {};
}

void releaseRecord(TavSoundEventHandle* record)
{
    TavScopedLockRecursive lock(soundLock());
    Module& m = module();
    if (!record->instance.IsNull()) {
        // The callback is detached before Stop, so stopping cannot come back into kitCallback for
        // a record that is being given away.
        m.kit->SetCallback(record->instance, nullptr, nullptr);
        if (record->playing) {
            m.kit->Stop(record->instance, true);
            record->playing = 0;
        }
        record->instance = {};
    }
    returnRecord(record);
}

void kitCallback(pa::EventHandle handle, pa::CallbackType type, void* user)
{
    auto* record = static_cast<TavSoundEventHandle*>(user);
    // Records are reused. A late report about an earlier instance no longer matches the handle and
    // is dropped; otherwise it would end the sound the record now stands for.
    if (!record || !(record->instance == handle))
        return;
    if (type == pa::CallbackType::Finished) {
        // Cleared first, so that onFinished sees a stopped record and releaseRecord does not stop
        // the instance again. The record stays valid during onFinished and belongs to the free
        // list afterwards, so the game must let go of its pointer there.
        record->playing = 0;
        if (record->onFinished)
            record->onFinished(record);
        releaseRecord(record);
    } else if (type == pa::CallbackType::Stolen) {
        // From here on the setters only remember their values and do not touch the lost instance.
        // A one-shot is given back after onStolen; a loop stays with the game and waits for the
        // next Update.
        record->stolen = 1;
        record->playing = 0;
        if (record->onStolen)
            record->onStolen(record);
        if (record->oneShot)
            releaseRecord(record);
        else
            record->pendingStart = 1;
    }
}

void sendAttributes(TavSoundEventHandle* r)
{
    Module& m = module();
    const pa::Vec3 p = toKit(r->position), v = toKit(r->velocity);
    const float* o = r->orientation;
    // This is the sum of squares without a root, so the limit of 0.01 stands for a length of 0.1.
    // An orientation of (0, 0, 1, 0) gives 1 and is sent; one still at its zero default is left
    // out.
    const float length = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] + o[3] * o[3];
    if (length > 0.01f) {
        const pa::Vec3 orientation = toKit(o);
        m.kit->Set3DAttributes(r->instance, &p, &v, &orientation);
    } else {
        m.kit->Set3DAttributes(r->instance, &p, &v, nullptr);
    }
}

// A looping record whose instance was taken gets a new one: the remembered
// attributes, volume, pitch and the callback go to the new instance.
void restart(TavSoundEventHandle* r)
{
    Module& m = module();
    pa::EventHandle info;
    m.kit->GetEventBySystemId(r->systemId, pa::EventMode::InfoOnly, &info);
    pa::EventHandle instance;
    if (m.kit->GetEventBySystemId(r->systemId, pa::EventMode::Normal, &instance) != pa::Result::Ok) {
        // pendingStart stays set, so each later Update tries again until the kit has an instance
        // to give.
        r->instance = {};
        return;
    }
    r->instance = instance;
    // Callback, place, volume and pitch go in before Start, so the loop does not begin to sound
    // with the defaults of a new instance.
    m.kit->SetCallback(instance, kitCallback, r);
    sendAttributes(r);
    m.kit->SetVolume(instance, r->volume);
    m.kit->SetPitch(instance, r->pitch);
    const pa::Result started = m.kit->Start(instance);
    // On any other result the flags stay as they are and the next Update fetches another instance.
    // Clearing stolen lets the setters reach the kit again.
    if (started == pa::Result::Ok) {
        r->playing = 1;
        r->pendingStart = 0;
        r->stolen = 0;
    }
}

bool pathFits(char* out, const char* a, const char* b, const char* c)
{
    // snprintf returns the length the full text would need, so a path that was cut short is
    // noticed. A length equal to kMaxPath is already too long, since the terminator needs a byte.
    return std::snprintf(out, TavSoundEvent::kMaxPath, "%s%s%s", a, b, c) < TavSoundEvent::kMaxPath;
}

}  // namespace

// ---- Start-up and shutdown ------------------------------------------------

int32_t TavSoundEvent::Initialise(const TavSoundEventInit& init)
{
    Module& m = module();
    // A repeated call while running reports success and ignores the new init values.
    if (m.started)
        return 1;
    // Shutdown leaves the lock as it is, so a later start must not prepare it twice.
    if (!soundLock().IsInitialised())
        soundLock().InitialiseRecursive();
    m.eventChannels = init.eventChannels;

    // The pool block stays with the module for the life of the process; a
    // second start-up reuses it.
    if (!m.pool || m.poolSize < init.poolSize) {
        // The block is replaced only when too small: with 8 MB held, a request for 4 MB keeps it
        // and one for 16 MB frees it first.
        if (m.pool)
            TavMemory::Free(TavHeap::GetDefaultPhysicalHeap(), &s_memId, m.pool);
        TavAutoreleasePool::Create();
        m.pool = TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultPhysicalHeap(), &s_memId, init.poolSize, 4096, 0);
        TavAutoreleasePool::Release();
        // A failed allocation records size 0, and with the null pool the next Initialise tries
        // again.
        m.poolSize = m.pool ? init.poolSize : 0;
    }
    if (!m.pool)
        return 0;
    pa::SystemSettings settings;
    settings.pool = m.pool;
    settings.poolSize = init.poolSize;
    settings.eventChannels = init.eventChannels;
    settings.softwareChannels = init.softwareChannels;
    settings.output = init.output;
    settings.clockMicroseconds = clockMicroseconds;
    // On failure started remains false while the pool is kept for another attempt.
    if (pa::EventSystem::Create(settings, &m.kit) != pa::Result::Ok)
        return 0;
    m.kit->SetMixWithOthers((init.sessionFlags & 1) != 0);
    pa::FileCallbacks files;
    files.open = fileOpen;
    files.close = fileClose;
    files.read = fileRead;
    files.seek = fileSeek;
    m.kit->SetFileSystem(files, 2048);

    const uint32_t version = m.versionOverride ? m.versionOverride : m.kit->GetVersion();
    // Compares the kit in use with the version of the headers this code was built against, before
    // any project is loaded.
    if (version != pa::kVersion)
        TAV_FATAL("sound kit version 0x%x, expected 0x%x", version, pa::kVersion);
    m.kit->SetStreamBufferSize(65536);

    // Allocated once and never freed here, so record addresses stay the same across a shutdown and
    // a new start.
    if (!m.records)
        m.records = TAV_NEW_ARRAY(&s_memId, TavSoundEventHandle, kRecordCount);
    // On a second start the records still hang in the free list from the last Shutdown. Each is
    // unhooked before it is appended, since a link can be in only one list, and the free list ends
    // up with kRecordCount entries.
    for (int32_t i = 0; i < kRecordCount; ++i) {
        TavSoundEventHandle& r = m.records[i];
        if (r.poolLink.list)
            r.poolLink.list->Remove(&r.poolLink);
        if (r.containerLink.list)
            r.containerLink.list->Remove(&r.containerLink);
        resetRecord(&r);
        r.name[0] = 0;
        m.freeList.Append(&r.poolLink);
    }
    m.started = true;
    m.master = CreateCategory("master");
    // Added after master exists, because both handlers work on it.
    TavAppCallback::Add(kTavAppEventEnteredBackground, OnAppSuspend, 2);
    TavAppCallback::Add(kTavAppEventEnteringForeground, OnAppResume, 2);
    TavSoundMusic::Initialise();
    return 1;
}

void TavSoundEvent::Shutdown()
{
    Module& m = module();
    if (!m.started)
        return;
    // Music stops while the kit is still there, and the app callbacks are removed before master is
    // deleted, so neither handler can run with a stale pointer.
    TavSoundMusic::Shutdown();
    TavAppCallback::Remove(kTavAppEventEnteredBackground, OnAppSuspend);
    TavAppCallback::Remove(kTavAppEventEnteringForeground, OnAppResume);
    DestroyCategory(m.master);
    m.master = nullptr;
    {
        TavScopedLockRecursive lock(soundLock());
        pa::EventSystem::Release(m.kit);
        // The other methods test this pointer or started, and so they turn into no-ops after
        // shutdown.
        m.kit = nullptr;
        m.started = false;
        // Records still held by the game are no longer backed by the kit.
        while (auto* node = m.usedList.GetHead()) {
            // The handle is cleared directly because releaseRecord would call the kit, which is
            // already gone. returnRecord takes the head off the used list, and that is what brings
            // the loop to its end.
            node->item->instance = {};
            returnRecord(node->item);
        }
    }
}

void TavSoundEvent::SetMediaPath(const char* path)
{
    if (module().kit)
        module().kit->SetMediaPath(path);
}

void TavSoundEvent::Update()
{
    Module& m = module();
    if (!m.started)
        return;
    // Held across the whole pass, including the kit's own Update. A kitCallback made on this
    // thread in the meantime simply takes the lock once more.
    TavScopedLockRecursive lock(soundLock());
    for (auto* node = m.usedList.GetHead(); node;) {
        TavSoundEventHandle* r = node->item;
        // Read before restart, so the walk can go on even if a callback during the restart moves
        // this record to the free list.
        node = node->next;
        if (!r->oneShot && r->pendingStart)
            restart(r);
    }
    m.kit->Update();
}

// ---- Projects -------------------------------------------------------------

int32_t TavSoundEvent::LoadProject(TavSoundEventProject* project, const char* folder, const char* fileName)
{
    // Works in stages: read and load the project, check its list of banks, then load each memory
    // bank into its slot. A refusal after the first stage goes through UnloadProject, which copes
    // with slots that are filled only in part, so the caller gets a complete project or none.
    Module& m = module();
    if (!m.started || !project || !folder || !fileName)
        return 0;
    char path[kMaxPath];
    // The parts are joined without a separator, so a folder has to end in one: "audio/" and
    // "game.fev" give "audio/game.fev".
    if (!pathFits(path, folder, fileName, "")) {
        std::fprintf(stderr, "sound: project path longer than %d bytes\n", kMaxPath);
        return 0;
    }
    TavFile file;
    if (!file.Load(path)) {
        std::fprintf(stderr, "sound: cannot read project %s\n", path);
        return 0;
    }
    char error[256] = {};
    {
        TavScopedLockRecursive lock(soundLock());
        const pa::Result r = m.kit->LoadProject(file.GetData(), static_cast<size_t>(file.GetSize()),
                                                &project->project, error, sizeof error);
        // Freed on success and failure alike. The message printed below is in the local error
        // buffer, so it does not depend on this data.
        file.FreeData();
        if (r != pa::Result::Ok) {
            std::fprintf(stderr, "sound: project %s refused: %s\n", path, error[0] ? error : pa::ResultText(r));
            return 0;
        }
        // Set before the banks are checked, because UnloadProject returns at once for a project
        // that is not marked as loaded, and the refusals below rely on it to clean up.
        project->loaded = true;
        // Tells the kit how many entries bankInfo can hold before it fills them in.
        project->info.maxWaveBanks = TavSoundEventProject::kMaxBanks;
        project->info.waveBanks = project->bankInfo;
        m.kit->GetProjectInfo(project->project, &project->info);
    }
    // The bank slots are fixed: a project asking for more, or for a load type
    // this layer does not handle, is refused whole.
    const char* refusal = nullptr;
    // Has to come before the loops: with 9 banks reported, they would read one entry past the end
    // of bankInfo.
    if (project->info.numWaveBanks > TavSoundEventProject::kMaxBanks)
        refusal = "more than 8 wave banks";
    for (int32_t i = 0; !refusal && i < project->info.numWaveBanks; ++i)
        if (project->bankInfo[i].loadType != 0 && project->bankInfo[i].loadType != 1)
            refusal = "a wave bank load type other than 0 or 1";
    for (int32_t i = 0; !refusal && i < project->info.numWaveBanks; ++i) {
        const pa::WaveBankInfo& info = project->bankInfo[i];
        // Only load type 1 is read into memory here. A bank of type 0 leaves its slot empty.
        if (info.loadType != 1)
            continue;
        char bankPath[kMaxPath];
        if (!pathFits(bankPath, folder, info.name, ".fsb")) {
            refusal = "a bank path longer than 1024 bytes";
            break;
        }
        TavFile bank;
        if (!bank.Open(bankPath, TavFile::kModeRead)) {
            refusal = "a memory bank file that cannot be opened";
            break;
        }
        const int32_t size = TavFile::GetFileSize(bankPath);
        // An empty or unreadable size yields no memory, which ends in the "cannot be read" refusal
        // below.
        void* memory = size > 0 ? TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultPhysicalHeap(), &s_memId,
                                                      static_cast<size_t>(size), 4096, 0)
                                : nullptr;
        TavSoundEventProject::Bank& slot = project->banks[i];
        // Stored before the read, so that UnloadProject frees the block if the read or CreateSound
        // fails.
        slot.memory = memory;
        const bool read = memory && bank.Read(memory, size) == 1;
        bank.Close();
        if (!read) {
            refusal = "a memory bank file that cannot be read";
            break;
        }
        // Taken only after the file has been read, so a slow disk does not keep Update waiting on
        // another thread.
        TavScopedLockRecursive lock(soundLock());
        if (m.kit->CreateSound(memory, static_cast<size_t>(size), &slot.sound, error, sizeof error) !=
            pa::Result::Ok) {
            std::fprintf(stderr, "sound: bank %s refused: %s\n", bankPath, error);
            refusal = "a malformed memory bank";
            break;
        }
        m.kit->PreloadBank(info.name, slot.sound);
        const size_t length = std::strlen(info.name) + 1;
        // The slot gets a copy of its own, which UnloadProject deletes.
        slot.name = TAV_NEW_ARRAY(&s_memId, char, length);
        std::memcpy(slot.name, info.name, length);
    }
    if (refusal) {
        std::fprintf(stderr, "sound: project %s refused: %s\n", path, refusal);
        UnloadProject(project);
        return 0;
    }
    return 1;
}

void TavSoundEvent::UnloadProject(TavSoundEventProject* project)
{
    Module& m = module();
    if (!project || !project->loaded || !m.kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    // Events stop first, then each sound is released before the memory it was created from is
    // freed, and the project goes last. Turning this round would take the data away from sounds
    // that may still use it.
    m.kit->StopProjectEvents(project->project, true);
    for (TavSoundEventProject::Bank& slot : project->banks) {
        // Released by its handle, not unloaded by name: two projects may
        // each hold a bank of the same name.
        if (!slot.sound.IsNull())
            m.kit->ReleaseSound(slot.sound);
        // Every field is emptied, so the same project object can be loaded again without stale
        // handles or a double free.
        slot.sound = {};
        TAV_DELETE_ARRAY(slot.name);
        slot.name = nullptr;
        if (slot.memory)
            TavMemory::Free(TavHeap::GetDefaultPhysicalHeap(), &s_memId, slot.memory);
        slot.memory = nullptr;
    }
    m.kit->UnloadProject(project->project);
    project->project = {};
    project->loaded = false;
}

const char* TavSoundEvent::GetProjectName(const TavSoundEventProject* project)
{
    return project ? project->info.name : "";
}

// ---- Events ---------------------------------------------------------------

TavSoundEventHandle* TavSoundEvent::CreateEvent(TavSoundEventProject* project, const char* name)
{
    Module& m = module();
    if (!m.started || !project || !project->loaded || !name)
        return nullptr;
    TavScopedLockRecursive lock(soundLock());
    // Records leave at the head and come back at the tail, so one that was just freed is the last
    // to be reused.
    auto* node = m.freeList.GetHead();
    if (!node)
        return nullptr;  // all records in use
    TavSoundEventHandle* r = node->item;
    m.freeList.Remove(node);
    resetRecord(r);
    m.usedList.Append(&r->poolLink);
    // A long name is cut to fit the record; the lookup below uses the full name.
    std::snprintf(r->name, sizeof r->name, "%s", name);
    pa::EventHandle instance;
    if (m.kit->GetEvent(project->project, name, pa::EventMode::Normal, &instance) != pa::Result::Ok) {
        // Every refusal returns the record: none is left without an instance.
        returnRecord(r);
        return nullptr;
    }
    r->instance = instance;
    // The record travels as the user pointer, which is how kitCallback gets from an instance back
    // to its record.
    m.kit->SetCallback(instance, kitCallback, r);
    // Starts as 1, so an event is treated as a one-shot if the kit writes nothing.
    int32_t oneShot = 1;
    m.kit->GetProperty(instance, pa::EventProperty::OneShot, &oneShot);
    r->oneShot = static_cast<uint8_t>(oneShot);
    r->volume = 1.0f;
    r->pitch = 0.0f;
    pa::EventInfo info;
    // The system id is what restart uses later to fetch a new instance without the project or the
    // name.
    if (m.kit->GetInfo(instance, &info) == pa::Result::Ok)
        r->systemId = info.systemId;
    return r;
}

void TavSoundEvent::Start(TavSoundEventHandle* record)
{
    Module& m = module();
    if (!record || !m.kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    if (record->instance.IsNull())
        return;
    const pa::Result r = m.kit->Start(record->instance);
    // A start can end in several ways. Ok marks the record as playing, and EventLimitReached is
    // handled like a finished sound: onFinished runs and the record is released, so the caller
    // must not use it afterwards. InvalidHandle on a loop leaves a new instance to the next
    // Update, and after any other error the record stays with the caller, not playing.
    if (r == pa::Result::Ok) {
        record->playing = 1;
        record->pendingStart = 0;
        return;
    }
    record->playing = 0;
    if (r == pa::Result::EventLimitReached) {
        if (record->onFinished)
            record->onFinished(record);
        releaseRecord(record);
    } else if (r == pa::Result::InvalidHandle && !record->oneShot) {
        record->pendingStart = 1;
    }
}

void TavSoundEvent::Stop(TavSoundEventHandle* record, bool immediate)
{
    Module& m = module();
    if (!record || !m.kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    if (record->pendingStart) {
        // A loop waiting to be restarted is not restarted: it goes back now.
        record->pendingStart = 0;
        releaseRecord(record);
        return;
    }
    if (!record->instance.IsNull() && record->playing) {
        // The record is not given back here. Its callback stays attached, so a Finished report
        // from the kit does that.
        m.kit->Stop(record->instance, immediate);
        record->playing = 0;
    }
}

void TavSoundEvent::SetVolume(TavSoundEventHandle* record, float volume)
{
    Module& m = module();
    if (!record || !m.kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    if (!record->stolen && !record->instance.IsNull())
        m.kit->SetVolume(record->instance, volume);
    // Remembered even when no instance can take it, because restart passes the value on to the
    // next one.
    record->volume = volume;
}

void TavSoundEvent::SetPaused(TavSoundEventHandle* record, bool paused)
{
    Module& m = module();
    if (!record || !m.kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    if (!record->stolen && !record->instance.IsNull())
        m.kit->SetPaused(record->instance, paused);
}

void TavSoundEvent::Set3DAttributes(TavSoundEventHandle* record, const float* position, const float* velocity,
                                    const float* orientation)
{
    Module& m = module();
    if (!record || !m.kit || !position || !velocity || !orientation)
        return;
    TavScopedLockRecursive lock(soundLock());
    // All four components are copied from each pointer, so callers must supply four floats even
    // where only three reach the kit. The copies let restart place a new instance.
    for (int i = 0; i < 4; ++i) {
        record->position[i] = position[i];
        record->velocity[i] = velocity[i];
        record->orientation[i] = orientation[i];
    }
    if (!record->stolen && !record->instance.IsNull())
        sendAttributes(record);
}

bool TavSoundEvent::SetParameter(TavSoundEventHandle* record, const char* name, float value)
{
    Module& m = module();
    if (!record || !m.kit || !name)
        return false;
    TavScopedLockRecursive lock(soundLock());
    int32_t index = -1;
    if (record->instance.IsNull() || m.kit->GetParameter(record->instance, name, &index) != pa::Result::Ok)
        return false;
    // The kit receives slightly more than was asked for: 1.0 arrives as 1.005. Code that reads the
    // parameter back has to allow for that.
    m.kit->SetParameterValue(record->instance, index, value + 0.005f);
    return true;
}

// ---- Categories -----------------------------------------------------------

TavSoundCategoryHandle* TavSoundEvent::CreateCategory(const char* name)
{
    // A holder is returned even without a kit or when the name is not found; its category handle
    // then keeps its default value. The caller owns it and gives it to DestroyCategory.
    auto* holder = TAV_NEW(&s_memId) TavSoundCategoryHandle();
    Module& m = module();
    if (m.kit && name) {
        TavScopedLockRecursive lock(soundLock());
        m.kit->GetCategory(name, &holder->category);
    }
    return holder;
}

// Deletes the holder only; the kit's category and its settings are not touched.
void TavSoundEvent::DestroyCategory(TavSoundCategoryHandle* category) { TAV_DELETE(category); }

void TavSoundEvent::SetCategoryPaused(TavSoundCategoryHandle* category, bool paused)
{
    if (!category || !module().kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    module().kit->SetCategoryPaused(category->category, paused);
}

void TavSoundEvent::SetCategoryVolume(TavSoundCategoryHandle* category, float volume)
{
    if (!category || !module().kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    module().kit->SetCategoryVolume(category->category, volume);
}

void TavSoundEvent::SetCategoryMute(TavSoundCategoryHandle* category, bool mute)
{
    if (!category || !module().kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    module().kit->SetCategoryMute(category->category, mute);
}

void TavSoundEvent::StopCategoryEvents(TavSoundCategoryHandle* category)
{
    if (!category || !module().kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    module().kit->StopCategoryEvents(category->category);
}

void TavSoundEvent::GetNumCategories(int32_t* outCount)
{
    if (!outCount || !module().kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    module().kit->GetNumCategories(outCount);
}

void TavSoundEvent::GetCategoryName(int32_t index, const char** outName)
{
    if (!outName || !module().kit)
        return;
    TavScopedLockRecursive lock(soundLock());
    pa::CategoryHandle c;
    // outName is not written when the index has no category, so callers should set it beforehand.
    if (module().kit->GetCategoryByIndex(index, &c) == pa::Result::Ok)
        module().kit->GetCategoryName(c, outName);
}

// ---- Listeners, session ---------------------------------------------------

void TavSoundEvent::Set3DNumListeners(int32_t count)
{
    if (!module().started)
        return;
    TavScopedLockRecursive lock(soundLock());
    module().kit->Set3DNumListeners(count);
}

void TavSoundEvent::Set3DListenerAttributes(int32_t index, const TavMatrix& transform, const float* velocity)
{
    if (!module().started || !velocity)
        return;
    TavScopedLockRecursive lock(soundLock());
    // The matrix keeps its axes in rows: translation in row 3, forward in row 2 and up in row 1.
    const pa::Vec3 position = toKit(transform.rows[3]);
    const pa::Vec3 forward = toKit(transform.rows[2]);
    const pa::Vec3 up = toKit(transform.rows[1]);
    const pa::Vec3 v = toKit(velocity);
    module().kit->Set3DListenerAttributes(index, &position, &v, &forward, &up);
}

bool TavSoundEvent::IsOtherAudioPlaying()
{
    bool playing = false;
    if (!module().kit || module().kit->IsOtherAudioPlaying(&playing) != pa::Result::Ok)
        return false;
    return playing;
}

void TavSoundEvent::SetMixWithOtherAudio(bool mix)
{
    if (module().kit)
        module().kit->SetMixWithOthers(mix);
}

void TavSoundEvent::OnAppSuspend(int32_t, const TavAppCallbackData*)
{
    Module& m = module();
    // CreateCategory can leave master without a usable category, so the handle is tested as well
    // as the pointer.
    if (m.master && m.master->category.IsValid())
        SetCategoryPaused(m.master, true);
}

void TavSoundEvent::OnAppResume(int32_t, const TavAppCallbackData*)
{
    Module& m = module();
    if (!m.kit)
        return;
    {
        TavScopedLockRecursive lock(soundLock());
        // The audio session comes back before the master category is unpaused, so that sound does
        // not resume into a session that is still down.
        m.kit->RestoreSession();
    }
    if (m.master && m.master->category.IsValid())
        SetCategoryPaused(m.master, false);
}

// Null before a successful Initialise and again after Shutdown.
pa::EventSystem* TavSoundEvent::GetKit() { return module().kit; }
TavMutex& TavSoundEvent::GetLock() { return soundLock(); }
bool TavSoundEvent::IsStarted() { return module().started; }
// Once started, and with no call in progress, this and the used count add up to kRecordCount.
int32_t TavSoundEvent::GetFreeCount() { return static_cast<int32_t>(module().freeList.GetCount()); }
int32_t TavSoundEvent::GetUsedCount() { return static_cast<int32_t>(module().usedList.GetCount()); }
// Read only by Initialise, so it has no effect on a kit that is already running; 0 goes back to
// the kit's own version.
void TavSoundEvent::SetKitVersionOverride(uint32_t version) { module().versionOverride = version; }

// ---- TavSound ---------------------------------------------------------------

void TavSound::Update() { TavSoundEvent::Update(); }
pa::EventSystem* TavSound::GetSystem() { return TavSoundEvent::GetKit(); }
void TavSound::Set3DNumListeners(int32_t count) { TavSoundEvent::Set3DNumListeners(count); }
void TavSound::Set3DListenerAttributes(int32_t index, const TavMatrix& transform, const float* velocity)
{
    TavSoundEvent::Set3DListenerAttributes(index, transform, velocity);
}
