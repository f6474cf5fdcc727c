/*
 * Gathers what the engine knows about the device, its screen, its clock and its install, and keeps
 * it in g_device. InitialiseSystem prepares the mutex, the clock offsets and the folders;
 * Initialise fills the device facts and picks the device id. The id and the session counts are
 * only read and decided at first, and the file and keychain writes wait until SaveSessionTracker.
 * A rotation takes two steps: SetInterfaceOrientation announces the new index, and
 * OnOrientationChanged makes it current and updates the screen size. Set the settings and the
 * supported orientations before Initialise, which reads them once.
 */
#include "TavDevice.h"

#include "AppFolders.h"
#include "DeviceFacts.h"
#include "Screen.h"
#include "TavAppCallback.h"
#include "TavCrashLogger.h"
#include "TavFile.h"
#include "TavKeychain.h"
#include "TavLinkedList.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavReachability.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <strings.h>

namespace pd = platform::device;

namespace {

// Made at first use, so it does not depend on the order in which globals are constructed.
TavMemoryId& DeviceMemoryId()
{
    static TavMemoryId s_id("TavDevice");
    return s_id;
}

// The link is a member that points back to its own record, so a record must stay where it was
// allocated; a copy would carry a link to the original.
struct RotateToNode {
    TavDeviceRotateToCallback callback = nullptr;
    TavLinkedListNode<RotateToNode> node{this};
};

struct RotatedFromNode {
    TavDeviceRotatedFromCallback callback = nullptr;
    TavLinkedListNode<RotatedFromNode> node{this};
};

struct DeviceRecord {
    TavDeviceInfo info;
    int32_t screenWidth = 0; // stored portrait
    int32_t screenHeight = 0;
    int32_t nativeWidth = 0;
    int32_t nativeHeight = 0;
    float screenScale = 1.0f;
    // Indexed by engine orientation: 0 portrait, 1 upside down, 2 landscape left, 3 landscape
    // right. Only the landscape pair is on until SetSupportedOrientations is called.
    bool supported[4] = {false, false, true, true};
    int32_t (*stateHook)(int32_t) = nullptr;
    // What InitialiseSessionTracker counted and SaveSessionTracker writes.
    struct SessionWrites {
        bool pending = false;
        std::string fileCount;
        std::string installDate; // empty: the keychain has one
        std::string keychainCount;
    } sessionWrites;
    // The keychain writes InitialiseDeviceId decided and SaveDeviceId makes;
    // empty when there are none.
    std::function<void()> deviceIdWrites;
};

DeviceRecord g_device;
TavDeviceSettings g_settings;
// Rotation registrations normally last for the whole run; whatever is left at
// exit is given back with the list.
template <typename Node>
struct CallbackList : TavLinkedList<Node> {
    void FreeAll()
    {
        // The head is read afresh each time because the previous one is gone. The link lives
        // inside the record, so it has to leave the list before the record is deleted.
        while (auto* node = this->GetHead()) {
            this->Remove(node);
            TAV_DELETE(node->item);
        }
    }
    ~CallbackList() { FreeAll(); }
};

CallbackList<RotateToNode> g_rotateTo;
CallbackList<RotatedFromNode> g_rotatedFrom;
TavMutex g_mutex;
// Also tells whether g_mutex may be locked; GetCurrentTime relies on this.
bool g_systemInitialised = false;

struct ModelClass {
    const char* prefix;
    int32_t deviceClass;
};

// First matching prefix wins, so the more specific prefixes come first.
const ModelClass kModelClasses[] = {
    {"iPhone2", 1},   {"iPod3", 1},     {"iPhone3", 2},   {"iPod4", 2},     {"iPhone4", 3},   {"iPhone6,1", 5},
    {"iPhone6,2", 5}, {"iPhone5", 4},   {"iPod5", 3},     {"iPad1", 6},     {"iPad2,5", 7},   {"iPad2,6", 7},
    {"iPad2,7", 7},   {"iPad2", 7},     {"iPad3,1", 8},   {"iPad3,2", 8},   {"iPad3,3", 8},   {"iPad3", 9},
};

// With no main screen the size is 0 by 0 and the scale 1, so callers need no check of their own.
void ReadMode(float& outWidth, float& outHeight, float& outScale)
{
    platform::shell::Screen* screen = platform::shell::Screen::Main();
    outWidth = screen ? screen->ModeSize().width : 0.0f;
    outHeight = screen ? screen->ModeSize().height : 0.0f;
    outScale = screen ? screen->Scale() : 1.0f;
}

// The application's own documents folder, made when missing.
std::string AppDocumentsFolder()
{
    std::string folder = (platform::shell::AppDataFolder() / "Documents").string() + "/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

// Needs g_mutex initialised. The local clock fields are converted as if they were UTC, so the
// difference is the zone's offset: at 12:00 UTC with a local clock of 14:00 it is 7200. The clock
// offset is what GetCurrentTime subtracts from the system time.
void ComputeOffsets()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    std::tm local{};
    gmtime_r(&now, &utc);
    localtime_r(&now, &local);
    const std::time_t base = timegm(&utc);
    const std::time_t localAsUtc = timegm(&local);
    TavScopedLockRecursive lock(g_mutex);
    g_device.info.localTimeOffset = static_cast<int32_t>(std::difftime(localAsUtc, base));
    g_device.info.clockOffset = static_cast<int32_t>(std::difftime(now, base));
}

bool ReadKeychain(TavKeyChain* item, TavStringT& out)
{
    return TavKeyChain::GetString(item, out, TavKeyChain::kFieldValue) != 0;
}

bool WriteKeychain(TavKeyChain* item, const char* text)
{
    return TavKeyChain::SetString(item, text, TavKeyChain::kFieldValue) != 0;
}

// Leading white space, an optional sign, digits; 0 when there are none.

} // namespace

