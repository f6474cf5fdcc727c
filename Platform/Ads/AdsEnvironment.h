#pragma once

// What every advertising stand-in shares: the sandbox switch, the local
// record files of the analytics and attribution clients, and the sandbox's
// advertisement box.
//
// Offline (the default) no client sends anything: every advertisement load
// fails one frame after it was asked, and sessions and events are appended
// as JSON lines to files in the application's data folder that only the
// user may read (mode 0600). In the sandbox loads succeed one frame later
// and showing an advertisement opens the shell's message box
// "Advertisement (sandbox)" with the buttons Close and Click.
//
// Main thread only.

#include <filesystem>
#include <functional>
#include <string>

namespace platform::ads {

void SetSandbox(bool on);
bool IsSandbox();

// Folder of the record files; empty goes back to the application's data
// folder.
void SetRecordFolder(const std::filesystem::path& folder);
std::filesystem::path RecordFolder();
// Appends the line and a line break to folder/fileName, creating the file
// with mode 0600. False when the file could not be written whole.
bool AppendRecordLine(const char* fileName, const std::string& line);
// A JSON string literal of the text (quotes, backslash and control
// characters escaped).
std::string JsonQuote(const std::string& text);

// The sandbox's advertisement: presents a text screen titled
// "Advertisement (sandbox)" naming `what`, with the buttons "Close" and
// "Click"; the first press dismisses it and calls done(clicked) once. A box
// already shown is replaced, and its done is called as closed.
void ShowSandboxAdvertisement(const std::string& what, std::function<void(bool clicked)> done);
// True while the sandbox box is shown.
bool IsSandboxAdvertisementShown();

// A value passed to a client's dictionary (cookies, event arguments).
struct AdValue
{
    enum class Kind { Bool, Int, Float, String };
    Kind kind = Kind::String;
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;

    static AdValue Bool(bool v);
    static AdValue Int(int32_t v);
    static AdValue Float(float v);
    static AdValue String(std::string v);
    // The value as JSON.
    std::string ToJson() const;
};

} // namespace platform::ads
