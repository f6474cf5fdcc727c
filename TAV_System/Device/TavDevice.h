#pragma once

// The process-wide record of the device the engine runs on.
//
// Read once at launch: the machine's model with its family and device class,
// the system texts, the locale, the bundle's name and version, the vendor and
// advertising identifiers, the screen; kept across installs in the secure
// store: the persistent device identifier, the install date and the session
// count (with its own count in "sessionTracker.dat" in the documents folder).
// Followed while running: the interface orientation with the screen size and
// the rotation callbacks, the local-time offset and the current time.
//
// Orientation index: 0 portrait, 1 portrait upside down, 2 landscape left,
// 3 landscape right (also the order of the supported flags). Interface
// orientation values: 1 portrait, 2 upside down, 3 landscape right,
// 4 landscape left; 0, 5 and 6 are the unknown, face-up and face-down device
// orientations.
//
// Main thread only, except GetCurrentTime and GetSecondsSinceBoot, which any
// thread may call (they take the device mutex).

#include "TavDateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TavAppCallbackData;

// The device's facts, read directly by engine and game code.
struct TavDeviceInfo {
    std::string deviceId;        // persistent identifier (UUID text)
    std::string model;           // hardware model, such as x86_64
    std::string family;          // "iPhone", "iPod" or "iPad"
    std::string systemName;
    std::string deviceName;
    std::string systemVersion;
    std::string country;
    std::string language;
    std::string bundleName;
    std::string bundleVersion;
    std::string vendorId;        // empty without the advertising service
    std::string advertisingId;   // empty unless tracking is allowed
    int32_t currentOrientation = 0;
    int32_t pendingOrientation = -1;
    int32_t deviceClass = 0;
    std::string renderer;        // GL_RENDERER once the context exists
    TavDateTime installDate;
    int32_t workerDelay = 0;     // ms per worker step: 33 on one processor
    int32_t fileSessionCount = 0;
    int32_t keychainSessionCount = 0;
    int32_t localTimeOffset = 0; // seconds, local civil time minus UTC
    int32_t clockOffset = 0;     // seconds, time() minus UTC rebuilt from it
};

// What the deployment decides (set before Initialise).
struct TavDeviceSettings {
    const char* bundleName = "Tumbo";
    const char* bundleVersion = "1.0";
    // Keychain access groups of the maker's shared identifier.
    const char* testConfigurationGroup = "TAVGAMES01.com.tav.shared.test";
    const char* portalGroup = "TAVGAMES01.com.tav.shared.portal";
};

using TavDeviceRotateToCallback = void (*)(int32_t orientation, float duration);
using TavDeviceRotatedFromCallback = void (*)(int32_t orientation);

class TavDevice {
public:
    // Application states reported by NotifyApplicationState.
    enum : int32_t {
        kStatePaused = 1,
        kStateBackground = 2,
        kStateForeground = 3,
        kStateResumed = 4,
        kStateTerminating = 5,
    };

    static void SetSettings(const TavDeviceSettings& settings);
    static const TavDeviceSettings& GetSettings();
    // The application's documents folder (with a trailing '/', created when
    // missing): the file system's "DOCUMENTS:" folder once the system has
    // started, else <data folder>/Documents.
    static std::string GetDocumentsFolder();

    // At the very start of launch: InitDeviceProperties, InitialiseDeviceId,
    // and the identifier to the crash logger as its client id.
    static void Initialise();
    // Model, class, family, worker delay, system and locale texts, screen,
    // supported orientations, bundle texts, identifiers.
    static void InitDeviceProperties();
    // The persistent identifier, migrated between the local, test and shared
    // keychain items (see the source for the order of cases). The items are
    // read now; the writes the migration needs (a new identifier's two
    // copies, each replaced whole and synced) wait for SaveDeviceId, so that
    // a first launch's first frame does not wait for the disk. A crash in
    // between loses a new identifier: the next launch makes another.
    static void InitialiseDeviceId(std::string* outId);
    // Makes the keychain writes InitialiseDeviceId left; nothing when there
    // are none (SaveSessionTracker calls it first).
    static void SaveDeviceId();
    // Engine system start: the device mutex and both clock offsets, the
    // foreground callback that recomputes them, the file system's folders,
    // the reachability registry.
    static void InitialiseSystem();
    static void OnSystemNotify(int32_t event, const TavAppCallbackData* data);
    // Once per launch when the system services start: the session counts
    // and the install date, read and this launch counted in memory.
    static void InitialiseSessionTracker();
    // Writes the identifier's keychain items (SaveDeviceId), then what
    // InitialiseSessionTracker counted (the count file, the
    // keychain's count, a first install date), each replaced whole and
    // synced; nothing when there is nothing new. The application calls it
    // once its first frame is drawn (or when it ends first), so that the
    // synced writes do not delay that frame: a crash in between loses this
    // launch's count, and the next launch counts as if it had not happened.
    static void SaveSessionTracker();
    // A stored session count ("sessionTracker.dat", the keychain's count):
    // leading decimal digits after any blanks and a '+', at most
    // kMaxStoredCountBytes read; 0 for anything else and for a count past
    // kMaxSessionCount, so that counting this launch never overflows.
    static constexpr size_t kMaxStoredCountBytes = 32;
    static constexpr int32_t kMaxSessionCount = 1000000000;
    static int32_t ParseSessionCount(std::string_view text);