// Set these before TavCrashLogger::Initialise and InitDeviceProperties, which each copy the bundle
// texts at that moment.
void TavDevice::SetSettings(const TavDeviceSettings& settings)
{
    g_settings = settings;
}

const TavDeviceSettings& TavDevice::GetSettings()
{
    return g_settings;
}

// Works before InitialiseSystem has set a directory by falling back to the application's own
// folder. A folder that cannot be created is still returned, so the failure shows up when a file
// in it is opened.
std::string TavDevice::GetDocumentsFolder()
{
    const char* documents = TavFile::GetDocumentsDirectory();
    if (!documents || !*documents)
        return AppDocumentsFolder();
    std::string folder(documents);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

// The crash logger has to be initialised earlier: SetClientId rewrites its settings file from
// memory, and without a prior load that would drop an undelivered report. The id is usable at
// once, although its keychain writes wait for SaveDeviceId.
void TavDevice::Initialise()
{
    InitDeviceProperties();
    std::string id;
    InitialiseDeviceId(&id);
    g_device.info.deviceId = id;
    TavCrashLogger::SetClientId(id.c_str());
}

int32_t TavDevice::GetDeviceClassForModel(const char* model)
{
    // Relies on the table's order. "iPad3,2" stops at its own entry with class 8, while "iPad3,4"
    // passes the three specific ones and reaches "iPad3" with class 9. A model that matches no
    // prefix gets 0.
    for (const ModelClass& entry : kModelClasses) {
        if (strncasecmp(model, entry.prefix, std::strlen(entry.prefix)) == 0)
            return entry.deviceClass;
    }
    return 0;
}

// Needs the model from InitDeviceProperties. A software rasteriser overrides the class the model
// would give; a later call without one brings the model's class back.
void TavDevice::NoteRenderer(const char* renderer, bool softwareRasteriser)
{
    TavDeviceInfo& info = g_device.info;
    info.renderer = renderer ? renderer : "";
    info.deviceClass = softwareRasteriser ? kSoftwareRendererClass : GetDeviceClassForModel(info.model.c_str());
}

const char* TavDevice::GetFamilyForModel(const char* model)
{
    if (strncasecmp(model, "iPhone", 6) == 0)
        return "iPhone";
    if (strncasecmp(model, "iPod", 4) == 0)
        return "iPod";
    if (strncasecmp(model, "iPad", 4) == 0)
        return "iPad";
    // An unknown model is treated as an iPhone.
    return "iPhone";
}

void TavDevice::InitDeviceProperties()
{
    const pd::DeviceFacts facts = pd::ReadDeviceFacts();
    TavDeviceInfo& info = g_device.info;
    info.model = facts.model;
    info.deviceClass = GetDeviceClassForModel(info.model.c_str());
    info.family = GetFamilyForModel(info.model.c_str());
    info.workerDelay = facts.availableProcessors == 1 ? 33 : 0;
    info.deviceName = facts.deviceName;
    info.systemName = facts.systemName;
    info.systemVersion = facts.systemVersion;
    info.country = facts.country;
    info.language = facts.language;

    // The screen's mode is portrait already (the short side first).
    float width = 0.0f, height = 0.0f, scale = 1.0f;
    ReadMode(width, height, scale);
    // The native size is set here and is not touched by UpdateScreenSize, which changes the other
    // pair.
    g_device.nativeWidth = g_device.screenWidth = static_cast<int32_t>(width);
    g_device.nativeHeight = g_device.screenHeight = static_cast<int32_t>(height);
    g_device.screenScale = scale;
    // -1 means that no rotation is under way.
    info.pendingOrientation = -1;

    // Portrait if it is supported, otherwise the lowest supported index. The default set {false,
    // false, true, true} gives 2; a set with nothing supported leaves 0.
    info.currentOrientation = 0;
    if (!g_device.supported[0]) {
        for (int32_t i = 0; i < 4; ++i) {
            if (g_device.supported[i]) {
                info.currentOrientation = i;
                break;
            }
        }
    }
    info.bundleName = g_settings.bundleName ? g_settings.bundleName : "";
    info.bundleVersion = g_settings.bundleVersion ? g_settings.bundleVersion : "";

    if (pd::IsAdvertisingSupportPresent()) {
        // The advertising identifier is read only when the user allows
        // tracking; otherwise it stays empty.
        info.advertisingId = pd::IsAdvertisingTrackingEnabled() ? pd::AdvertisingIdentifier() : std::string();
        info.vendorId = pd::VendorIdentifier();
    } else {
        // Cleared explicitly so that a repeated call does not keep identifiers from an earlier
        // one.
        info.advertisingId.clear();
        info.vendorId.clear();
    }
}

namespace {

// The three keychain items of the identifier, made for one use.
struct DeviceIdItems {
    // The item names and groups decide which stored id is found, so changing one makes existing
    // installs look new to that item. The groups come from g_settings at the time the object is
    // made.
    TavKeyChain* local = TavKeyChain::Create("qmdeviceid");
    TavKeyChain* test = TavKeyChain::CreateWithAccessGroup("qmdeviceid", g_settings.testConfigurationGroup);
    TavKeyChain* shared = TavKeyChain::CreateWithAccessGroup("qmdeviceid_shared", g_settings.portalGroup);
    DeviceIdItems() = default;
    // Copying is ruled out because the destructor destroys the items, and two owners would destroy
    // them twice.
    DeviceIdItems(const DeviceIdItems&) = delete;
    DeviceIdItems& operator=(const DeviceIdItems&) = delete;
    ~DeviceIdItems()
    {
        TavKeyChain::Destroy(local);
        TavKeyChain::Destroy(test);
        TavKeyChain::Destroy(shared);
    }
};

} // namespace

// Looks in the test item, then the local one, then the shared one, and creates a new id only when
// all three are empty. Each case also decides which copies have to be written or removed later.
void TavDevice::InitialiseDeviceId(std::string* outId)
{
    // Read now; what is to be written is kept for SaveDeviceId.
    TavStringT value;
    TavStringT sharedValue;
    std::string id;
    std::function<void(DeviceIdItems&)> writes;
    {
        DeviceIdItems items;
        // The test item wins even over a different shared id; the shared one is filled only when
        // it is empty.
        if (ReadKeychain(items.test, value)) {
            id = value.CStr();
            if (!ReadKeychain(items.shared, sharedValue))
                writes = [id](DeviceIdItems& to) { WriteKeychain(to.shared, id.c_str()); };
        } else if (ReadKeychain(items.local, value)) {
            id = value.CStr();
            // When the local and shared ids differ, the local one is used and both copies stay as
            // they are.
            if (ReadKeychain(items.shared, sharedValue)) {
                // The shared copy has it: the local copy is no longer needed.
                if (id == sharedValue.CStr())
                    writes = [](DeviceIdItems& to) { TavKeyChain::Reset(to.local); };
            } else {
                // Moves the id from the local item to the shared one. The local copy is removed
                // only after the shared write succeeded, so a failed write does not lose the id.
                writes = [id](DeviceIdItems& to) {
                    if (WriteKeychain(to.shared, id.c_str()))
                        TavKeyChain::Reset(to.local);
                };
            }
        } else if (ReadKeychain(items.shared, sharedValue)) {
            id = sharedValue.CStr();
            writes = [id](DeviceIdItems& to) { WriteKeychain(to.test, id.c_str()); };
        } else {
            // The test copy is written only after the shared one succeeded, so the test item does
            // not get an id that the shared item lacks.
            id = pd::CreateUUIDText();
            writes = [id](DeviceIdItems& to) {
                if (WriteKeychain(to.shared, id.c_str()))
                    WriteKeychain(to.test, id.c_str());
            };
        }
    }
    // Drops writes left from an earlier call, which may belong to another id.
    g_device.deviceIdWrites = nullptr;
    if (writes) {
        // The items used for reading are already destroyed, so a new set is made when the writes
        // run. The id was captured by value and does not depend on this call's variables.
        g_device.deviceIdWrites = [writes = std::move(writes)] {
            DeviceIdItems items;
            writes(items);
        };
    }
    *outId = id;
}

void TavDevice::SaveDeviceId()
{
    // Taken out of the record before running, so a second call finds nothing to do. The explicit
    // null is needed because a moved-from std::function is not guaranteed to be empty.
    std::function<void()> writes = std::move(g_device.deviceIdWrites);
    g_device.deviceIdWrites = nullptr;
    if (writes)
        writes();
}

void TavDevice::InitialiseSystem()
{
    // Done once per process: a second pass would initialise the mutex again and register the
    // foreground callback twice. The rest of the function runs on every call.
    if (!g_systemInitialised) {
        g_mutex.InitialiseRecursive();
        TavAppCallback::Add(kTavAppEventEnteringForeground, &OnSystemNotify, 2);
        g_systemInitialised = true;
    }
    // Has to follow the mutex set-up above, since it takes the lock.
    ComputeOffsets();
    const char* resources = TavFile::GetResourceDirectory();
    // A resource directory that is already set is kept, unlike the documents directory below,
    // which is replaced each time.
    if (!resources || !*resources)
        TavFile::SetResourceDirectory(platform::shell::BundleFolder().string().c_str());
    // The application's folder, not one an earlier start in this process
    // set (the data folder may have moved since).
    TavFile::SetDocumentsDirectory(AppDocumentsFolder().c_str());
    TavFile::SetCacheDirectory(platform::shell::AppCacheFolder().c_str());
    TavReachability::Initialise();
}

// The time zone or daylight saving may have changed while the application was in the background.
void TavDevice::OnSystemNotify(int32_t, const TavAppCallbackData*)
{
    ComputeOffsets();
}

// Counts this start in memory and leaves the storing to SaveSessionTracker. Needs bundleName from
// InitDeviceProperties, because the keychain names are built from it.
void TavDevice::InitialiseSessionTracker()
{
    TavDeviceInfo& info = g_device.info;
    const std::string path = TavDevice::GetDocumentsFolder() + "sessionTracker.dat";
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char text[kMaxStoredCountBytes];
        const size_t got = std::fread(text, 1, sizeof text, in);
        info.fileSessionCount = ParseSessionCount(std::string_view(text, got));
        std::fclose(in);
    }
    DeviceRecord::SessionWrites& writes = g_device.sessionWrites;
    // A stored "4" makes this session 5; text that holds no valid count makes it 1.
    ++info.fileSessionCount;
    writes.fileCount = std::to_string(info.fileSessionCount);

    const std::string installName = "qmappinstalled" + info.bundleName;
    TavKeyChain* installed = TavKeyChain::Create(installName.c_str());
    TavStringT text;
    // Stays empty when the keychain already has a date, which tells SaveSessionTracker not to
    // write one.
    writes.installDate.clear();
    if (ReadKeychain(installed, text)) {
        info.installDate.SetFromHexString(text.CStr());
    } else {
        info.installDate.SetToNow();
        writes.installDate = info.installDate.GetHexString().c_str();
    }
    TavKeyChain::Destroy(installed);

    const std::string sessionsName = "qmnumberofsessions" + info.bundleName;
    TavKeyChain* sessions = TavKeyChain::Create(sessionsName.c_str());
    // Counted separately from the file, so the two can differ, for instance when the file is
    // deleted but the keychain entry remains. A missing or unreadable entry starts at 1.
    info.keychainSessionCount = ReadKeychain(sessions, text) ? ParseSessionCount(text.CStr()) + 1 : 1;
    writes.keychainCount = std::to_string(info.keychainSessionCount);
    TavKeyChain::Destroy(sessions);
    writes.pending = true;
}

