#pragma once

// The mail and message composers. The stand-in has no mail or message
// service: a composed message is written as a file into the outbox folder
// ("Outbox" in the application's data folder, or a folder a test sets) and
// reported sent. Tests can hold a composer on screen (SetSendsAtOnce(false))
// and finish it as the user would (Finish).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform::shell {

enum class ComposeResult
{
    Cancelled,
    Saved,
    Sent,
    Failed,
};

struct MailAttachment
{
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string fileName;
};

struct MailMessage
{
    std::vector<std::string> to;
    std::string subject;
    std::string body;
    bool bodyIsHtml = false;
    std::vector<MailAttachment> attachments;
};

struct TextMessage
{
    std::vector<std::string> recipients;
    std::string body;
};

class Composers
{
public:
    using Completion = std::function<void(ComposeResult)>;

    static bool CanSendMail();
    static bool CanSendText();

    // Shows a composer for the message; the completion is called once, when
    // it is sent (written), saved, cancelled or failed.
    static void PresentMail(const MailMessage& message, Completion completion);
    static void PresentText(const TextMessage& message, Completion completion);

    // True (the default): a presented composer sends at once.
    static void SetSendsAtOnce(bool atOnce);
    static bool IsShowing();
    // What the user does with the composer shown: Sent writes the message
    // (Failed when it cannot be written); the others write nothing.
    static void Finish(ComposeResult result);

    static std::filesystem::path OutboxFolder();
    // Empty: back to the data folder's "Outbox".
    static void SetOutboxFolder(const std::filesystem::path& folder);
    // The files written so far by this process, in order.
    static const std::vector<std::filesystem::path>& Written();
    static void Reset();
};

} // namespace platform::shell
