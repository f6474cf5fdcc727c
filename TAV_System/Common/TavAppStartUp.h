#pragma once

// The start-up record, the engine configuration and the start-up flags.
//
// The game's start-up hook (FillApplicationDescription) fills a TavAppStartUp
// at launch; TavApplyStartUpConfig copies it whole into the engine's one
// configuration, which is what the rest of the engine reads (never the
// caller's record). The configuration changes only through
// TavApplyStartUpConfig and through the writes into its graphics block by the
// view controller (the GL view's framebuffer names), the multisample check
// and the performance benchmark.
//
// 64-bit: the record is an in-memory record built at run time; it keeps the
// field order and meaning of the device's 32-bit record with native pointer
// widths (it is never stored or sent).
//
// Everything here runs on the main thread.

#include "TavLinkedList.h"

#include <cstdint>

// Callbacks the record carries.
using TavAppInitCallback = int32_t (*)();  // 1 the game started, 0 it failed (the process ends)
using TavAppVoidCallback = void (*)();     // shutdown, frame, background draw
using TavAppBusyQuery = int32_t (*)();     // kept, never called by the engine
using TavAppUpdateCallback = int32_t (*)(); // a frame's update; 1 when it drew its picture all the same
// A received local notification's payload text and the mode (0 active, 1 not
// active, 2 launched by the notification).
using TavLocalNotificationCallback = void (*)(const char* payload, int32_t mode);
// A received remote notification's user information as JSON text and the mode.
using TavRemoteNotificationCallback = int32_t (*)(const char* json, int32_t mode);

// Engine texture-format codes the start-up record uses.
enum : int32_t {
    kTavTextureFormatRGBA8 = 3,          // colour format: 32-bit RGBA8
    kTavTextureFormatRGB565 = 14,        // colour format: 16-bit RGB565
    kTavTextureFormatDepth24Stencil8 = 66, // packed depth and stencil
};

// The start-up flags word (not part of the record; the game's hook sets it).
enum : uint32_t {
    kTavStartUpSystem = 1,    // system services and the session tracker
    kTavStartUpInput = 2,     // touch input
    kTavStartUpGraphics = 4,  // performance benchmark and graphics device; graphics resources on first activation
    kTavStartUpBootFlow = 8,  // run the boot flow before the game's own record
};

// The back buffer: the GL view's framebuffer as the graphics device's start
// and its back-buffer refresh read it, in this order.
struct TavBackBufferDesc {
    uint32_t framebuffer = 0;        // the GL view's framebuffer name
    uint32_t colourRenderbuffer = 0; // the GL view's colour renderbuffer name
    uint32_t reserved = 0;           // passed on, not used
    int32_t depthFormat = kTavTextureFormatDepth24Stencil8;
    int32_t multisampleLevel = 0;    // 0 none, 1 two samples, 2 four samples
};

struct TavAppStartUp {
    static constexpr uint32_t kNameLength = 64;

    TavAppInitCallback initCallback = nullptr;
    TavAppVoidCallback shutdownCallback = nullptr;     // called by the boot flow only
    TavAppVoidCallback frameCallback = nullptr;        // once per displayed frame, between bind and present
    // optional: the frame split in two, for a refresh nobody sees. The update
    // is all of the frame's work but the drawing a player would only look
    // at (it draws where the game itself needs the picture, and says so: the
    // picture is then presented); the draw draws the last updated frame's
    // picture, when it is asked for after such a refresh. Without them every
    // refresh runs the frame callback.
    TavAppUpdateCallback updateCallback = nullptr;
    TavAppVoidCallback drawCallback = nullptr;
    TavAppBusyQuery busyQuery = nullptr;
    uint32_t reserved0 = 0;
    // optional: a last frame drawn for the task switcher; the game draws none
    TavAppVoidCallback backgroundDrawCallback = nullptr; // once on entering the background
    // optional: the notifications manager installs its own through TavNotifications
    TavLocalNotificationCallback localNotificationCallback = nullptr;
    // optional: the notifications manager installs its own through TavNotifications
    TavRemoteNotificationCallback remoteNotificationCallback = nullptr;
    char applicationName[kNameLength] = "TavAppStartUp"; // always NUL-terminated
    uint8_t reserved1[64] = {};
    uint32_t maximumUpdateRate = 0; // frames per second; 0 every display refresh
    TavBackBufferDesc graphics;
    uint32_t multisampleClassMask = 0; // performance classes that may keep the level; 0 any
    uint32_t reserved2 = 0;
    uint8_t reserved3[8] = {};
    const char* reportAddress = nullptr; // assertion report e-mail address
    const char* reportSubject = nullptr;
    uint8_t gameFlag = 0;
    int32_t colourFormat = 0;            // 14 RGB565 or 3 RGBA8; nothing else is accepted
    uint8_t reserved4[8] = {};
    float screenScale = 1.0f;            // the launch sets the main screen's scale

    // Copies at most kNameLength - 1 bytes of the name; the field stays
    // NUL-terminated.
    void SetApplicationName(const char* name);

    // The platform's chance to adjust the record after the game filled it;
    // changes nothing on this platform. Returns the record.
    static TavAppStartUp* ApplyPlatformDefaults(TavAppStartUp* record);
};

// The engine configuration. The reference stays valid for the process.
TavAppStartUp& TavGetAppConfig();
// The start-up flags word; the game's hook returns its address.
uint32_t* TavGetStartUpFlags();

// Copies the record into the configuration, then tells the device layer the
// screen scale and hands non-zero notification callbacks to the notifications
// service (a zero callback leaves the earlier one in place).
void TavApplyStartUpConfig(const TavAppStartUp* record);

// Starts what the flags word asks for, in this order: bit 1 the system
// services and the session tracker; bit 2 input; bit 4 the performance
// benchmark, the multisample check and the graphics device on the
// configuration's graphics block.
void TavStartEngineSubsystems();

// The multisample check: a non-zero level is dropped to 0 when the
// benchmark's device-class mask and the record's class mask are both known
// (non-zero) and share no bit. Returns the level to use.
int32_t TavCheckMultisampleLevel(int32_t level, uint32_t benchmarkClassMask, uint32_t classMask);

// Frame interval (display refreshes per frame) set on the first activation:
// 60 / rate in unsigned integer division, 1 for rate 0. Rates above 60 give 0,
// which the view controller ignores (it keeps its interval).
int32_t TavFirstActivationFrameInterval(uint32_t rate);

// Frame interval after a change of the maximum update rate while running:
// the integer part of 59.999996 / rate + 0.49999991 in single precision,
// never below 1; 1 for rate 0. (1 for 60, 2 for 30, 3 for 20.)
int32_t TavFrameIntervalForRate(uint32_t rate);

// Open-URL callbacks: called by the application delegate, in the order
// added, with the URL text and the source application's text (null when
// unknown).
using TavOpenURLCallback = void (*)(const char* url, const char* sourceApplication);
struct TavOpenURLNode {
    TavLinkedListNode<TavOpenURLNode> node{this};
    TavOpenURLCallback callback = nullptr;
};
// Appends a callback; returns its node. There is no removal: the list lives
// until the process ends.
TavOpenURLNode* TavAddOpenURLCallback(TavOpenURLCallback callback);
TavLinkedList<TavOpenURLNode>& TavGetOpenURLCallbacks();