// Accepts leading white space, one optional plus sign and then digits, and ignores what follows: "
// +12abc" gives 12. Text without digits, such as "-3" or an empty one, gives 0.
int32_t TavDevice::ParseSessionCount(std::string_view text)
{
    text = text.substr(0, kMaxStoredCountBytes);
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    int64_t count = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        digits = true;
        count = count * 10 + (text[at] - '0');
        // Checked after each digit, so the count is never above the maximum when it is multiplied
        // and a long run of digits cannot overflow. A count that is too large gives 0, not the
        // maximum.
        if (count > kMaxSessionCount)
            return 0;
    }
    return digits ? static_cast<int32_t>(count) : 0;
}

void TavDevice::SaveSessionTracker()
{
    // Comes before the pending check, so the id is stored even when no session was counted.
    SaveDeviceId();
    DeviceRecord::SessionWrites& writes = g_device.sessionWrites;
    if (!writes.pending)
        return;
    // Cleared first, so a second call does not write or adjust the count again.
    writes.pending = false;
    TavDeviceInfo& info = g_device.info;
    // Replaced whole, so a crash while counting keeps the last count; a
    // count that cannot be written is not counted.
    const std::string path = TavDevice::GetDocumentsFolder() + "sessionTracker.dat";
    // On a failed save the count in memory goes back by one, from 5 to 4 for example, to agree
    // with the file that was left in place.
    if (!TavFile::SaveNow(path.c_str(), writes.fileCount.data(), writes.fileCount.size(), 0600))
        --info.fileSessionCount;
    TavFile::SetDoNotBackUp(path.c_str());
    if (!writes.installDate.empty()) {
        // This name and the one for the session count must match those in
        // InitialiseSessionTracker, or the next start will not find the values.
        TavKeyChain* installed = TavKeyChain::Create(("qmappinstalled" + info.bundleName).c_str());
        WriteKeychain(installed, writes.installDate.c_str());
        TavKeyChain::Destroy(installed);
    }
    TavKeyChain* sessions = TavKeyChain::Create(("qmnumberofsessions" + info.bundleName).c_str());
    WriteKeychain(sessions, writes.keychainCount.c_str());
    TavKeyChain::Destroy(sessions);
}