    // Device class and family of a hardware model (case-insensitive prefix
    // table; no match: class 0, family "iPhone").
    static int32_t GetDeviceClassForModel(const char* model);
    static const char* GetFamilyForModel(const char* model);

    // The class of a device whose renderer draws on the processor: the
    // lowest, one of the low-end classes, whatever the model. A software
    // rasteriser fills each pixel with the CPU that also runs the game, so
    // it gets the smallest shadow maps and effects.
    static constexpr int32_t kSoftwareRendererClass = 1;
    // Once the GL context exists (before the graphics device starts): keeps
    // the renderer's name, and a software rasteriser sets the device class
    // to kSoftwareRendererClass. A hardware renderer keeps the model's class.
    static void NoteRenderer(const char* renderer, bool softwareRasteriser);

    // Passes the state to the application-state hook and returns its answer,
    // or the state itself when no hook is installed.
    static int32_t NotifyApplicationState(int32_t state);
    // optional: the game hears the life cycle through the application callbacks
    static void SetApplicationStateHook(int32_t (*hook)(int32_t state));

    // 1 gives 0, 2 gives 1, 3 gives 3, 4 gives 2; 0, 5 and 6 give the current
    // index (0 when that is not 0-3); anything else gives 0.
    static int32_t ToEngineOrientation(int32_t interfaceOrientation, int32_t currentIndex);
    // The supported flag of an index 0-3 (false outside).
    static bool IsOrientationSupported(int32_t index);
    // The application's supported orientations, in index order. At launch:
    // the two landscape orientations (the application's own list).
    static void SetSupportedOrientations(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight);

    // Will-rotate: the pending orientation becomes the value's index and the
    // rotate-to callbacks hear it, in registration order.
    static void SetInterfaceOrientation(int32_t interfaceOrientation, float duration);
    // Did-rotate: a pending orientation becomes current, the screen size
    // follows and the rotated-from callbacks hear the current index.
    static void OnOrientationChanged();
    static int32_t GetCurrentOrientation();
    static int32_t GetPendingOrientation();

    // Appends a callback; returns the number of rotate-to callbacks.
    static int32_t AddDeviceRotateToCallback(TavDeviceRotateToCallback callback);
    static void AddDeviceRotatedFromCallback(TavDeviceRotatedFromCallback callback);
    // Removes every registration of the function.
    static void RemoveDeviceRotateToCallback(TavDeviceRotateToCallback callback);
    static void RemoveDeviceRotatedFromCallback(TavDeviceRotatedFromCallback callback);

    // Render size from the main screen's mode and a render scale: on a screen
    // of scale 2 a render scale of 2 keeps the native pixels and 1 halves
    // them; on a screen of scale 1 the render scale multiplies the size.
    static void UpdateScreenSize(float scale);
    // The render size in the current orientation (landscape swaps the stored
    // portrait width and height).
    static int32_t GetScreenWidth();
    static int32_t GetScreenHeight();
    static float GetScreenScale();
    static int32_t GetNativeWidth();
    static int32_t GetNativeHeight();

    // The system version read as atof reads it ("6.1.3" gives 6.1).
    static float GetOSVersion();
    // Asks the platform to open the URL; false when nothing can open it.
    static bool OpenURL(const char* url);
    // True without an advertising service; otherwise the user's choice.
    static bool IsAdvertisingTrackingEnabled();
    // Seconds since 1970 UTC (64-bit, past 2038).
    static int64_t GetCurrentTime();
    static int32_t GetSecondsSinceBoot();

    static const TavDeviceInfo& GetInfo();
    // Back to the state before Initialise (tests).
    static void Reset();
};
