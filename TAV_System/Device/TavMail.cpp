/*
 * Presents the platform's mail and text message composers and keeps their outcomes in two
 * file-wide numbers. A Show method builds the message and hands it over with a static delegate
 * function, which later translates the platform's result into TavMail's own codes. The game learns
 * the outcome by polling. Mail results are consumed when read, while message results stay until
 * replaced.
 */
#include "TavMail.h"

#include "TavFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {
int32_t g_mailResult = TavMail::kMailIdle;
int32_t g_messageResult = 0;
} // namespace

void MailDelegate::MailComposeControllerDidFinish(platform::shell::ComposeResult result)
{
    switch (result) {
    case platform::shell::ComposeResult::Cancelled: g_mailResult = TavMail::kMailCancelled; break;
    case platform::shell::ComposeResult::Saved: g_mailResult = TavMail::kMailSaved; break;
    case platform::shell::ComposeResult::Sent: g_mailResult = TavMail::kMailSent; break;
    // Any result without a case of its own counts as failed, so the state cannot stay at showing
    // once the delegate has been called.
    default: g_mailResult = TavMail::kMailFailed; break;
    }
}

void SmsDelegate::MessageComposeViewControllerDidFinish(platform::shell::ComposeResult result)
{
    switch (result) {
    case platform::shell::ComposeResult::Cancelled: g_messageResult = TavMail::kMessageCancelled; break;
    case platform::shell::ComposeResult::Sent: g_messageResult = TavMail::kMessageSent; break;
    // There is no saved state for text messages, so a Saved result also lands here as failed.
    default: g_messageResult = TavMail::kMessageFailed; break;
    }
}

bool TavMail::ShowMailComposer(const TavStringT& recipient, const TavStringT& subject, const TavStringT& body,
                               const TavMailAttachment* attachment)
{
    if (!platform::shell::Composers::CanSendMail())
        return false;
    // Set before the composer is presented, so a result delivered during that call is not
    // overwritten by showing.
    g_mailResult = kMailShowing;
    platform::shell::MailMessage message;
    message.to.push_back(recipient.CStr());
    message.subject = subject.CStr();
    message.body = body.CStr();
    message.bodyIsHtml = false;
    if (attachment) {
        char path[512];
        std::ifstream in;
        if (TavFile::ResolvePath(path, sizeof(path), attachment->path.CStr()))
            in.open(path, std::ios::binary);
        if (in) {
            platform::shell::MailAttachment a;
            // Stream buffer iterators copy every byte as it is, including whitespace, which
            // formatted reading would skip.
            a.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            a.mimeType = attachment->mimeType.CStr();
            a.fileName = attachment->fileName.CStr();
            message.attachments.push_back(std::move(a));
        } else {
            std::fprintf(stderr, "Mail: the attachment %s cannot be read; the mail goes without it\n",
                         attachment->path.CStr());
        }
    }
    platform::shell::Composers::PresentMail(message, MailDelegate::MailComposeControllerDidFinish);
    return true;
}

int32_t TavMail::GetMailResult()
{
    const int32_t state = g_mailResult;
    // Idle and showing are left alone so polling can go on. After a sent mail, the first call
    // returns 4 and resets the state, and the next returns 0.
    if (state >= kMailCancelled && state <= kMailFailed)
        g_mailResult = kMailIdle;
    return state;
}

bool TavMail::ShowMessageComposer(const TavStringT& recipient, const TavStringT& body)
{
    if (!platform::shell::Composers::CanSendText())
        return false;
    platform::shell::TextMessage message;
    message.recipients.push_back(recipient.CStr());
    message.body = body.CStr();
    // The message state is not touched here, so GetMessageResult keeps giving the previous outcome
    // until the delegate reports a new one.
    platform::shell::Composers::PresentText(message, SmsDelegate::MessageComposeViewControllerDidFinish);
    return true;
}

int32_t TavMail::GetMessageResult()
{
    return g_messageResult;
}

void TavMail::SetMailResult(int32_t state)
{
    // The value is stored unchecked. One from 2 to 5 is handed out once by GetMailResult; any
    // other stays until it is replaced.
    g_mailResult = state;
}

void TavMail::SetMessageResult(int32_t state)
{
    g_messageResult = state;
}

void TavMail::Reset()
{
    // This does not close a composer that is still open; its delegate would store a result after
    // the reset.
    g_mailResult = kMailIdle;
    g_messageResult = 0;
}