// Without a hook the state comes back unchanged; with one, the hook's result replaces it.
int32_t TavDevice::NotifyApplicationState(int32_t state)
{
    return g_device.stateHook ? g_device.stateHook(state) : state;
}

void TavDevice::SetApplicationStateHook(int32_t (*hook)(int32_t state))
{
    g_device.stateHook = hook;
}

int32_t TavDevice::ToEngineOrientation(int32_t interfaceOrientation, int32_t currentIndex)
{
    switch (interfaceOrientation) {
    case 1: return 0;
    case 2: return 1;
    // The landscape values cross over: 3 becomes index 3 and 4 becomes index 2, so they cannot be
    // mapped by subtracting one as the portrait values can.
    case 3: return 3;
    case 4: return 2;
    // These values name no side to turn to, so the current index is kept: 5 with a current index
    // of 2 gives 2. A current index outside 0 to 3 gives 0.
    case 0:
    case 5:
    case 6: return (currentIndex >= 0 && currentIndex <= 3) ? currentIndex : 0;
    default: return 0;
    }
}

bool TavDevice::IsOrientationSupported(int32_t index)
{
    // The range is tested first, so a value such as the pending -1 does not reach the array.
    return index >= 0 && index <= 3 && g_device.supported[index];
}

// Does not turn the current orientation; only InitDeviceProperties chooses one from this set, so
// call it before that.
void TavDevice::SetSupportedOrientations(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight)
{
    g_device.supported[0] = portrait;
    g_device.supported[1] = upsideDown;
    g_device.supported[2] = landscapeLeft;
    g_device.supported[3] = landscapeRight;
}

