#include "AdsEnvironment.h"

#include "Alerts.h"
#include "AppFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ads {

namespace {
bool g_sandbox = false;
std::filesystem::path g_recordFolder;

struct SandboxBox
{
    shell::TextScreen screen;
    std::function<void(bool)> done;
};
std::unique_ptr<SandboxBox> g_box;

void FinishBox(bool clicked)
{
    if (!g_box)
        return;
    std::unique_ptr<SandboxBox> box = std::move(g_box);
    shell::DismissTextScreen(&box->screen);
    if (box->done)
        box->done(clicked);
}
} // namespace

void SetSandbox(bool on)
{
    g_sandbox = on;
}

bool IsSandbox()
{
    return g_sandbox;
}

void SetRecordFolder(const std::filesystem::path& folder)
{
    g_recordFolder = folder;
}

std::filesystem::path RecordFolder()
{
    return g_recordFolder.empty() ? shell::AppDataFolder() : g_recordFolder;
}

bool AppendRecordLine(const char* fileName, const std::string& line)
{
    std::error_code error;
    const std::filesystem::path folder = RecordFolder();
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / fileName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A file made earlier by someone else keeps no wider permissions.
    ::fchmod(fd, 0600);
    const std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == text.size();
    return ::close(fd) == 0 && ok;
}

std::string JsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void ShowSandboxAdvertisement(const std::string& what, std::function<void(bool clicked)> done)
{
    FinishBox(false);
    g_box = std::make_unique<SandboxBox>();
    g_box->done = std::move(done);
    shell::TextScreen& screen = g_box->screen;
    screen.text = "Advertisement (sandbox)\n" + what;
    screen.background = {0.1f, 0.1f, 0.1f, 1.0f};
    shell::Button close;
    close.title = "Close";
    close.action = [] { FinishBox(false); };
    shell::Button click;
    click.title = "Click";
    click.action = [] { FinishBox(true); };
    screen.buttons = {close, click};
    screen.closable = false;
    shell::PresentTextScreen(&screen);
}

bool IsSandboxAdvertisementShown()
{
    return g_box != nullptr;
}

AdValue AdValue::Bool(bool v)
{
    AdValue value;
    value.kind = Kind::Bool;
    value.boolValue = v;
    return value;
}

AdValue AdValue::Int(int32_t v)
{
    AdValue value;
    value.kind = Kind::Int;
    value.intValue = v;
    return value;
}

AdValue AdValue::Float(float v)
{
    AdValue value;
    value.kind = Kind::Float;
    value.floatValue = v;
    return value;
}

AdValue AdValue::String(std::string v)
{
    AdValue value;
    value.kind = Kind::String;
    value.text = std::move(v);
    return value;
}

std::string AdValue::ToJson() const
{
    switch (kind) {
    case Kind::Bool: return boolValue ? "true" : "false";
    case Kind::Int: return std::to_string(intValue);
    case Kind::Float: {
        if (floatValue != floatValue || floatValue > 3.4e38f || floatValue < -3.4e38f)
            return "null";
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(floatValue));
        return buffer;
    }
    case Kind::String: return JsonQuote(text);
    }
    return "null";
}

} // namespace platform::ads
