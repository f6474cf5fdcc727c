#include "MailComposer.h"

#include "Alerts.h"
#include "AppFolders.h"
#include "SdlLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

namespace platform::shell {

namespace {

struct Pending
{
    bool mail = true;
    MailMessage mailMessage;
    TextMessage textMessage;
    Composers::Completion completion;
};

struct ComposerState
{
    bool sendsAtOnce = true;
    std::optional<Pending> showing;
    std::filesystem::path outbox;
    std::vector<std::filesystem::path> written;
    uint32_t counter = 0;
    // The desktop's view of the composer, and the one before it: a button's
    // action is still running when the composer finishes, and its completion
    // may show the next one.
    std::unique_ptr<TextScreen> box;
    std::unique_ptr<TextScreen> previousBox;
};

ComposerState& State()
{
    static ComposerState state;
    return state;
}

// Header values keep to one line.
std::string OneLine(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

std::string Join(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + OneLine(item);
    return out;
}

std::string Base64(const std::vector<uint8_t>& data)
{
    static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t line = 0;
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < data.size())
            v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size())
            v |= data[i + 2];
        out += kTable[(v >> 18) & 63];
        out += kTable[(v >> 12) & 63];
        out += i + 1 < data.size() ? kTable[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kTable[v & 63] : '=';
        if ((line += 4) >= 76) {
            out += "\r\n";
            line = 0;
        }
    }
    return out;
}

std::string MailText(const MailMessage& m)
{
    const std::string type = m.bodyIsHtml ? "text/html" : "text/plain";
    std::string text = "To: " + Join(m.to) + "\r\nSubject: " + OneLine(m.subject) + "\r\nMIME-Version: 1.0\r\n";
    if (m.attachments.empty())
        return text + "Content-Type: " + type + "; charset=utf-8\r\n\r\n" + m.body + "\r\n";
    const std::string boundary = "TavMailBoundary";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    text += "--" + boundary + "\r\nContent-Type: " + type + "; charset=utf-8\r\n\r\n" + m.body + "\r\n";
    for (const MailAttachment& a : m.attachments) {
        text += "--" + boundary + "\r\nContent-Type: " + OneLine(a.mimeType) + "\r\nContent-Disposition: attachment; filename=\"" +
                OneLine(a.fileName) + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(a.data) + "\r\n";
    }
    return text + "--" + boundary + "--\r\n";
}

bool WriteAll(int fd, const std::string& content)
{
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool Write(const Pending& p)
{
    ComposerState& s = State();
    std::filesystem::path folder = Composers::OutboxFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string text;
    if (p.mail)
        text = MailText(p.mailMessage);
    else
        text = "To: " + Join(p.textMessage.recipients) + "\r\n\r\n" + p.textMessage.body + "\r\n";
    // The counter starts again each launch: a message never replaces one
    // left by an earlier launch, it takes the next free number. Messages
    // hold private text, so only the user may read them.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const std::string name =
            (p.mail ? "mail-" : "message-") + std::to_string(++s.counter) + (p.mail ? ".eml" : ".txt");
        const std::filesystem::path path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = WriteAll(fd, text);
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            std::filesystem::remove(path, ec);
            return false;
        }
        s.written.push_back(path);
        return true;
    }
    return false;
}

// What the composer shows of its message: the addressees, the subject and
// the words (an HTML body without its markup).
std::string ComposedText(const Pending& p)
{
    if (!p.mail)
        return "To: " + Join(p.textMessage.recipients) + "\n\n" + p.textMessage.body;
    std::string body;
    bool inTag = false;
    for (char c : p.mailMessage.body) {
        if (p.mailMessage.bodyIsHtml && (c == '<' || c == '>'))
            inTag = c == '<';
        else if (!inTag)
            body += c;
    }
    return "To: " + Join(p.mailMessage.to) + "\nSubject: " + OneLine(p.mailMessage.subject) + "\n\n" + body;
}

// On the desktop the player sees the message and sends or cancels it (the
// box's own close cancels).
void ShowOnDesktop()
{
    ComposerState& s = State();
    s.previousBox = std::move(s.box);
    s.box = std::make_unique<TextScreen>();
    TextScreen* box = s.box.get();
    box->text = ComposedText(*s.showing);
    box->background = {0.1f, 0.1f, 0.2f, 1.0f};
    Button send;
    send.title = "Send";
    send.action = [box] {
        DismissTextScreen(box);
        Composers::Finish(ComposeResult::Sent);
    };
    Button cancel;
    cancel.title = "Cancel";
    cancel.action = [box] {
        DismissTextScreen(box);
        Composers::Finish(ComposeResult::Cancelled);
    };
    box->buttons = {send, cancel};
    box->closable = false;
    if (PresentTextScreen(box))
        Composers::Finish(ComposeResult::Cancelled);
}

void Show(Pending pending)
{
    ComposerState& s = State();
    // One composer at a time: a new one replaces one left on screen.
    if (s.showing)
        Composers::Finish(ComposeResult::Cancelled);
    s.showing = std::move(pending);
    if (sdl::WasInit(SDL_INIT_VIDEO))
        ShowOnDesktop();
    else if (s.sendsAtOnce)
        Composers::Finish(ComposeResult::Sent);
}

} // namespace

bool Composers::CanSendMail()
{
    return true;
}

bool Composers::CanSendText()
{
    return true;
}

void Composers::PresentMail(const MailMessage& message, Completion completion)
{
    Pending p;
    p.mail = true;
    p.mailMessage = message;
    p.completion = std::move(completion);
    Show(std::move(p));
}

void Composers::PresentText(const TextMessage& message, Completion completion)
{
    Pending p;
    p.mail = false;
    p.textMessage = message;
    p.completion = std::move(completion);
    Show(std::move(p));
}

void Composers::SetSendsAtOnce(bool atOnce)
{
    State().sendsAtOnce = atOnce;
}

bool Composers::IsShowing()
{
    return State().showing.has_value();
}

void Composers::Finish(ComposeResult result)
{
    ComposerState& s = State();
    if (!s.showing)
        return;
    Pending p = std::move(*s.showing);
    s.showing.reset();
    if (result == ComposeResult::Sent && !Write(p))
        result = ComposeResult::Failed;
    if (p.completion)
        p.completion(result);
}

std::filesystem::path Composers::OutboxFolder()
{
    const std::filesystem::path& outbox = State().outbox;
    return outbox.empty() ? AppDataFolder() / "Outbox" : outbox;
}

void Composers::SetOutboxFolder(const std::filesystem::path& folder)
{
    State().outbox = folder;
}

const std::vector<std::filesystem::path>& Composers::Written()
{
    return State().written;
}

void Composers::Reset()
{
    State() = ComposerState{};
}

} // namespace platform::shell