// The first half of a rotation. Only the pending index changes, so during these callbacks the
// screen width and height are still those of the old orientation.
void TavDevice::SetInterfaceOrientation(int32_t interfaceOrientation, float duration)
{
    TavDeviceInfo& info = g_device.info;
    info.pendingOrientation = ToEngineOrientation(interfaceOrientation, info.currentOrientation);
    // Callbacks run in the order they were added. The link is read again after each call, so a
    // callback must not remove its own registration.
    for (auto* node = g_rotateTo.GetHead(); node; node = node->next)
        node->item->callback(info.pendingOrientation, duration);
}

// The second half of a rotation. With nothing pending the current index stays, but the size is
// still refreshed and the callbacks are still told.
void TavDevice::OnOrientationChanged()
{
    TavDeviceInfo& info = g_device.info;
    if (info.pendingOrientation != -1)
        info.currentOrientation = info.pendingOrientation;
    info.pendingOrientation = -1;
    // Done before the callbacks, so that they read the size that goes with the new orientation.
    UpdateScreenSize(g_device.screenScale);
    for (auto* node = g_rotatedFrom.GetHead(); node; node = node->next)
        node->item->callback(info.currentOrientation);
}

int32_t TavDevice::GetCurrentOrientation()
{
    return g_device.info.currentOrientation;
}

