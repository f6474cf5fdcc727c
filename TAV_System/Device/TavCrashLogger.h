#pragma once

// Makes sure a crash of the application reaches the maker's log service.
//
// At launch the crash reporter is asked whether the previous run ended in a
// crash; a pending report becomes text, is kept in the settings file
// ("TavCrashLogger.sav" in the documents folder: one indented JSON object
// with "URL", "CoreId", "ClientId" and, while undelivered, "LastCrash",
// followed by a NUL byte) until the log service confirms receipt, and is
// posted as a signed form, retried every 20 s, at most 5 times per launch.
//
// Reports carry device identifiers, so they go only over HTTPS (plain HTTP
// only to a loopback address, for local testing). The form's signature key
// is a setting.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TavCrashLoggerSettings {
    // Text mixed into the form's signature; must be the log service's.
    const char* logKey = "K";
    // The upload address until the online services give one.
    const char* defaultURL = "https://core.tavgames.example/vok/log.php";
};

class TavCrashLogger {
public:
    static constexpr float kRetryInterval = 20.0f;
    static constexpr int32_t kMaxAttempts = 5;
    static constexpr int32_t kRequestTimeout = 15;
    // Largest report kept or sent (bytes).
    static constexpr size_t kMaxReportSize = 256 * 1024;

    static void SetSettings(const TavCrashLoggerSettings& settings);

    // The first thing the launch does: build revision, product texts,
    // settings, a new crash report, the crash reporter, the first upload.
    static void Initialise();
    // Once per frame from the engine system update; its result is the
    // update's (always 0).
    static int32_t Update();

    // Copy the text into the setting and save the settings file.
    static void SetURL(const char* url);
    static void SetCoreId(const char* coreId);
    static void SetClientId(const char* clientId);
    // This launch found a new crash report of the previous run.
    static bool DidCrashLastRun();

    static void LoadSettings();
    // What the saved settings file ("TavCrashLogger.sav", JSON text up to a
    // NUL) holds; members missing, mistyped or (the report) too long are
    // left out.
    struct SavedSettings {
        std::optional<std::string> url, coreId, clientId, lastCrash;
    };
    // False when the text is not a JSON object.
    static bool ParseSavedSettings(std::string_view text, SavedSettings* out);
    static void SaveSettings();
    // The crash reporter's pending report as text; false when there is none
    // or it cannot be read.
    static bool GetPendingCrashReport(std::string* outText);
    // Starts an upload of the report (counted as an attempt).
    static void SendReport(const std::string& report);
    // The form body for a report.
    static void GetLineProtocol(std::string* outForm, const std::string& report);
    // A reply: null (or empty) for none; "responseCode" 0 delivers.
    static void OnUploadResponse(const char* bytes, size_t size);
    // The local-time offset in hours rounded to the nearest quarter (the
    // upper one on a tie), as "%+.2f".
    static std::string FormatUtcOffset(int32_t offsetSeconds);
    // True for an https address, or http to a loopback host.
    static bool IsUploadURLAllowed(const char* url);

    // State, for the delegate and tests.
    static int32_t GetAttempts();
    static bool IsUploadInFlight();
    static bool IsReportHeld();
    static const std::string& GetReportText();
    static const std::string& GetURL();
    static std::string GetSettingsPath();
    // Back to the start state (tests).
    static void Reset();
};