int32_t TavDevice::GetPendingOrientation()
{
    return g_device.info.pendingOrientation;
}

int32_t TavDevice::AddDeviceRotateToCallback(TavDeviceRotateToCallback callback)
{
    RotateToNode* node = TAV_NEW(&DeviceMemoryId()) RotateToNode();
    node->callback = callback;
    g_rotateTo.Append(&node->node);
    // The count of registrations after adding, not a handle: removal goes by the function pointer.
    return static_cast<int32_t>(g_rotateTo.GetCount());
}

void TavDevice::AddDeviceRotatedFromCallback(TavDeviceRotatedFromCallback callback)
{
    RotatedFromNode* node = TAV_NEW(&DeviceMemoryId()) RotatedFromNode();
    node->callback = callback;
    g_rotatedFrom.Append(&node->node);
}

void TavDevice::RemoveDeviceRotateToCallback(TavDeviceRotateToCallback callback)
{
    auto* node = g_rotateTo.GetHead();
    while (node) {
        // Read before the record is deleted, because the link is part of it. The loop goes on
        // after a match, so a callback that was added twice is removed completely.
        auto* next = node->next;
        if (node->item->callback == callback) {
            g_rotateTo.Remove(node);
            TAV_DELETE(node->item);
        }
        node = next;
    }
}

void TavDevice::RemoveDeviceRotatedFromCallback(TavDeviceRotatedFromCallback callback)
{
    auto* node = g_rotatedFrom.GetHead();
    while (node) {
        auto* next = node->next;
        if (node->item->callback == callback) {
            g_rotatedFrom.Remove(node);
            TAV_DELETE(node->item);
        }
        node = next;
    }
}

void TavDevice::UpdateScreenSize(float scale)
{
    float width = 0.0f, height = 0.0f, screenScale = 1.0f;
    ReadMode(width, height, screenScale);
    // Remembered so that OnOrientationChanged can repeat the calculation with the same scale.
    g_device.screenScale = scale;
    // On a screen of scale 2 the mode size is halved before the requested scale applies. A mode of
    // 640 by 1136 stays 640 by 1136 for scale 2 and becomes 320 by 568 for scale 1.
    const float factor = scale * (screenScale == 2.0f ? 0.5f : 1.0f);
    // Fractions are cut off, not rounded: 1334 at a factor of 0.75 is 1000.5 and becomes 1000.
    g_device.screenWidth = static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<float>(static_cast<int32_t>(width)) * factor));
    g_device.screenHeight = static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<float>(static_cast<int32_t>(height)) * factor));
}

// The stored size is portrait, so the sides are swapped for the landscape indexes 2 and 3: a
// stored 640 by 1136 reports a width of 1136 there.
int32_t TavDevice::GetScreenWidth()
{
    const int32_t current = g_device.info.currentOrientation;
    return (current == 2 || current == 3) ? g_device.screenHeight : g_device.screenWidth;
}

int32_t TavDevice::GetScreenHeight()
{
    const int32_t current = g_device.info.currentOrientation;
    return (current == 2 || current == 3) ? g_device.screenWidth : g_device.screenHeight;
}

// The scale last given to UpdateScreenSize, which may differ from the screen's own.
float TavDevice::GetScreenScale()
{
    return g_device.screenScale;
}

int32_t TavDevice::GetNativeWidth()
{
    return g_device.nativeWidth;
}

int32_t TavDevice::GetNativeHeight()
{
    return g_device.nativeHeight;
}

float TavDevice::GetOSVersion()
{
    // Parsing stops at the second dot, so "9.3.5" gives 9.3; text without a leading number gives
    // 0.
    return static_cast<float>(std::atof(g_device.info.systemVersion.c_str()));
}

bool TavDevice::OpenURL(const char*)
{
    // No application on this platform opens URLs for the engine.
    return false;
}

bool TavDevice::IsAdvertisingTrackingEnabled()
{
    // Without advertising support the answer is true, although InitDeviceProperties then leaves
    // both identifiers empty.
    return !pd::IsAdvertisingSupportPresent() || pd::IsAdvertisingTrackingEnabled();
}

int64_t TavDevice::GetCurrentTime()
{
    // The crash logger may ask for the time before InitialiseSystem has run, when the mutex cannot
    // be locked yet; the plain system time is returned then.
    if (!g_systemInitialised)
        return static_cast<int64_t>(std::time(nullptr));
    TavScopedLockRecursive lock(g_mutex);
    return static_cast<int64_t>(std::time(nullptr)) - g_device.info.clockOffset;
}

int32_t TavDevice::GetSecondsSinceBoot()
{
    return static_cast<int32_t>(static_cast<int64_t>(std::time(nullptr)) - pd::BootTime());
}

const TavDeviceInfo& TavDevice::GetInfo()
{
    return g_device.info;
}

// Frees the callbacks and drops keychain and file writes that were not yet made. The settings and
// g_systemInitialised stay, so a following InitialiseSystem does not set up the mutex or register
// the foreground callback again, but does compute the cleared clock offsets.
void TavDevice::Reset()
{
    g_rotateTo.FreeAll();
    g_rotatedFrom.FreeAll();
    g_device = DeviceRecord{};
}
